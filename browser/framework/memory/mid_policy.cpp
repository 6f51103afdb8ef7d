// Locking with a placement policy: the block is first moved towards the initial region so that
// long-held locks do not pin memory in regions that could otherwise be given back.
//   0 (or above 4): lock in place; 1: one move into the initial region when it takes the block;
//   2: clear space in the initial region by migration and new device regions, else keep the
//   block out of borrowed regions; 3 and 4: as 2, making room in the initial region first.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/mid_internal.h"
#include "ruda/klvn/devlayer/devlayer.h"

using namespace nqmid;

namespace {

bool in_initial(NqMID* mid) {
    return gInitialMidRegion->Holds(MID_BLOCK::of(mid));
}

bool move_to_initial(NqMID* mid, bool makeRoom) {
    NqMidRegion* I = gInitialMidRegion;
    MID_BLOCK* b = MID_BLOCK::of(mid);
    if (makeRoom) I->MakeRoom(b->size);
    return I->MoveBlock(b, 1);
}

// New device regions of halving sizes while the block is smaller than them; the first one
// created is returned.
NqMidRegion* new_region_for(NqMID* mid) {
    NqMidRegion* I = gInitialMidRegion;
    uint32_t s = I->size - I->TopSpace();
    while (MID_BLOCK::of(mid)->size < s) {
        if (NqMidRegion* r = NqMidNewDeviceRegion(s)) return r;
        s /= 2;
    }
    return nullptr;
}

void place(NqMID* mid, bool makeRoom) {
    NqMidRegion* I = gInitialMidRegion;
    if (in_initial(mid)) return;
    if (move_to_initial(mid, makeRoom)) return;
    for (NqMidRegion* r = I->next; r != I; r = r->next) {
        I->Migrate(r);
        if (in_initial(mid) || move_to_initial(mid, makeRoom)) return;
    }
    if (NqMidRegion* r = new_region_for(mid)) {
        I->Migrate(r);
        if (in_initial(mid) || move_to_initial(mid, makeRoom)) return;
    }
    NqMidRegion* home = region_of(MID_BLOCK::of(mid));
    if (!home) return;
    NQ_ASSERT_MSG(home != gInitialMidRegion, "region != gInitialMidRegion");
    if (!home->borrowed) return;
    for (NqMidRegion* r = home->next; r != home; r = r->next)
        if (!r->borrowed && r->MoveBlock(MID_BLOCK::of(mid), 0)) return;
    if (NqMidRegion* r = new_region_for(mid)) r->MoveBlock(MID_BLOCK::of(mid), 0);
}

} // namespace

void* NqMidLockWithPolicy(NqMID* mid, int32_t policy) {
    if (!mid) return nullptr;
    if (!NQ_CHECK_MSG(valid(mid), "Valid( mid )")) return nullptr;
    Lock();
    if (!NQ_CHECK_MSG(locks_of(mid) != uint32_t(kNqMidMaxLocks), "GetLocks( mid ) != 0xFF") ||
        !mid->data) {
        Unlock();
        return nullptr;
    }
    uint32_t bit = own_pin_bit();
    if (bit && (info_of(mid) & bit)) DevAtomicAdd(&mid->info, -int32_t(bit));
    if (locks_of(mid) == 0 && pins_of(mid) == 0) {
        if (policy == 1) {
            if (!in_initial(mid)) gInitialMidRegion->MoveBlock(MID_BLOCK::of(mid), 0);
        } else if (policy >= 2 && policy <= 4) {
            place(mid, policy >= 3);
        }
    }
    DevAtomicAdd(&mid->info, 1);
    void* p = word_ptr(mid->data);
    Unlock();
    return p;
}
