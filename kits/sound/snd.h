// The sound engine's calls for its clients (the engine is in sound/): engine blocks, sample
// voices with their settings, groups, position markers and fades, and PCM output streams.
#pragma once

#include "ruda/port/types.h"

// A loaded sample: 16.16 rate, frames of `bits` bits and `channels` channels, looped between
// loop_start and loop_end (frames) loop_count times (0: for ever).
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
    u32 loop_count;
};

struct SndVoice;

// The voice ended: (user reference, thread context).
using SndVoiceDone = void (*)(u32 user, u32 context);
// Asked at each loop pass: keep looping?
using SndLoopAsk = bool (*)(SndVoice* voice);
// Refill of a double-buffered voice: (user reference, current half, in: frames of the finished
// half, out: frames of the next half).
using SndRefill = void (*)(u32 user, u32 half, u32* frames);

// The engine's set-up (thread argument, rate code, mode, flags, MIDI voices, mix level, sample
// voices), called once by the audio path's start-up with (0, 6, 2, 7, 40, 6, 32).
s32 snd_setup(u32 thread_argument, u32 rate_code, u32 mode, u32 flags, s32 midi_voices,
              s32 mix_level, s32 sample_voices);

void* snd_alloc(u32 bytes);
void snd_free(void* p);
void snd_freeSample(SndSample* sample);

// --- Sample voices ------------------------------------------------------------------------------

// A position marker: its callback runs once when the voice's frame position passes `frame`.
using SndMarkerCallback = void (*)(u32 context, u32 user, u32 position);
struct SndMarker {
    u32 frame;
    SndMarkerCallback callback;
    u32 user;
    SndMarker* next;
};

// A voice group: a list of nodes; the first node's address is the group's sync id.
struct SndGroupNode {
    s32 voice;
    SndGroupNode* next;
};

s32 snd_startSampleVoice(void* data, u32 frames, u32 rate, u32 loop_start, u32 loop_end,
                         u32 loop_count, s32 volume, s32 pan, u32 user, u32 bits, u32 channels,
                         SndLoopAsk loop, SndVoiceDone done);
s32 snd_startSample(const SndSample* sample, u32 user, s32 volume, s32 pan, SndLoopAsk loop,
                    SndVoiceDone done, u32 start_frame);
s32 snd_startBufferedVoice(void* first, void* second, u32 frames, u32 rate, u32 bits,
                           u32 channels, s32 volume, s32 pan, u32 user, SndRefill refill,
                           SndVoiceDone done);
s32 snd_setVoiceSyncGroup(s32 voice, u32 group);
s32 snd_armVoice(s32 voice);
s32 snd_playVoice(s32 voice);
void snd_finishVoice(s32 voice, u32 context);
void snd_voiceStop(s32 voice);
void snd_stopAllSampleVoices(u32 context);
s32 snd_isVoiceFree(s32 voice);
// snd_finishVoice when the voice still has the given user reference (a voice that ran out may
// already serve another owner); one step under the mixer monitor.
void snd_finishVoiceOf(s32 voice, u32 user, u32 context);

void snd_setVoiceRate(s32 voice, u32 rate);
u32 snd_getVoiceRate(s32 voice);
void snd_setVoiceVolume(s32 voice, s32 volume);
s32 snd_getVoiceVolume(s32 voice);
s32 snd_getVoiceEffectiveVolume(s32 voice);
void snd_setVoicePan(s32 voice, s32 pan);
s32 snd_getVoicePan(s32 voice);
void snd_setVoiceLoop(s32 voice, u32 start, u32 end);
void snd_setVoiceFilterAmount(s32 voice, s32 amount);
void snd_setVoiceFilterCutoff(s32 voice, s32 cutoff);
void snd_setVoiceFilterResonance(s32 voice, s32 resonance);
s32 snd_getVoiceFilterAmount(s32 voice);
s32 snd_getVoiceFilterCutoff(s32 voice);
s32 snd_getVoiceFilterResonance(s32 voice);
void snd_setVoiceReverb(s32 voice, bool on);
void snd_setVoiceReverbLevel(s32 voice, s32 level);
s32 snd_getVoiceReverbLevel(s32 voice);
s32 snd_isVoiceReverbOn(s32 voice);
u32 snd_getVoicePosition(s32 voice);
void* snd_getVoiceStart(s32 voice);
u32 snd_getVoiceStartTime(s32 voice);
void snd_setVoiceDoneCallback(s32 voice, SndVoiceDone done, u32 user);
void snd_setVoiceMarkers(s32 voice, SndMarker* list);
void snd_addVoiceMarker(s32 voice, SndMarker* node);
void snd_removeVoiceMarker(s32 voice, SndMarker* node);
void snd_setVoiceFade(s32 voice, s32 step, s32 minimum, s32 maximum, bool stop_at_end);

SndGroupNode* snd_newGroupNode(s32 voice);
void snd_freeGroup(SndGroupNode* list);
SndGroupNode* snd_appendGroup(SndGroupNode* list, SndGroupNode* other);
SndGroupNode* snd_removeGroupNode(SndGroupNode* list, SndGroupNode* node);
s32 snd_groupNodeVoice(const SndGroupNode* node);
s32 snd_startGroup(SndGroupNode* list);
void snd_stopGroup(SndGroupNode* list);
void snd_setGroupVolume(SndGroupNode* list, s32 volume);
void snd_setGroupRate(SndGroupNode* list, u32 rate);
void snd_setGroupPan(SndGroupNode* list, s32 pan);

