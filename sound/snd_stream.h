// The PCM output stream record and the stream calls shared by its files (snd_stream.cpp: the
// client calls; snd_stream_service.cpp: the voice side, the service, fades and the played-frame
// estimate).
//
// Buffer layout: the client's buffer holds two halves of equal capacity and four spare frames.
// A half carries, in front of its new data, the last four frames of the half played before it
// (the guard frames: the voice reads across the swap for its interpolation without a jump), so
// a half that another follows is played without its last four frames, which the next one plays
// first. The last half of a stream is played to its end, and four frames of silence follow its
// data.
#pragma once

#include "kits/sound/snd.h"
#include "sound/snd_engine.h"

constexpr u32 kSndStreamTag = 0x4C495645; // "LIVE"
constexpr u32 kSndGuardFrames = 4;

enum : u8 {
    SND_STREAM_FROM_SCRATCH = 0,
    SND_STREAM_A_PLAYING = 1,
    SND_STREAM_B_PLAYING = 2,
    SND_STREAM_STOP_PENDING = 3,
    SND_STREAM_DESTROY_PENDING = 4,
    SND_STREAM_DRAINED_AT_CREATE = 5,
    SND_STREAM_SERVICE = 0x80,
};

struct SndStream {
    u32 user;
    u32 tag;
    s32 voice;
    s32 last_result;
    s16 fill_count;
    SndStreamFill fill;
    SndStreamInfo info;
    u32 factor; // 8.24 stream frames per output frame
    u32 factor_rate;
    u64 last_consumed;
    u64 audible_start;
    u8* buffer;
    u32 buffer_bytes;
    u32 capacity[2];
    u8* half[2];
    u32 frames[2];
    u8 state;
    u8 saved_state;
    s8 last_half; // the half that holds the end of the data, -1 before the end
    u64 consumed;
    s64 start_mark;
    u64 delivered;
    u64 played;
    u64 discarded;
    u8 audible;
    u32 start_state;
    u32 played_at_start;
    u8 start_pending;
    u32 stop_reason;
    u32 played_at_stop;
    u8 stop_pending;
    u8 prepared, started, end_of_data, paused, guard_pending, drained, no_restart;
    u32 paused_at; // frames of the current half played before a pause, where the resume starts
    u8 paused_voice; // a voice was playing at the pause
    s32 fade_step;
    s32 fade_current;
    s16 fade_upper, fade_lower;
    u8 fade_stop;
    u8 reverb_on;
    s16 reverb_level, volume, pan, cutoff, filter_amount, resonance;
    s32 created;
    u32 rate;
    u8 bits, channels;
    u32 frame_bytes;
    SndStream* next;
};

// The stream list, walked and changed under the mixer monitor.
extern SndStream* snd_streams;

// The linked stream of this handle (caller holds the mixer monitor), else null.
SndStream* snd_streamFind(SndStream* handle);
void snd_streamLink(SndStream* s);
void snd_streamUnlink(SndStream* s);

// Voice side.
bool snd_streamPrepareVoice(SndStream* s, u32 half);
void snd_streamStartVoice(SndStream* s);
void snd_streamSwap(u32 user, u32 half, u32* frames);
void snd_streamVoiceEnded(u32 user, u32 context);
void snd_streamHalt(SndStream* s);
// Data request into half h from frame `at` (room frames); returns the client's result and
// stores the frames written in *written.
s32 snd_streamRequest(u32 context, SndStream* s, u32 h, u32 at, u32 room, u32* written);
// The frames of half h the voice plays when it enters it.
u32 snd_streamPlayLength(const SndStream* s, u32 h);
void snd_streamSilenceAfter(SndStream* s, u32 h);
void snd_streamCopyGuard(SndStream* s, u32 from, u32 to);

// Called by the mixer.
void snd_streamFadeStep();
void snd_streamService(u32 context);
void snd_streamTrackPlayed();
bool snd_streamActive();
