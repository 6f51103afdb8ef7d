// The camera frame dispatcher on a camera record with recording operations: frame times,
// the recorder slot, replacement of a waiting frame, streaming turned on and off by the
// clients, the frame-rate choice, stop in its two cases, reuse after a stop, attachments, bad
// input and a frame copy that cannot be allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ruda/omap/3.2/camera-crvl/camdispatch.h"
#include "ruda/omap/3.2/camera-crvl/camera_internal.h"
#include "ruda/port/mem/heap.h"
#include "tests/threads/kernel_fixture.h"

using sim::testing::fail;
using sim::testing::run_kernel;
using sim::testing::RunResult;

namespace {

struct Calls {
    u32 rate_index, mode, on, off, notices, last_notice;
};
Calls calls;
CamDevice cam;

u32 fake_rate(CamDevice* c, u32 index) {
    calls.rate_index = index;
    c->frame_rate.current = u8(index);
    return 1;
}
u32 fake_mode(CamDevice* c, u32 mode) {
    calls.mode = mode;
    c->stream_mode = u8(mode);
    return 0;
}
u32 fake_on(CamDevice* c) {
    calls.on++;
    c->flags_b |= CAM_B_STREAMING;
    return 0;
}
u32 fake_off(CamDevice* c) {
    calls.off++;
    c->flags_b &= u8(~CAM_B_STREAMING);
    return 0;
}
u32 fake_notice(CamDevice*, u32 present) {
    calls.notices++;
    calls.last_notice = present;
    return 0;
}

void wait_ms(u32 ms) {
    sleep_ticks(u64(ms) * 6500);
}

void boot(bool hold = false) {
    kt::boot(true);
    calls = Calls{};
    camera_record_init(&cam);
    cam.set_frame_rate = fake_rate;
    cam.set_stream_mode = fake_mode;
    cam.stream_on = fake_on;
    cam.stream_off = fake_off;
    cam.recorder_notice = fake_notice;
    cam.flags_a |= CAM_A_POWERED | (hold ? CAM_A_HOLD_PREVIEW : 0);
    KCHECK(camdispatch_start(&cam) == 1 && cam.dispatcher &&
           cam.frame_sink == camdispatch_frame_in);
    wait_ms(
        1); // the dispatch thread blocks on its semaphore: a frame before that waits for the next
}

// What the clients saw.
struct Seen {
    u32 slot;
    u64 time;
    u8 first;
    bool attachments;
    u32 count;
};
std::vector<Seen>* seen;
volatile u32 g_sleep_ms;

void client(CamDevice*, CamFrame* f, u32 arg, CamAttachment* a, u32 n) {
    seen->push_back({arg, f->time, word_ptr<u8>(f->pixels)[0], a != nullptr, n});
    if (g_sleep_ms) wait_ms(g_sleep_ms);
}

u8 pixels[176 * 144 * 2];

// A picture from the capture path at a time in ms, its first byte marking it.
void frame(u64 ms, u8 mark, u32 bytes = sizeof pixels) {
    static CamImage img;
    pixels[0] = mark;
    img = CamImage{ptr_word(&cam_sizes[0]), 0, bytes, ptr_word(pixels), ms};
    cam.frame_sink(&cam, &img);
}

} // namespace

