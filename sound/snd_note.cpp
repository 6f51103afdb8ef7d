// Note start and stop: the instrument and split of a note, the choice of a song voice (free,
// fading, quietest, or held by the pedal), the voice's set-up from the instrument with its
// note-time curves, and the release and stop of notes.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "sound/snd_hooks.h"
#include "sound/snd_instrument.h"
#include "sound/snd_notes.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

constexpr u32 kLast = snd_type("LAST");
constexpr u32 kSust = snd_type("SUST");
constexpr u32 kShortestLoop = 20;

SndVoice* choose_voice(SndMixer* m, s32 key, s32 channel, s32 volume) {
    u32 n = u32(m->song_voices) > kSndVoices ? kSndVoices : u32(m->song_voices);
    for (u32 i = 0; i < n; i++)
        if (m->voices[i].state == SND_VOICE_FREE) return &m->voices[i];
    s32 best = 0x10000;
    SndVoice* pick = nullptr;
    for (u32 i = 0; i < n; i++) {
        SndVoice& v = m->voices[i];
        if (v.state == SND_VOICE_PLAYING) {
            if (v.instrument_key == key && v.channel == channel &&
                v.envelope.sustain_scale < best) {
                best = v.envelope.sustain_scale;
                pick = &v;
            }
        } else if (best > 0x2000) {
            best = 0x2000;
            pick = &v;
        }
    }
    if (pick && best <= 0x2000) return pick;
    pick = nullptr;
    for (u32 i = 0; i < n; i++) {
        if (m->voices[i].note_volume < best) {
            best = m->voices[i].note_volume;
            pick = &m->voices[i];
        }
    }
    if (pick && s64(best) * 8 < volume) return pick;
    pick = nullptr;
    for (u32 i = 0; i < n; i++) {
        SndVoice& v = m->voices[i];
        s32 value = s32((s64(v.envelope_copy) * v.note_volume) >> 6);
        if (value < best) {
            best = value;
            pick = &v;
        }
    }
    if (pick && s64(best) * 8 < volume) return pick;
    for (u32 i = 0; i < n; i++) {
        SndVoice& v = m->voices[i];
        if (v.sustain == 2 && v.instrument_key == key && v.channel == channel) return &v;
    }
    return nullptr;
}

s32 scaled(s32 value, s32 w) {
    return s32((s64(value) * w) >> 8);
}

// The first LFO (or the last) of a destination among the voice's.
SndLfo* lfo_of(SndVoice* v, u32 destination, bool last) {
    SndLfo* found = nullptr;
    for (s32 i = 0; i < v->lfo_count && i < s32(kSndLfos); i++) {
        if (v->lfos[i].destination != destination) continue;
        found = &v->lfos[i];
        if (!last) break;
    }
    return found;
}

void apply_curve(SndVoice* v, u32 destination, s32 w) {
    SndEnvelope& e = v->envelope;
    switch (destination) {
    case snd_type("ALEV"): {
        s32 i = e.stage_level[0] > e.stage_level[1] ? 0 : 1;
        e.stage_level[i] = scaled(e.stage_level[i], w);
        break;
    }
    case snd_type("ATIM"): {
        s32 i = e.stage_time[0] != 0 ? 0 : 1;
        e.stage_time[i] = scaled(e.stage_time[i], w);
        break;
    }
    case snd_type("RELS"):
        for (u32 i = 1; i < kSndEnvelopeStages; i++) {
            if (e.stage_flag[i] != kLast) continue;
            u32 k = e.stage_time[i] <= 0 ? i - 1 : i;
            e.stage_time[k] = scaled(e.stage_time[k], w);
            break;
        }
        break;
    case snd_type("SLEV"):
        for (u32 i = 1; i < kSndEnvelopeStages; i++) {
            if (e.stage_flag[i] != kSust) continue;
            u32 k = e.stage_level[i] <= 0 ? i - 1 : i;
            e.stage_level[k] = scaled(e.stage_level[k], w);
            break;
        }
        break;
    case snd_type("SUST"):
        for (u32 i = 0; i < kSndEnvelopeStages; i++) {
            if (e.stage_flag[i] != kSust) continue;
            s32 level = e.stage_level[i];
            if (level < -50)
                e.stage_level[i] = -s32((s64(-level) * (w >> 2)) >> 6);
            else if (level < 0)
                e.stage_level[i] = -s32((s64(w >> 2) * snd_decayTime(level)) >> 6);
            break;
        }
        break;
    case snd_type("NVOL"):
        v->note_volume = scaled(v->note_volume, w);
        break;
    case snd_type("LPAM"):
        v->filter_set_amount = scaled(v->filter_set_amount, w);
        break;
    case snd_type("PITC"):
    case snd_type("VOLU"):
        if (SndLfo* l = lfo_of(v, destination, true)) l->depth = scaled(l->depth, w);
        break;
    case snd_type("PITF"):
        if (SndLfo* l = lfo_of(v, snd_type("PITC"), false)) l->period = scaled(l->period, w);
        break;
    case snd_type("VOLF"):
        if (SndLfo* l = lfo_of(v, snd_type("VOLU"), false)) l->period = scaled(l->period, w);
        break;
    case snd_type("WAVE"):
        v->position = u32(w < 0 ? 0 : w) << 12;
        break;
    default:
        break;
    }
}

