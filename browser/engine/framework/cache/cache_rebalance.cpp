// Bringing the cache within its byte and entry limits: passes that each take the ten most
// important entries not yet handled and keep each one that fits in what is left, then the
// deletion of every entry not kept.
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kPassEntries = 10;

// What the rebalance decided for an entry so far: kept beside the entries rather than in their
// priority bits, so that a cut in the middle leaves no entry with a borrowed priority.
enum Fate : uint8_t { kOpen, kKept, kDropped };

// One entry's place in the walk.
struct Slot {
    CacheHandle entry;
    uint8_t fate;
};

struct Candidate {
    CacheHandle entry;
    uint8_t priority;
    uint32_t storeTime;
};

// Lower priority values first, newer first among equal ones.
bool before(const Candidate& a, const Candidate& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    return a.storeTime > b.storeTime;
}

bool has_certificates(CacheHandle e) {
    NqMID* chain = GetCacheCertificates(e);
    if (!chain) return false;
    CertStoreFree(chain);
    return true;
}

} // namespace

int32_t CacheRebalance() {
    NqCache* c = NqCacheGlobal();
    if (!c) return 0;
    int32_t bytesLeft = 0, entriesLeft = 0;
    NqCacheGetLimits(&bytesLeft, &entriesLeft);
    NqCache::Hold hold(c);
    int32_t n = c->count();
    if (n <= 0) return 0;
    NqMID* block = NqMidNew(n * int32_t(sizeof(Slot)));
    if (!block) return 0;
    auto* slots = static_cast<Slot*>(NqMidLock(block));
    int32_t count = 0;
    for (CacheHandle e = c->first(); e && count < n; e = c->next(e)) {
        // An entry holding certificates is never kept.
        slots[count] = {e, uint8_t(has_certificates(e) ? kDropped : kOpen)};
        count++;
    }
    bool done = bytesLeft < 1 || entriesLeft <= 0;
    while (!done) {
        // The pass's candidates: the most important entries still open, in order.
        Candidate pass[kPassEntries];
        int32_t taken = 0;
        int32_t index[kPassEntries];
        for (int32_t i = 0; i < count; i++) {
            if (slots[i].fate != kOpen) continue;
            CacheHeader h;
            CacheGetHeader(slots[i].entry, &h);
            Candidate cand = {slots[i].entry, h.priority, h.storeTime};
            int32_t at = taken;
            while (at > 0 && before(cand, pass[at - 1]))
                at--;
            if (at >= kPassEntries) continue;
            int32_t last = taken < kPassEntries ? taken : kPassEntries - 1;
            for (int32_t j = last; j > at; j--) {
                pass[j] = pass[j - 1];
                index[j] = index[j - 1];
            }
            pass[at] = cand;
            index[at] = i;
            if (taken < kPassEntries) taken++;
        }
        if (taken == 0) break;
        for (int32_t k = 0; k < taken && !done; k++) {
            int32_t size = GetCacheSize(pass[k].entry);
            if (size < bytesLeft) {
                slots[index[k]].fate = kKept;
                bytesLeft -= size;
                entriesLeft--;
            } else {
                slots[index[k]].fate = kDropped;
            }
            done = bytesLeft < 1 || entriesLeft <= 0;
        }
    }
    // Every entry not kept goes, unless it is a saved page or in use.
    int32_t deleted = 0;
    for (int32_t i = 0; i < count; i++) {
        if (slots[i].fate == kKept || handleIsSnapped(slots[i].entry)) continue;
        if (FreeCacheHandle(slots[i].entry) == 1) deleted++;
    }
    NqMidUnlock(block);
    NqMidUnref(block);
    return deleted;
}

void CacheNotifyRebalanced() {}
