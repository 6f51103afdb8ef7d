// Songs' MIDI data: the rules for taking a standard MIDI file, tempo and tick step, the
// sequencer's reading of tracks (running status, meta events, loop markers, cut tracks), the
// channels' controllers and gains, and the timed event queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/cpu.h"
#include "sim/testing/harness.h"
#include "sound/snd_midi.h"
#include "sound/snd_notes.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"
#include "sound/snd_instrument.h"
#include "tests/sound/engine_fixture.h"
#include "tests/sound/instrument_bank.h"
#include "tests/sound/irez_builder.h"

using namespace sim::testing;

namespace {

using Bytes = std::vector<u8>;

void expect_ok(const RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

void put32(Bytes& b, u32 v) {
    for (int i = 3; i >= 0; i--)
        b.push_back(u8(v >> (8 * i)));
}

Bytes var(u32 n) {
    Bytes b{u8(n & 0x7F)};
    while (n >>= 7)
        b.insert(b.begin(), u8(0x80 | (n & 0x7F)));
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes chunk(const char* tag, const Bytes& body) {
    Bytes b(tag, tag + 4);
    put32(b, u32(body.size()));
    return cat({b, body});
}

Bytes meta(u32 delta, u8 type, const Bytes& data) {
    return cat({var(delta), {0xFF, type}, var(u32(data.size())), data});
}

Bytes text(const char* s) {
    return Bytes(s, s + strlen(s));
}

const Bytes kEnd = {0, 0xFF, 0x2F, 0};

// A file of `format` with the tracks given and the header's count (-1: the tracks' number),
// after `pad` bytes of anything.
Bytes smf(u32 format, u32 division, const std::vector<Bytes>& tracks, s32 count = -1, u32 pad = 0) {
    Bytes head(pad, 'x');
    Bytes h;
    h.push_back(0), h.push_back(u8(format));
    u32 n = count < 0 ? u32(tracks.size()) : u32(count);
    h.push_back(u8(n >> 8)), h.push_back(u8(n));
    h.push_back(u8(division >> 8)), h.push_back(u8(division));
    Bytes out = cat({head, chunk("MThd", h)});
    for (const Bytes& t : tracks)
        out = cat({out, chunk("MTrk", t)});
    return out;
}

SndSong* song_of(const Bytes& file) {
    void* data = snd_alloc(u32(file.size()) + 1);
    memcpy(data, file.data(), file.size());
    return snd_createSong(1, data, u32(file.size()));
}

TEST(SndMidiFile, AcceptanceRules) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        std::vector<Bytes> one = {kEnd};
        std::vector<Bytes> many(65, kEnd);
        std::vector<Bytes> too_many(66, kEnd);
        Bytes cut = smf(0, 96, one);
        cut[cut.size() - 5] = 0x40; // the track chunk claims 64 bytes, 4 are there
        struct Case {
            Bytes file;
            s32 result;
            u32 tracks;
        } cases[] = {
            {smf(0, 96, one, -1, 2995), SND_OK, 1},
            {smf(0, 96, one, -1, 2996), SND_BAD_MIDI_FILE, 0},
            {smf(1, 96, {kEnd, kEnd}), SND_OK, 2},
            {smf(2, 96, {kEnd, kEnd}), SND_BAD_MIDI_FILE, 0},
            {cat({smf(1, 96, {kEnd, kEnd}, 3), chunk("XTrk", kEnd)}), SND_BAD_MIDI_FILE, 2},
            {smf(1, 96, many), SND_OK, 65},
            {smf(1, 96, too_many), SND_BAD_MIDI_FILE, 65},
            {smf(0, 96, {}, 1), SND_BAD_MIDI_FILE, 0},
            {Bytes{'M', 'T', 'h', 'd', 0, 0}, SND_BAD_MIDI_FILE, 0},
            {cut, SND_OK, 1},
        };
        for (const Case& c : cases) {
            SndSong* s = song_of(c.file);
            KCHECK(snd_parseMidiFile(s) == c.result);
            KCHECK(s->track_count == c.tracks);
            if (c.result == SND_OK) {
                KCHECK(s->division == 96);
                const u8* data = word_ptr<const u8>(s->midi_data);
                // Every track lies within the data.
                for (u32 t = 0; t < s->track_count; t++)
                    KCHECK(word_ptr<const u8>(s->tracks[t].start) + s->tracks[t].length <=
                           data + s->midi_length);
            }
            KCHECK(snd_freeSong(s) == SND_OK);
        }
        KCHECK(snd_createSong(1, nullptr, 0) == nullptr);
        return 0;
    }));
}