void note_curves(SndVoice* v, const SndInstrument* in, const SndChannelState& ch, s32 split,
                 s32 e) {
    for (u32 c = 0; c < in->curve_count && c < kSndCurves; c++) {
        const SndCurve& curve = in->curves[c];
        s32 input = 0;
        switch (curve.source) {
        case snd_type("MODW"):
            input = ch.mod_wheel;
            break;
        case snd_type("PITC"):
            input = v->note;
            break;
        case snd_type("SAMP"):
            input = split;
            break;
        case snd_type("VOLU"):
            input = e;
            break;
        default:
            break;
        }
        apply_curve(v, curve.destination, snd_curveValue(&curve, input));
    }
}

s32 fold(s32 n) {
    while (n < -24)
        n += 12;
    while (n > 143)
        n -= 12;
    return n;
}

} // namespace

void snd_clearVoice(SndVoice* v) {
    u32 state = v->state;
    memset(v, 0, sizeof *v);
    v->state = state;
}

void snd_startNote(SndSong* song, s32 key, s32 channel, s32 track, s32 note, s32 velocity) {
    SndMixer* m = snd_mixer;
    if (!m || !song || channel < 0 || channel >= s32(kSndChannels)) return;
    const SndChannelState& ch = song->channel_state[channel];
    s32 e = s32(snd_velocityCurve(song, u32(velocity)));
    SndInstrument* in = snd_songInstrument(song, key);
    if (!in) return;
    s32 n = in->root_key ? note - in->root_key + 60 : note;
    SndInstrument* play = in;
    s32 split = 0;
    if (in->has_splits) {
        SndSplit* table = snd_instrumentSplits(in);
        play = nullptr;
        for (u32 i = 0; i < in->split_count && !play; i++) {
            if (table[i].low_key <= n && n <= table[i].high_key && table[i].sub) {
                play = table[i].sub;
                split = s32(i);
            }
        }
        if (!play) return;
        if (play->modifier) {
            s32 root = play->root_key ? 60 - play->root_key : in->root_key ? 60 - in->root_key : 0;
            n = note + root + 60 - play->root_adjust;
            e = e * play->volume_percent / 100;
        } else if (play->root_key) {
            n = note - play->root_key + 60;
        }
    } else if (in->modifier) {
        n += 60 - in->root_adjust;
        e = e * in->volume_percent / 100;
    }
    u32 ls = play->loop_start, le = play->loop_end;
    if (in->no_loop || ls >= le || le > play->frames || le - ls < kShortestLoop) ls = le = 0;
    s32 volume = snd_channelNoteVolume(song, channel, (e * m->note_scale) >> 8);

    mon_enter(&m->monitor);
    SndVoice* v = choose_voice(m, key, channel, volume);
    if (!v) {
        mon_exit(&m->monitor);
        return;
    }
    snd_setVoiceState(v, SND_VOICE_SETUP);
    snd_clearVoice(v);
    v->instrument = ptr_word(in);
    v->song = ptr_word(song);
    v->envelope_copy = 6;
    v->sample_start = ptr_word(play->data);
    v->sample_end = v->sample_start + play->frames;
    v->channel = s8(channel);
    v->track = u8(track);
    v->envelope = in->envelope;
    v->envelope_hold = in->hold;
    v->lfo_count = s16(in->lfo_count > kSndLfos ? kSndLfos : in->lfo_count);
    memcpy(v->lfos, in->lfos, sizeof(SndLfo) * u32(v->lfo_count));
    v->effects_bypass = in->bypass;
    v->reverb_send = ch.reverb;
    v->chorus_send = s16(snd_velocityCurve(song, ch.chorus));
    bool no_memory = m->reverb_memory == 0;
    s32 minimum = no_memory ? 127 : snd_reverbThreshold();
    if ((snd_reverbInPlace() || no_memory) && ch.reverb < minimum) v->effects_bypass = 1;
    if (v->effects_bypass) v->reverb_send = 0, v->chorus_send = 0;

    if (in->fixed_pitch) {
        v->pitch = 0x10000;
        v->semitone = 0;
    } else {
        if (!in->modifier) n = n - play->sample_root + 60;
        n = fold(n);
        v->pitch = snd_semitoneRatio(n);
        v->semitone = s16(n);
    }
    v->rate_ratio = 0x10000;
    if (in->use_rate && play->rate) {
        v->rate_ratio = snd_fixDiv(play->rate >> 2, 361267200);
        v->pitch = snd_fixMul(v->pitch, v->rate_ratio);
    }
    v->note = u8(note);
    v->instrument_key = s16(key);
    v->release_countdown = 8;
    v->song_transpose = u8(song->transpose);
    v->note_volume = volume;
    v->filter_cutoff = v->filter_set_cutoff = in->cutoff;
    v->filter_resonance = v->filter_set_resonance = in->resonance;
    v->filter_amount = v->filter_set_amount = in->amount;
    v->velocity = s16(e);
    v->pitch_bend = ch.pitch_bend;
    v->mod_wheel = ch.mod_wheel;
    v->pan = s16(in->pan ? s8(in->pan) : snd_channelPan(song, channel));
    if (v->pan < -63) v->pan = -63;
    if (v->pan > 63) v->pan = 63;
    v->loop_start = le ? v->sample_start + ls : 0;
    v->loop_end = le ? v->sample_start + le : 0;
    v->sample_bits = play->bits;
    v->sample_channels = play->channels;
    v->sustain = ch.sustain ? 1 : 0;
    v->volume_modulation = 4096;
    note_curves(v, in, ch, split, e);

    if (v->envelope.stage_time[0] != 0) {
        v->gain_left = v->gain_right = 0;
    } else {
        v->envelope.level = v->envelope.stage_level[0];
        v->current_volume = s16(v->envelope.level > 32767 ? 32767 : v->envelope.level);
        if (m->stereo)
            snd_stereoGains(v, &v->gain_left, &v->gain_right);
        else
            v->gain_left = v->gain_right = s32((s64(v->note_volume) * v->current_volume) >> 6);
    }
    v->start_time = snd_microseconds();
    snd_setVoiceState(v, SND_VOICE_PLAYING);
    mon_exit(&m->monitor);
}

