// A compaction's index of movable blocks by address range (see mid_fit_index.h). Its tables are
// the module's own (the handle lock guards them), so that a compaction never allocates.
#include "browser/framework/memory/mid_fit_index.h"

namespace nqmid {

namespace {

constexpr uint32_t kBuckets = 2048;
constexpr uint32_t kGroupShift = 5; // 32 buckets a group
constexpr uint32_t kGroups = kBuckets >> kGroupShift;
constexpr uint32_t kLeastShift = 6; // at least 64 bytes a bucket: 8 blocks at most
constexpr uint32_t kNone = ~0u;

uint32_t gLeast[kBuckets];     // least room a movable block starting in the bucket needs
uint32_t gFirst[kBuckets];     // the first block starting in the bucket, 0 when none
uint32_t gGroupLeast[kGroups]; // least of the group's buckets

uint32_t room_of(const MID_BLOCK* b) {
    NqMID* o = b->owner();
    return o && movable(o) ? uint32_t(o->size) + MID_BLOCK_OVERHEAD : kNone;
}

} // namespace

void MidFitIndex::Build(uint32_t from) {
    built_ = true;
    start_ = from;
    uint32_t span = region_->top - from;
    shift_ = kLeastShift;
    while ((span >> shift_) >= kBuckets)
        shift_++;
    count_ = (span >> shift_) + 1;
    for (uint32_t i = 0; i < count_; i++) {
        gLeast[i] = kNone;
        gFirst[i] = 0;
    }
    for (uint32_t g = 0; g <= (count_ - 1) >> kGroupShift; g++)
        gGroupLeast[g] = kNone;
    for (uint32_t p = from; p < region_->top;) {
        MID_BLOCK* b = MID_BLOCK::at(p);
        uint32_t i = (p - from) >> shift_;
        if (!gFirst[i]) gFirst[i] = p;
        uint32_t room = room_of(b);
        if (room < gLeast[i]) gLeast[i] = room;
        if (room < gGroupLeast[i >> kGroupShift]) gGroupLeast[i >> kGroupShift] = room;
        p += b->size;
    }
}

// Blocks starting in bucket i from `from` on; a search of the whole bucket that finds nothing
// stores the bucket's true least (and its group's).
MID_BLOCK* MidFitIndex::ScanBucket(uint32_t from, uint32_t i, uint32_t runSize) {
    uint32_t bucketEnd = start_ + ((i + 1) << shift_);
    bool whole = from == gFirst[i];
    uint32_t least = kNone;
    for (uint32_t q = from; q < region_->top && q < bucketEnd;) {
        MID_BLOCK* b = MID_BLOCK::at(q);
        uint32_t room = room_of(b);
        if (room <= runSize) return b;
        if (room < least) least = room;
        q += b->size;
    }
    if (whole) {
        gLeast[i] = least;
        uint32_t g = i >> kGroupShift, groupLeast = kNone;
        for (uint32_t j = g << kGroupShift; j < count_ && j < (g + 1) << kGroupShift; j++)
            if (gLeast[j] < groupLeast) groupLeast = gLeast[j];
        gGroupLeast[g] = groupLeast;
    }
    return nullptr;
}

MID_BLOCK* MidFitIndex::Find(uint32_t from, uint32_t runSize) {
    if (from >= region_->top) return nullptr;
    if (!built_) Build(from);
    if (from < start_) return nullptr; // points only grow; never reached
    uint32_t i = (from - start_) >> shift_;
    if (MID_BLOCK* b = ScanBucket(from, i, runSize)) return b;
    for (i++; i < count_;) {
        if ((i & ((1u << kGroupShift) - 1)) == 0 && gGroupLeast[i >> kGroupShift] > runSize) {
            i += 1u << kGroupShift;
            continue;
        }
        if (gLeast[i] <= runSize)
            if (MID_BLOCK* b = ScanBucket(gFirst[i], i, runSize)) return b;
        i++;
    }
    return nullptr;
}

} // namespace nqmid
