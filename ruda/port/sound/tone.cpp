// Sine tones and DTMF pairs. A tone is one period of the sine table resampled to P samples,
// repeated to fill about 1024 samples, and looped by the sound engine for the tone's duration.
#include "ruda/port/sound/tone.h"

#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/mem/heap.h"

const DtmfEntry kDtmfTable[16] = {
    {'1', 697, 1209}, {'2', 697, 1336}, {'3', 697, 1477}, {'A', 697, 1633},
    {'4', 770, 1209}, {'5', 770, 1336}, {'6', 770, 1477}, {'B', 770, 1633},
    {'7', 852, 1209}, {'8', 852, 1336}, {'9', 852, 1477}, {'C', 852, 1633},
    {'*', 941, 1209}, {'0', 941, 1336}, {'#', 941, 1477}, {'D', 941, 1633},
};

namespace {

constexpr u32 kMinHz = 20;
constexpr u32 kMaxHz = 11025;
constexpr u32 kDtmfDurationMs = 3800;

// Guards tone references and the DTMF pair. A leaf lock: taken under the mixer monitor by tone
// ends on the output thread, and never held while calling the engine.
LockWord tone_lock;

void free_tone(KernelTone* tone) {
    if (tone->sample) snd_freeSample(tone->sample);
    efree(tone);
}

// Drops one reference; the last frees the tone (outside the lock).
void tone_put(KernelTone* tone) {
    lock_acquire(&tone_lock);
    bool last = --tone->references == 0;
    lock_release(&tone_lock);
    if (last) free_tone(tone);
}

} // namespace

ToneShape tone_shape(u32 frequency, u32 duration_ms) {
    ToneShape s{};
    s.frequency = frequency < kMinHz ? kMinHz : frequency > kMaxHz ? kMaxHz : frequency;
    s.duration_ms = duration_ms <= 10 ? 11 : duration_ms;
    if (s.frequency <= 122)
        s.period = 360;
    else if (s.frequency > 5999)
        s.period = 44100 / s.frequency;
    else
        s.period = 32768 / s.frequency;
    s.rate = s.period * s.frequency;
    u64 total = u64(s.rate) * s.duration_ms / 1000;
    u64 periods = total / s.period;
    s.periods_per_loop = 1024 / s.period;
    u64 loops = periods / s.periods_per_loop;
    if (loops < 1) loops = 1;
    s.loop_count = loops > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(loops);
    return s;
}

namespace {

// The voice holds one reference, released by its end; `hold` gives the caller a second one, so
// that the tone stays readable however soon the voice ends.
KernelTone* tone_start(u32 frequency, u32 duration_ms, s32 volume, u32 completion_arg,
                       ToneDone completion, bool hold) {
    ToneShape shape = tone_shape(frequency, duration_ms);
    const u32 p = shape.period, k = shape.periods_per_loop;

    auto* tone = static_cast<KernelTone*>(emallocz(sizeof(KernelTone)));
    if (is_error_ptr(tone)) return nullptr;
    tone->voice = -1;
    tone->volume = volume;
    tone->completion_arg = completion_arg;
    tone->completion = completion;
    tone->loop_count = shape.loop_count;
    tone->references = hold ? 2 : 1;

    u32 bytes = 2 * p * (k + 2);
    auto* sample = static_cast<SndSample*>(snd_alloc(sizeof(SndSample)));
    s16* data = static_cast<s16*>(snd_alloc(bytes));
    if (!sample || !data) {
        snd_free(sample);
        snd_free(data);
        efree(tone);
        return nullptr;
    }
    for (u32 i = 0; i < p; i++)
        data[i] = kSineTable[(i * 360) / p];
    for (u32 n = 1; n < k + 2; n++)
        memcpy(data + n * p, data, 2 * p);

    *sample = SndSample{16, 1,  bytes / 2, p, p * (k + 1), shape.rate << 16, 60, bytes, data,
                        tone->loop_count};
    tone->sample = sample;

    tone->voice = snd_startSample(sample, ptr_word(tone), volume, 0, nullptr, tone_release, 0);
    if (tone->voice < 0) {
        free_tone(tone);
        return nullptr;
    }
    if (snd_playVoice(tone->voice) != 0) {
        snd_voiceStop(tone->voice);
        free_tone(tone);
        return nullptr;
    }
    return tone;
}

} // namespace

