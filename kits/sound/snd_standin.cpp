// The least sound engine: see snd.h.
#include "kits/sound/snd.h"

#include <cstring>

#include "ruda/arm/sync/lock.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr s32 kVoices = 8;

struct Voice {
    SndSample* sample;
    void* user;
    s32 volume;
    SndVoiceEnd end;
    u32 loops;
    bool in_use;
    bool started;
};

Voice voices[kVoices];
LockWord voice_lock;
u32 live_streams;

bool valid(s32 v) {
    return v >= 0 && v < kVoices && voices[v].in_use;
}

} // namespace

struct SndStream {
    void* user;
    SndFill fill;
    u32 frames_per_buffer;
    u32 rate;
    u32 bits;
    u32 channels;
    s32 volume;
    bool running;
    SndStreamBuffer buffer;
};

// The least engine needs no set-up.
void snd_engine_setup(u32, u32, u32, u32, u32, u32, u32) {}

void* snd_alloc(u32 bytes) {
    if (bytes == 0) return nullptr;
    void* p = emallocz(bytes);
    return is_error_ptr(p) ? nullptr : p;
}

void snd_free(void* p) {
    if (p) efree(p);
}

s32 snd_sampleVoiceNew(SndSample* sample, void* user, s32 volume, SndVoiceEnd end) {
    lock_acquire(&voice_lock);
    for (s32 v = 0; v < kVoices; v++) {
        if (voices[v].in_use) continue;
        voices[v] = Voice{sample, user, volume, end, 1, true, false};
        lock_release(&voice_lock);
        return v;
    }
    lock_release(&voice_lock);
    return -1;
}

s32 snd_voiceSetLoopCount(s32 voice, u32 loops) {
    if (!valid(voice)) return 15;
    voices[voice].loops = loops;
    return 0;
}

s32 snd_voiceStart(s32 voice) {
    if (!valid(voice)) return 15;
    voices[voice].started = true;
    return 0;
}

void snd_voiceEnd(s32 voice) {
    if (!valid(voice)) return;
    SndVoiceEnd end = voices[voice].end;
    void* user = voices[voice].user;
    voices[voice].started = false;
    if (end) end(user);
    // The end callback normally stops the voice; a voice without one is freed here.
    voices[voice].in_use = false;
}

void snd_voiceStop(s32 voice) {
    if (!valid(voice)) return;
    voices[voice].started = false;
    voices[voice].in_use = false;
}

void snd_freeSample(SndSample* sample) {
    if (!sample) return;
    snd_free(sample->data);
    snd_free(sample);
}

bool snd_voiceInfo(s32 voice, SndVoiceInfo* info) {
    if (!valid(voice)) return false;
    const Voice& v = voices[voice];
    *info = SndVoiceInfo{v.sample, v.user, v.volume, v.loops, v.in_use, v.started};
    return true;
}

SndStream* snd_streamCreate(u32, void* user, SndFill fill, u32 frames_per_buffer, u32 rate_16_16,
                            u32 bits, u32 channels) {
    if (!fill || frames_per_buffer == 0) return nullptr;
    auto* s = static_cast<SndStream*>(snd_alloc(sizeof(SndStream)));
    if (!s) return nullptr;
    *s = SndStream{user, fill, frames_per_buffer, rate_16_16, bits, channels, 127, false, {}};
    live_streams++;
    return s;
}

void snd_streamStart(SndStream* s) {
    if (!s || s->running) return;
    if (s->fill(s->user, &s->buffer, kSndMsgAllocate, s) != 0) return;
    s->running = true;
}

// Stopping tells the owner (which frees its buffer) and frees the stream record.
void snd_streamStop(SndStream* s) {
    if (!s) return;
    if (s->running) {
        s->running = false;
        s->fill(s->user, &s->buffer, kSndMsgStopped, s);
    }
    live_streams--;
    snd_free(s);
}

void snd_streamSetVolume(SndStream* s, s32 volume) {
    if (s) s->volume = volume;
}

s32 snd_streamVolume(const SndStream* s) {
    return s ? s->volume : -1;
}

u32 snd_streamCount() {
    return live_streams;
}

s32 snd_streamPump(SndStream* s, void* out, u32 room, u32* bytes) {
    *bytes = 0;
    if (!s || !s->running) return -1;
    s32 answer = s->fill(s->user, &s->buffer, kSndMsgFill, s);
    u32 n = s->buffer.frames * s->channels * s->bits / 8;
    if (n > s->buffer.bytes) n = s->buffer.bytes;
    if (n > room) n = room;
    if (s->buffer.data) memcpy(out, s->buffer.data, n);
    *bytes = n;
    if (answer == kSndAnswerEnd) snd_streamStop(s);
    return answer;
}
