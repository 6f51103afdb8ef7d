// The 17 channels of a song: program changes, notes, pitch bend and the controllers, the
// choice of instrument for a note, and the volume and pan rules that reach the voices.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/port/power/vibrator.h"
#include "sound/snd_hooks.h"
#include "sound/snd_instrument.h"
#include "sound/snd_midi.h"
#include "sound/snd_notes.h"

namespace {

constexpr s8 kPanTable[128] = {
    63,  58,  55,  52,  50,  47,  45,  43,  41,  39,  37,  35,  33,  32,  30,  29,  27,  26,  25,
    23,  22,  21,  20,  19,  18,  17,  17,  16,  15,  14,  14,  13,  12,  12,  11,  11,  10,  10,
    9,   9,   8,   8,   7,   7,   7,   6,   6,   6,   6,   5,   5,   5,   5,   4,   4,   4,   4,
    4,   3,   3,   3,   2,   1,   0,   0,   -1,  -2,  -3,  -3,  -3,  -4,  -4,  -4,  -4,  -4,  -5,
    -5,  -5,  -5,  -6,  -6,  -6,  -6,  -7,  -7,  -7,  -8,  -8,  -9,  -9,  -10, -10, -11, -11, -12,
    -12, -13, -14, -14, -15, -16, -17, -17, -18, -19, -20, -21, -22, -23, -25, -26, -27, -29, -30,
    -32, -33, -35, -37, -39, -41, -43, -45, -47, -50, -52, -55, -58, -63};

constexpr u16 kVibratorBank = 0x7906;
constexpr s32 kVibratorInstrument = 124;

bool playing(const SndSong* s) {
    return s->mode == kSndSongPlaying;
}

bool valid(const SndSong* s, s32 channel) {
    return s && channel >= 0 && channel < s32(kSndChannels);
}

// Calls `f` on each voice in use of the song on the channel (-1: every channel), under the
// mixer monitor.
template <typename F> void each_voice(SndSong* s, s32 channel, F f) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    mon_enter(&m->monitor);
    for (SndVoice& v : m->voices) {
        if (v.state == SND_VOICE_FREE || v.song != ptr_word(s)) continue;
        if (channel >= 0 && v.channel != channel) continue;
        f(v);
    }
    mon_exit(&m->monitor);
}

void refresh_volume(SndSong* s, SndVoice& v) {
    SndMixer* m = snd_mixer;
    s32 velocity_volume = (s32(v.velocity) * m->note_scale) >> 8;
    v.note_volume = snd_channelNoteVolume(s, v.channel, velocity_volume);
}

s32 shifted(const SndSong* s, s32 channel, s32 note) {
    if (s->channels[channel].transpose) note += s->transpose;
    return note;
}

void data_entry(SndSong* s, s32 channel, s32 v) {
    SndChannelState& ch = s->channel_state[channel];
    if (ch.parameter == 1) {
        s32 number = ch.nrpn_lsb + 128 * ch.nrpn_msb;
        if (number == 512) {
            s->velocity_curve = u8(v);
        } else if (number == 640) {
            if (v < 0 || v > 3) {
                ch.parameter = 0;
                return;
            }
            ch.channel_mode = u8(v);
            if (!playing(s) && ch.program_at_load < 0) {
                ch.saved_bank = 0;
                ch.program_at_load = 0;
            }
        }
    } else if (ch.parameter == 2) {
        s32 number = ch.rpn_lsb + 128 * ch.rpn_msb;
        if (number == 0) ch.bend_range = u8(v);
    }
    ch.nrpn_lsb = ch.nrpn_msb = ch.rpn_lsb = ch.rpn_msb = 255;
    ch.parameter = 0;
}