TEST(SndMidiFile, TempoFieldTickStepAndBpm) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        SndSong* s = song_of(smf(0, 480, {kEnd}));
        KCHECK(snd_parseMidiFile(s) == SND_OK);
        struct {
            u32 field, scale;
        } fields[] = {{0, 0x10000}, {16667, 0x10000}, {65535, 3 * 0x10000}, {100, 0x4000}};
        for (auto f : fields) {
            snd_setSongTempoPercent(s, f.field);
            KCHECK(s->tempo_scale == f.scale);
        }
        snd_setSongTempoPercent(s, 0);
        KCHECK(s->quarter_slices == 43);
        // 480 ticks a quarter at 500000 us: 713.318 1/64 ticks a slice.
        KCHECK(s->tick_step == 713 && s->tick_fraction == 20866);
        snd_setSongBpm(s, 120);
        KCHECK(snd_getSongTempo(s) == 500000 && snd_getSongBpm(s) == 120);
        snd_setSongBpm(s, 500);
        KCHECK(snd_getSongTempo(s) == 500000);
        // Below a slice per quarter note the song still moves on.
        snd_setSongTempo(s, 5000);
        KCHECK(s->quarter_slices == 0 && s->tick_step >= 1);
        snd_freeSong(s);
        // A tempo event of 1 us per quarter and a long rest: the duration scan ends.
        SndSong* fast = song_of(
            smf(0, 1, {cat({meta(0, 0x51, {0, 0, 1}), meta(0x0FFFFFFF, 1, text("x")), kEnd})}));
        s32 e = -1;
        snd_songDurationTicks(fast, &e);
        KCHECK(e == SND_OK);
        snd_freeSong(fast);
        return 0;
    }));
}

TEST(SndSequencer, RunningStatusMetaEventsAndDuration) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        // Controllers 7, 10 and 11 on channel 0, the last two by running status, one across a
        // text event; a tempo of 250000 us and 3/8 time; the track ends at tick 960.
        Bytes t = cat({meta(0, 0x51, {0x03, 0xD0, 0x90}),
                       meta(0, 0x58, {3, 3, 24, 8}),
                       {0, 0xB0, 7, 100, 0, 10, 32},
                       meta(0, 1, text("hello")),
                       {0, 11, 80},
                       meta(0, 3, text("tune")),
                       {0, 0x90, 60, 90},
                       {0x87, 0x40, 0x80, 60, 0},
                       kEnd});
        SndSong* s = song_of(smf(0, 96, {t}));
        s32 e = -1;
        u32 us = snd_songDurationMicroseconds(s, &e);
        KCHECK(e == SND_OK);
        // Measuring runs on a copy: the song's state is that of a seek near its end.
        KCHECK(snd_seekSongTicks(s, 950) == SND_OK);
        const SndChannelState& ch = s->channel_state[0];
        KCHECK(ch.volume == 100 && ch.pan == 32 && ch.expression == 80);
        KCHECK(s->tempo == 250000 && s->time_numerator == 3 && s->time_denominator == 3);
        KCHECK(s->name_length == 4 && !memcmp(word_ptr<char>(s->name_text), "tune", 4));
        // 960 ticks at 96 a quarter and 250000 us: 2.5 s, within a slice.
        s32 off = s32(us) - 2500000;
        KCHECK(off > -s32(kSndSliceMicros) && off < s32(kSndSliceMicros));
        KCHECK(snd_songDurationTicks(s, &e) == 960 && e == SND_OK);
        snd_freeSong(s);
        return 0;
    }));
}

// Steps a playing song (outside the slots) until it has finished; the number of steps.
u32 steps_to_finish(SndSong* s) {
    s->mode = kSndSongPlaying;
    s->loop_marker_seen = 0;
    s->loop_marker_count = 255;
    KCHECK(snd_parseMidiFile(s) == SND_OK);
    s->tracks_active = 1;
    u32 n = 0;
    while (!s->finished && n < 5000) {
        snd_stepSong(s);
        n++;
    }
    return n;
}

// A playing song measured or sought beyond its end plays on from where it was; a seek inside
// it moves it there.
TEST(SndSequencer, DurationAndSeeksLeaveAPlayingSongWhereItWas) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        Bytes t = cat({{0, 0xB0, 7, 90}, {0, 0x90, 60, 90}, {0x83, 0x00, 0x80, 60, 0}, kEnd});
        SndSong* s = song_of(smf(0, 96, {t}));
        KCHECK(snd_startSong(s, nullptr, false, false) == SND_OK);
        for (int i = 0; i < 20; i++)
            snd_stepSong(s);
        u32 at = s->position_us, read = s->tracks[0].position;
        s32 e = -1;
        u32 us = snd_songDurationMicroseconds(s, &e);
        KCHECK(e == SND_OK && us > 1900000 && us < 2100000);
        KCHECK(s->position_us == at && s->tracks[0].position == read && s->tracks[0].active);
        KCHECK(!s->paused && !s->finished && s->mode == kSndSongPlaying);
        KCHECK(snd_seekSongMicroseconds(s, 5000000) != SND_OK);
        KCHECK(s->position_us == at && s->tracks[0].active && s->paused);
        snd_resumeSong(s);
        KCHECK(snd_seekSongMicroseconds(s, 600000) == SND_OK);
        s32 off = s32(s->position_us) - 600000;
        KCHECK(off >= -s32(kSndSliceMicros) && off <= s32(kSndSliceMicros));
        KCHECK(!s->paused && s->mode == kSndSongPlaying && s->channel_state[0].volume == 90);
        snd_stopSong(s, 0);
        snd_freeSong(s);
        return 0;
    }));
}

TEST(SndSequencer, LoopMarkers) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        // A 96-tick lead-in, then a section of 384 ticks (2 s, 172 slices) between the markers.
        auto file = [](const char* start) {
            return smf(0, 96,
                       {cat({meta(96, 6, text(start)),
                             {0, 0x90, 60, 90},
                             {0x83, 0x00, 0x80, 60, 0},
                             meta(0, 6, text("LoopEnd")),
                             kEnd})});
        };
        SndSong* once = song_of(file("loopstart=1"));
        SndSong* twice = song_of(file("loopstart=2"));
        SndSong* ever = song_of(file("loopstart"));
        SndSong* hundred = song_of(file("loopStart=100"));
        u32 a = steps_to_finish(once), b = steps_to_finish(twice);
        KCHECK(a > 172 && a < 240);
        s32 section = s32(b) - s32(a);
        KCHECK(section >= 170 && section <= 174);
        KCHECK(steps_to_finish(ever) == 5000 && !ever->finished);
        KCHECK(steps_to_finish(hundred) == 5000 && !hundred->finished);
        snd_freeSong(once), snd_freeSong(twice), snd_freeSong(ever), snd_freeSong(hundred);
        return 0;
    }));
}

