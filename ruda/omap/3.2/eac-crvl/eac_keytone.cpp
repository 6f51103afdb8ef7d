// Key tones: a DTMF pair per key in mode 1, DTMF entry 15 for every key in mode 2, otherwise
// (or for a key without a DTMF entry) the listener's play callback.
#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/port/sound/tone.h"

namespace {

LockWord listener_lock;
EacKeytoneListener* listener;
u32 tone_mode;
s32 tone_volume = 30;
u32 tones_enabled;

} // namespace

void eac_keytone_listener(EacKeytoneListener* l) {
    lock_acquire(&listener_lock);
    EacKeytoneListener* old = listener;
    listener = l;
    lock_release(&listener_lock);
    if (old && old->removed) old->removed(old);
}

void eac_keytone(u32 on, u32 key) {
    dtmf_stop();
    if (!on || !tones_enabled) return;
    s32 index = dtmf_index(int(key));
    if (tone_mode == 1 && index >= 0) {
        dtmf_start(index, tone_volume);
    } else if (tone_mode == 2) {
        dtmf_start(15, tone_volume);
    } else {
        lock_acquire(&listener_lock);
        if (listener && listener->play) listener->play(listener, tone_volume);
        lock_release(&listener_lock);
    }
}

void eac_keytone_mode(u32 mode) {
    tone_mode = mode;
}
void eac_keytone_volume(s32 volume) {
    tone_volume = volume;
}
void eac_keytone_enable(u32 enable) {
    tones_enabled = enable;
}