void step_parameter(SndSong* s, s32 channel, s32 by) {
    SndChannelState& ch = s->channel_state[channel];
    u8* lsb = ch.parameter == 1 ? &ch.nrpn_lsb : ch.parameter == 2 ? &ch.rpn_lsb : nullptr;
    u8* msb = ch.parameter == 1 ? &ch.nrpn_msb : ch.parameter == 2 ? &ch.rpn_msb : nullptr;
    if (lsb) {
        s32 n = (*lsb & 0x7F) + 128 * (*msb & 0x7F) + by;
        n &= 0x3FFF;
        *lsb = u8(n & 0x7F);
        *msb = u8(n >> 7);
    }
    data_entry(s, channel, by < 0 ? -by : by);
}

} // namespace

// --- Resets and queries
// ----------------------------------------------------------------------------

void snd_resetChannels(SndSong* s, s32 channel, bool full) {
    if (!s || channel >= s32(kSndChannels)) return;
    s32 first = channel < 0 ? 0 : channel, last = channel < 0 ? s32(kSndChannels) - 1 : channel;
    for (s32 c = first; c <= last; c++) {
        SndChannelState& ch = s->channel_state[c];
        if (full) {
            ch.volume = 127;
            ch.reverb = 40;
            ch.pan = 64;
            ch.expression = 0;
            ch.chorus = 0;
            if (channel < 0) ch.program = s16(c == 9 ? 0 : c);
        }
        ch.percussion = c == 9;
        ch.parameter = 0;
        ch.nrpn_lsb = ch.nrpn_msb = ch.rpn_lsb = ch.rpn_msb = 255;
        ch.sustain = 0;
        ch.channel_mode = 0;
        ch.bank = 0;
        ch.bank_select = c == 9 ? 0x7800 : 0x7900;
        ch.bend_range = 2;
        ch.pitch_bend = 0;
        ch.mod_wheel = 0;
    }
}

namespace {

// The song's instrument mapping of a description (none: the instrument itself).
s32 mapped(const SndSong* s, s32 instrument) {
    if (instrument < 0 || instrument >= s32(kSndInstruments)) return 0;
    s32 m = s->mapping[instrument];
    return m >= 0 ? m : instrument;
}

} // namespace

s32 snd_instrumentForNote(const SndSong* s, s32 channel, s32 note) {
    const SndChannelState& ch = s->channel_state[channel];
    if (s->default_program >= 0) return ch.program;
    s32 program, p;
    switch (ch.channel_mode) {
    case 0:
        program = ch.percussion ? note : ch.program;
        p = ch.percussion ? 1 : 0;
        break;
    case 1:
        program = ch.program, p = 1;
        break;
    case 2:
        program = note, p = 1;
        break;
    case 3:
        program = ch.program, p = 0;
        break;
    default:
        return 0;
    }
    s32 g = 2 * ch.bank + p;
    return g <= 5 ? program + 128 * g : program;
}

s32 snd_getController(const SndSong* s, s32 channel, s32 controller) {
    if (!valid(s, channel)) return 0;
    const SndChannelState& ch = s->channel_state[channel];
    switch (controller) {
    case 0:
        return ch.bank;
    case 1:
        return ch.mod_wheel;
    case 7:
        return ch.volume;
    case 10:
        return ch.pan & 0xFF;
    case 11:
        return ch.expression;
    case 64:
        return ch.sustain ? 127 : 0;
    case 90:
        return snd_mixer ? s32(snd_mixer->reverb_type) - 1 : 0;
    case 91:
        return ch.reverb;
    case 93:
        return ch.chorus;
    case 98:
        return ch.nrpn_lsb;
    case 99:
        return ch.nrpn_msb;
    case 100:
        return ch.rpn_lsb;
    case 101:
        return ch.rpn_msb;
    default:
        return 0;
    }
}

void snd_getPitchBend(const SndSong* s, s32 channel, s32* lsb, s32* msb) {
    *lsb = *msb = 0;
    if (!valid(s, channel)) return;
    const SndChannelState& ch = s->channel_state[channel];
    if (s->default_program >= 0 || ch.percussion) return;
    s32 range = ch.bend_range ? ch.bend_range : 1;
    s32 raw = s32(s64(ch.pitch_bend) * 8192 / (range * 256)) + 8192;
    if (raw < 0) raw = 0;
    if (raw > 16383) raw = 16383;
    *lsb = raw & 0x7F;
    *msb = raw >> 7;
}