TEST(SndSequencer, CutTracksEndAndTheSongPlaysOn) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        // Track 1 sets channel 1's volume late; track 0 breaks in each way.
        Bytes later = cat({{0x60, 0xB1, 7, 33}, kEnd});
        Bytes broken[] = {
            {0, 0x90, 60},                                   // an event cut by the chunk's end
            {0, 0x90, 60, 90, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, // a delta of five bytes
            cat({{0, 0xFF, 1}, var(1000), text("abc")}),     // a meta event past the chunk
            {0, 60, 90},                                     // data without a running status
            {0, 0xF0, 0x85},                                 // a system exclusive length cut
            {},                                              // an empty chunk
        };
        for (const Bytes& t0 : broken) {
            SndSong* s = song_of(smf(1, 96, {t0, later}));
            s32 e = -1;
            KCHECK(snd_songDurationTicks(s, &e) == 96 && e == SND_OK);
            // The song's own silent pass (measuring runs on a copy).
            KCHECK(snd_prescanSong(s) == SND_OK);
            KCHECK(s->channel_state[1].volume == 33);
            snd_freeSong(s);
        }
        return 0;
    }));
}

TEST(SndChannels, ControllersAndParameters) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        SndSong* s = song_of(smf(0, 96, {kEnd}));
        KCHECK(snd_parseMidiFile(s) == SND_OK);
        s->mode = kSndSongSilent;
        SndChannelState& c2 = s->channel_state[2];
        snd_controller(s, 2, 0, 0, 5);
        KCHECK(c2.bank_select == 0x7900 && !c2.percussion);
        snd_controller(s, 2, 0, 0, 120);
        KCHECK(c2.bank_select == 0x7800 && c2.percussion);
        snd_controller(s, 2, 0, 0, 121);
        snd_controller(s, 2, 0, 32, 6);
        KCHECK(c2.bank_select == 0x7906 && !c2.percussion);
        snd_controller(s, 2, 0, 32, 7);
        KCHECK(c2.bank_select == 0x7900);
        // RPN 0 with data entry 12: a bend range of 12; the highest bend gives 3071.
        SndChannelState& c3 = s->channel_state[3];
        snd_controller(s, 3, 0, 101, 0);
        snd_controller(s, 3, 0, 100, 0);
        snd_controller(s, 3, 0, 6, 12);
        KCHECK(c3.bend_range == 12 && c3.parameter == 0 && c3.rpn_lsb == 255);
        snd_pitchBend(s, 3, 0, 127, 127);
        KCHECK(c3.pitch_bend == 3071);
        s32 lsb = -1, msb = -1;
        snd_getPitchBend(s, 3, &lsb, &msb);
        KCHECK(msb == 127 && lsb >= 125);
        // NRPN 640 with data entry 2: the note number picks the instrument, percussion group.
        snd_controller(s, 4, 0, 99, 5);
        snd_controller(s, 4, 0, 98, 0);
        snd_controller(s, 4, 0, 6, 2);
        KCHECK(snd_instrumentForNote(s, 4, 40) == 40 + 128);
        KCHECK(snd_instrumentForNote(s, 5, 40) == 5);
        // NRPN 512 sets the velocity curve.
        snd_controller(s, 4, 0, 99, 4);
        snd_controller(s, 4, 0, 98, 0);
        snd_controller(s, 4, 0, 6, 3);
        KCHECK(s->velocity_curve == 3);
        snd_reverbAllocate();
        snd_controller(s, 6, 0, 90, 13);
        KCHECK(snd_getController(s, 6, 90) == 1);
        snd_controller(s, 6, 0, 64, 100);
        KCHECK(snd_getController(s, 6, 64) == 127);
        snd_controller(s, 6, 0, 64, 10);
        KCHECK(snd_getController(s, 6, 64) == 0);
        // A muted channel's controllers change nothing.
        snd_muteChannel(s, 7);
        snd_controller(s, 7, 0, 7, 20);
        KCHECK(snd_getController(s, 7, 7) == 127);
        snd_unmuteChannel(s, 7);
        snd_controller(s, 7, 0, 7, 20);
        KCHECK(snd_getController(s, 7, 7) == 20);
        // Reset all controllers: partial, the volume stays.
        snd_controller(s, 3, 0, 121, 0);
        KCHECK(c3.bend_range == 2 && c3.pitch_bend == 0 && s->channel_state[7].volume == 20);
        // Note volume: ((v + expression / 5) * volume / 127) * song volume / 127.
        s->channel_state[8].volume = 100, s->channel_state[8].expression = 50;
        s->volume = 127;
        KCHECK(snd_channelNoteVolume(s, 8, 90) == (90 + 10) * 100 / 127);
        snd_setSongVolume(s, 254);
        KCHECK(snd_channelNoteVolume(s, 8, 90) == ((90 + 10) * 100 / 127) * 254 / 127);
        KCHECK(snd_setChannelVolume(s, 8, 127, false) == SND_BAD_PARAMETER);
        snd_freeSong(s);
        return 0;
    }));
}

