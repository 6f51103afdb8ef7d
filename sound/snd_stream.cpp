// PCM output streams, the client calls: creation with the first data requests, start, stop,
// pause and resume, the settings passed to the stream's voice, positions, the range request,
// draining and stream groups. Every call finds its stream in the list under the mixer monitor.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/port/time/timer.h"
#include "sound/snd_stream.h"
#include "sound/snd_util.h"
#include "sound/snd_voice.h"

SndStream* snd_streams;

namespace {

constexpr u32 kInvalid = 15;
constexpr s32 kNoDelivery = 25;
constexpr u64 kDrainSleep = 65000; // 10 ms

// The monitor held for the length of a call.
struct Held {
    SndMixer* m;
    Held() : m(snd_mixer) {
        if (m) mon_enter(&m->monitor);
    }
    ~Held() {
        if (m) mon_exit(&m->monitor);
    }
};

SndStream* find(SndStream* handle) {
    return snd_mixer ? snd_streamFind(handle) : nullptr;
}

void destroy_buffer(u32 context, SndStream* s) {
    SndStreamInfo info = s->info;
    info.data = s->buffer;
    info.length = s->buffer_bytes / s->frame_bytes;
    if (s->fill) s->fill(context, SND_STREAM_DESTROY, &info);
    s->fill = nullptr;
}

// The first data requests of a new stream, on the client's thread: half A in full, then half B
// after its guard frames. False when the client failed after writing frames.
bool first_fill(u32 context, SndStream* s) {
    u32 n = 0;
    s32 r = snd_streamRequest(context, s, 0, 0, s->capacity[0] - kSndGuardFrames, &n);
    s->last_result = r;
    if (n == 0) {
        s->state = SND_STREAM_DRAINED_AT_CREATE;
        s->drained = 1;
        if (r != 0 && r != kSndStreamEnd) {
            destroy_buffer(context, s);
            s->created = r;
        }
        return true;
    }
    s->fill_count++;
    if (r != 0 && r != kSndStreamEnd) {
        destroy_buffer(context, s);
        s->created = r;
        return false;
    }
    s->delivered += n;
    if (n < kSndGuardFrames) {
        memset(s->half[0] + n * s->frame_bytes, s->bits == 8 ? 0x80 : 0,
               (kSndGuardFrames - n) * s->frame_bytes);
        n = kSndGuardFrames;
    }
    s->frames[0] = n;
    if (r == kSndStreamEnd) {
        s->frames[1] = 0; // end of data is set by the prime, once a voice has been prepared
        snd_streamSilenceAfter(s, 0);
        return true;
    }
    snd_streamCopyGuard(s, 0, 1);
    u32 m = 0;
    r = snd_streamRequest(context, s, 1, kSndGuardFrames, s->capacity[1] - 2 * kSndGuardFrames, &m);
    s->delivered += m;
    if (r != 0) {
        s->frames[1] = kSndGuardFrames + m;
        snd_streamSilenceAfter(s, 1);
    } else {
        s->frames[1] = m ? kSndGuardFrames + m : 0;
    }
    if (m) s->fill_count++;
    else if (r == 0) s->drained = 1;
    s->last_result = r;
    return true;
}

// The service refills one half after each slice, so a half must hold more new frames than
// the voice takes in a slice, or the voice reaches a half not yet refilled within one slice:
// twice a slice's frames at the stream's rate (a later rate up to twice as high still fits).
u32 least_length(u32 rate) {
    u32 per_slice = u32((u64(rate >> 16) * kSndSliceMicros + 999999) / 1000000);
    return 2 * (2 * per_slice + kSndGuardFrames) + kSndGuardFrames;
}

void mark_started(SndStream* s) {
    SndMixer* m = snd_mixer;
    if (s->start_mark < 0) s->start_mark = s64(m->mixed_frames);
}

} // namespace

SndStream* snd_streamFind(SndStream* handle) {
    if (!handle) return nullptr;
    for (SndStream* s = snd_streams; s; s = s->next)
        if (s == handle) return s->tag == kSndStreamTag ? s : nullptr;
    return nullptr;
}

void snd_streamLink(SndStream* s) {
    SndMixer* m = snd_mixer;
    mon_enter(&m->monitor);
    s->tag = kSndStreamTag;
    s->next = nullptr;
    SndStream** at = &snd_streams;
    while (*at)
        at = &(*at)->next;
    *at = s;
    snd_updateSongsActive();
    mon_exit(&m->monitor);
}

