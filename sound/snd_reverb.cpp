// Reverberation: the 12 types, the delay-line buffer, and the per-slice processing in place on
// the dry mix (three taps of a circular delay line, one or two one-pole sections per frame).
#include <cstring>

#include "ruda/arm/cpu.h"
#include "sound/snd_hooks.h"
#include "sound/snd_voice.h"

namespace {

constexpr u32 kBig = 0x20000, kSmall = 0x8000;

const SndReverbType kTypes[12] = {
    {0, 127, 0, true},     {0, 127, 0, true},     {2, 13, kBig, true},  {3, 13, kBig, true},
    {4, 13, kBig, true},   {5, 13, kBig, true},   {6, 13, kBig, true},  {7, 13, kSmall, true},
    {2, 13, kBig, true},   {3, 13, kBig, true},   {4, 13, kBig, true},  {5, 13, kBig, true},
};

struct Taps {
    u32 t1, t2, t3;
    u32 scale; // 0: S1, 1: S2, 2: S3
};

const Taps kMonoTaps[8] = {
    {}, {}, {450, 632, 798, 0}, {430, 632, 798, 0}, {1473, 1100, 1711, 0}, {674, 500, 1174, 0},
    {1625, 1350, 2047, 1}, {1473, 1100, 1711, 0},
};
const Taps kStereoTaps[8] = {
    {}, {}, {798, 450, 632, 1}, {798, 430, 632, 1}, {1711, 1473, 1100, 2}, {1174, 674, 500, 1},
    {4095, 3250, 2700, 2}, {1711, 1473, 1100, 0},
};

struct Line {
    s32* e;
    u32 mask;
    u32 c;
    u32 o1, o2, o3; // tap offsets behind the write index, in entries
    s32 x(u32 o, u32 side = 0) const {
        return e[(c - o + side) & mask];
    }
};

Line line_for(SndMixer* m, const Taps& t, bool stereo, u32 variant) {
    u32 scales[3];
    snd_reverbScales(m->rate_code, scales);
    u32 s = scales[t.scale];
    Line l{word_ptr<s32>(m->reverb_memory), variant == 7 ? 4095u : 32767u, m->reverb_write, 0, 0, 0};
    // Offsets in entries: the stereo variants' offsets are even, so that a tap reads the
    // channel it is meant for.
    l.o1 = s * t.t1;
    l.o2 = s * t.t2;
    l.o3 = s * t.t3;
    l.c &= l.mask;
    if (stereo && variant != 7) l.c &= ~1u;
    return l;
}

void run_mono(SndMixer* m, u32 variant) {
    Line l = line_for(m, kMonoTaps[variant], false, variant);
    s32 d = m->reverb_state[0], a = m->reverb_state[1], b = m->reverb_state[2];
    s32* in = m->dry;
    for (u32 i = 0; i < m->mix_frames; i++, l.c = (l.c + 1) & l.mask) {
        s32 x1 = l.x(l.o1), x2 = l.x(l.o2), x3 = l.x(l.o3);
        s32& v = in[i];
        switch (variant) {
        case 2: {
            s32 prev = d;
            d = d + ((x1 + x2 + x3) >> 3) - (prev >> 2);
            l.e[l.c] = v + (d >> 1);
            v += d >> 2;
            break;
        }
        case 3:
            d += ((x1 + x2 + x3) >> 3) - (d >> 2);
            l.e[l.c] = v + (d >> 1);
            v += d >> 1;
            break;
        case 4:
            b = d - ((d + b) >> 2);
            d = b + ((x1 + x2 + x3) >> 3);
            l.e[l.c] = v + d - (d >> 2);
            v += d >> 1;
            break;
        case 5: {
            s32 t = x1 + x2 + x3;
            l.e[l.c] = v + (t >> 2) - (t >> 4);
            v = (v + 4 * (t >> 2)) >> 1;
            break;
        }
        case 6:
            d += ((x1 + x2 + x3) >> 4) - (d >> 2);
            l.e[l.c] = d + v - (d >> 8);
            v += d;
            break;
        case 7:
            a = d - ((d + a) >> 2);
            d = a + (x1 >> 3) + (x2 >> 3) + (x3 >> 3);
            l.e[l.c] = v + d - (d >> 2);
            v += (d >> 1) - (d >> 3);
            break;
        default: break;
        }
    }
    m->reverb_write = l.c;
    m->reverb_state[0] = d;
    m->reverb_state[1] = a;
    m->reverb_state[2] = b;
}

void run_stereo(SndMixer* m, u32 variant) {
    Line l = line_for(m, kStereoTaps[variant], true, variant);
    s32 d = m->reverb_state[0], a = m->reverb_state[1], b = m->reverb_state[2];
    s32 e = m->reverb_state[3];
    s32* w = m->dry;
    const u32 step = variant == 7 ? 1 : 2;
    for (u32 i = 0; i < m->mix_frames; i++, l.c = (l.c + step) & l.mask) {
        s32& L = w[2 * i];
        s32& R = w[2 * i + 1];
        if (variant == 7) {
            a = d - ((d + a) >> 2);
            d = a + (l.x(l.o1) >> 3) + (l.x(l.o2) >> 3) + (l.x(l.o3) >> 3);
            l.e[l.c] = L + R + d - (d >> 2);
            L += (d >> 1) - (d >> 3);
            R += (d >> 1) - (d >> 3);
            continue;
        }
        s32 sl = l.x(l.o1) + l.x(l.o2) + l.x(l.o3);
        s32 sr = l.x(l.o1, 1) + l.x(l.o2, 1) + l.x(l.o3, 1);
        s32* lineL = &l.e[l.c];
        s32* lineR = &l.e[(l.c + 1) & l.mask];
        switch (variant) {
        case 2:
        case 3: {
            int shift = variant == 2 ? 2 : 1;
            d += (sl >> 3) - (d >> 2);
            *lineL = L + (d >> 1);
            L += (d + a) >> shift;
            a += (sr >> 3) - (a >> 2);
            *lineR = R + (a >> 1);
            R += (a + d) >> shift;
            break;
        }
        case 4:
            b = d - ((d + b) >> 2);
            d = b + (sl >> 3);
            *lineL = L + d - (d >> 2);
            L += (a + d) >> 2;
            e = a - ((e + a) >> 2);
            a = e + (sr >> 3);
            *lineR = R + a - (a >> 2);
            R += (a + d) >> 2;
            break;
        case 5:
            d = sl >> 2;
            *lineL = L + d - (sl >> 4);
            L += d;
            a = sr >> 2;
            *lineR = R + a - (sr >> 4);
            R += a;
            break;
        case 6:
            d += (sl >> 4) - (d >> 2);
            *lineL = L + d - (d >> 8);
            L += d + a;
            a += (sr >> 4) - (a >> 2);
            *lineR = R + a - (a >> 8);
            R += a + d;
            break;
        default: break;
        }
    }
    m->reverb_write = l.c;
    m->reverb_state[0] = d;
    m->reverb_state[1] = a;
    m->reverb_state[2] = b;
    m->reverb_state[3] = e;
}

} // namespace