TEST(SndChannels, StereoGains) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        SndSong* s = song_of(smf(0, 96, {kEnd}));
        KCHECK(snd_parseMidiFile(s) == SND_OK);
        struct {
            s16 pan;
            s8 channel;
            s8 song_pan;
            s32 left, right;
        } cases[] = {
            {0, 0, 0, 1000, 1000},
            {63, 0, 0, 1000 * 126 / 127, 0},  // hard left
            {-63, 0, 0, 0, 1000 * 126 / 127}, // hard right
            {10, 0, 0, 1000 * 126 / 127, 1000 * 106 / 127},
            {10, 16, 0, 1000 * 146 / 127, 1000 * 106 / 127}, // samples: both sides follow
            {0, 0, 10, 1000 * 126 / 127, 1000 * (126 - 40) / 127},
        };
        for (auto c : cases) {
            SndVoice v{};
            v.song = ptr_word(s);
            v.note_volume = 1000;
            v.current_volume = 64;
            v.pan = c.pan;
            v.channel = c.channel;
            s->pan = c.song_pan;
            s32 l = -1, r = -1;
            snd_stereoGains(&v, &l, &r);
            KCHECK(l == c.left && r == c.right);
        }
        snd_freeSong(s);
        return 0;
    }));
}

// What a playing song reports: its text-like meta events (not the tempo or an instrument name),
// the watched controller only, and its position after every step; a silent run reports nothing.
struct Reports {
    std::vector<std::pair<u32, std::string>> texts;
    std::vector<s32> controllers; // channel, track, controller, value in turn
    u32 positions = 0, last_us = 0;
} g_reports;

TEST(SndSequencer, CallbacksOfAPlayingSong) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        Bytes t0 = cat({meta(0, 3, text("name")),
                        meta(0, 4, text("piano")),
                        meta(0, 0x51, {0x07, 0xA1, 0x20}),
                        meta(0, 5, text("la")),
                        {0, 0xB2, 7, 99, 0, 10, 20},
                        kEnd});
        Bytes t1 = cat({{0x60, 0xB3, 7, 11}, meta(0, 6, text("cue")), kEnd});
        SndSong* s = song_of(smf(1, 96, {t0, t1}));
        snd_setSongMetaCallback(
            s,
            [](SndSong*, u32 user, u32 type, const u8* d, u32 n, s32 track) {
                KCHECK(user == 5);
                g_reports.texts.push_back({type * 100 + u32(track), std::string(d, d + n)});
            },
            5);
        auto watch = [](SndSong*, u32 user, s32 c, s32 t, s32 k, s32 v) {
            KCHECK(user == 6);
            g_reports.controllers.insert(g_reports.controllers.end(), {c, t, k, v});
        };
        KCHECK(snd_setSongControllerCallback(s, 6, watch, 7) == SND_OK);
        KCHECK(snd_setSongControllerCallback(s, 6, watch, 128) == SND_BAD_PARAMETER);
        KCHECK(snd_setSongControllerCallback(s, 6, watch, -1) == SND_BAD_PARAMETER);
        snd_setSongPositionCallback(
            s,
            [](SndSong*, u32, u32 us, u32) {
                g_reports.positions++;
                g_reports.last_us = us;
            },
            0);
        s32 e = -1;
        snd_songDurationMicroseconds(s, &e);
        KCHECK(e == SND_OK && g_reports.texts.empty() && g_reports.positions == 0);
        KCHECK(snd_startSong(s, nullptr, false, false) == SND_OK);
        for (int i = 0; i < 200 && !s->finished; i++)
            snd_stepSong(s);
        KCHECK(s->finished);
        std::vector<std::pair<u32, std::string>> want = {{300, "name"}, {500, "la"}, {601, "cue"}};
        KCHECK(g_reports.texts == want);
        std::vector<s32> controllers = {2, 0, 7, 99, 3, 1, 7, 11};
        KCHECK(g_reports.controllers == controllers);
        KCHECK(g_reports.positions > 40 && g_reports.last_us == s->position_us);
        snd_stopSong(s, 0);
        snd_freeSong(s); // with its controller table
        return 0;
    }));
}

// A fade moves the song volume by its step a slice; down to its minimum, where a fade with
// the stop flag ends the song, or up to its maximum, where the song plays on.
TEST(SndSequencer, Fades) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        SndSong* s = song_of(smf(0, 96, {cat({meta(0x7FFF, 1, text("x")), kEnd})}));
        KCHECK(snd_startSong(s, nullptr, false, false) == SND_OK);
        snd_setSongFade(s, 10 << 16, 50, 127, true);
        snd_sequencerStep(0);
        KCHECK(snd_getSongVolume(s) == 117);
        for (int i = 0; i < 6; i++)
            snd_sequencerStep(0);
        KCHECK(snd_getSongVolume(s) == 57 && snd_mixer->songs[0] == ptr_word(s));
        snd_sequencerStep(0);
        KCHECK(snd_getSongVolume(s) == 50 && !s->fading);
        KCHECK(snd_mixer->songs[0] == 0); // stopped at the end of the fade
        KCHECK(snd_startSong(s, nullptr, false, false) == SND_OK);
        snd_setSongFade(s, -(1 << 15), 0, 52, false); // half a step up a slice
        for (int i = 0; i < 3; i++)
            snd_sequencerStep(0);
        KCHECK(snd_getSongVolume(s) == 51 && s->fading);
        snd_sequencerStep(0);
        KCHECK(snd_getSongVolume(s) == 52 && !s->fading && snd_mixer->songs[0] == ptr_word(s));
        snd_stopSong(s, 0);
        snd_freeSong(s);
        return 0;
    }));
}