// --- Messages
// --------------------------------------------------------------------------------------

void snd_programChange(SndSong* s, s32 channel, s32 track, s32 program) {
    if (!valid(s, channel) || snd_isEventMuted(s, channel, track)) return;
    SndChannelState& ch = s->channel_state[channel];
    s32 value = program;
    if (ch.percussion && s->default_program > 0) value = s->default_program;
    if (!playing(s) && ch.program_at_load < 0) {
        ch.saved_bank = ch.bank;
        ch.program_at_load = s16(s->honour_programs ? value : channel);
    }
    if (s->honour_programs) ch.program = s16(value);
}

void snd_noteOn(SndSong* s, s32 channel, s32 track, s32 note, s32 velocity) {
    if (!valid(s, channel)) return;
    if (velocity == 0) {
        snd_noteOff(s, channel, track, note, 0);
        return;
    }
    if (snd_isEventMuted(s, channel, track)) return;
    SndChannelState& ch = s->channel_state[channel];
    if (!playing(s)) {
        s->notes_sounding++;
        s32 instrument;
        if (!s->honour_programs) {
            if (ch.program_at_load < 0) ch.program_at_load = s16(channel);
            instrument = channel;
        } else {
            if (ch.program_at_load < 0) return;
            instrument = snd_instrumentForNote(s, channel, note);
        }
        if (s->needed) snd_markNeeded(s, mapped(s, instrument), note, true);
        return;
    }
    note = shifted(s, channel, note);
    s32 instrument = snd_instrumentForNote(s, channel, note);
    if (instrument == kVibratorInstrument && ch.bank_select == kVibratorBank) {
        vibrate(3000);
        return;
    }
    snd_startNote(s, mapped(s, instrument), channel, track, note, velocity);
}

void snd_noteOff(SndSong* s, s32 channel, s32 track, s32 note, s32) {
    if (!valid(s, channel) || snd_isEventMuted(s, channel, track)) return;
    SndChannelState& ch = s->channel_state[channel];
    if (!playing(s)) {
        if (ch.sustain)
            s->notes_held++;
        else if (s->notes_sounding > 0)
            s->notes_sounding--;
        if (ch.program_at_load >= 0 && s->needed)
            snd_markNeeded(s, mapped(s, snd_instrumentForNote(s, channel, note)), note, true);
        return;
    }
    note = shifted(s, channel, note);
    if (snd_instrumentForNote(s, channel, note) == kVibratorInstrument &&
        ch.bank_select == kVibratorBank) {
        vibrate_stop();
        return;
    }
    snd_releaseNote(s, channel, note);
}

void snd_pitchBend(SndSong* s, s32 channel, s32 track, s32 msb, s32 lsb) {
    if (!valid(s, channel) || snd_isEventMuted(s, channel, track)) return;
    if (s->mode == kSndSongPrescan) return;
    SndChannelState& ch = s->channel_state[channel];
    if (s->default_program < 0 && ch.percussion) return;
    s32 raw = (msb & 0x7F) * 128 + (lsb & 0x7F) - 8192;
    s32 bend = s32(s64(ch.bend_range) * 256 * raw / 8192);
    ch.pitch_bend = s16(bend);
    if (playing(s)) each_voice(s, channel, [&](SndVoice& v) { v.pitch_bend = s16(bend); });
}

