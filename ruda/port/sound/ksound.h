// Kernel sounds: PCM data read from RIFF/WAVE files and played as sound-engine streams, and the
// alert player handed to the audio driver.
#pragma once

#include "kits/sound/snd.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

struct Semaphore;

struct KernelSound {
    u8* data;
    u32 length;      // data bytes
    u32 play_length; // bytes played (at least length; the rest is silence)
    u32 channels;
    u32 bits; // 8 or 16
    u32 rate; // Hz
    u32 position;
    u32 references;
    LockWord lock;
    Semaphore* completion;
    SndStream* stream;
};

// Frames per stream buffer.
constexpr u32 kSoundFrames = 2000;

KernelSound* wav_sound_create(const void* buffer, u32 length);
void sound_play(KernelSound* sound, s32 volume, Semaphore* completion);
void sound_stop(KernelSound* sound);
void sound_release(KernelSound* sound);
s32 sound_stream_callback(void* user, SndStreamBuffer* buffer, s32 message, SndStream* stream);
void sound_set_alert(KernelSound* sound);

struct AlertPlayer {
    void (*play)(AlertPlayer* player, s32 volume);
    void (*release)(AlertPlayer* player);
    KernelSound* sound;
};
