// Sine tones and DTMF pairs. A tone is one period of the sine table resampled to P samples,
// repeated to fill about 1024 samples, and looped by the sound engine for the tone's duration.
#include "ruda/port/sound/tone.h"

#include <cstring>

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

void free_tone(KernelTone* tone) {
    if (tone->sample) snd_freeSample(tone->sample);
    efree(tone);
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

KernelTone* tone_create(u32 frequency, u32 duration_ms, s32 volume, u32 completion_arg,
                        ToneDone completion) {
    ToneShape shape = tone_shape(frequency, duration_ms);
    const u32 p = shape.period, k = shape.periods_per_loop;

    auto* tone = static_cast<KernelTone*>(emallocz(sizeof(KernelTone)));
    if (is_error_ptr(tone)) return nullptr;
    tone->voice = -1;
    tone->volume = volume;
    tone->completion_arg = completion_arg;
    tone->completion = completion;
    tone->loop_count = shape.loop_count;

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

    *sample = SndSample{16, 1, bytes / 2, p, p * (k + 1), shape.rate << 16, 60, bytes, data};
    tone->sample = sample;

    tone->voice = snd_sampleVoiceNew(sample, tone, volume, tone_release);
    if (tone->voice < 0) {
        free_tone(tone);
        return nullptr;
    }
    snd_voiceSetLoopCount(tone->voice, tone->loop_count);
    if (snd_voiceStart(tone->voice) != 0) {
        snd_voiceStop(tone->voice);
        free_tone(tone);
        return nullptr;
    }
    return tone;
}

void tone_release(void* user) {
    auto* tone = static_cast<KernelTone*>(user);
    if (!tone) return;
    if (tone->completion) tone->completion(tone);
    snd_voiceStop(tone->voice);
    free_tone(tone);
}

// --- DTMF pairs ---------------------------------------------------------------------------------

namespace {

KernelTone* row_tone;
KernelTone* column_tone;
LockWord dtmf_lock;
LockWord callback_lock;
// Set while tone completions must take the DTMF lock; cleared while dtmf_stop holds it.
u8 callback_locking = 1;

void dtmf_tone_done(KernelTone* tone) {
    // Locks are always taken in the order DTMF lock, callback lock. The flag is read under the
    // callback lock; when completions must lock, the callback lock is dropped and both are taken
    // in order (dtmf_stop, which clears the flag, cannot be running once the DTMF lock is ours).
    lock_acquire(&callback_lock);
    bool locking = callback_locking != 0;
    if (locking) {
        lock_release(&callback_lock);
        lock_acquire(&dtmf_lock);
        lock_acquire(&callback_lock);
    }
    if (row_tone == tone) row_tone = nullptr;
    if (column_tone == tone) column_tone = nullptr;
    lock_release(&callback_lock);
    if (locking) lock_release(&dtmf_lock);
}

} // namespace

s32 dtmf_index(int character) {
    for (s32 i = 0; i < 16; i++)
        if (kDtmfTable[i].character == character) return i;
    return -1;
}

void dtmf_start(s32 index, s32 volume) {
    if (index < 0 || index > 15) return;
    lock_acquire(&dtmf_lock);
    row_tone = tone_create(kDtmfTable[index].row_hz, kDtmfDurationMs, volume, 0, dtmf_tone_done);
    column_tone =
        tone_create(kDtmfTable[index].column_hz, kDtmfDurationMs, volume, 0, dtmf_tone_done);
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
    if (row_tone || column_tone) {
        // Take the voice numbers while completions cannot change the pair; a tone that ended on
        // its own meanwhile is no longer in the pair and is not touched.
        lock_acquire(&callback_lock);
        callback_locking = 0;
        s32 row_voice = row_tone ? row_tone->voice : -1;
        s32 column_voice = column_tone ? column_tone->voice : -1;
        lock_release(&callback_lock);
        if (row_voice >= 0) snd_voiceEnd(row_voice);
        if (column_voice >= 0) snd_voiceEnd(column_voice);
        lock_acquire(&callback_lock);
        callback_locking = 1;
        lock_release(&callback_lock);
    }
    lock_release(&dtmf_lock);
}

KernelTone* dtmf_row_tone() {
    return row_tone;
}
KernelTone* dtmf_column_tone() {
    return column_tone;
}
