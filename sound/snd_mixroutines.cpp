// The resampling mix routines: each plays one voice for one slice into the mixer's 32-bit
// accumulators, with linear interpolation between frames, a gain ramped once per group of four
// frames, loops and double-buffer refills (members with the end check), an optional low-pass
// filter and optional reverb and chorus sends. One template makes every member; the named
// members choose its parameters.
#include "ruda/arm/cpu.h"
#include "sound/snd_engine.h"
#include "sound/snd_hooks.h"
#include "sound/snd_mixroutines.h"

namespace {

template <int Bits>
inline s32 frame(const u8* data, u32 i, u32 channels, u32 channel) {
    if constexpr (Bits == 8) {
        return data[i * channels + channel];
    } else {
        const s16* d = reinterpret_cast<const s16*>(data);
        return d[i * channels + channel];
    }
}

// Interpolated value of one channel (8-bit values keep their offset of 128).
template <int Bits>
inline s32 interp(const u8* data, u32 pos, u32 channels, u32 channel) {
    u32 i = pos >> 12;
    s32 frac = s32(pos & 0xFFF);
    s32 a = frame<Bits>(data, i, channels, channel);
    s32 b = frame<Bits>(data, i + 1, channels, channel);
    return a + (((b - a) * frac) >> 12);
}

// The value of the frame at pos for the output's channel: mono sources give the same to both,
// stereo sources into mono output mix both channels at half weight.
template <int Bits, int SrcCh, int OutCh>
inline void values(const u8* data, u32 pos, s32* left, s32* right) {
    if constexpr (SrcCh == 1) {
        s32 v = interp<Bits>(data, pos, 1, 0);
        if constexpr (Bits == 8) v -= 128;
        *left = *right = v;
    } else if constexpr (OutCh == 1) {
        // The sum of both channels: halved here for 8-bit, by the wider shift for 16-bit.
        u32 i = pos >> 12;
        s32 frac = s32(pos & 0xFFF);
        s32 a = frame<Bits>(data, i, 2, 0) + frame<Bits>(data, i, 2, 1);
        s32 b = frame<Bits>(data, i + 1, 2, 0) + frame<Bits>(data, i + 1, 2, 1);
        s32 v = a + (((b - a) * frac) >> 12);
        if constexpr (Bits == 8) v = (v - 256) >> 1;
        *left = *right = v;
    } else {
        s32 l = interp<Bits>(data, pos, 2, 0), r = interp<Bits>(data, pos, 2, 1);
        if constexpr (Bits == 8) {
            l -= 128;
            r -= 128;
        }
        *left = l;
        *right = r;
    }
}

// The dry product of a value and a gain at the accumulator's scale (a 16-bit value times
// gain / 256). 16-bit members carry gain / 16; stereo sources into mono one more halving.
template <int Bits, int SrcCh, int OutCh>
inline s32 dry(s32 v, s32 g) {
    if constexpr (Bits == 8) return v * g;
    else if constexpr (SrcCh == 2 && OutCh == 1) return (v * g) >> 5;
    else return (v * g) >> 4;
}

template <int Bits>
inline s32 send(s32 v, s32 amount, s32 gain) {
    s64 p = s64(v) * (amount * (gain >> 7));
    if constexpr (Bits == 16) p >>= 8;
    return s32(p);
}

struct Filter {
    s32 w, a, k, y, r;
    u32 write, read;
};

inline s32 clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

Filter filter_start(SndVoice* v) {
    v->filter_amount = clamp(v->filter_amount, -255, 255);
    v->filter_cutoff = clamp(v->filter_cutoff, 512, 0x7F00);
    v->filter_resonance = clamp(v->filter_resonance, 0, 256);
    if (v->filter_smoothed == 0) v->filter_smoothed = v->filter_cutoff;
    Filter f;
    f.w = v->filter_amount * 256;
    f.a = v->filter_amount < 0 ? 0x10000 + f.w : 0x10000 - f.w;
    f.r = v->filter_resonance;
    f.k = v->filter_amount < 0 ? 0 : -(((0x10000 - f.w) * f.r) >> 8);
    f.y = v->filter_last;
    f.write = v->filter_write;
    f.read = f.write;
    return f;
}

inline void filter_group(SndVoice* v, Filter* f) {
    if (f->r <= 0) return;
    v->filter_smoothed += (v->filter_cutoff - v->filter_smoothed) >> 5;
    f->read = f->write - u32(v->filter_smoothed >> 8);
}

// One filtered output from input x (10-bit scale).
inline s32 filter_step(SndVoice* v, Filter* f, s32 x) {
    s64 acc = s64(f->w) * f->y + s64(x) * f->a;
    if (f->r > 0) acc += s64(v->filter_line[f->read % kSndFilterTaps]) * f->k;
    s32 out = s32(acc >> 16);
    if (f->r > 0) {
        v->filter_line[f->write % kSndFilterTaps] = s16(clamp(out, -32768, 32767));
        f->write++;
        f->read++;
    }
    f->y = out - s32(acc >> 25);
    return out;
}

template <int Bits>
inline s32 filter_input(s32 v) {
    if constexpr (Bits == 8) return v * 4;
    else return v >> 6;
}

template <int Bits>
inline s32 filter_dry(s32 y, s32 g) {
    if constexpr (Bits == 8) return y * (g >> 2);
    else return (y * g) >> 2;
}

struct Limits {
    bool looping;
    u32 limit, loop_length;
};

// Loop flag 1 with a usable loop: wrap at the loop end; otherwise stop at the last frame whose
// successor can be read. A loop of length 0 or one ending past the sample is no loop; a loop
// that ends at the sample's end ends a frame earlier, so that its last frame's successor is
// read inside the sample, except for a double-buffered voice, whose halves have room for it.
Limits limits_of(const SndVoice* v, u32 loop) {
    u32 frames = snd_voiceFrames(v);
    Limits l{false, frames ? (frames - 1) << 12 : 0, 0};
    if (!loop || !v->loop_end || frames == 0) return l;
    u32 ls = v->loop_start - v->sample_start, le = v->loop_end - v->sample_start;
    if (le > frames) return l;
    if (le == frames && !v->refill) le = frames - 1;
    if (ls >= le) return l;
    l.looping = true;
    l.limit = le << 12;
    l.loop_length = (le - ls) << 12;
    return l;
}

template <int Bits, int SrcCh, int OutCh, bool Check, bool Lpf, bool Sends>
void mix(SndVoice* v, u32 loop, u32 context) {
    SndMixer* m = snd_mixer;
    if (!m || v->sample_start == 0) return;
    const u32 groups = m->mix_frames_quarter;
    if (groups == 0) return;

    // Gain ramp towards the targets, one step per group of four frames.
    s32 target_l, target_r;
    if constexpr (OutCh == 1) {
        target_l = target_r = s32((s64(v->note_volume) * v->current_volume) >> 6);
    } else {
        snd_stereoGains(v, &target_l, &target_r);
    }
    s32 gl = v->gain_left, gr = v->gain_right;
    s32 dl = (target_l - gl) / s32(groups), dr = (target_r - gr) / s32(groups);
    constexpr int kCarry = Lpf ? (Bits == 8 ? 2 : 0) : (Bits == 16 ? 4 : 0);
    s32 cl = gl >> kCarry, cr = gr >> kCarry, cdl = dl >> kCarry, cdr = dr >> kCarry;
    const s32 start_gain_l = gl;

    const u32 step = snd_outputStep(v->pitch);
    Limits lim = limits_of(v, loop);
    const u8* data = word_ptr<const u8>(v->sample_start);
    u32 pos = v->position;
    s32* acc = m->dry;
    s32* rev = m->reverb_send;
    s32* cho = m->chorus_send;
    Filter f{};
    if constexpr (Lpf) f = filter_start(v);

    u32 n = 0;
    for (u32 g = 0; g < groups; g++) {
        if constexpr (Lpf) filter_group(v, &f);
        for (u32 k = 0; k < 4; k++, n++) {
            if constexpr (Check) {
                while (pos >= lim.limit) {
                    if (lim.looping && v->loop_ask && !v->loop_ask(v)) lim = limits_of(v, 0);
                    if (!lim.looping) {
                        v->position = pos;
                        v->gain_left = cl << kCarry;
                        v->gain_right = cr << kCarry;
                        if constexpr (Lpf) {
                            v->filter_write = f.write;
                            v->filter_last = f.y;
                        }
                        snd_setVoiceState(v, SND_VOICE_FREE);
                        snd_voiceDone(v, context);
                        return;
                    }
                    pos -= lim.loop_length;
                    if (v->refill) {
                        if (!snd_voiceRefill(v->refill, v)) return;
                        data = word_ptr<const u8>(v->sample_start);
                        lim = limits_of(v, 1);
                    }
                }
            }
            s32 left, right;
            values<Bits, SrcCh, OutCh>(data, pos, &left, &right);
            s32 wet_l = 0, wet_r = 0;
            if constexpr (Lpf) {
                s32 y = filter_step(v, &f, filter_input<Bits>(left));
                left = right = y;
                wet_l = filter_dry<Bits>(y, cl);
                wet_r = filter_dry<Bits>(y, cr);
            } else {
                wet_l = dry<Bits, SrcCh, OutCh>(left, cl);
                wet_r = dry<Bits, SrcCh, OutCh>(right, cr);
            }
            if constexpr (OutCh == 1) {
                acc[n] += wet_l;
            } else {
                acc[2 * n] += wet_l;
                acc[2 * n + 1] += wet_r;
            }
            if constexpr (Sends) {
                // The 8-bit mono-source member scales its sends by the gain at the slice's start.
                s32 sg = (Bits == 8 && SrcCh == 1) ? start_gain_l : (cl << kCarry);
                if constexpr (Lpf && Bits == 8) sg = sg >> 2;
                s32 sv = Lpf ? left : (Bits == 16 && SrcCh == 2 && OutCh == 1 ? left >> 1 : left);
                rev[n] += send<(Lpf && Bits == 8) ? 8 : Bits>(sv, v->reverb_send, sg);
                cho[n] += send<(Lpf && Bits == 8) ? 8 : Bits>(sv, v->chorus_send, sg);
            }
            pos += step;
        }
        cl += cdl;
        cr += cdr;
        if constexpr (Bits == 16 && OutCh == 2 && !Lpf) {
            if (cl < 0) cl = 0;
            if (cr < 0) cr = 0;
        }
    }
    v->position = pos;
    v->gain_left = cl << kCarry;
    v->gain_right = cr << kCarry;
    if constexpr (Lpf) {
        v->filter_write = f.write;
        v->filter_last = f.y;
    }
}

inline bool has_sends(const SndVoice* v, s32 above) {
    return v->reverb_send > above || v->chorus_send > above;
}

// A plain member: hands a voice with sends to its sends twin.
template <int Bits, int OutCh, bool Check>
void plain(SndVoice* v, u32 loop, u32 context) {
    bool stereo = v->sample_channels == 2;
    bool sends = has_sends(v, 0);
    if (stereo) {
        if (sends) mix<Bits, 2, OutCh, Check, false, true>(v, loop, context);
        else mix<Bits, 2, OutCh, Check, false, false>(v, loop, context);
    } else {
        if (sends) mix<Bits, 1, OutCh, Check, false, true>(v, loop, context);
        else mix<Bits, 1, OutCh, Check, false, false>(v, loop, context);
    }
}

// A filtered member: stereo sources go to the plain member with the end check; sends above 1
// go to the filtered sends twin.
template <int Bits, int OutCh, bool Check>
void filtered(SndVoice* v, u32 loop, u32 context) {
    if (v->sample_channels == 2) {
        plain<Bits, OutCh, true>(v, Check ? loop : 0, context);
        return;
    }
    if (has_sends(v, 1)) mix<Bits, 1, OutCh, Check, true, true>(v, loop, context);
    else mix<Bits, 1, OutCh, Check, true, false>(v, loop, context);
}

} // namespace

