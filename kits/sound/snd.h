// The sound engine's calls used by the kernel's tones and kernel sounds (the engine is in
// sound/): engine blocks, sample voices mixed by the engine, and PCM streams, which are driven
// one buffer at a time by snd_streamPump until the engine's streams are built.
#pragma once

#include "ruda/port/types.h"

// A loaded sample: 16.16 rate, frames of `bits` bits and `channels` channels, looped between
// loop_start and loop_end (frames).
struct SndSample {
    u32 bits;
    u32 channels;
    u32 frames;
    u32 loop_start;
    u32 loop_end;
    u32 rate; // 16.16 fixed point
    u32 root_key;
    u32 size; // bytes
    void* data;
};

using SndVoiceEnd = void (*)(void* user);

// A buffer handed to a stream's fill callback.
struct SndStreamBuffer {
    void* data;
    u32 bytes;  // room in data (set by the allocate message)
    u32 frames; // frames filled (set by the fill message)
};

struct SndStream;
// Fill callback: (user data, buffer, message, stream) -> answer code.
using SndFill = s32 (*)(void* user, SndStreamBuffer* buffer, s32 message, SndStream* stream);

// Stream messages and answers.
constexpr s32 kSndMsgAllocate = 1;
constexpr s32 kSndMsgStopped = 2;
constexpr s32 kSndMsgFill = 3;
constexpr s32 kSndAnswerEnd = 20;
constexpr s32 kSndAnswerUnknown = 22;

// The engine's set-up (thread argument, rate code, mode, flags, MIDI voices, mix level, sample
// voices), called once by the audio path's start-up with (0, 6, 2, 7, 40, 6, 32).
s32 snd_setup(u32 thread_argument, u32 rate_code, u32 mode, u32 flags, s32 midi_voices,
              s32 mix_level, s32 sample_voices);

void* snd_alloc(u32 bytes);
void snd_free(void* p);

s32 snd_sampleVoiceNew(SndSample* sample, void* user, s32 volume, SndVoiceEnd end);
s32 snd_voiceSetLoopCount(s32 voice, u32 loops);
s32 snd_voiceStart(s32 voice);
void snd_voiceEnd(s32 voice);
// As snd_voiceEnd, when the voice still belongs to `user` (a voice that ran out may already
// serve another owner).
void snd_voiceEndOwned(s32 voice, const void* user);
void snd_voiceStop(s32 voice);
void snd_freeSample(SndSample* sample);

SndStream* snd_streamCreate(u32 owner, void* user, SndFill fill, u32 frames_per_buffer,
                            u32 rate_16_16, u32 bits, u32 channels);
void snd_streamStart(SndStream* stream);
void snd_streamStop(SndStream* stream);
void snd_streamSetVolume(SndStream* stream, s32 volume);

// Inspection and driving for the engine's own users: the state of a voice, and one fill step of
// a started stream: the filled bytes are copied to out (at most room) and their count stored in
// *bytes; returns the callback's answer, or -1 when the stream is not running. An end answer
// stops the stream (and frees it) as playback would.
struct SndVoiceInfo {
    SndSample* sample;
    void* user;
    s32 volume;
    u32 loops;
    bool in_use;
    bool started;
};
bool snd_voiceInfo(s32 voice, SndVoiceInfo* info);
s32 snd_streamPump(SndStream* stream, void* out, u32 room, u32* bytes);
s32 snd_streamVolume(const SndStream* stream);
u32 snd_streamCount();