void snd_streamUnlink(SndStream* s) {
    for (SndStream** at = &snd_streams; *at; at = &(*at)->next) {
        if (*at == s) {
            *at = s->next;
            break;
        }
    }
    s->tag = 0;
    s->next = nullptr;
}

// A client failure at creation frees the record and gives null: an unlinked record could be
// neither used nor freed by the caller. A buffer too small for the stream's rate is enlarged
// (see least_length).
SndStream* snd_streamCreate(u32 context, u32 user, SndStreamFill fill, u32 buffer_bytes,
                            u32 rate, u32 bits, u32 channels) {
    SndMixer* m = snd_mixer;
    if (!fill || !m || m->sample_voices <= 0 || (channels != 1 && channels != 2) ||
        (bits != 8 && bits != 16))
        return nullptr;
    auto* s = static_cast<SndStream*>(snd_alloc(sizeof(SndStream)));
    if (!s) return nullptr;
    s->user = user;
    s->fill = fill;
    s->voice = -1;
    s->start_mark = -1;
    s->volume = 127;
    s->stop_reason = 5;
    s->rate = rate;
    s->bits = u8(bits);
    s->channels = u8(channels);
    s->frame_bytes = bits / 8 * channels;
    u32 size = buffer_bytes > 1000 ? buffer_bytes - buffer_bytes % 1000 : buffer_bytes;
    size += kSndGuardFrames * s->frame_bytes;
    u32 length = size / s->frame_bytes;
    if (length < least_length(rate)) length = least_length(rate);
    s->info = SndStreamInfo{s, user, nullptr, length, rate, u8(bits), u8(channels), 0, 0};
    SndStreamInfo info = s->info;
    s32 r = fill(context, SND_STREAM_CREATE, &info);
    if (r != 0 || !info.data || length < 4 * kSndGuardFrames) {
        if (r == 0) { // a buffer too small to hold two halves: handed back
            s->info = info;
            s->buffer = static_cast<u8*>(info.data);
            s->buffer_bytes = length * s->frame_bytes;
            if (info.data) destroy_buffer(context, s);
        }
        snd_free(s);
        return nullptr;
    }
    s->info.data = info.data;
    s->buffer = static_cast<u8*>(info.data);
    s->buffer_bytes = length * s->frame_bytes;
    u32 half = (length - kSndGuardFrames) / 2;
    s->capacity[0] = s->capacity[1] = half;
    s->half[0] = s->buffer;
    s->half[1] = s->buffer + half * s->frame_bytes;
    s->state = SND_STREAM_FROM_SCRATCH;
    s->last_half = -1;
    if (!first_fill(context, s)) {
        snd_free(s);
        return nullptr;
    }
    snd_streamLink(s);
    return s;
}

s32 snd_streamCreateResult(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    return s ? s->created : 0;
}

s32 snd_streamPrime(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    if (!s) return 1;
    if (s->start_state != 0) s->start_state = 1;
    s->started = 1;
    s->paused = 0;
    s->guard_pending = 1;
    s32 result = SND_OK;
    u32 filled = (s->frames[0] ? 1 : 0) + (s->frames[1] ? 1 : 0);
    if (filled == 0) {
        s->state = SND_STREAM_FROM_SCRATCH;
    } else {
        s->state = SND_STREAM_A_PLAYING;
        if (s->last_result == kSndStreamEnd) s->last_half = s->frames[1] ? 1 : 0;
        if (!snd_streamPrepareVoice(s, 1)) result = kSndNoVoice;
    }
    if (s->last_result == kSndStreamEnd) {
        s->end_of_data = 1;
        if (filled == 1) s->frames[1] = 0;
    }
    return result;
}

s32 snd_streamStart(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    if (!s) return 1;
    if (!s->prepared) {
        s32 r = snd_streamPrime(s);
        if (r != SND_OK) return r;
    }
    snd_streamStartVoice(s);
    return SND_OK;
}

void snd_streamStartVoice(SndStream* s) {
    s->started = 1;
    if (s->voice < 0 || !s->prepared) return;
    mark_started(s);
    snd_playVoice(s->voice);
}