#define SND_PLAIN(name, bits, out, check)                                                       \
    void name(SndVoice* v, u32 loop, u32 context) {                                              \
        plain<bits, out, check>(v, check ? loop : 0, context);                                   \
    }
#define SND_FILTERED(name, bits, out, check)                                                    \
    void name(SndVoice* v, u32 loop, u32 context) {                                              \
        filtered<bits, out, check>(v, check ? loop : 0, context);                                \
    }
#define SND_SENDS(name, bits, out, check)                                                       \
    void name(SndVoice* v, u32 loop, u32 context) {                                              \
        if (v->sample_channels == 2) mix<bits, 2, out, check, false, true>(v, check ? loop : 0, context); \
        else mix<bits, 1, out, check, false, true>(v, check ? loop : 0, context);                 \
    }
#define SND_LPF_SENDS(name, bits, out, check)                                                   \
    void name(SndVoice* v, u32 loop, u32 context) {                                              \
        if (v->sample_channels == 2) plain<bits, out, true>(v, check ? loop : 0, context);       \
        else mix<bits, 1, out, check, true, true>(v, check ? loop : 0, context);                  \
    }

SND_PLAIN(snd_mix8Mono, 8, 1, true)
SND_PLAIN(snd_mix8MonoFast, 8, 1, false)
SND_PLAIN(snd_mix8Stereo, 8, 2, true)
SND_PLAIN(snd_mix8StereoFast, 8, 2, false)
SND_PLAIN(snd_mix16Mono, 16, 1, true)
SND_PLAIN(snd_mix16MonoFast, 16, 1, false)
SND_PLAIN(snd_mix16Stereo, 16, 2, true)
SND_PLAIN(snd_mix16StereoFast, 16, 2, false)
SND_FILTERED(snd_mixLpf8Mono, 8, 1, true)
SND_FILTERED(snd_mixLpf8MonoFast, 8, 1, false)
SND_FILTERED(snd_mixLpf8Stereo, 8, 2, true)
SND_FILTERED(snd_mixLpf8StereoFast, 8, 2, false)
SND_FILTERED(snd_mixLpf16Mono, 16, 1, true)
SND_FILTERED(snd_mixLpf16Stereo, 16, 2, true)
SND_SENDS(snd_mixSend8Mono, 8, 1, true)
SND_SENDS(snd_mixSend8MonoFast, 8, 1, false)
SND_SENDS(snd_mixSend8Stereo, 8, 2, true)
SND_SENDS(snd_mixSend8StereoFast, 8, 2, false)
SND_SENDS(snd_mixSend16Mono, 16, 1, true)
SND_SENDS(snd_mixSend16MonoFast, 16, 1, false)
SND_SENDS(snd_mixSend16Stereo, 16, 2, true)
SND_SENDS(snd_mixSend16StereoFast, 16, 2, false)
SND_LPF_SENDS(snd_mixLpfSend8Mono, 8, 1, true)
SND_LPF_SENDS(snd_mixLpfSend8MonoFast, 8, 1, false)
SND_LPF_SENDS(snd_mixLpfSend8Stereo, 8, 2, true)
SND_LPF_SENDS(snd_mixLpfSend8StereoFast, 8, 2, false)
SND_LPF_SENDS(snd_mixLpfSend16Mono, 16, 1, true)
SND_LPF_SENDS(snd_mixLpfSend16Stereo, 16, 2, true)

