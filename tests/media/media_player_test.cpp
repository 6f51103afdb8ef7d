// The player handle on its engine thread with the real engine, on clips that ffmpeg makes (and
// opencore's encoder for AMR): the states and requests of start, pause and deallocate, loops,
// the stop time, frame seeks clamped to the clip, the rotation read back, a prepare that fails,
// a handle whose clip was refused, which still shuts its engine thread down, and requests the
// interface refuses (no step left, the engine's error state), answered at once.
#include <gtest/gtest.h>
#include <opencore-amrnb/interf_enc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kits/mediakit/oscl.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/pvmedia/player/player_interface.h"
#include "ruda/pvmedia/player/veltra_player.h"
#include "tests/media/media_player_rig.h"

using namespace sim::testing;

// The track flags of the interface, which no clip clears together.
struct PlayerInterfaceTestPeer {
    static void SetTracks(VeltraPvPlayerInterface* pi, bool audio, bool video) {
        pi->has_audio_ = audio;
        pi->has_video_ = video;
    }
};

namespace {

std::string g_dir;
s64 g_amr_ms; // ffprobe's duration of amr10.3gp

std::vector<u8> file_bytes(const std::string& name) {
    std::ifstream in(g_dir + "/" + name, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

void write_amr(const std::string& path, int frames) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite("#!AMR\n", 1, 6, f);
    void* enc = Encoder_Interface_init(0);
    for (int n = 0; n < frames; n++) {
        short pcm[160];
        for (int i = 0; i < 160; i++)
            pcm[i] = short(8000 * std::sin(2 * M_PI * 440 * (n * 160 + i) / 8000.0));
        unsigned char bits[64];
        int size = Encoder_Interface_Encode(enc, MR122, pcm, bits, 0);
        fwrite(bits, 1, size_t(size), f);
    }
    Encoder_Interface_exit(enc);
    fclose(f);
}

// The clip's bytes, read on the host before the kernel starts.
std::vector<u8> g_clip;
u32 g_kind;

// Events as the reader thread saw them.
struct Seen {
    u32 code;
    s64 value;
    u64 at; // the handset's clock when read
};
Seen g_seen[64];
volatile u32 g_count;
veltra_player* g_player;

u32 read_events(u32) {
    for (;;) {
        PlayerEvent e = veltra_player_next_event(g_player);
        if (e.code == PLAYER_EVENT_END) return 0;
        if (g_count < 64) g_seen[g_count] = {e.code, s64(e.value), oscl_time_now_ms()};
        g_count = g_count + 1;
    }
}

u32 count_of(u32 code) {
    u32 n = 0;
    for (u32 i = 0; i < g_count && i < 64; i++)
        n += g_seen[i].code == code;
    return n;
}

// Waits (virtual time) until the reader has seen n events of code, at most ms.
bool wait_for(u32 code, u32 n, u32 ms) {
    for (u32 t = 0; t < ms; t += 20) {
        if (count_of(code) >= n) return true;
        oscl_thread_sleep(20);
    }
    return count_of(code) >= n;
}

// The clip put at path and a new handle with its event reader, no data source set yet.
veltra_player* open_handle(const mediavol::Wide& path) {
    playrig::start();
    KCHECK(playrig::put(path, g_clip));
    g_count = 0;
    veltra_player* p = g_player = veltra_player_create(nullptr);
    KCHECK(p);
    OsclThread reader{};
    KCHECK(oscl_thread_create(&reader, read_events, 0, 0, 0) == 0);
    return p;
}

// A handle with the clip set (status of set data source in *status) and its event reader.
veltra_player* open_clip(s32* status) {
    mediavol::Wide path("ramfs/clip");
    veltra_player* p = open_handle(path);
    *status = veltra_player_set_data_source(p, path.units, u32(path.length), g_kind);
    return p;
}

void finish(veltra_player* p) {
    veltra_player_close(p);
    KCHECK(veltra_player_state(p) == PLAYER_STATE_CLOSED);
    veltra_player_end_events(p);
    oscl_thread_sleep(40);
    veltra_player_destroy(p, nullptr);
}

RunResult run_with(const std::string& clip, u32 kind, int (*body)()) {
    g_clip = file_bytes(clip);
    g_kind = kind;
    RunOptions options;
    options.timeout_s = 240;
    return run_kernel(body, options);
}

class MediaPlayer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/media_player_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        g_dir = tmpl;
        write_amr(g_dir + "/tone.amr", 100); // 2 s
        const std::string ff = "ffmpeg -v error -y ";
        const std::string commands[] = {
            ff + "-f lavfi -i testsrc=size=176x144:rate=10 -i " + g_dir +
                "/tone.amr -t 2 -c:v h263 -c:a copy " + g_dir + "/amr10.3gp",
            ff + "-f lavfi -i sine=frequency=440:sample_rate=8000 -t 1 -c:a pcm_s16le " + g_dir +
                "/one.wav",
            ff + "-f lavfi -i sine=frequency=440:sample_rate=8000 -t 3 -c:a pcm_s16le " + g_dir +
                "/three.wav",
            // The audio output takes no rate below 2000 Hz: its prepare fails.
            ff + "-f lavfi -i sine=frequency=200:sample_rate=1000 -t 1 -c:a pcm_s16le " + g_dir +
                "/slow.wav",
        };
        for (const std::string& c : commands)
            ASSERT_EQ(system(c.c_str()), 0) << c;
        // ffprobe's duration of the AMR clip, which the player must read within 100 ms.
        std::string probe = "ffprobe -v error -show_entries format=duration -of csv=p=0 " + g_dir +
                            "/amr10.3gp > " + g_dir + "/amr10.txt";
        ASSERT_EQ(system(probe.c_str()), 0);
        std::ifstream in(g_dir + "/amr10.txt");
        double seconds = 0;
        ASSERT_TRUE(in >> seconds);
        g_amr_ms = s64(seconds * 1000 + 0.5);
    }
    static void TearDownTestSuite() { system(("rm -rf " + g_dir).c_str()); }
};

