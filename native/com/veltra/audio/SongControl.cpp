// com.veltra.audio.SongPlayer natives (stack convention), part two: position and seeking,
// tempo, volume, channel and track mute and solo, the channels' state, and MIDI events sent at
// once (a negative time) or queued on the engine clock (time 0: now). A song the natives did
// not make gives the neutral answer (0, or nothing done).
#include "native/com/veltra/audio/song_natives.h"
#include "native/stub_preamble.h"

namespace {

bool is_channel(s32 c) {
    return c >= 0 && c < s32(kSndChannels);
}

bool is_track(s32 t) {
    return t >= 0 && t < s32(kSndTracks);
}

// A channel event at once, or queued at the time's low word (a full queue drops and counts it).
void event(SndSong* song, s64 time, s32 channel, s32 status, s32 a, s32 b) {
    if (!is_channel(channel)) return;
    if (time < 0)
        snd_sendEvent(song, channel, status, a, b);
    else
        snd_queueEvent(song, u32(time), channel, status, a, b);
}

} // namespace

// Every native below looks its song up with the engine held, as `song`; without one it answers
// `none`.
#define WITH_SONG(none)                                                                            \
    SongEngineHeld held;                                                                           \
    SndSong* song = songNative_find(p[1]);                                                         \
    if (!song) return none

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getPositionTicks", "(I)J",
              sndNative_getPositionTicks) {
    WITH_SONG(native_returnLong(p, 0));
    return native_returnLong(p, snd_songPositionTicks(song));
}

// (song, long ticks) -> the position reached.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "seekTicks", "(IJ)J", sndNative_seekTicks) {
    WITH_SONG(native_returnLong(p, 0));
    s64 ticks = native_long(p + 2);
    snd_seekSongTicks(song, ticks < 0 ? 0 : ticks > 0xFFFFFFFF ? 0xFFFFFFFFu : u32(ticks));
    return native_returnLong(p, snd_songPositionTicks(song));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getPositionMicros", "(I)J",
              sndNative_getPositionMicros) {
    WITH_SONG(native_returnLong(p, 0));
    return native_returnLong(p, snd_songPositionMicroseconds(song));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "seekMicros", "(IJ)J", sndNative_seekMicros) {
    WITH_SONG(native_returnLong(p, 0));
    s64 us = native_long(p + 2);
    snd_seekSongMicroseconds(song, us < 0 ? 0 : us > 0xFFFFFFFF ? 0xFFFFFFFFu : u32(us));
    return native_returnLong(p, snd_songPositionMicroseconds(song));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getDurationTicks", "(I)J",
              sndNative_getDurationTicks) {
    WITH_SONG(native_returnLong(p, 0));
    return native_returnLong(p, snd_songDurationTicks(song, nullptr));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getDurationMicros", "(I)J",
              sndNative_getDurationMicros) {
    WITH_SONG(native_returnLong(p, 0));
    return native_returnLong(p, snd_songDurationMicroseconds(song, nullptr));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getBpm", "(I)I", sndNative_getBpm) {
    WITH_SONG(native_return(p, 0));
    return native_return(p, snd_getSongBpm(song));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "setBpm", "(II)I", sndNative_setBpm) {
    WITH_SONG(native_return(p, 0));
    snd_setSongBpm(song, p[2]);
    return native_return(p, snd_getSongBpm(song));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getTempo", "(I)I", sndNative_getTempo) {
    WITH_SONG(native_return(p, 0));
    return native_return(p, snd_getSongTempo(song));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "setTempo", "(II)I", sndNative_setTempo) {
    WITH_SONG(native_return(p, 0));
    if (s32(p[2]) > 0) snd_setSongTempo(song, p[2]);
    return native_return(p, snd_getSongTempo(song));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getTempoFactor", "(I)F", sndNative_getTempoFactor) {
    WITH_SONG(native_returnFloat(p, 0));
    return native_returnFloat(p, float(double(song->tempo_scale) / 65536.0));
}

// The factor as a 16.16 scale, cut towards zero; factors below 0 (and NaN) give 0, those beyond
// the scale's range its largest value.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "setTempoFactor", "(IF)F", sndNative_setTempoFactor) {
    WITH_SONG(native_returnFloat(p, 0));
    double scaled = double(native_float(p[2])) * 65536.0;
    u32 scale = !(scaled > 0) ? 0 : scaled >= 4294967295.0 ? 0xFFFFFFFFu : u32(scaled);
    snd_setSongTempoScale(song, scale);
    return native_returnFloat(p, float(double(song->tempo_scale) / 65536.0));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "setVolume", "(II)I", sndNative_setVolume) {
    WITH_SONG(native_return(p, 0));
    snd_setSongVolume(song, s32(p[2]));
    return native_return(p, u32(snd_getSongVolume(song)));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getVolume", "(I)I", sndNative_getVolume) {
    WITH_SONG(native_return(p, 0));
    return native_return(p, u32(snd_getSongVolume(song)));
}

