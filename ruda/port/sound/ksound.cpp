// Kernel sounds: PCM stream playback and the alert player (the RIFF/WAVE reader is
// wav_reader.cpp).
#include "ruda/port/sound/ksound.h"

#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/board/audio_alert.h"
#include "ruda/port/mem/heap.h"

namespace {

// Drops a reference (an owner's or a play's); the last frees the sound.
void sound_put(KernelSound* sound, bool play) {
    lock_acquire(&sound->lock);
    if (play) sound->plays--;
    else sound->references--;
    bool last = sound->references == 0 && sound->plays == 0;
    lock_release(&sound->lock);
    if (!last) return;
    efree(sound->data);
    efree(sound);
}

} // namespace

// Runs on the client's thread for the create message and the first data requests, on the
// sound output thread for the others.
s32 sound_stream_callback(u32, s32 message, SndStreamInfo* info) {
    auto* play = word_ptr<SoundPlay>(info->user);
    KernelSound* sound = play->sound;
    u32 frame = sound->channels * sound->bits / 8;
    switch (message) {
    case SND_STREAM_CREATE:
        info->data = snd_alloc(info->length * frame + 8);
        return info->data ? 0 : 2;
    case SND_STREAM_DATA: {
        u8* out = static_cast<u8*>(info->data);
        u32 bytes = info->length * frame;
        u32 left = play->position < sound->play_length ? sound->play_length - play->position : 0;
        if (bytes > left) bytes = left - left % frame;
        u32 copied = 0;
        if (play->position < sound->length) {
            copied = sound->length - play->position;
            if (copied > bytes) copied = bytes;
            memcpy(out, sound->data + play->position, copied);
        }
        memset(out + copied, sound->bits == 8 ? 0x80 : 0, bytes - copied);
        info->length = bytes / frame;
        play->position += bytes;
        return play->position + frame > sound->play_length ? kSndStreamEnd : 0;
    }
    case SND_STREAM_DESTROY:
        snd_free(info->data);
        play->destroyed = 1;
        if (!play->linked) return 0; // a failed creation: sound_play ends the play
        lock_acquire(&sound->lock);
        if (sound->stream == info->stream) sound->stream = nullptr;
        lock_release(&sound->lock);
        if (play->completion) sem_signal_noyield(play->completion);
        snd_free(play);
        sound_put(sound, true);
        return 0;
    case SND_STREAM_RANGE:
    case SND_STREAM_ENDED:
        return kSndStreamUnsupported;
    default:
        return message >= 1 && message <= 10 ? 0 : kSndStreamUnsupported;
    }
}

// A play that could not start signals nothing: false, and the caller sees no stream.
bool sound_play(KernelSound* sound, s32 volume, Semaphore* completion) {
    lock_acquire(&sound->lock);
    SndStream* old = sound->stream;
    sound->stream = nullptr;
    sound->plays++;
    lock_release(&sound->lock);
    if (old) snd_streamStop(0, old);
    auto* play = static_cast<SoundPlay*>(snd_alloc(sizeof(SoundPlay)));
    if (!play) {
        sound_put(sound, true);
        return false;
    }
    *play = SoundPlay{sound, completion, 0, 0, 0};
    SndStream* s = snd_streamCreate(ptr_word(thr_current()), ptr_word(play), sound_stream_callback,
                                    kSoundBufferBytes, sound->rate << 16, sound->bits,
                                    sound->channels);
    if (!s) {
        snd_free(play);
        sound_put(sound, true);
        return false;
    }
    play->linked = 1;
    lock_acquire(&sound->lock);
    sound->stream = s;
    lock_release(&sound->lock);
    snd_streamSetVolume(s, volume * 127 / 100, false);
    snd_streamStart(s);
    return true;
}

void sound_stop(KernelSound* sound) {
    lock_acquire(&sound->lock);
    SndStream* s = sound->stream;
    sound->stream = nullptr;
    lock_release(&sound->lock);
    if (s) snd_streamStop(0, s);
}

// The owners' last release stops the sound's stream; the sound is freed once its last play
// has ended too.
void sound_release(KernelSound* sound) {
    lock_acquire(&sound->lock);
    SndStream* s = sound->references == 1 ? sound->stream : nullptr;
    if (s) sound->stream = nullptr;
    lock_release(&sound->lock);
    if (s) snd_streamStop(0, s);
    sound_put(sound, false);
}

namespace {

void alert_play(AlertPlayer* player, s32 volume) {
    sound_play(player->sound, volume, nullptr);
}

void alert_release(AlertPlayer* player) {
    sound_release(player->sound);
    efree(player);
}

} // namespace

void sound_set_alert(KernelSound* sound) {
    lock_acquire(&sound->lock);
    sound->references++;
    lock_release(&sound->lock);
    auto* player = static_cast<AlertPlayer*>(emallocz(sizeof(AlertPlayer)));
    if (is_error_ptr(player)) {
        sound_release(sound);
        return;
    }
    *player = AlertPlayer{alert_play, alert_release, sound};
    audio_alert_player(player);
}
