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
    u32 references; // the owners'
    u32 plays;      // streams still holding the sound
    LockWord lock;  // a leaf lock: never held while calling the engine
    SndStream* stream;
};

// A sound plays for at least this many frames (silence after its data); a play's stream
// buffer has this many bytes.
constexpr u32 kSoundFrames = 2000;
constexpr u32 kSoundBufferBytes = 2000;

// One play of a sound: the stream's user reference, with its own position and completion
// signal. It holds the sound until the stream's destruction.
struct SoundPlay {
    KernelSound* sound;
    Semaphore* completion;
    u32 position; // bytes
    u8 linked;    // the stream was created: its destruction ends the play
    u8 destroyed;
};

KernelSound* wav_sound_create(const void* buffer, u32 length);
// Plays the sound on a stream of its own; false when no stream could be made (nothing is then
// signalled).
bool sound_play(KernelSound* sound, s32 volume, Semaphore* completion);
void sound_stop(KernelSound* sound);
void sound_release(KernelSound* sound);
s32 sound_stream_callback(u32 context, s32 message, SndStreamInfo* info);
void sound_set_alert(KernelSound* sound);

struct AlertPlayer {
    void (*play)(AlertPlayer* player, s32 volume);
    void (*release)(AlertPlayer* player);
    KernelSound* sound;
};
