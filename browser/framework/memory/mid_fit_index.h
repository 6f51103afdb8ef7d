// The search of a compaction for the first block, in address order from a point on, whose owner
// can move and whose data fits a free run. A compaction asks it once per run; walking the blocks
// each time made a compaction quadratic in the region's blocks.
#pragma once

#include <cstdint>

#include "browser/framework/memory/mid_internal.h"

namespace nqmid {

// One per compaction (the handle lock held). The region's blocks, from the first search's point
// to `top`, are counted into buckets of address range, each with the least room (data size plus
// the header) that a movable block starting in it needs, and its first block; groups of buckets
// hold the least of theirs. During a compaction blocks behind the searched point only lose their
// owners, so a bucket's least stays a lower bound; a bucket searched in vain learns its true least.
class MidFitIndex {
  public:
    explicit MidFitIndex(NqMidRegion* region) : region_(region) {}
    // The first block at or after `from` (a block start or `top`, never lower than the point of
    // an earlier call) with a movable owner whose size + 8 <= runSize; null when none.
    MID_BLOCK* Find(uint32_t from, uint32_t runSize);

  private:
    void Build(uint32_t from);
    MID_BLOCK* ScanBucket(uint32_t from, uint32_t i, uint32_t runSize);

    NqMidRegion* region_;
    bool built_ = false;
    uint32_t start_ = 0; // the address of bucket 0
    uint32_t shift_ = 0; // a bucket spans 1 << shift_ bytes
    uint32_t count_ = 0; // buckets in use
};

} // namespace nqmid
