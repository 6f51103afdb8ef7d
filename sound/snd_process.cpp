// One slice of a voice's control before it is mixed: modulation-wheel curves, LFOs, key
// tracking, pitch, the volume envelope and loop control; then the mix routine, and the end of
// a released voice whose sound has died away.
#include "ruda/arm/cpu.h"
#include "sound/snd_hooks.h"
#include "sound/snd_instrument.h"
#include "sound/snd_notes.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

constexpr u32 kLast = snd_type("LAST");
constexpr u32 kRels = snd_type("RELS");
constexpr u32 kPitc = snd_type("PITC");
constexpr u32 kVolu = snd_type("VOLU");
constexpr u32 kSliceStep = 11000;

s32 last_lfo(const SndVoice* v, u32 destination) {
    s32 found = -1;
    for (s32 i = 0; i < v->lfo_count && i < s32(kSndLfos); i++)
        if (v->lfos[i].destination == destination) found = i;
    return found;
}

void wheel_curves(SndVoice* v, const SndInstrument* in) {
    for (u32 c = 0; c < in->curve_count && c < kSndCurves; c++) {
        const SndCurve& curve = in->curves[c];
        if (curve.source != snd_type("MODW")) continue;
        s32 w = snd_curveValue(&curve, v->mod_wheel);
        u32 d = curve.destination;
        if (d == snd_type("LPFR"))
            v->filter_set_cutoff = (in->cutoff * w) >> 8;
        else if (d == snd_type("LPAM"))
            v->filter_set_amount = (in->amount * w) >> 8;
        bool pitch = d == kPitc || d == snd_type("PITF");
        bool volume = d == kVolu || d == snd_type("VOLF");
        if (!pitch && !volume) continue;
        s32 i = last_lfo(v, pitch ? kPitc : kVolu);
        if (i < 0 || i >= s32(kSndInstrumentLfos)) continue;
        if (d == kPitc || d == kVolu)
            v->lfos[i].depth = s32((s64(in->lfos[i].depth) * w) >> 8);
        else
            v->lfos[i].period = s32((s64(in->lfos[i].period) * w) >> 8);
    }
}

s32 wave(u32 shape, s32 phase) {
    if (shape == snd_type("SAW2")) return phase * 2 - 0x10000;
    if (shape == snd_type("SAWT")) return (0x8000 - phase) * 2;
    if (shape == snd_type("SQUA")) return phase <= 0x8000 ? -0x10000 : 0x10000;
    if (shape == snd_type("SQU2")) return phase <= 0x8000 ? 0 : 0x10000;
    return phase <= 0x8000 ? phase * 4 - 0x10000 : (0x10000 - phase) * 4 - 0x10000;
}

// The LFOs into the slice's accumulators.
void run_lfos(SndVoice* v, bool sustaining, s32* pitch) {
    for (s32 i = 0; i < v->lfo_count && i < s32(kSndLfos); i++) {
        SndLfo& l = v->lfos[i];
        snd_envelopeStep(&l.envelope, sustaining);
        if (l.steady_depth == 0 && l.depth == 0) continue;
        l.elapsed += kSliceStep;
        s64 level = l.envelope.level;
        s32 m = s32((s64(l.steady_depth) * level) >> 16);
        if (l.period > 0) {
            if (l.elapsed > u32(l.period)) l.elapsed -= u32(l.period);
            s32 per = l.period >> 9;
            s64 phase = per ? (s64(l.elapsed) * 128) / per : 0;
            l.phase = s32(phase > 0xFFFF ? 0xFFFF : phase);
            s64 a = (s64(l.depth) * level) >> 16;
            m += s32((a * wave(l.waveform, l.phase)) >> 16);
        }
        u32 d = l.destination;
        if (d == kPitc)
            *pitch += m;
        else if (d == kVolu)
            v->volume_modulation += m;
        else if (d == snd_type("PAN ") || d == snd_type("SPAN"))
            v->pan_modulation += m;
        else if (d == snd_type("LPAM"))
            v->filter_amount += m;
        else if (d == snd_type("LPRE"))
            v->filter_resonance += m;
        else if (d == snd_type("LPFR"))
            v->filter_cutoff = v->filter_set_cutoff > 0 ? v->filter_set_cutoff - m : m;
    }
}

// The pitch step from semitones in 1/256, folded by octaves into the table's range.
void set_pitch(SndVoice* v, s32 value) {
    s32 r = value + s32(v->semitone) * 256;
    while (r < -24 * 256)
        r += 12 * 256;
    for (int k = 0; k < 3 && r > 140 * 256; k++)
        r -= 12 * 256;
    if (r > 140 * 256) r = 140 * 256;
    u32 ratio = snd_fixMul(snd_semitoneRatio(r >> 8), snd_fineRatio(u32(r & 0xFF) >> 1));
    v->pitch = snd_fixMul(ratio, v->rate_ratio);
}