// An AMR-NB and H.263 clip: read, prepared with both outputs, played to its end.
TEST_F(MediaPlayer, AmrClipPlaysToItsEnd) {
    RunResult r = run_with("amr10.3gp", PLAYER_CLIP_MPEG4, [] {
        s32 status;
        veltra_player* p = open_clip(&status);
        KCHECK(status == PLAYER_OK);
        s64 d = veltra_player_get_duration(p);
        if (d < g_amr_ms - 100 || d > g_amr_ms + 100)
            fail("duration %lld, ffprobe %lld", (long long)d, (long long)g_amr_ms);
        KCHECK(veltra_player_prepare(p) == PLAYER_OK);
        bool audio, video;
        veltra_player_outputs(p, &audio, &video);
        KCHECK(audio && video);
        KCHECK(veltra_player_get_source_width(p) == 176 &&
               veltra_player_get_source_height(p) == 144);
        veltra_player_set_display_target(p, &g_target, 0);
        KCHECK(veltra_player_start(p) == PLAYER_OK);
        // The pictures reach the screen component's surface, and they move (testsrc's counter).
        oscl_thread_sleep(1000);
        static u16 early[SW * SH];
        memcpy(early, g_pixels, sizeof early);
        if (!wait_for(PLAYER_EVENT_END_OF_MEDIA_2, 1, 6000)) fail("no end of media");
        KCHECK(veltra_player_state(p) == PLAYER_STATE_PAUSED);
        u32 colours = 0, changed = 0;
        static u8 seen[65536];
        for (u32 i = 0; i < SW * SH; i++) {
            colours += !seen[g_pixels[i]];
            seen[g_pixels[i]] = 1;
            changed += g_pixels[i] != early[i];
        }
        if (colours < 50 || changed < 100) fail("%u colours, %u pixels changed", colours, changed);
        KCHECK(g_seen[0].code == PLAYER_EVENT_STARTED &&
               g_seen[1].code == PLAYER_EVENT_END_OF_MEDIA);
        finish(p);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Start, pause and deallocate move the state as the handle's table says, posting nothing where
// there is nothing to do.
TEST_F(MediaPlayer, StartPauseAndDeallocateStates) {
    RunResult r = run_with("three.wav", PLAYER_CLIP_WAV, [] {
        s32 status;
        veltra_player* p = open_clip(&status);
        KCHECK(status == PLAYER_OK && veltra_player_state(p) == PLAYER_STATE_CLIP);
        KCHECK(veltra_player_start(p) == PLAYER_WRONG_STATE);        // not prepared
        KCHECK(veltra_player_pause(p) == PLAYER_OK && g_count == 0); // not playing: nothing
        KCHECK(veltra_player_prepare(p) == PLAYER_OK &&
               veltra_player_state(p) == PLAYER_STATE_PREPARED);
        KCHECK(veltra_player_start(p) == PLAYER_OK &&
               veltra_player_state(p) == PLAYER_STATE_PLAYING);
        KCHECK(veltra_player_start(p) == PLAYER_OK); // already playing
        oscl_thread_sleep(500);
        KCHECK(veltra_player_pause(p) == PLAYER_OK &&
               veltra_player_state(p) == PLAYER_STATE_PAUSED);
        s64 paused_at = veltra_player_get_media_time(p);
        oscl_thread_sleep(400);
        KCHECK(veltra_player_get_media_time(p) == paused_at);
        KCHECK(wait_for(PLAYER_EVENT_PAUSED, 1, 200));
        KCHECK(veltra_player_start(p) == PLAYER_OK &&
               veltra_player_state(p) == PLAYER_STATE_PLAYING);
        KCHECK(wait_for(PLAYER_EVENT_STARTED, 2, 200));
        KCHECK(veltra_player_deallocate(p) == PLAYER_OK &&
               veltra_player_state(p) == PLAYER_STATE_CLIP);
        KCHECK(veltra_player_deallocate(p) == PLAYER_OK &&
               veltra_player_state(p) == PLAYER_STATE_NONE);
        // Back in state 0, not aborted, nothing in flight: destruction must not wait for ever.
        finish(p);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Loop counts: 1 plays once, 3 plays three times (two restarts), -1 goes on until paused.
TEST_F(MediaPlayer, LoopCounts) {
    static s32 s_loops;
    for (s32 loops : {1, 3, -1}) {
        s_loops = loops;
        RunResult r = run_with("one.wav", PLAYER_CLIP_WAV, [] {
            s32 status;
            veltra_player* p = open_clip(&status);
            KCHECK(status == PLAYER_OK && veltra_player_prepare(p) == PLAYER_OK);
            veltra_player_set_loop_count(p, s_loops);
            KCHECK(veltra_player_start(p) == PLAYER_OK);
            u32 plays = s_loops > 0 ? u32(s_loops) : 4;
            if (!wait_for(PLAYER_EVENT_END_OF_MEDIA_2, plays, 2500 * plays)) {
                for (u32 i = 0; i < g_count && i < 64; i++)
                    kprintf("event %d %d at %d\n", s32(g_seen[i].code), s32(g_seen[i].value),
                            s32(g_seen[i].at));
                fail("%u ends of media of %u", count_of(PLAYER_EVENT_END_OF_MEDIA_2), plays);
            }
            oscl_thread_sleep(1600); // no further pass
            if (s_loops > 0) {
                KCHECK(count_of(PLAYER_EVENT_END_OF_MEDIA) == plays);
                KCHECK(count_of(PLAYER_EVENT_STARTED) == plays); // the first start and each restart
                KCHECK(veltra_player_state(p) == PLAYER_STATE_PAUSED);
            } else {
                KCHECK(veltra_player_state(p) == PLAYER_STATE_PLAYING);
                KCHECK(veltra_player_pause(p) == PLAYER_OK);
            }
            for (u32 i = 0; i < g_count && i < 64; i++)
                if (g_seen[i].code == PLAYER_EVENT_END_OF_MEDIA &&
                    (g_seen[i].value < 950 || g_seen[i].value > 1050))
                    fail("end of media at %lld", (long long)g_seen[i].value);
            finish(p);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << "loops " << loops << "\n" << r.output << r.errors;
    }
}

// The stop time reached: event 14 with it, the handle paused there, no end of media.
TEST_F(MediaPlayer, StopTimeReached) {
    RunResult r = run_with("three.wav", PLAYER_CLIP_WAV, [] {
        s32 status;
        veltra_player* p = open_clip(&status);
        KCHECK(status == PLAYER_OK && veltra_player_prepare(p) == PLAYER_OK);
        veltra_player_set_stop_time(p, 1000, 1000000);
        KCHECK(veltra_player_get_stop_time(p) == 1000000);
        KCHECK(veltra_player_start(p) == PLAYER_OK);
        if (!wait_for(PLAYER_EVENT_STOP_TIME, 1, 3000)) fail("stop time not reported");
        oscl_thread_sleep(300);
        KCHECK(veltra_player_state(p) == PLAYER_STATE_PAUSED);
        KCHECK(count_of(PLAYER_EVENT_END_OF_MEDIA) == 0);
        for (u32 i = 0; i < g_count; i++)
            if (g_seen[i].code == PLAYER_EVENT_STOP_TIME) KCHECK(g_seen[i].value == 1000);
        s64 at = veltra_player_get_media_time(p);
        if (at < 990 || at > 1100) fail("paused at %lld", (long long)at);
        finish(p);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Frame seeks below 0 and beyond the last frame land on the clip; the frame/time mapping; the
// rotation the video output keeps.
TEST_F(MediaPlayer, FramesAndRotation) {
    RunResult r = run_with("amr10.3gp", PLAYER_CLIP_MPEG4, [] {
        s32 status;
        veltra_player* p = open_clip(&status);
        KCHECK(status == PLAYER_OK);
        veltra_player_set_rotation(p, 45); // kept as given while no video output exists
        KCHECK(veltra_player_get_rotation(p) == 45);
        KCHECK(veltra_player_prepare(p) == PLAYER_OK);
        KCHECK(veltra_player_frame_to_time(p, 10) == 1000000);
        KCHECK(veltra_player_time_to_frame(p, 2500000) == 25);
        // Beyond 71 minutes of microseconds, no 32-bit wrap.
        KCHECK(veltra_player_frame_to_time(p, 50000) == 5000000000ll);
        struct {
            s32 degrees, kept;
        } rotations[] = {{0, 0}, {270, 270}, {180, 90}, {90, 90}, {45, 90}};
        for (auto& c : rotations) {
            veltra_player_set_rotation(p, c.degrees);
            if (veltra_player_get_rotation(p) != c.kept)
                fail("rotation %d reads %d", c.degrees, veltra_player_get_rotation(p));
        }
        KCHECK(veltra_player_start(p) == PLAYER_OK);
        KCHECK(veltra_player_pause(p) == PLAYER_OK);
        KCHECK(veltra_player_seek_frame(p, -5) == 0);
        s32 last = veltra_player_seek_frame(p, 1000);
        KCHECK(last == 20); // 2 s at 10 frames a second
        KCHECK(veltra_player_seek_frame(p, 5) == 5);
        KCHECK(veltra_player_skip_frames(p, 100) == 14); // up to frame count - 1
        KCHECK(veltra_player_skip_frames(p, -4) == -4);
        finish(p);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A prepare that fails leaves the clip unprepared, so start cannot run it.
TEST_F(MediaPlayer, FailedPrepareLeavesTheClipUnprepared) {
    RunResult r = run_with("slow.wav", PLAYER_CLIP_WAV, [] {
        s32 status;
        veltra_player* p = open_clip(&status);
        KCHECK(status == PLAYER_OK);
        KCHECK(veltra_player_prepare(p) != PLAYER_OK);
        KCHECK(veltra_player_state(p) == PLAYER_STATE_CLIP);
        KCHECK(veltra_player_start(p) == PLAYER_WRONG_STATE);
        KCHECK(count_of(PLAYER_EVENT_STARTED) == 0);
        finish(p);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A locator whose copy (two bytes a unit and the end) would not fit in 32 bits is refused as
// out of memory before anything is copied, and the handle takes a good one after.
TEST_F(MediaPlayer, LocatorTooLongToCopyIsRefused) {
    RunResult r = run_with("one.wav", PLAYER_CLIP_WAV, [] {
        playrig::start();
        mediavol::Wide path("ramfs/clip");
        KCHECK(playrig::put(path, g_clip));
        g_count = 0;
        veltra_player* p = g_player = veltra_player_create(nullptr);
        KCHECK(p);
        OsclThread reader{};
        KCHECK(oscl_thread_create(&reader, read_events, 0, 0, 0) == 0);
        // The counts whose byte count wraps to 0 or 2, and the largest.
        for (u32 count : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x3FFFFFFFu}) {
            KCHECK(veltra_player_set_data_source(p, path.units, count, PLAYER_CLIP_WAV) ==
                   PLAYER_NO_MEMORY);
            KCHECK(veltra_player_state(p) == PLAYER_STATE_CREATED && !veltra_player_is_aborted(p));
        }
        KCHECK(veltra_player_set_data_source(p, path.units, u32(path.length), PLAYER_CLIP_WAV) ==
               PLAYER_OK);
        KCHECK(veltra_player_state(p) == PLAYER_STATE_CLIP);
        finish(p);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A clip the engine cannot read marks the handle aborted; every operation then fails at once,
// close still shuts the engine thread down and destruction returns.
TEST_F(MediaPlayer, RefusedClipShutsTheEngineDown) {
    RunResult r = run_kernel([] {
        g_clip.assign(700, 0x5A);
        g_kind = PLAYER_CLIP_MP3;
        s32 status;
        veltra_player* p = open_clip(&status);
        KCHECK(status != PLAYER_OK);
        KCHECK(veltra_player_is_aborted(p));
        KCHECK(veltra_player_prepare(p) == PLAYER_WRONG_STATE);
        KCHECK(veltra_player_set_media_time(p, 100) == -1);
        veltra_player_close(p);
        // The thread is gone: a request now is refused and answered at once.
        KCHECK(veltra_player_seek_frame(p, 3) == 0);
        KCHECK(veltra_player_skip_frames(p, 3) == 0);
        veltra_player_end_events(p);
        oscl_thread_sleep(40);
        veltra_player_destroy(p, nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Fifteen callers at once, each a one-step seek, above the engine thread's priority so that it
// serves none before all have posted: the fourteen steps go to the first fourteen, and the
// fifteenth is answered 4 at once (-1) while the others still wait. Then each of the fourteen
// gets its reply and the handle is still prepared.
u32 g_seek_done;   // callers returned
s64 g_seek_got[15];
u32 g_seek_order[15];  // callers returned before this one
u32 seek_caller(u32 i) {
    g_seek_got[i] = veltra_player_set_media_time(g_player, 0);
    g_seek_order[i] = g_seek_done;
    g_seek_done = g_seek_done + 1;
    return 0;
}

TEST_F(MediaPlayer, RequestBeyondTheStepPoolIsAnsweredAtOnce) {
    RunResult r = run_with("three.wav", PLAYER_CLIP_WAV, [] {
        s32 status;
        veltra_player* p = open_clip(&status);
        KCHECK(status == PLAYER_OK && veltra_player_prepare(p) == PLAYER_OK);
        g_seek_done = 0;
        for (u32 i = 0; i < 15; i++)
            thr_set_priority(thr_create(nullptr, seek_caller, i), 20);
        for (u32 t = 0; t < 5000 && g_seek_done < 15; t += 20)
            oscl_thread_sleep(20);
        if (g_seek_done != 15) fail("%u of 15 callers returned", g_seek_done);
        u32 refused = 0;
        for (u32 i = 0; i < 15; i++) {
            if (g_seek_got[i] == -1) {
                refused++;
                if (i != 14 || g_seek_order[i] != 0)
                    fail("caller %u refused after %u others returned", i, g_seek_order[i]);
            } else if (g_seek_got[i] != 0) {
                fail("caller %u at %lld", i, (long long)g_seek_got[i]);
            }
        }
        KCHECK(refused == 1);
        KCHECK(veltra_player_state(p) == PLAYER_STATE_PREPARED && !veltra_player_is_aborted(p));
        // Every step came back: a request still runs.
        KCHECK(veltra_player_set_media_time(p, 500) >= 0);
        KCHECK(veltra_player_start(p) == PLAYER_OK);
        finish(p);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Takes the kernel heap's memory until none is left, then gives back keep bytes of it.
void* g_hog[4096];
u32 g_hogged;
void hog_memory(u32 keep) {
    g_hogged = 0;
    for (u32 size : {1u << 20, 32u << 10, 1u << 10}) {
        while (g_hogged < 4096) {
            void* b = emalloc(size);
            if (is_error_ptr(b) || !b) break;
            g_hog[g_hogged++] = b;
        }
    }
    for (u32 kept = 0; kept < keep && g_hogged; kept += 1024)
        efree(g_hog[--g_hogged]);
}
void free_hog() {
    while (g_hogged)
        efree(g_hog[--g_hogged]);
}

// A resource error of the engine puts the interface into its error state, where it refuses
// every request: each is answered 4 at once and the handle keeps its state. The engine never
// ends its error handling here, yet close still shuts the engine thread down and destruction
// returns.
TEST_F(MediaPlayer, RequestsInTheEngineErrorStateAreAnsweredAtOnce) {
    RunResult r = run_with("amr10.3gp", PLAYER_CLIP_MPEG4, [] {
        s32 status;
        veltra_player* p = open_clip(&status);
        KCHECK(status == PLAYER_OK);
        // Room for the sinks but not for the pictures decoded ahead.
        hog_memory(16 << 10);
        s32 prepared = veltra_player_prepare(p);
        free_hog();
        KCHECK(prepared == PLAYER_FAILED && veltra_player_state(p) == PLAYER_STATE_CLIP);
        KCHECK(!veltra_player_is_aborted(p));
        for (u32 i = 0; i < 3; i++) {
            KCHECK(veltra_player_set_media_time(p, 100) == -1);
            veltra_player_set_stop_time(p, 500, 500000);
            KCHECK(veltra_player_get_stop_time(p) == -1);
            KCHECK(veltra_player_prepare(p) == PLAYER_FAILED);
            KCHECK(veltra_player_state(p) == PLAYER_STATE_CLIP && !veltra_player_is_aborted(p));
        }
        finish(p);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The refusals the handle cannot bring about: a request code outside the table (the handle
// posts only the table's) and a prepare of a clip with neither track (the handle's clips always
// have one). Posted below the handle, each is refused at once with nothing queued (no reply
// follows); a prepare through the handle then answers 4 at once and leaves the clip
// unprepared; with the tracks back every step is still free and no stray reply is waiting:
// prepare and start run and answer their own requests.
TEST_F(MediaPlayer, RefusalsTheHandleNeverPostsAreAnsweredAtOnce) {
    RunResult r = run_with("three.wav", PLAYER_CLIP_WAV, [] {
        s32 status;
        veltra_player* p = open_clip(&status);
        KCHECK(status == PLAYER_OK);
        VeltraPvPlayerInterface* pi = veltra_player_interface(p);
        KCHECK(pi != nullptr);
        for (u32 code : {0u, 6u, 9u, 36u, 99u, 0xFFFFFFFFu})
            if (pi->PostRequest(code, nullptr, 0) != 0) fail("request %u was taken", code);
        PlayerInterfaceTestPeer::SetTracks(pi, false, false);
        for (u32 i = 0; i < 16; i++) // more than the step pool holds: nothing is kept
            KCHECK(pi->PostRequest(4, nullptr, 0) == 0);
        KCHECK(veltra_player_prepare(p) == PLAYER_FAILED);
        KCHECK(veltra_player_state(p) == PLAYER_STATE_CLIP && !veltra_player_is_aborted(p));
        PlayerInterfaceTestPeer::SetTracks(pi, true, false);
        KCHECK(veltra_player_prepare(p) == PLAYER_OK);
        KCHECK(veltra_player_state(p) == PLAYER_STATE_PREPARED);
        KCHECK(veltra_player_start(p) == PLAYER_OK);
        finish(p);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