// Inspection of a sample voice in use (false when free or not a sample voice).
struct SndVoiceInfo {
    const SndSample* sample; // null for a voice started from plain data
    void* user;              // the user reference
    s32 volume;
    u32 loops; // the loop count (0: for ever)
    bool started;
};
bool snd_voiceInfo(s32 voice, SndVoiceInfo* info);

// --- PCM output streams -------------------------------------------------------------------------

struct SndStream;

// The record handed to a stream's fill callback.
struct SndStreamInfo {
    SndStream* stream;
    u32 user;
    void* data;
    u32 length; // frames: the room of a data request, on return the frames written
    u32 rate;   // 16.16 Hz
    u8 bits;
    u8 channels;
    u64 position;
    u64 end_position;
};

// Fill callback: (context, message, record) -> answer.
using SndStreamFill = s32 (*)(u32 context, s32 message, SndStreamInfo* info);

enum : s32 {
    SND_STREAM_CREATE = 1,
    SND_STREAM_DESTROY = 2,
    SND_STREAM_DATA = 3,
    SND_STREAM_RANGE = 4,
    SND_STREAM_AUDIBLE = 6,
    SND_STREAM_SILENT = 7,
    SND_STREAM_ENDED = 8,
    SND_STREAM_AUDIBLE_AGAIN = 9,
    SND_STREAM_DRY = 10,
};
constexpr s32 kSndStreamEnd = 20;
constexpr s32 kSndStreamUnsupported = 22;
constexpr s32 kSndNoVoice = 25;

SndStream* snd_streamCreate(u32 context, u32 user, SndStreamFill fill, u32 buffer_bytes,
                            u32 rate, u32 bits, u32 channels);
s32 snd_streamCreateResult(SndStream* stream);
s32 snd_streamPrime(SndStream* stream);
s32 snd_streamStart(SndStream* stream);
void snd_streamStop(u32 context, SndStream* stream);
void snd_streamStopAll(u32 context);
void snd_streamPause(SndStream* stream);
void snd_streamResume(SndStream* stream);
void snd_streamPauseAll();
void snd_streamResumeAll();
s32 snd_streamRefill(u32 context, SndStream* stream);
void snd_streamSetVolume(SndStream* stream, s32 volume, bool deferred);
s32 snd_streamGetVolume(SndStream* stream);
void snd_streamApplyVolume(s32 volume);
void snd_streamFade(SndStream* stream, s32 step, s32 lower, s32 upper, bool stop_at_end);
void snd_streamSetPan(SndStream* stream, s32 pan);
s32 snd_streamGetPan(SndStream* stream);
void snd_streamSetReverb(SndStream* stream, bool on);
s32 snd_streamGetReverb(SndStream* stream);
void snd_streamSetReverbLevel(SndStream* stream, s32 level);
s32 snd_streamGetReverbLevel(SndStream* stream);
void snd_streamSetCutoff(SndStream* stream, s32 cutoff);
s32 snd_streamGetCutoff(SndStream* stream);
void snd_streamSetResonance(SndStream* stream, s32 resonance);
s32 snd_streamGetResonance(SndStream* stream);
void snd_streamSetFilterAmount(SndStream* stream, s32 amount);
s32 snd_streamGetFilterAmount(SndStream* stream);
void snd_streamSetRate(SndStream* stream, u32 rate);
u32 snd_streamGetRate(SndStream* stream);
u64 snd_streamPlayedFrames(SndStream* stream);
// Brings the engine's count of frames the device has played up to date (the played-frame counts
// of the streams follow it).
void snd_updateOutputClock();
s64 snd_streamStartMark(SndStream* stream);
u64 snd_streamPosition(SndStream* stream);
u32 snd_streamUserRef(SndStream* stream);
bool snd_streamIsValid(SndStream* stream);
bool snd_streamIsDone(SndStream* stream);
s32 snd_streamRequestRange(u32 context, SndStream* stream, u64 first, u64 last, void* buffer,
                           u32 bytes);
void snd_streamDrain(u32 context, SndStream* stream);
// Streams linked now (for checks).
u32 snd_streamCount();

struct SndStreamGroup {
    SndStream* stream;
    u32 context;
    SndStreamGroup* next;
};
SndStreamGroup* snd_streamGroupNew(SndStream* stream, u32 context);
void snd_streamGroupFree(SndStreamGroup* list);
SndStreamGroup* snd_streamGroupAdd(SndStreamGroup* list, SndStreamGroup* node);
SndStreamGroup* snd_streamGroupRemove(SndStreamGroup* list, SndStreamGroup* node);
SndStream* snd_streamGroupStream(SndStreamGroup* node);
u32 snd_streamGroupContext(SndStreamGroup* node);
s32 snd_streamGroupStart(SndStreamGroup* list);
void snd_streamGroupStop(SndStreamGroup* list);
void snd_streamGroupSetVolume(SndStreamGroup* list, s32 volume, bool deferred);
void snd_streamGroupSetRate(SndStreamGroup* list, u32 rate);
void snd_streamGroupSetPan(SndStreamGroup* list, s32 pan);