void snd_streamStop(u32, SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    if (!s) return;
    if (s->paused) {
        s->start_state = 6;
        snd_streamHalt(s);
    }
    if (s->started) {
        s->frames[0] = s->frames[1] = 0;
        if (s->voice >= 0) snd_voiceStop(s->voice);
        s->voice = -1;
    }
    bool audible = s->audible != 0;
    if (audible) {
        s->stop_pending = 1;
        s->played_at_stop = u32(s->played);
        s->audible = 0;
    }
    s->end_of_data = 1;
    s->state = SND_STREAM_DESTROY_PENDING | SND_STREAM_SERVICE;
    s->stop_reason = s->delivered && audible ? 4 : 6;
    if (!s->delivered) s->start_state = 6;
}

void snd_streamStopAll(u32 context) {
    Held h;
    for (SndStream* s = snd_streams; s; s = s->next)
        if (s->started) snd_streamStop(context, s);
}

// Pausing stops the voice and reports the stream silent (message 7) at the next service. The
// frames of its half the voice has played are kept, so the resume plays none of them again.
void snd_streamPause(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    if (!s || !s->started || s->paused) return;
    s->stop_reason = 4;
    s->paused = 1;
    s->paused_at = 0;
    s->paused_voice = s->voice >= 0 && !snd_isVoiceFree(s->voice);
    if (s->paused_voice) {
        SndVoice* v = snd_sampleVoiceAt(s->voice);
        u32 length = v ? snd_voiceFrames(v) : 0;
        u32 at = snd_getVoicePosition(s->voice);
        s->paused_at = length == 0 ? 0 : at < length ? at : length - 1;
    }
    if (s->voice >= 0) snd_voiceStop(s->voice);
    s->voice = -1;
    s->prepared = 0;
    if (s->audible) {
        s->audible = 0;
        s->stop_pending = 1;
        s->played_at_stop = u32(s->played);
    }
}

void snd_streamHalt(SndStream* s) {
    s->paused = 0;
    s->no_restart = 1;
}

void snd_streamResume(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    if (!s || !s->paused) return;
    s->paused = 0;
    if (s->start_state != 0) s->start_state = 1;
    if (s->no_restart) return;
    u32 half = s->state & 0x7F;
    // 0: between halves; stop pending: the last half of the data was playing, and still is to
    // be played to its end (the state stays, so the stream stops after it).
    if (half == SND_STREAM_STOP_PENDING && !s->paused_voice) return; // it had played to its end
    if (half == 0 || half == SND_STREAM_STOP_PENDING) half = s->saved_state;
    u32 at = s->paused_at;
    s->paused_at = 0;
    if (half == 1 || half == 2) {
        if (!snd_streamPrepareVoice(s, half)) return;
        // The voice enters its half where the pause left it.
        SndVoice* v = snd_sampleVoiceAt(s->voice);
        if (v && at < snd_voiceFrames(v)) v->position = at << 12;
        snd_streamStartVoice(s);
    }
}

void snd_streamPauseAll() {
    Held h;
    for (SndStream* s = snd_streams; s; s = s->next)
        snd_streamPause(s);
}

void snd_streamResumeAll() {
    Held h;
    for (SndStream* s = snd_streams; s; s = s->next)
        snd_streamResume(s);
}

// --- settings -----------------------------------------------------------------------------------

void snd_streamSetVolume(SndStream* handle, s32 volume, bool deferred) {
    Held h;
    SndStream* s = find(handle);
    if (!s) return;
    s->volume = s16(volume < 0 ? 0 : volume > 127 ? 127 : volume);
    if (!deferred && s->voice >= 0) snd_setVoiceVolume(s->voice, s->volume);
}

s32 snd_streamGetVolume(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    return s ? s->volume : 0;
}

void snd_streamApplyVolume(s32 volume) {
    Held h;
    if (!h.m) return;
    for (SndStream* s = snd_streams; s; s = s->next) {
        if (volume >= 0) s->volume = s16(volume > 127 ? 127 : volume);
        if (s->voice >= 0) snd_setVoiceVolume(s->voice, s->volume);
    }
}

void snd_reapplyStreamVolumes() {
    snd_streamApplyVolume(-1);
}

void snd_streamFade(SndStream* handle, s32 step, s32 lower, s32 upper, bool stop_at_end) {
    Held h;
    SndStream* s = find(handle);
    if (!s) return;
    s->fade_current = s32(s->volume) << 16;
    s->fade_lower = s16(lower);
    s->fade_upper = s16(upper);
    s->fade_stop = stop_at_end ? 1 : 0;
    s->fade_step = step;
}