void snd_releaseNote(SndSong* song, s32 channel, s32 note) {
    SndMixer* m = snd_mixer;
    if (!m || !song || channel < 0 || channel >= s32(kSndChannels)) return;
    bool pedal = song->channel_state[channel].sustain != 0;
    u32 n = u32(m->song_voices) > kSndVoices ? kSndVoices : u32(m->song_voices);
    mon_enter(&m->monitor);
    for (u32 i = 0; i < n; i++) {
        SndVoice& v = m->voices[i];
        if (v.state == SND_VOICE_FREE || v.song != ptr_word(song) || v.channel != channel) continue;
        if (s16(v.note - v.song_transpose) != s16(note - song->transpose)) continue;
        if (v.state != SND_VOICE_PLAYING && v.state != SND_VOICE_RELEASING) continue;
        if (pedal) {
            v.sustain = 2;
            continue;
        }
        snd_setVoiceState(&v, SND_VOICE_RELEASING);
        if (v.release_countdown > 500) v.release_countdown = 1;
    }
    mon_exit(&m->monitor);
}

void snd_stopNotes(SndSong* song, s32 channel, bool immediate) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    u32 n = u32(m->song_voices) > kSndVoices ? kSndVoices : u32(m->song_voices);
    mon_enter(&m->monitor);
    for (u32 i = 0; i < n; i++) {
        SndVoice& v = m->voices[i];
        if (v.state == SND_VOICE_FREE || v.song == 0) continue;
        if (song && v.song != ptr_word(song)) continue;
        if (channel >= 0 && v.channel != channel) continue;
        snd_setVoiceState(&v, immediate ? SND_VOICE_FREE : SND_VOICE_RELEASING);
        v.release_countdown = immediate ? 0 : 2;
        snd_finalEnvelope(&v.envelope);
        v.envelope_copy = 0;
    }
    mon_exit(&m->monitor);
}

void snd_releaseSongNotes(SndSong* song) {
    snd_stopNotes(song, -1, false);
}

void snd_releaseChannelNotes(SndSong* song, s32 channel) {
    snd_stopNotes(song, channel, false);
}

void snd_releaseAllNotes() {
    snd_stopNotes(nullptr, -1, false);
}

void snd_killSongNotes(SndSong* song) {
    snd_stopNotes(song, -1, true);
}

void snd_killAllNotes() {
    snd_stopNotes(nullptr, -1, true);
}