void snd_controller(SndSong* s, s32 channel, s32 track, s32 controller, s32 v) {
    if (!valid(s, channel)) return;
    if (playing(s) && controller >= 85 && controller <= 87) {
        if (controller == 85) {
            s->loop_limit = u32(v);
            s->loop_flag = v != 0;
        } else if (track >= 0 && track < s32(kSndTracks) && s->loop_counter == u32(v)) {
            if (controller == 86)
                snd_muteTrack(s, track);
            else
                snd_unmuteTrack(s, track);
        }
        return;
    }
    if (snd_isEventMuted(s, channel, track)) return;
    SndChannelState& ch = s->channel_state[channel];
    switch (controller) {
    case 0:
        if (v == 120 || v == 121) {
            ch.bank_select = u16((v << 8) | (ch.bank_select & 0xFF));
            ch.percussion = ch.bank_select == 0x7800;
            ch.bank = 0;
        }
        break;
    case 32: {
        u16 word = u16((ch.bank_select & 0xFF00) | (v & 0xFF));
        ch.bank_select = word == kVibratorBank ? word : u16(ch.bank_select & 0xFF00);
        ch.percussion = ch.bank_select == 0x7800 || channel == 9;
        break;
    }
    case 1:
        ch.mod_wheel = u8(v);
        if (playing(s)) each_voice(s, channel, [&](SndVoice& x) { x.mod_wheel = s16(v); });
        break;
    case 7:
    case 11:
        (controller == 7 ? ch.volume : ch.expression) = u8(v);
        if (playing(s)) each_voice(s, channel, [&](SndVoice& x) { refresh_volume(s, x); });
        break;
    case 10:
        ch.pan = u8(v & 0x7F);
        if (playing(s)) each_voice(s, channel, [&](SndVoice& x) { x.pan = kPanTable[v & 0x7F]; });
        break;
    case 64: {
        bool down = v >= 64;
        if (!playing(s)) {
            if (ch.sustain && !down) {
                s->notes_sounding -= s->notes_held;
                if (s->notes_sounding < 0) s->notes_sounding = 0;
                s->notes_held = 0;
            }
        } else if (!down) {
            each_voice(s, channel, [&](SndVoice& x) {
                if (x.sustain == 2) {
                    snd_setVoiceState(&x, SND_VOICE_RELEASING);
                    if (x.release_countdown > 500) x.release_countdown = 1;
                }
                x.sustain = 0;
            });
        } else {
            each_voice(s, channel, [&](SndVoice& x) {
                if (!x.sustain) x.sustain = 1;
            });
        }
        ch.sustain = down;
        break;
    }
    case 90:
        snd_setReverbType(u32(v % 12) + 1);
        break;
    case 91:
    case 94:
        ch.reverb = u8(v);
        if (playing(s)) {
            s32 threshold = snd_reverbThreshold();
            each_voice(s, channel, [&](SndVoice& x) {
                x.reverb_send = u8(v);
                if (threshold >= v) x.reverb_send = 0;
            });
        }
        break;
    case 93:
        ch.chorus = u8(v);
        break;
    case 98:
        ch.parameter = 1, ch.nrpn_lsb = u8(v);
        break;
    case 99:
        ch.parameter = 1, ch.nrpn_msb = u8(v);
        break;
    case 100:
        ch.parameter = 2, ch.rpn_lsb = u8(v);
        break;
    case 101:
        ch.parameter = 2, ch.rpn_msb = u8(v);
        break;
    case 6:
        data_entry(s, channel, v);
        break;
    case 96:
        step_parameter(s, channel, v);
        break;
    case 97:
        step_parameter(s, channel, -v);
        break;
    case 120:
        if (playing(s)) snd_releaseChannelNotes(s, channel);
        break;
    case 121:
        snd_resetChannels(s, channel, false);
        break;
    case 123:
    case 125:
        if (playing(s)) {
            if (s->reset)
                snd_releaseSongNotes(s);
            else
                snd_releaseChannelNotes(s, channel);
        }
        break;
    default:
        break;
    }
}

// --- Volumes and pans
// --------------------------------------------------------------------------------

