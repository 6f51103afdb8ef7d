// What a playing song reports as it goes (its position, its texts, the controllers watched),
// and its volume fades.
#include "sound/snd_hooks.h"
#include "sound/snd_midi.h"
#include "sound/snd_notes.h"
#include "sound/snd_util.h"

#include <cstring>

void snd_setSongPositionCallback(SndSong* s, SndSongPosition callback, u32 user) {
    if (!s) return;
    s->position_callback = callback;
    s->position_user = user;
}

void snd_setSongMetaCallback(SndSong* s, SndSongMeta callback, u32 user) {
    if (!s) return;
    s->meta_callback = callback;
    s->meta_user = user;
}

s32 snd_setSongControllerCallback(SndSong* s, u32 user, SndSongController callback,
                                  s32 controller) {
    if (!s) return SND_NULL_SONG;
    if (controller < 0 || controller >= s32(kSndControllers)) return SND_BAD_PARAMETER;
    if (!s->controllers) {
        auto* t = static_cast<SndControllerTable*>(snd_alloc(sizeof(SndControllerTable)));
        if (!t) return SND_DEVICE_ERROR;
        memset(t, 0, sizeof *t);
        s->controllers = t;
    }
    s->controllers->callback[controller] = callback;
    s->controllers->user[controller] = user;
    return SND_OK;
}

void snd_setSongFade(SndSong* s, s32 step, s32 min, s32 max, bool stop_at_end) {
    if (!s) return;
    if (min < 0) min = 0;
    if (max > 635) max = 635;
    s->fade_volume = s32(s->volume) << 16;
    s->fade_step = step;
    s->fade_min = s16(min);
    s->fade_max = s16(max);
    s->fade_stop = stop_at_end;
    s->fading = step != 0 && min <= max;
}

bool snd_fadeStep(SndSong* s) {
    if (!s->fading) return false;
    s64 v = s64(s->fade_volume) - s->fade_step;
    s32 whole = s32(v >> 16);
    bool ended = false;
    if (whole >= s->fade_max) {
        whole = s->fade_max;
        ended = true;
    } else if (whole <= s->fade_min) {
        whole = s->fade_min;
        ended = true;
    }
    s->fade_volume = ended ? whole << 16 : s32(v);
    snd_setSongVolume(s, whole);
    if (!ended) return false;
    s->fading = 0;
    if (!s->fade_stop) return false;
    snd_killSongNotes(s);
    snd_stopSong(s, 0);
    return true;
}