// A playing song's events go to each node of its chain in turn: its own synthesiser first, then
// a client's node; a node unlinked hears nothing more, and the song's own node is never freed.
std::vector<s32> g_heard;

TEST(SndSequencer, HandlerChain) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        SndSong* s = song_of(smf(0, 96, {cat({{0, 0xB0, 7, 40}, {0, 0x91, 60, 90}, kEnd})}));
        auto* client = static_cast<SndMidiHandler*>(snd_alloc(sizeof(SndMidiHandler)));
        memset(client, 0, sizeof *client);
        client->controller = [](SndSong* song, s32 c, s32 t, s32 k, s32 v) {
            // The engine's node ran first.
            KCHECK(song->channel_state[c].volume == v && song->current_handler);
            g_heard.insert(g_heard.end(), {c, t, k, v});
        };
        client->note_on = [](SndSong*, s32 c, s32 t, s32 note, s32) {
            g_heard.insert(g_heard.end(), {c, t, 1000 + note});
        };
        KCHECK(snd_addSynthHandler(s, client, 9) == client);
        KCHECK(snd_nextHandler(s, nullptr) == &s->synth_node);
        KCHECK(snd_nextHandler(s, &s->synth_node) == client && !snd_nextHandler(s, client));
        KCHECK(snd_startSong(s, nullptr, false, false) == SND_OK);
        for (int i = 0; i < 4; i++)
            snd_stepSong(s);
        snd_sendEvent(s, 0, 0xB0, 7, 41);
        std::vector<s32> want = {0, 0, 7, 40, 1, 0, 1060, 0, -1, 7, 41};
        KCHECK(g_heard == want && s->channel_state[0].volume == 41);
        snd_removeHandler(s, &s->synth_node);
        KCHECK(snd_nextHandler(s, nullptr) == client);
        client->controller = [](SndSong*, s32, s32, s32 k, s32 v) {
            g_heard.insert(g_heard.end(), {k, v});
        };
        snd_sendEvent(s, 0, 0xB0, 7, 42);
        KCHECK(s->channel_state[0].volume == 41 && g_heard.back() == 42);
        snd_removeHandler(s, client); // freed
        KCHECK(!snd_nextHandler(s, nullptr));
        u32 heard = u32(g_heard.size());
        snd_sendEvent(s, 0, 0xB0, 7, 43);
        KCHECK(s->channel_state[0].volume == 41 && g_heard.size() == heard);
        KCHECK(snd_addSynthHandler(s, nullptr, 5) && snd_nextHandler(s, nullptr)->client == 5);
        snd_sendEvent(s, 0, 0xB0, 7, 44);
        KCHECK(s->channel_state[0].volume == 44);
        snd_stopSong(s, 0);
        snd_freeSong(s); // with the node made for client 5
        return 0;
    }));
}

// Resources embedded in a sequencer-specific meta event: taken while the song is prescanned, an
// instrument the bank lacks becomes the song's, a description is applied; a count running past
// the event's data stops the reading there.
TEST(SndSequencer, EmbeddedResources) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        std::vector<s16> pcm(2000);
        for (size_t i = 0; i < pcm.size(); i++)
            pcm[i] = s16(i % 50 < 25 ? 6000 : -6000);
        KCHECK(irez::open_memory(irez::build({{"snd ", 2, "", ibank::sample16(pcm, 22050, 60)}})));
        auto resource = [](const char* type, u32 id, const std::string& data) {
            std::string r = std::string(type, 4) + ibank::be32(id) + char(1) + "n" +
                            ibank::be32(u32(data.size())) + data;
            return Bytes(r.begin(), r.end());
        };
        auto* made = static_cast<u8*>(snd_makeSongDescription(0, 1, 20, 6, 4, 3));
        std::string description(reinterpret_cast<char*>(made), 22);
        snd_free(made);
        Bytes inst = resource("INST", 5, ibank::instrument(2, 72));
        Bytes data = cat({{0, 1, 0x0D},
                          {0, 0, 0, 3},
                          text("CACH"),
                          text("DATA"),
                          {0, 0, 0, 2},
                          inst,
                          resource("SONG", 9, description)});
        auto file_with = [&](const Bytes& embedded) {
            Bytes e = cat({{0, 0xFF, 0x7F}, var(u32(embedded.size())), embedded});
            return smf(0, 96, {cat({e, {0, 0xC0, 5, 0, 0x90, 72, 90, 0x60, 0x80, 72, 0}, kEnd})});
        };
        auto load = [](const Bytes& file) {
            void* d = snd_alloc(u32(file.size()));
            memcpy(d, file.data(), file.size());
            auto* desc = snd_makeSongDescription(0, 1, 20, 6, 4, 0);
            s32 e = -1;
            SndSong* s = snd_loadSong(0, 1, desc, 22, d, u32(file.size()), nullptr, true, true, &e);
            snd_free(desc);
            KCHECK(s && e == SND_OK);
            s->owns_data = 1;
            return s;
        };
        SndSong* plain = load(file_with({0, 1, 0x0D, 0, 0, 0, 0}));
        KCHECK(!snd_songInstrument(plain, 5) && plain->reverb_type == 0);
        snd_freeSong(plain);
        SndSong* s = load(file_with(data));
        SndInstrument* in = snd_songInstrument(s, 5);
        KCHECK(in && in->root_key == 72 && s->reverb_type == 3);
        snd_freeSong(s);
        // The resource count says 2, the data holds one: the instrument is taken, then it stops.
        Bytes cut = cat({{0, 1, 0x0D}, {0, 0, 0, 1}, text("DATA"), {0, 0, 0, 2}, inst});
        s = load(file_with(cut));
        KCHECK(snd_songInstrument(s, 5) && s->reverb_type == 0);
        snd_freeSong(s);
        // An unknown block tag ends the reading before the instrument.
        Bytes other =
            cat({{0, 1, 0x0D}, {0, 0, 0, 2}, text("XXXX"), text("DATA"), {0, 0, 0, 1}, inst});
        s = load(file_with(other));
        KCHECK(!snd_songInstrument(s, 5));
        snd_freeSong(s);
        return 0;
    }));
}