const SndReverbType* snd_reverbTypeOf(u32 type) {
    return type < 12 ? &kTypes[type] : nullptr;
}

void snd_reverbScales(u32 code, u32 scales[3]) {
    static const u32 kScales[4][3] = {{1, 2, 2}, {2, 4, 4}, {4, 8, 8}, {5, 9, 8}};
    u32 column = code <= 2 ? 0 : code <= 5 ? 1 : code == 6 ? 2 : 3;
    memcpy(scales, kScales[column], sizeof kScales[column]);
}

void snd_allocReverbBuffer() {
    SndMixer* m = snd_mixer;
    if (!m) return;
    snd_free(word_ptr<void>(m->reverb_memory));
    memset(m->reverb_state, 0, sizeof m->reverb_state);
    m->reverb_write = 0;
    m->reverb_type = 0;
    m->cleared_word = 0;
    void* p = snd_alloc(kBig);
    u32 bytes = kBig;
    if (!p) {
        p = snd_alloc(kSmall);
        bytes = kSmall;
    }
    m->reverb_memory = ptr_word(p);
    m->reverb_bytes = p ? bytes : 0;
}

void snd_freeReverbBuffer() {
    SndMixer* m = snd_mixer;
    if (!m) return;
    m->reverb_write = 0;
    m->reverb_type = 1;
    void* p = word_ptr<void>(m->reverb_memory);
    m->reverb_memory = 0;
    m->reverb_bytes = 0;
    snd_free(p);
}

// Song voices take their sends from their channels (the sequencer's part); the type's
// threshold sets the bypass here.
void snd_setReverbType(u32 type) {
    SndMixer* m = snd_mixer;
    if (!m || !m->reverb_memory || type < 1 || type > 11) return;
    m->reverb_type = type;
    const SndReverbType& t = kTypes[type];
    for (SndVoice& v : m->voices) {
        if (v.state == SND_VOICE_FREE || v.song == 0) continue;
        if (t.in_place && v.reverb_send < t.threshold) v.effects_bypass = 1;
        if (v.effects_bypass) v.reverb_send = v.chorus_send = 0;
    }
}

u32 snd_getReverbType() {
    return snd_mixer ? snd_mixer->reverb_type : 1;
}

s32 snd_reverbThreshold() {
    SndMixer* m = snd_mixer;
    if (!m || !m->reverb_memory) return 127;
    const SndReverbType* t = snd_reverbTypeOf(m->reverb_type);
    return t ? t->threshold : 127;
}

bool snd_reverbInPlace() {
    SndMixer* m = snd_mixer;
    if (!m || !m->reverb_memory) return true;
    const SndReverbType* t = snd_reverbTypeOf(m->reverb_type);
    return t ? t->in_place : true;
}

void snd_runReverb() {
    SndMixer* m = snd_mixer;
    if (!m || !m->reverb_memory || m->reverb_type < 2 || m->reverb_type > 11) return;
    const SndReverbType& t = kTypes[m->reverb_type];
    if (m->reverb_bytes < t.bytes) return;
    if (m->stereo) run_stereo(m, t.variant);
    else run_mono(m, t.variant);
}

void snd_reverbClear() {
    SndMixer* m = snd_mixer;
    if (m && m->reverb_memory) memset(word_ptr<void>(m->reverb_memory), 0, m->reverb_bytes);
}

void snd_reverbAllocate() {
    snd_allocReverbBuffer();
}

void snd_reverbFree() {
    snd_freeReverbBuffer();
}
