#include "native/com/veltra/audio/capture_route.h"

#include "ruda/arm/sync/lock.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/port/types.h"

namespace {

LockWord route_lock;
u32 takers;     // captures that asked for the route and have not given it back
u32 mode_before; // the path mode the first of them found

} // namespace

bool capture_route_take() {
    lock_acquire(&route_lock);
    bool asked = takers > 0 || eac_state.capture_designation != 2;
    if (asked && takers++ == 0) {
        mode_before = eac_state.mode;
        eac_set_state(3, eac_state.output, eac_state.option, eac_state.volume);
    }
    lock_release(&route_lock);
    return asked;
}

void capture_route_give_back() {
    lock_acquire(&route_lock);
    if (takers > 0 && --takers == 0)
        eac_set_state(mode_before, eac_state.output, eac_state.option, eac_state.volume);
    lock_release(&route_lock);
}