bool without_envelope(const SndVoice* v) {
    return v->envelope.stage_time[0] == 0 && v->envelope.stage_flag[0] == kLast;
}

void end_voice(SndVoice* v, u32 context) {
    snd_setVoiceState(v, SND_VOICE_FREE);
    snd_voiceDone(v, context);
}

} // namespace

void snd_processVoice(SndVoice* v, u32 context) {
    SndMixer* m = snd_mixer;
    if (v->state != SND_VOICE_PLAYING && v->state != SND_VOICE_RELEASING) return;
    auto* in = word_ptr<SndInstrument>(v->instrument);
    v->in_processing = 1;
    if (in) in->in_use = 1;
    bool sustaining = v->state == SND_VOICE_PLAYING || v->sustain == 1;

    if (in && v->mod_wheel != v->mod_wheel_last) wheel_curves(v, in);
    v->mod_wheel_last = v->mod_wheel;
    v->filter_amount = v->filter_set_amount;
    v->filter_resonance = v->filter_set_resonance;
    if (v->filter_set_cutoff <= 0) v->filter_cutoff = 0;
    v->volume_modulation = 4096;
    v->pan_modulation = 0;
    s32 pitch = v->pitch_bend;
    run_lfos(v, sustaining, &pitch);
    if (v->filter_set_cutoff <= 0) {
        s32 i = (pitch + (s32(v->note) - v->filter_set_cutoff) * 256 + 128) >> 8;
        v->filter_cutoff += snd_keyTrack(i) * 256;
    }
    if (pitch != v->last_pitch) {
        v->last_pitch = s16(pitch < -32768 ? -32768 : pitch > 32767 ? 32767 : pitch);
        set_pitch(v, pitch);
    }
    u32 step = snd_outputStep(v->pitch);
    u32 reach = u32((u64(step) * m->mix_frames) >> 12);
    v->source_frames = s16(reach + 3 > 0x7FFF ? 0x7FFF : reach + 3);

    snd_envelopeStep(&v->envelope, sustaining);
    s64 volume = (s64(v->envelope.level >> 2) * v->envelope.sustain_scale) >> 14;
    v->envelope_copy = s16(volume > 32767 ? 32767 : volume);
    if (v->volume_modulation >= 0) volume = (volume * v->volume_modulation) >> 12;
    v->current_volume = s16(volume > 32767 ? 32767 : volume < 0 ? 0 : volume);

    // Loop control: a pass that reaches the loop end in this slice is counted; a voice that
    // has made its count leaves the loop and plays to its end.
    u32 frames = snd_voiceFrames(v);
    u32 at = v->position >> 12;
    if (v->loop_end && !v->refill) {
        u32 end = v->loop_end - v->sample_start;
        if (u64(at) + reach >= end) {
            if (v->loop_limit != 0 && v->loop_counter >= v->loop_limit) {
                v->loop_start = v->loop_end = 0;
            } else {
                v->loop_counter++;
            }
        }
    }

    bool flat = without_envelope(v);
    bool releasing = v->state == SND_VOICE_RELEASING;
    bool loop = v->loop_end != 0;
    if (flat && !v->envelope_hold) {
        loop = loop && !releasing;
        if (releasing && v->release_countdown == 0) v->current_volume = 0;
    } else if (!flat && releasing) {
        u32 mode = v->envelope.mode;
        loop = loop && (v->envelope_hold || (mode != kRels && mode != kLast));
    }
    bool fast;
    if (loop) {
        u32 end = v->loop_end - v->sample_start;
        fast = u64(at) + u32(v->source_frames) < end;
    } else {
        fast = frames > at && frames - at > u32(v->source_frames);
    }
    bool filtered = (v->filter_amount != 0 || v->filter_resonance != 0) && v->sample_channels == 1;
    u32 slot = (v->sample_bits == 16 ? SND_MIX16 : SND_MIX8) + (fast ? 1 : 0) + (filtered ? 4 : 0);
    m->routines[slot](v, loop ? 1 : 0, context);
    snd_carryStepRemainder(v, step);

    if (v->state == SND_VOICE_RELEASING) {
        if (flat) {
            if (v->release_countdown <= 0)
                end_voice(v, context);
            else
                v->release_countdown--;
        } else if (v->envelope.mode == kLast) {
            if (v->envelope.level <= 255 || v->envelope.sustain_scale <= 255) end_voice(v, context);
        } else if (v->envelope.sustain_scale == 0) {
            end_voice(v, context);
        } else if (v->envelope.sustain_scale < 0x800) {
            v->envelope.sustain_scale = 0;
        }
    }
    v->in_processing = 0;
    if (in) in->in_use = 0;
}