// The channel setters take channels 0 to 16; the getters report 0 to 15.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "setChannelSolo", "(IIZ)I", sndNative_setChannelSolo) {
    WITH_SONG(native_return(p, 0));
    s32 c = s32(p[2]);
    if (p[3])
        snd_soloChannel(song, c);
    else
        snd_unsoloChannel(song, c);
    return native_return(p, c >= 0 && c < 16 && song->channels[c].soloed ? 1 : 0);
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getChannelSolo", "(II)I", sndNative_getChannelSolo) {
    WITH_SONG(native_return(p, 0));
    s32 c = s32(p[2]);
    return native_return(p, c >= 0 && c < 16 && song->channels[c].soloed ? 1 : 0);
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "setChannelMute", "(IIZ)I", sndNative_setChannelMute) {
    WITH_SONG(native_return(p, 0));
    s32 c = s32(p[2]);
    if (p[3])
        snd_muteChannel(song, c);
    else
        snd_unmuteChannel(song, c);
    return native_return(p, c >= 0 && c < 16 && song->channels[c].muted ? 1 : 0);
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "setTrackMute", "(IIZ)V", sndNative_setTrackMute) {
    WITH_SONG(p);
    if (p[3])
        snd_muteTrack(song, s32(p[2]));
    else
        snd_unmuteTrack(song, s32(p[2]));
    return p;
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getTrackMute", "(II)I", sndNative_getTrackMute) {
    WITH_SONG(native_return(p, 0));
    s32 t = s32(p[2]);
    return native_return(p, is_track(t) && song->tracks[t].muted ? 1 : 0);
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "setTrackSolo", "(IIZ)V", sndNative_setTrackSolo) {
    WITH_SONG(p);
    if (p[3])
        snd_soloTrack(song, s32(p[2]));
    else
        snd_unsoloTrack(song, s32(p[2]));
    return p;
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getTrackSolo", "(II)I", sndNative_getTrackSolo) {
    WITH_SONG(native_return(p, 0));
    s32 t = s32(p[2]);
    return native_return(p, is_track(t) && song->tracks[t].soloed ? 1 : 0);
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "getController", "(III)I", sndNative_getController) {
    WITH_SONG(native_return(p, 0));
    if (!is_channel(s32(p[2]))) return native_return(p, 0);
    return native_return(p, u32(snd_getController(song, s32(p[2]), s32(p[3]))) & 0xFF);
}

// LSB + 128 x MSB.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "getPitchBend", "(II)I", sndNative_getPitchBend) {
    WITH_SONG(native_return(p, 0));
    if (!is_channel(s32(p[2]))) return native_return(p, 0);
    s32 lsb = 0, msb = 0;
    snd_getPitchBend(song, s32(p[2]), &lsb, &msb);
    return native_return(p, u32(lsb + 128 * msb));
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "resetChannel", "(II)V", sndNative_resetChannel) {
    WITH_SONG(p);
    if (is_channel(s32(p[2]))) snd_resetChannels(song, s32(p[2]), true);
    return p;
}

// (song, channel, note, velocity, long time).
NATIVE_METHOD("com/veltra/audio/SongPlayer", "noteOn", "(IIIIJ)V", sndNative_noteOn) {
    WITH_SONG(p);
    event(song, native_long(p + 5), s32(p[2]), 0x90, s32(p[3]), s32(p[4]));
    return p;
}

NATIVE_METHOD("com/veltra/audio/SongPlayer", "noteOff", "(IIIIJ)V", sndNative_noteOff) {
    WITH_SONG(p);
    event(song, native_long(p + 5), s32(p[2]), 0x80, s32(p[3]), s32(p[4]));
    return p;
}

// (song, channel, controller, value, long time).
NATIVE_METHOD("com/veltra/audio/SongPlayer", "controlChange", "(IIIIJ)V", sndNative_controlChange) {
    WITH_SONG(p);
    event(song, native_long(p + 5), s32(p[2]), 0xB0, s32(p[3]), s32(p[4]));
    return p;
}

// (song, channel, program, long time).
NATIVE_METHOD("com/veltra/audio/SongPlayer", "programChange", "(IIIJ)V", sndNative_programChange) {
    WITH_SONG(p);
    event(song, native_long(p + 4), s32(p[2]), 0xC0, s32(p[3]), 0);
    return p;
}

// (song, channel, bank, program, long time): controller 0 with the bank, then the program.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "bankProgramChange", "(IIIIJ)V",
              sndNative_bankProgramChange) {
    WITH_SONG(p);
    s64 time = native_long(p + 5);
    event(song, time, s32(p[2]), 0xB0, 0, s32(p[3]));
    event(song, time, s32(p[2]), 0xC0, s32(p[4]), 0);
    return p;
}

// (song, channel, LSB, MSB, long time).
NATIVE_METHOD("com/veltra/audio/SongPlayer", "pitchBend", "(IIIIJ)V", sndNative_pitchBend) {
    WITH_SONG(p);
    event(song, native_long(p + 5), s32(p[2]), 0xE0, s32(p[3] & 0xFF), s32(p[4] & 0xFF));
    return p;
}

// (song, channel, long time): controller 123 with value 0.
NATIVE_METHOD("com/veltra/audio/SongPlayer", "allNotesOff", "(IIJ)V", sndNative_allNotesOff) {
    WITH_SONG(p);
    event(song, native_long(p + 3), s32(p[2]), 0xB0, 123, 0);
    return p;
}