KernelTone* tone_create(u32 frequency, u32 duration_ms, s32 volume, u32 completion_arg,
                        ToneDone completion) {
    return tone_start(frequency, duration_ms, volume, completion_arg, completion, false);
}

// Runs on the output thread under the mixer monitor when a tone runs out: the completion must
// take no lock that is held while calling the engine.
void tone_release(u32 user, u32) {
    auto* tone = word_ptr<KernelTone>(user);
    if (!tone) return;
    lock_acquire(&tone_lock);
    tone->ended = 1;
    lock_release(&tone_lock);
    if (tone->completion) tone->completion(tone);
    tone_put(tone);
}

// --- DTMF pairs ---------------------------------------------------------------------------------
//
// Lock order: DTMF lock (serialises starting and stopping pairs), mixer monitor, tone lock. A
// tone's end takes only the tone lock, so dtmf_start and dtmf_stop may hold the DTMF lock while
// the engine waits for the monitor. Each tone in the pair is held by the pair (one reference),
// so dtmf_stop can end its voice after the tone lock is dropped: the engine ends it only while
// the tone still owns it, and a tone that ran out meanwhile is freed by the last reference.

namespace {

KernelTone* row_tone;
KernelTone* column_tone;
LockWord dtmf_lock;

void dtmf_tone_done(KernelTone* tone) {
    lock_acquire(&tone_lock);
    KernelTone** slots[2] = {&row_tone, &column_tone};
    for (KernelTone** slot : slots) {
        if (*slot != tone) continue;
        *slot = nullptr;
        tone->references--; // the pair's; the voice's own is still held
    }
    lock_release(&tone_lock);
}

// Takes the pair out (its references pass to the caller).
void take_pair(KernelTone** row, KernelTone** column) {
    lock_acquire(&tone_lock);
    *row = row_tone;
    *column = column_tone;
    row_tone = column_tone = nullptr;
    lock_release(&tone_lock);
}

void end_held(KernelTone* tone) {
    if (!tone) return;
    snd_finishVoiceOf(tone->voice, ptr_word(tone), 0);
    tone_put(tone);
}

} // namespace

s32 dtmf_index(int character) {
    for (s32 i = 0; i < 16; i++)
        if (kDtmfTable[i].character == character) return i;
    return -1;
}

// A pair still playing is left to run out: it is no longer the pair.
void dtmf_start(s32 index, s32 volume) {
    if (index < 0 || index > 15) return;
    lock_acquire(&dtmf_lock);
    KernelTone* row = tone_start(kDtmfTable[index].row_hz, kDtmfDurationMs, volume, 0,
                                 dtmf_tone_done, true);
    KernelTone* column = tone_start(kDtmfTable[index].column_hz, kDtmfDurationMs, volume, 0,
                                    dtmf_tone_done, true);
    // Installed together under the tone lock; a tone that ran out before is dropped here, as
    // its end found it outside the pair.
    lock_acquire(&tone_lock);
    KernelTone *old_row = row_tone, *old_column = column_tone;
    row_tone = row;
    column_tone = column;
    bool row_ended = row && row->ended, column_ended = column && column->ended;
    if (row_ended) row_tone = nullptr;
    if (column_ended) column_tone = nullptr;
    lock_release(&tone_lock);
    if (row_ended) tone_put(row);
    if (column_ended) tone_put(column);
    if (old_row) tone_put(old_row);
    if (old_column) tone_put(old_column);
    lock_release(&dtmf_lock);
}

void dtmf_start_char(int character, s32 volume) {
    s32 index = dtmf_index(character);
    if (index >= 0) dtmf_start(index, volume);
}

void dtmf_start_d(s32 volume) {
    dtmf_start(15, volume);
}

void dtmf_stop() {
    lock_acquire(&dtmf_lock);
    KernelTone *row, *column;
    take_pair(&row, &column);
    end_held(row);
    end_held(column);
    lock_release(&dtmf_lock);
}

KernelTone* dtmf_row_tone() {
    lock_acquire(&tone_lock);
    KernelTone* t = row_tone;
    lock_release(&tone_lock);
    return t;
}
KernelTone* dtmf_column_tone() {
    lock_acquire(&tone_lock);
    KernelTone* t = column_tone;
    lock_release(&tone_lock);
    return t;
}