#define SND_STREAM_SETTING(Set, Get, field, apply)                                              \
    void Set(SndStream* handle, s32 value) {                                                     \
        Held h;                                                                                  \
        SndStream* s = find(handle);                                                             \
        if (!s) return;                                                                          \
        s->field = s16(value);                                                                   \
        if (s->voice >= 0) apply(s->voice, value);                                               \
    }                                                                                            \
    s32 Get(SndStream* handle) {                                                                 \
        Held h;                                                                                  \
        SndStream* s = find(handle);                                                             \
        return s ? s->field : 0;                                                                 \
    }

SND_STREAM_SETTING(snd_streamSetPan, snd_streamGetPan, pan, snd_setVoicePan)
SND_STREAM_SETTING(snd_streamSetReverbLevel, snd_streamGetReverbLevel, reverb_level,
                   snd_setVoiceReverbLevel)
SND_STREAM_SETTING(snd_streamSetCutoff, snd_streamGetCutoff, cutoff, snd_setVoiceFilterCutoff)
SND_STREAM_SETTING(snd_streamSetResonance, snd_streamGetResonance, resonance,
                   snd_setVoiceFilterResonance)
SND_STREAM_SETTING(snd_streamSetFilterAmount, snd_streamGetFilterAmount, filter_amount,
                   snd_setVoiceFilterAmount)

void snd_streamSetReverb(SndStream* handle, bool on) {
    Held h;
    SndStream* s = find(handle);
    if (!s) return;
    s->reverb_on = on ? 1 : 0;
    if (s->voice >= 0) snd_setVoiceReverb(s->voice, on);
}

s32 snd_streamGetReverb(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    return s ? s->reverb_on : 0;
}

void snd_streamSetRate(SndStream* handle, u32 rate) {
    Held h;
    SndStream* s = find(handle);
    if (!s) return;
    s->rate = rate;
    s->info.rate = rate;
    s->factor_rate = 0;
    if (s->voice >= 0) snd_setVoiceExactRate(s->voice, rate);
}

u32 snd_streamGetRate(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    return s ? s->rate : 0;
}

// --- positions ----------------------------------------------------------------------------------

u64 snd_streamPlayedFrames(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    return s ? s->played : 0;
}

s64 snd_streamStartMark(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    return s ? s->start_mark : -1;
}

u64 snd_streamPosition(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    if (!s || !s->started) return 0;
    u64 p = s->consumed;
    if (s->voice >= 0 && !snd_isVoiceFree(s->voice))
        p += snd_getVoicePosition(s->voice);
    else if (s->paused)
        p += s->paused_at;
    return p;
}

u32 snd_streamUserRef(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    return s ? s->user : 0;
}

bool snd_streamIsValid(SndStream* handle) {
    Held h;
    return find(handle) != nullptr;
}

bool snd_streamIsDone(SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    return s && s->started && (s->voice < 0 || snd_isVoiceFree(s->voice));
}

u32 snd_streamCount() {
    Held h;
    u32 n = 0;
    for (SndStream* s = snd_streams; s; s = s->next)
        n++;
    return n;
}

s32 snd_streamRequestRange(u32 context, SndStream* handle, u64 first, u64 last, void* buffer,
                           u32 bytes) {
    Held h;
    SndStream* s = find(handle);
    if (!s || !buffer || !s->fill) return kInvalid;
    SndStreamInfo info = s->info;
    info.data = buffer;
    info.length = bytes / s->channels / (s->bits / 8);
    info.position = first;
    info.end_position = last;
    return s->fill(context, SND_STREAM_RANGE, &info);
}

// Half A is filled anew and the voice, when the stream plays, starts on it at once (the
// service would otherwise fill from scratch over it). A stream already stopped is not revived.
s32 snd_streamRefill(u32 context, SndStream* handle) {
    Held h;
    SndStream* s = find(handle);
    if (!s || !s->fill) return kInvalid;
    u32 state = s->state & 0x7F;
    if (state == SND_STREAM_STOP_PENDING || state == SND_STREAM_DESTROY_PENDING) return kInvalid;
    if (s->voice >= 0 && !snd_isVoiceFree(s->voice)) return 10;
    s->fill_count = 0;
    u32 n = 0;
    s32 r = snd_streamRequest(context, s, 0, 0, s->capacity[0] - kSndGuardFrames, &n);
    s->last_result = r;
    if (n == 0) return r ? r : kNoDelivery;
    s->delivered += n;
    s->fill_count++;
    if (n < kSndGuardFrames) {
        memset(s->half[0] + n * s->frame_bytes, s->bits == 8 ? 0x80 : 0,
               (kSndGuardFrames - n) * s->frame_bytes);
        n = kSndGuardFrames;
    }
    s->frames[0] = n;
    s->frames[1] = 0;
    s->drained = 0;
    s->last_half = -1;
    s->end_of_data = 0;
    s->state = SND_STREAM_A_PLAYING | SND_STREAM_SERVICE;
    if (r != 0) {
        s->end_of_data = 1;
        s->last_half = 0;
        snd_streamSilenceAfter(s, 0);
        s->state = SND_STREAM_A_PLAYING;
    }
    if (s->started && !s->paused && snd_streamPrepareVoice(s, 1)) snd_streamStartVoice(s);
    return r == kSndStreamEnd ? SND_OK : r;
}

