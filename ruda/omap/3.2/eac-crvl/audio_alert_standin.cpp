// The alert-player slot and the audio path state until the audio driver is built: the player
// and the requested state are only kept.
#include "ruda/port/board/audio_alert.h"

#include "ruda/port/sound/ksound.h"

#include "ruda/omap/3.2/eac-crvl/eac.h"

namespace {
AlertPlayer* held;
EacAudioState requested;
}

void eac_setAudioState(u32 state, u32 setting, u32 flag, u32 value) {
    requested = EacAudioState{state, setting, flag, value};
}

EacAudioState eac_audioState() {
    return requested;
}

void audio_alert_player(AlertPlayer* player) {
    AlertPlayer* old = held;
    held = player;
    if (old && old->release) old->release(old);
}

AlertPlayer* audio_alert_current() {
    return held;
}