// Mute and solo: a null song changes every song in a slot and the getters report the union;
// channel 16 is accepted, track 65 refused; the event test over channel and track sets.
TEST(SndSequencer, MuteAndSoloOverTheSlots) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        SndSong* a = song_of(smf(0, 96, {cat({meta(0x7FFF, 1, text("x")), kEnd})}));
        SndSong* b = song_of(smf(0, 96, {cat({meta(0x7FFF, 1, text("x")), kEnd})}));
        KCHECK(snd_startSong(a, nullptr, false, false) == SND_OK);
        KCHECK(snd_startSong(b, nullptr, false, false) == SND_OK);
        snd_soloTrack(nullptr, 64);
        KCHECK(a->tracks[64].soloed && b->tracks[64].soloed);
        snd_soloTrack(a, 0);
        snd_soloTrack(b, 1);
        u8 tracks[kSndTracks];
        snd_getTrackSolos(nullptr, tracks);
        KCHECK(tracks[0] && tracks[1] && tracks[64] && !tracks[2]);
        snd_getTrackSolos(a, tracks);
        KCHECK(tracks[0] && !tracks[1] && tracks[64]);
        snd_muteTrack(a, 65); // refused
        snd_getTrackMutes(nullptr, tracks);
        KCHECK(std::count(tracks, tracks + kSndTracks, 0) == s32(kSndTracks));
        snd_muteChannel(nullptr, 16);
        KCHECK(a->channels[16].muted && b->channels[16].muted);
        snd_muteChannel(b, 3);
        u8 channels[16];
        snd_getChannelMutes(nullptr, channels);
        KCHECK(channels[3] && std::count(channels, channels + 16, 0) == 15);
        snd_getChannelMutes(a, channels);
        KCHECK(std::count(channels, channels + 16, 0) == 16);
        // Song a: track solos 0 and 64; channel 16 muted. Song b also mutes channel 3.
        struct Case {
            const SndSong* song;
            s32 channel, track;
            bool muted;
        } cases[] = {
            {a, 0, 0, false},  {a, 0, 1, true},  {a, 0, 64, false}, {a, 16, 0, true},
            {a, 3, -1, false}, {b, 3, -1, true}, {b, 3, 1, true},   {b, 4, 1, false},
            {a, 5, 65, false}, // a track outside 0 to 64: only the channel test
        };
        for (const Case& c : cases)
            KCHECK(snd_isEventMuted(c.song, c.channel, c.track) == c.muted);
        snd_soloChannel(nullptr, 5);
        KCHECK(snd_isEventMuted(a, 4, 0) && !snd_isEventMuted(a, 5, 0));
        snd_getChannelSolos(nullptr, channels);
        KCHECK(channels[5] && std::count(channels, channels + 16, 0) == 15);
        snd_stopSong(nullptr, 0);
        snd_freeSong(a);
        snd_freeSong(b);
        return 0;
    }));
}

