// Envelopes and the tables of the voices' control: semitone and fine-tune ratios, the filter's
// key tracking and the decaying sustains.
#include "sound/snd_notes.h"
#include "sound/snd_resfile.h"

namespace {

constexpr u32 kSust = snd_type("SUST");
constexpr u32 kLast = snd_type("LAST");
constexpr u32 kRels = snd_type("RELS");
constexpr u32 kSliceStep = 11000; // the envelope clock's advance per slice
constexpr s32 kLowest = -24, kHighest = 143;
constexpr u32 kDecayFactors = 320;

struct Tables {
    u32 semitone[kHighest - kLowest + 1];
    u32 fine[128];
    u32 decay[kDecayFactors];
};

// 2^x by its series, for the tables made at compile time.
constexpr double power2(double x) {
    s32 k = s32(x);
    if (double(k) > x) k--;
    double f = (x - k) * 0.69314718055994530942, term = 1, sum = 1;
    for (int i = 1; i < 30; i++) {
        term *= f / i;
        sum += term;
    }
    for (; k > 0; k--)
        sum *= 2;
    for (; k < 0; k++)
        sum /= 2;
    return sum;
}

// Powers of two rounded down; the decay factors halve a sustain over their decay time, the
// given rows kept as they are.
constexpr Tables make_tables() {
    Tables t{};
    for (s32 n = kLowest; n <= kHighest; n++)
        t.semitone[n - kLowest] = u32(65536.0 * power2((n - 60) / 12.0));
    for (u32 i = 0; i < 128; i++)
        t.fine[i] = u32(65536.0 * power2(i / 1536.0) + 0.5);
    t.decay[0] = 0x10000;
    for (u32 i = 1; i < kDecayFactors; i++) {
        double f = 65536.0 * power2(-11100.0 / (50000.0 * i)) + 0.5;
        t.decay[i] = u32(f > 65536 ? 65536 : f);
    }
    t.decay[1] = 55110;
    t.decay[2] = 60678;
    t.decay[3] = 62370;
    t.decay[4] = 63060;
    t.decay[139] = 65464;
    t.decay[319] = 65504;
    return t;
}

constexpr Tables kTables = make_tables();

const Tables& tables() {
    return kTables;
}

constexpr s8 kKeyTrack[105] = {
    42, 40, 37, 35, 33, 63, 59, 56, 53, 50, 47, 45, 42, 40, 37, 35, 33, 63, 59, 56, 53,
    50, 47, 45, 42, 40, 37, 35, 33, 32, 30, 28, 27, 50, 47, 45, 42, 40, 37, 35, 33, 32,
    30, 28, 27, 50, 47, 45, 42, 40, 37, 35, 33, 32, 30, 28, 27, 25, 24, 22, 21, 20, 19,
    18, 17, 16, 15, 14, 13, 13, 12, 11, 11, 10, 9,  9,  8,  8,  7,  7,  7,  6,  6,  6,
    6,  6,  5,  5,  5,  5,  5,  5,  5,  5,  5,  4,  4,  4,  4,  4,  4,  4,  4,  4,  3};

constexpr u32 kDecayTimes[19] = {1000000, 5000000, 4000000, 3000000, 2500000, 2000000, 1500000,
                                 1000000, 700000,  500000,  400000,  250000,  200000,  150000,
                                 150000,  100000,  100000,  100000,  100000};

s32 ramp(const SndEnvelope* e, u32 elapsed, s32 time, s32 level) {
    s32 per = time / 64;
    if (per == 0) return level; // a stage shorter than the ramp's resolution lands at once
    s64 fraction = (s64(elapsed) * 64) / per;
    if (fraction > 4096) fraction = 4096;
    return s32(e->start_level + ((s64(level - e->start_level) * fraction) >> 12));
}

} // namespace

u32 snd_semitoneRatio(s32 n) {
    n = n < kLowest ? kLowest : n > kHighest ? kHighest : n;
    return tables().semitone[n - kLowest];
}

u32 snd_fineRatio(u32 i) {
    return tables().fine[i & 127];
}

s32 snd_keyTrack(s32 i) {
    return i >= 0 && i < 105 ? kKeyTrack[i] : 0;
}

u32 snd_decayTime(s32 level) {
    if (level < -50) return u32(-s64(level));
    if (level <= -20 || level >= 0) return 0;
    return kDecayTimes[-level - 1];
}

u32 snd_decayFactor(u32 time) {
    u32 i = time / 50000;
    return tables().decay[i < kDecayFactors ? i : kDecayFactors - 1];
}

void snd_envelopeStep(SndEnvelope* e, bool sustaining) {
    if (!sustaining && e->mode != kRels && e->mode != kLast) {
        for (u32 i = 0; i < kSndEnvelopeStages; i++) {
            u32 f = e->stage_flag[i];
            if (f != kLast && f != kRels && f != kSust) continue;
            e->stage = u8(f == kSust ? (i + 1) % kSndEnvelopeStages : i);
            e->start_level = e->level;
            break;
        }
        e->elapsed = 0;
        e->mode = kRels;
    }
    u32 s = e->stage % kSndEnvelopeStages;
    s32 level = e->stage_level[s], time = e->stage_time[s];
    if (e->stage_flag[s] == kSust) {
        e->mode = kSust;
        if (level < 0) {
            u32 t = snd_decayTime(level);
            if (t) e->sustain_scale = s32((s64(e->sustain_scale) * (snd_decayFactor(t) / 2)) >> 15);
            return;
        }
        u32 elapsed = e->elapsed + kSliceStep;
        e->elapsed = time > 0 && elapsed > u32(time) ? u32(time) : elapsed;
        e->level = time > 0 ? ramp(e, e->elapsed, time, level) : level;
        return;
    }
    u32 elapsed = e->elapsed + kSliceStep;
    if (time > 0 && elapsed < u32(time)) {
        e->level = ramp(e, elapsed, time, level);
        e->elapsed = elapsed;
        return;
    }
    e->level = e->start_level = level;
    u32 excess = elapsed - u32(time > 0 ? time : 0);
    if (e->stage_flag[s] == kLast) {
        e->mode = kLast;
        e->elapsed = 0;
        return;
    }
    e->stage = u8((s + 1) % kSndEnvelopeStages);
    e->elapsed = excess;
}