// The filtered fast members for 16-bit samples are the end-checking ones with loop flag 0.
void snd_mixLpf16MonoFast(SndVoice* v, u32, u32 context) {
    snd_mixLpf16Mono(v, 0, context);
}
void snd_mixLpf16StereoFast(SndVoice* v, u32, u32 context) {
    snd_mixLpf16Stereo(v, 0, context);
}
void snd_mixLpfSend16MonoFast(SndVoice* v, u32, u32 context) {
    snd_mixLpfSend16Mono(v, 0, context);
}
void snd_mixLpfSend16StereoFast(SndVoice* v, u32, u32 context) {
    snd_mixLpfSend16Stereo(v, 0, context);
}

const SndMixRoutine kSndMonoRoutines[8] = {
    snd_mix8Mono,    snd_mix8MonoFast,    snd_mix16Mono,    snd_mix16MonoFast,
    snd_mixLpf8Mono, snd_mixLpf8MonoFast, snd_mixLpf16Mono, snd_mixLpf16MonoFast,
};
const SndMixRoutine kSndStereoRoutines[8] = {
    snd_mix8Stereo,    snd_mix8StereoFast,    snd_mix16Stereo,    snd_mix16StereoFast,
    snd_mixLpf8Stereo, snd_mixLpf8StereoFast, snd_mixLpf16Stereo, snd_mixLpf16StereoFast,
};