TEST(CamDispatch, FrameRateChoice) {
    RunResult r = run_kernel([] {
        struct Case {
            std::vector<u16> rates;
            u32 current, want;
        };
        const Case kCases[] = {
            {{5, 8, 10, 12, 15}, 0, 4},
            {{10, 15, 20, 30}, 0, 1},
            {{5, 8}, 0, 1},
            {{30, 15, 15, 20}, 3, 1},
            {{12}, 0, 0},
            {{10, 12}, 1, 1},
        };
        for (const Case& c : kCases) {
            u32 got = camdispatch_choose_rate(c.rates.data(), u32(c.rates.size()), c.current);
            if (got != c.want) fail("%zu rates from %u: %u", c.rates.size(), c.current, got);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Times are relative to the first frame and rounded to 125 ms; without a recorder a repeated
// time is still handed on, with one it never is.
TEST(CamDispatch, TimesAndTheRecorderSlot) {
    RunResult r = run_kernel([] {
        boot();
        std::vector<Seen> s;
        seen = &s;
        camdispatch_add_client(&cam, 5, 1, client, 5, 1);
        KCHECK(calls.on == 1 && calls.mode == CAM_MODE_SOFTWARE && calls.rate_index == 4);
        KCHECK(camdispatch_is_streaming(&cam) == 1);
        const u64 base = 100000;
        for (u64 t : {0, 62, 63, 187, 188}) {
            frame(base + t, u8(t));
            wait_ms(1);
        }
        const u64 kWant[5] = {0, 0, 125, 125, 250};
        KCHECK(s.size() == 5);
        for (u32 i = 0; i < 5; i++)
            if (s[i].time != kWant[i]) fail("frame %u: %llu", i, (unsigned long long)s[i].time);
        // The recorder arrives: the camera is told, and repeated times no longer pass.
        camdispatch_add_client(&cam, CAM_RECORDER_SLOT, 1, client, 11, 2);
        KCHECK(calls.notices == 1 && calls.last_notice == 1);
        s.clear();
        frame(base + 250, 1); // 250 again: dropped
        wait_ms(1);
        frame(base + 300, 2); // 250 once more after rounding: dropped
        wait_ms(1);
        frame(base + 400, 3);
        wait_ms(1);
        KCHECK(s.size() == 2 && s[0].slot == 5 && s[1].slot == 11 && s[0].first == 3);
        KCHECK(s[0].time == 375);
        camdispatch_remove_client(&cam, CAM_RECORDER_SLOT);
        KCHECK(calls.notices == 2 && calls.last_notice == 0);
        camdispatch_remove_client(&cam, CAM_RECORDER_SLOT); // already free: nothing
        KCHECK(calls.notices == 2);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A slow client: the frames that arrive meanwhile replace the one waiting, so the client gets
// the newest next.
TEST(CamDispatch, NewFrameReplacesTheWaitingOne) {
    RunResult r = run_kernel([] {
        boot();
        std::vector<Seen> s;
        seen = &s;
        camdispatch_add_client(&cam, 5, 1, client, 5, 1);
        g_sleep_ms = 200;
        frame(1000, 1);
        wait_ms(10); // frame 1 is being dispatched
        for (u8 m = 2; m <= 4; m++) {
            frame(1000 + 125 * m, m);
            wait_ms(10);
        }
        g_sleep_ms = 0;
        wait_ms(500);
        KCHECK(s.size() == 2 && s[0].first == 1 && s[1].first == 4 && s[1].time == 500);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Streaming follows the active clients: an inactive client alone turns nothing on but gets
// frames while an active one keeps streaming; the last active one leaving turns it off. Under
// hold, streaming is the preview the camera keeps, and leaving clients leave it alone.
TEST(CamDispatch, StreamingFollowsTheActiveClients) {
    RunResult r = run_kernel([] {
        boot();
        std::vector<Seen> s;
        seen = &s;
        camdispatch_add_client(&cam, 3, 0, client, 3, 1);
        KCHECK(calls.on == 0 && camdispatch_is_streaming(&cam) == 0);
        camdispatch_add_client(&cam, 5, 1, client, 5, 1);
        KCHECK(calls.on == 1 && camdispatch_is_streaming(&cam) == 1);
        frame(0, 7);
        wait_ms(1);
        KCHECK(s.size() == 2 && s[0].slot == 3 && s[1].slot == 5);
        camdispatch_remove_client(&cam, 5);
        KCHECK(calls.off == 1 && camdispatch_is_streaming(&cam) == 0);
        KCHECK(camdispatch_client_callback(&cam, 3) == client &&
               camdispatch_client_active(&cam, 3) == 0);
        KCHECK(camdispatch_client_argument(&cam, 3) == 3 && camdispatch_client_mask(&cam, 3) == 1);
        camdispatch_stop(&cam);
        // Hold: preview is turned on at start, and no client turns it off.
        calls = Calls{};
        cam.flags_b = 0;
        cam.flags_a |= CAM_A_HOLD_PREVIEW;
        KCHECK(camdispatch_start(&cam) == 1);
        KCHECK(calls.on == 1 && calls.mode == CAM_MODE_PREVIEW);
        camdispatch_add_client(&cam, 5, 1, client, 5, 1);
        camdispatch_remove_client(&cam, 5);
        KCHECK(calls.off == 0 && (cam.flags_b & CAM_B_STREAMING) && calls.on == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {
volatile u32 g_stopped;
u32 stopper(u32) {
    camdispatch_stop(&cam);
    g_stopped = 1;
    return 0;
}
} // namespace

// Stop with the thread blocked interrupts its wait and joins it; stop during a pass ends the
// pass after the client that runs; a second start reuses the record with empty slots and a
// fresh base time.
TEST(CamDispatch, StopInBothCasesAndRestart) {
    RunResult r = run_kernel([] {
        boot();
        CamDispatch* d = cam.dispatcher;
        std::vector<Seen> s;
        seen = &s;
        wait_ms(1);
        KCHECK(d->thread_waiting == 1);
        camdispatch_stop(&cam);
        KCHECK(d->thread == 0 && d->last_time == ~0ull && d->state[0] == CAM_SLOT_FREE);
        KCHECK(camdispatch_start(&cam) == 1 && cam.dispatcher == d && d->client_count == 0);
        wait_ms(1);
        camdispatch_add_client(&cam, 2, 1, client, 2, 1);
        camdispatch_add_client(&cam, 7, 1, client, 7, 1);
        frame(5000, 1);
        wait_ms(1);
        KCHECK(s.size() == 2 && s[0].time == 0); // a fresh base time
        s.clear();
        g_sleep_ms = 100;
        frame(5500, 2);
        wait_ms(10); // slot 2's callback sleeps
        g_stopped = 0;
        kt::spawn(stopper, 0, 12);
        wait_ms(300);
        KCHECK(g_stopped == 1 && s.size() == 1 && s[0].slot == 2);
        KCHECK(d->thread == 0 && d->client_count == 0 && d->frames[0].pixels == 0);
        g_sleep_ms = 0;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Attachments go, unread, to the clients whose mask matches the selected classes.
TEST(CamDispatch, Attachments) {
    RunResult r = run_kernel([] {
        boot();
        std::vector<Seen> s;
        seen = &s;
        CamDispatch* d = cam.dispatcher;
        camdispatch_set_attachment_count(&cam, 3);
        camdispatch_set_attachment(&cam, 1, 0x11, 2, 3, 0x44);
        camdispatch_set_attachment(&cam, 3, 9, 9, 9, 9); // outside the table
        auto* t = word_ptr<CamAttachment>(d->attachments);
        KCHECK(d->attachment_count == 3 && t[1].first == 0x11 && t[1].second == 0x44);
        KCHECK(t[1].first_short == 2 && t[1].second_short == 3);
        camdispatch_select_attachments(&cam, 1, 2);
        camdispatch_add_client(&cam, 5, 1, client, 5, 1);
        camdispatch_add_client(&cam, CAM_RECORDER_SLOT, 1, client, 11, 2);
        frame(0, 1);
        wait_ms(1);
        KCHECK(s.size() == 2 && !s[0].attachments && s[0].count == 0);
        KCHECK(s[1].attachments && s[1].count == 3);
        camdispatch_set_attachment_count(&cam, 3); // the same count: zeroed in place
        KCHECK(word_ptr<CamAttachment>(d->attachments) == t && t[1].first == 0);
        camdispatch_set_attachment_count(&cam, 0);
        KCHECK(d->attachments == 0 && d->attachment_count == 0);
        // Unusable records are ignored.
        camdispatch_set_attachment_count(nullptr, 2);
        camdispatch_add_client(word_ptr<CamDevice>(0x80100000u), 5, 1, client, 0, 1);
        KCHECK(camdispatch_is_streaming(nullptr) == 0 && camdispatch_start(nullptr) == 0);
        KCHECK(camdispatch_attr_value(0x5A) == 0x5A);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Bad pictures are reported and dropped; a frame whose copy cannot be allocated is dropped
// and its slot freed, so later frames still reach the clients.
TEST(CamDispatch, BadInputAndAFailedCopy) {
    RunResult r = run_kernel([] {
        boot();
        std::vector<Seen> s;
        seen = &s;
        camdispatch_add_client(&cam, 5, 1, client, 5, 1);
        cam.frame_sink(&cam, nullptr);
        static CamImage no_pixels{ptr_word(&cam_sizes[0]), 0, 100, 0, 0};
        cam.frame_sink(&cam, &no_pixels);
        camdispatch_frame_in(nullptr, &no_pixels);
        // Copies far beyond the heap: both slots fail in turn.
        frame(0, 1, 0x7FFFF000u);
        frame(125, 2, 0x7FFFF000u);
        frame(250, 3, 0x7FFFF000u);
        wait_ms(1);
        KCHECK(s.empty());
        KCHECK(cam.dispatcher->state[0] == CAM_SLOT_FREE &&
               cam.dispatcher->state[1] == CAM_SLOT_FREE);
        frame(375, 4);
        wait_ms(1);
        KCHECK(s.size() == 1 && s[0].first == 4 && s[0].time == 375);
        camdispatch_stop(&cam); // frees the copy it has, and only that
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("camdispatch received bad image pointer; malloc failure in driver"),
              std::string::npos)
        << r.output;
}
