// Kernel sounds: PCM stream playback and the alert player (the RIFF/WAVE reader is
// wav_reader.cpp).
#include "ruda/port/sound/ksound.h"

#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/port/board/audio_alert.h"
#include "ruda/port/mem/heap.h"

s32 sound_stream_callback(void* user, SndStreamBuffer* buffer, s32 message, SndStream*) {
    auto* sound = static_cast<KernelSound*>(user);
    u32 buffer_bytes = sound->channels * kSoundFrames * sound->bits / 8;
    switch (message) {
    case kSndMsgAllocate:
        buffer->data = snd_alloc(buffer_bytes + 8);
        buffer->bytes = buffer->data ? buffer_bytes : 0;
        return buffer->data ? 0 : 2;
    case kSndMsgFill: {
        u8* out = static_cast<u8*>(buffer->data);
        u32 copied = 0;
        if (sound->position < sound->length) {
            copied = sound->length - sound->position;
            if (copied > buffer_bytes) copied = buffer_bytes;
            memcpy(out, sound->data + sound->position, copied);
        }
        memset(out + copied, sound->bits == 8 ? 0x80 : 0, buffer_bytes - copied);
        buffer->frames = buffer_bytes * 8 / (sound->bits * sound->channels);
        sound->position += buffer_bytes;
        if (sound->position >= sound->play_length) {
            sound->stream = nullptr;
            return kSndAnswerEnd;
        }
        return 0;
    }
    case kSndMsgStopped:
        if (sound->completion) sem_signal_noyield(sound->completion);
        sound->completion = nullptr;
        sound->stream = nullptr;
        snd_free(buffer->data);
        buffer->data = nullptr;
        buffer->bytes = 0;
        return 0;
    case 4:
    case 6:
    case 7:
    case 8:
    case 10:
        return 0;
    default:
        return kSndAnswerUnknown;
    }
}

void sound_play(KernelSound* sound, s32 volume, Semaphore* completion) {
    lock_acquire(&sound->lock);
    if (sound->stream) snd_streamStop(sound->stream);
    sound->completion = completion;
    sound->position = 0;
    sound->stream = snd_streamCreate(0, sound, sound_stream_callback, kSoundFrames,
                                     sound->rate << 16, sound->bits, sound->channels);
    if (sound->stream) {
        snd_streamSetVolume(sound->stream, volume * 127 / 100);
        snd_streamStart(sound->stream);
    }
    lock_release(&sound->lock);
}

void sound_stop(KernelSound* sound) {
    lock_acquire(&sound->lock);
    if (sound->stream) snd_streamStop(sound->stream);
    lock_release(&sound->lock);
}

void sound_release(KernelSound* sound) {
    lock_acquire(&sound->lock);
    if (--sound->references != 0) {
        lock_release(&sound->lock);
        return;
    }
    if (sound->stream) snd_streamStop(sound->stream);
    lock_release(&sound->lock);
    efree(sound->data);
    efree(sound);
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