TEST(SndSequencer, TimedEventQueue) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        SndMixer* m = snd_mixer;
        SndSong* s = song_of(smf(0, 96, {cat({meta(0x7FFF, 1, text("x")), kEnd})}));
        // No song playing: the event waits.
        KCHECK(snd_queueEvent(s, 0, 1, 0xB0, 7, 50));
        m->engine_time += kSndSliceMicros;
        snd_sequencerStep(0);
        KCHECK(m->event_head != m->event_tail);
        KCHECK(snd_startSong(s, nullptr, false, false) == SND_OK);
        snd_emptyEventQueue();
        // Queued at time 0: not in a step at the same engine time, in the next one.
        KCHECK(snd_queueEvent(nullptr, 0, 1, 0xB0, 7, 50));
        snd_sequencerStep(0);
        KCHECK(s->channel_state[1].volume == 127);
        m->engine_time += kSndSliceMicros;
        snd_sequencerStep(0);
        KCHECK(s->channel_state[1].volume == 50);
        // Held twice, released once: the event waits; released again, it is delivered.
        snd_holdEventQueue();
        snd_holdEventQueue();
        KCHECK(snd_queueController(nullptr, 0, 1, 7, 60));
        m->engine_time += kSndSliceMicros;
        snd_releaseEventQueue();
        snd_sequencerStep(0);
        KCHECK(s->channel_state[1].volume == 50);
        snd_releaseEventQueue();
        snd_sequencerStep(0);
        KCHECK(s->channel_state[1].volume == 60);
        snd_holdEventQueue();
        KCHECK(snd_queuePitchBend(nullptr, 0, 1, 0, 0x50));
        snd_resetEventQueue(); // empty, and no longer held
        KCHECK(m->event_head == m->event_tail && m->event_hold == 0);
        // 255 wait at most; the next is dropped and counted, the pending ones stay.
        u32 dropped = snd_droppedEvents();
        for (u32 i = 0; i < 255; i++)
            KCHECK(snd_queueEvent(s, m->engine_time + 1000000, 2, 0xB0, 7, i & 0x7F));
        KCHECK(!snd_queueEvent(s, m->engine_time, 2, 0xB0, 7, 1));
        KCHECK(snd_droppedEvents() == dropped + 1);
        KCHECK(!snd_queueEvent(s, 0, 2, 0xA0, 7, 1)); // not a status the queue takes
        const u8* first = m->events + m->event_tail * 12;
        KCHECK(first[8] == 2 && first[11] == 0);
        // A song freed with events pending: none of them is delivered to anyone.
        snd_emptyEventQueue();
        SndSong* other = song_of(smf(0, 96, {kEnd}));
        KCHECK(snd_queueEvent(other, m->engine_time + 1, 3, 0xB0, 7, 9));
        KCHECK(snd_queueEvent(s, m->engine_time + 1, 3, 0xB0, 7, 8));
        snd_freeSong(other);
        // A song made at the freed one's address (when the allocator gives it) plays in a slot.
        SndSong* again = song_of(smf(0, 96, {cat({meta(0x7FFF, 1, text("x")), kEnd})}));
        KCHECK(snd_startSong(again, nullptr, false, false) == SND_OK);
        m->engine_time += 2 * kSndSliceMicros;
        snd_sequencerStep(0);
        KCHECK(m->event_head == m->event_tail && s->channel_state[3].volume == 8);
        KCHECK(again->channel_state[3].volume == 127);
        KCHECK(m->events[(m->event_tail + kSndEventQueue - 2) % kSndEventQueue * 12 + 9] == 0);
        snd_stopSong(again, 0);
        snd_freeSong(again);
        snd_emptyEventQueue();
        snd_stopSong(s, 0);
        snd_freeSong(s);
        return 0;
    }));
}

// Information texts: a short description's four texts by their indexes, a long one's items
// (plain, and scrambled as the description says), each only within the size given.
TEST(SndSongDescription, InformationTexts) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        Bytes d0(18, 0);
        d0[3] = 2;
        for (const char* t : {"(c) me", "Bach", "Fugue", "Lic"}) {
            d0.push_back(u8(strlen(t)));
            d0.insert(d0.end(), t, t + strlen(t));
        }
        char buffer[300];
        auto info = [&](const void* d, u32 size, s32 index) {
            u32 n = snd_songInfoLength(d, size, index);
            KCHECK(n >= 1 && n <= sizeof buffer);
            memset(buffer, 'x', sizeof buffer);
            snd_songInfoText(d, size, index, buffer);
            KCHECK(strlen(buffer) + 1 == n);
            return std::string(buffer);
        };
        u32 all = u32(d0.size());
        KCHECK(info(d0.data(), all, 1) == "Fugue" && info(d0.data(), all, 2).empty());
        KCHECK(info(d0.data(), all, 3) == "Bach" && info(d0.data(), all, 4) == "(c) me");
        KCHECK(info(d0.data(), all, 5) == "Lic" && info(d0.data(), all, 6).empty());
        KCHECK(info(d0.data(), all - 1, 5).empty() && info(d0.data(), all - 1, 1) == "Fugue");
        KCHECK(info(d0.data(), 25, 4) == "(c) me" && info(d0.data(), 24, 4).empty());
        KCHECK(snd_songDescriptionReverb(d0.data()) == 2);
        // A long description: a remap, a velocity table, then the composer and the title.
        Bytes d1(50, 0);
        d1[6] = 1;
        d1[49] = 4;
        Bytes items = cat({text("RMAP"),
                           {0, 1, 0, 2},
                           text("VELC"),
                           Bytes(256, 7),
                           text("COMP"),
                           text("Bach"),
                           {0},
                           text("TITL"),
                           text("tune"),
                           {0}});
        d1.insert(d1.end(), items.begin(), items.end());
        u32 size = u32(d1.size());
        KCHECK(info(d1.data(), size, 3) == "Bach" && info(d1.data(), size, 1) == "tune");
        KCHECK(info(d1.data(), size, 2).empty());
        KCHECK(info(d1.data(), size - 1, 1).empty()); // its terminator is outside the size
        snd_setSongDescriptionVolume(d1.data(), 300);
        KCHECK(snd_songDescriptionVolume(d1.data()) == 300);
        // The same title scrambled.
        Bytes scrambled = d1;
        scrambled[7] = 1;
        u8* title = scrambled.data() + size - 5;
        snd_scramble(title, 5);
        snd_scramble(scrambled.data() + size - 14, 5); // the composer
        KCHECK(memcmp(title, "tune", 4) != 0);
        KCHECK(info(scrambled.data(), size, 1) == "tune");
        SndSongInfoSummary* sum = snd_songInfoSummary(scrambled.data(), size);
        KCHECK(sum && sum->type == 1 && sum->volume == 300);
        KCHECK(!strcmp(sum->texts[0], "tune") && !strcmp(sum->texts[2], "Bach"));
        KCHECK(!strcmp(sum->texts[1], ""));
        snd_freeSongInfoSummary(sum);
        KCHECK(!snd_songInfoSummary(scrambled.data(), size - 1));
        return 0;
    }));
}

