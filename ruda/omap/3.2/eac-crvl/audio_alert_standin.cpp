// The alert-player slot until the audio driver is built: it only keeps the player.
#include "ruda/port/board/audio_alert.h"

#include "ruda/port/sound/ksound.h"

namespace {
AlertPlayer* held;
}

void audio_alert_player(AlertPlayer* player) {
    AlertPlayer* old = held;
    held = player;
    if (old && old->release) old->release(old);
}

AlertPlayer* audio_alert_current() {
    return held;
}