// Runs the service while the stream's delivered frames (as at entry) are not yet all played.
void snd_streamDrain(u32 context, SndStream* handle) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    SndStream* s = find(handle);
    u64 target = s ? s->delivered : 0;
    while (s && s->started && s->played < target && s->played < s->delivered) {
        snd_streamService(context);
        mon_exit(&m->monitor);
        sleep_ticks(kDrainSleep);
        mon_enter(&m->monitor);
        s = find(handle);
    }
    mon_exit(&m->monitor);
}

// --- groups -------------------------------------------------------------------------------------

SndStreamGroup* snd_streamGroupNew(SndStream* stream, u32 context) {
    if (!snd_streamIsValid(stream)) return nullptr;
    auto* n = static_cast<SndStreamGroup*>(snd_alloc(sizeof(SndStreamGroup)));
    if (n) *n = SndStreamGroup{stream, context, nullptr};
    return n;
}

void snd_streamGroupFree(SndStreamGroup* list) {
    while (list) {
        SndStreamGroup* next = list->next;
        snd_free(list);
        list = next;
    }
}

SndStreamGroup* snd_streamGroupAdd(SndStreamGroup* list, SndStreamGroup* node) {
    if (!list) return node;
    SndStreamGroup* n = list;
    while (n->next)
        n = n->next;
    n->next = node;
    return list;
}

SndStreamGroup* snd_streamGroupRemove(SndStreamGroup* list, SndStreamGroup* node) {
    if (!list || !node) return list;
    if (list == node) return node->next;
    for (SndStreamGroup* n = list; n->next; n = n->next) {
        if (n->next == node) {
            n->next = node->next;
            break;
        }
    }
    return list;
}

SndStream* snd_streamGroupStream(SndStreamGroup* node) {
    return node && snd_streamIsValid(node->stream) ? node->stream : nullptr;
}

u32 snd_streamGroupContext(SndStreamGroup* node) {
    return node ? node->context : 0;
}

// Every member's voice is armed with the list as its sync group, so that the next slice starts
// them together.
s32 snd_streamGroupStart(SndStreamGroup* list) {
    Held h;
    if (!h.m) return SND_NOT_READY;
    for (SndStreamGroup* n = list; n; n = n->next) {
        SndStream* s = find(n->stream);
        if (!s) return kInvalid;
        if (!s->prepared) {
            s32 r = snd_streamPrime(s);
            if (r != SND_OK) return r;
        }
        if (s->voice < 0) continue;
        s32 r = snd_setVoiceSyncGroup(s->voice, ptr_word(list));
        if (r != SND_OK) return r;
    }
    for (SndStreamGroup* n = list; n; n = n->next) {
        SndStream* s = find(n->stream);
        if (!s) continue;
        s->started = 1;
        if (s->voice < 0) continue;
        mark_started(s);
        snd_armVoice(s->voice);
    }
    return SND_OK;
}

void snd_streamGroupStop(SndStreamGroup* list) {
    for (SndStreamGroup* n = list; n; n = n->next)
        snd_streamStop(n->context, n->stream);
}

void snd_streamGroupSetVolume(SndStreamGroup* list, s32 volume, bool deferred) {
    for (SndStreamGroup* n = list; n; n = n->next)
        snd_streamSetVolume(n->stream, volume, deferred);
}

void snd_streamGroupSetRate(SndStreamGroup* list, u32 rate) {
    for (SndStreamGroup* n = list; n; n = n->next)
        snd_streamSetRate(n->stream, rate);
}

void snd_streamGroupSetPan(SndStreamGroup* list, s32 pan) {
    for (SndStreamGroup* n = list; n; n = n->next)
        snd_streamSetPan(n->stream, pan);
}
