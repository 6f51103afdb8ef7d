// The audio driver's alert-player slot: the player that the kernel sounds hand over (a play and
// a release operation over a kernel sound); a new player releases the one held before.
#include "ruda/port/board/audio_alert.h"

#include "ruda/arm/sync/lock.h"
#include "ruda/port/sound/ksound.h"

namespace {
LockWord slot_lock;
AlertPlayer* held;
} // namespace

void audio_alert_player(AlertPlayer* player) {
    lock_acquire(&slot_lock);
    AlertPlayer* old = held;
    held = player;
    lock_release(&slot_lock);
    if (old && old != player && old->release) old->release(old);
}

AlertPlayer* audio_alert_current() {
    return held;
}