TEST(SndSongDescription, MadeAppliedAndBounded) {
    expect_ok(run_kernel([] {
        snd_test::boot_engine();
        auto* d0 = static_cast<u8*>(snd_makeSongDescription(0, 77, 20, 6, 4, 3));
        auto* d1 = static_cast<u8*>(snd_makeSongDescription(1, 78, 24, 8, 2, 5));
        auto* d2 = static_cast<u8*>(snd_makeSongDescription(2, 79, 24, 8, 2, 5));
        KCHECK(snd_makeSongDescription(3, 1, 1, 1, 1, 1) == nullptr);
        KCHECK(snd_blockSize(d0) == 22 && snd_blockSize(d1) == 50);
        KCHECK(snd_songMidiId(d0) == 77 && snd_songDescriptionType(d1) == 1);
        KCHECK(snd_songDescriptionVolume(d0) == 127 && snd_songDescriptionVolume(d1) == 127);
        KCHECK(d0[12] == 4 && d0[13] == 5 && d0[14] == 0xFF && d0[15] == 0x80);
        SndSong* s = song_of(smf(0, 96, {kEnd}));
        KCHECK(snd_applySongDescription(d0, 22, 9, s) == SND_OK);
        KCHECK(s->id == 9 && s->midi_voices == 20 && s->mix_level == 6 && s->sample_voices == 4);
        KCHECK(s->reverb_type == 3 && s->default_program == -1 && s->honour_programs);
        KCHECK(s->mapping[0] == -1);
        // Flags bit 2 clear, bit 3 set: 0 to 64 map to themselves, then the entries apply.
        u8 mapped[30] = {0, 1, 0, 3,    0,    0, 0, 0, 0,  0, 0, 0, 8, 0, 0xFF,
                         0, 0, 2, 0x01, 0x05, 0, 7, 0, 70, 0, 9, 0, 0, 0, 0};
        KCHECK(snd_applySongDescription(mapped, 30, 10, s) == SND_OK);
        KCHECK(s->mapping[64] == 64);
        KCHECK(s->mapping[65] == -1);
        KCHECK(s->mapping[4] == 4);
        // Entry 0x105 maps instrument 5 (bit 8 is ignored).
        KCHECK(s->mapping[5] == 7 && s->mapping[70] == 9 && !s->honour_programs);
        // Every shorter size runs past the description and is refused, the song unchanged.
        for (u32 n = 0; n < 30; n++) {
            s->midi_voices = 1;
            KCHECK(snd_applySongDescription(mapped, n, 10, s) == SND_BAD_PARAMETER);
            KCHECK(s->midi_voices == 1);
        }
        // A long description's items: a title, a remap and a velocity table, then cut.
        u8 longd[50 + 4 + 6 + 4 + 2 + 4 + 4 + 256] = {};
        memcpy(longd, d1, 50);
        longd[49] = 3;
        u32 at = 50;
        memcpy(longd + at, "TITLtune\0", 9), at += 9;
        memcpy(longd + at, "RMAP\0\2\0\1\0\2", 10), at += 10;
        memcpy(longd + at, "VELC", 4), at += 4 + 256;
        KCHECK(snd_checkSongDescription(longd, at) == SND_OK);
        KCHECK(snd_checkSongDescription(longd, at - 1) == SND_BAD_PARAMETER);
        KCHECK(snd_checkSongDescription(longd, 55) == SND_BAD_PARAMETER);
        // Loading: type 1 with data is refused, type 2 is a device error.
        s32 e = -1;
        Bytes file = smf(0, 96, {kEnd});
        void* data = snd_alloc(u32(file.size()));
        memcpy(data, file.data(), file.size());
        KCHECK(!snd_loadSong(0, 1, d1, 50, data, u32(file.size()), nullptr, false, true, &e) &&
               e == SND_BAD_PARAMETER);
        KCHECK(!snd_loadSong(0, 1, d2, 50, nullptr, 0, nullptr, false, true, &e) &&
               e == SND_DEVICE_ERROR);
        // Type 0 over given data; type 1 over the bank's "Midi" resource of its id.
        SndSong* a = snd_loadSong(5, 2, d0, 22, data, u32(file.size()), nullptr, false, true, &e);
        KCHECK(a && e == SND_OK && a->reference == 5 && !a->owns_data);
        snd_freeSong(a);
        snd_free(data);
        std::string midi(file.begin(), file.end());
        KCHECK(irez::open_memory(irez::build({{"Midi", 78, "", midi}})));
        u32 length = 0, type = 0;
        void* found = snd_findMidiResource(78, &length, &type);
        KCHECK(found && length == file.size() && type == snd_type("Midi"));
        snd_free(found);
        SndSong* b = snd_loadSong(6, 3, d1, 50, nullptr, 0, nullptr, false, true, &e);
        KCHECK(b && e == SND_OK && b->owns_data && b->midi_length == file.size());
        snd_freeSong(b);
        snd_free(d0), snd_free(d1), snd_free(d2);
        snd_freeSong(s);
        return 0;
    }));
}

} // namespace