s32 snd_channelNoteVolume(const SndSong* s, s32 channel, s32 volume) {
    if (channel == s32(kSndSampleChannel) || !s)
        return snd_mixer ? volume * snd_mixer->effects_volume / 256 : volume;
    if (channel < 0 || channel >= s32(kSndChannels)) return volume;
    const SndChannelState& ch = s->channel_state[channel];
    return ((volume + ch.expression / 5) * ch.volume / 127) * s->volume / 127;
}

s32 snd_channelPan(const SndSong* s, s32 channel) {
    if (!valid(s, channel)) return 0;
    return kPanTable[s->channel_state[channel].pan & 0x7F];
}

// The voice's note volume already holds its channel's and song's volumes.
void snd_stereoGains(const SndVoice* v, s32* left, s32* right) {
    const SndSong* s = word_ptr<const SndSong>(v->song);
    s32 song_pan = s ? s->pan : 0;
    s32 pan = -2 * (v->pan + v->pan_modulation + 2 * song_pan);
    if (pan > 124) pan = 126;
    if (pan < -127) pan = -126;
    s32 level = s32((s64(v->note_volume) * v->current_volume) >> 6);
    if (pan == 0) {
        *left = *right = level;
    } else if (v->channel != s32(kSndSampleChannel)) {
        *left = pan < 0 ? level * 126 / 127 : level * (126 - pan) / 127;
        *right = pan < 0 ? level * (pan + 126) / 127 : level * 126 / 127;
    } else {
        *left = level * (126 - pan) / 127;
        *right = level * (pan + 126) / 127;
    }
    if (*left < 2) *left = 0;
    if (*right < 2) *right = 0;
}

s32 snd_setChannelVolume(SndSong* s, s32 channel, s32 value, bool apply) {
    if (!valid(s, channel) || value < 0 || value > 126) return SND_BAD_PARAMETER;
    s->channel_state[channel].volume = u8(value);
    if (apply && playing(s)) each_voice(s, channel, [&](SndVoice& x) { refresh_volume(s, x); });
    return SND_OK;
}

s32 snd_getChannelVolume(const SndSong* s, s32 channel) {
    return valid(s, channel) ? s->channel_state[channel].volume : 0;
}

s32 snd_setSongVolume(SndSong* s, s32 volume) {
    if (!s) return SND_NULL_SONG;
    if (volume < 0) volume = 0;
    if (volume > 635) volume = 635;
    s->volume = s16(volume);
    each_voice(s, -1, [&](SndVoice& x) {
        if (volume == 0) {
            snd_setVoiceState(&x, SND_VOICE_RELEASING);
            x.release_countdown = 0;
            snd_finalEnvelope(&x.envelope);
        }
        refresh_volume(s, x);
    });
    return SND_OK;
}

s32 snd_getSongVolume(const SndSong* s) {
    return s ? s->volume : 0;
}

s32 snd_setSongPan(SndSong* s, s32 pan) {
    if (!s) return SND_NULL_SONG;
    if (pan < -63 || pan > 63) return SND_BAD_PARAMETER;
    s->pan = s8(pan);
    return SND_OK;
}

s32 snd_setSongVelocityCurve(SndSong* s, s32 selector) {
    if (!s) return SND_NULL_SONG;
    s->velocity_curve = u8(selector);
    return SND_OK;
}

s32 snd_setChannelTransposable(SndSong* s, s32 channel, bool on) {
    if (!valid(s, channel)) return SND_BAD_PARAMETER;
    s->channels[channel].transpose = on;
    return SND_OK;
}

bool snd_isChannelTransposable(const SndSong* s, s32 channel) {
    return valid(s, channel) && s->channels[channel].transpose;
}

// The engine's volumes changed: every song's voices follow.
void snd_reapplySongVolumes() {
    SndMixer* m = snd_mixer;
    if (!m) return;
    for (u32 w : m->songs)
        if (SndSong* s = word_ptr<SndSong>(w))
            each_voice(s, -1, [&](SndVoice& x) { refresh_volume(s, x); });
}
