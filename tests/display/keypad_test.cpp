// Keys from the keypad matrix model through the scan thread and the key layer to the system
// input queue: short presses, long presses at 750 ms, auto-repeat timings, two keys of one
// column, the headset key and its line, a release the layer never saw pressed, the modifier
// and remap rules of the queue, pointer clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/input/input.h"
#include "ruda/port/queue/osevent.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

struct Seen {
    u32 type, key_code, character;
    u64 ms; // since the start mark
};

u64 g_mark;

void wait_ms(u32 ms) {
    sleep_ticks(u64(ms) * 6500);
}

void start() {
    boot(true);
    keypad_init();
    wait_ms(10);
    g_mark = ticks_now();
}

// Every event queued so far, oldest first.
std::vector<Seen> drain() {
    std::vector<Seen> out;
    while (!msgq_is_empty(&input_system_queue->events)) {
        InputEvent* e = input_queue_get(input_system_queue);
        out.push_back({e->type, e->key_code, e->character, (e->time - g_mark) / 6500});
        input_event_free(input_system_queue, e);
    }
    return out;
}

void expect(const std::vector<Seen>& got, const std::vector<Seen>& want, u64 slack_ms) {
    if (got.size() != want.size()) {
        for (const Seen& s : got)
            out("got %u %#x %#x at %llu ms\n", s.type, s.key_code, s.character,
                (unsigned long long)s.ms);
        fail("%zu events, %zu expected", got.size(), want.size());
    }
    for (size_t i = 0; i < got.size(); i++) {
        const Seen &g = got[i], &w = want[i];
        if (g.type != w.type || g.key_code != w.key_code || g.character != w.character ||
            g.ms < w.ms || g.ms > w.ms + slack_ms)
            fail("event %zu: %u %#x %#x at %llu ms, expected %u %#x %#x at %llu ms", i, g.type,
                 g.key_code, g.character, (unsigned long long)g.ms, w.type, w.key_code, w.character,
                 (unsigned long long)w.ms);
    }
}

void control(const std::string& line) {
    std::string reply = sim::control_command(line);
    if (reply != "ok") fail("%s: %s", line.c_str(), reply.c_str());
}

TEST(Keypad, ShortAndLongPressesOfFive) {
    RunResult r = run_kernel([] {
        start();
        // The layer posts long-press codes with key code 0, which the queue replaces by the
        // character.
        control("key 5 100");
        wait_ms(300);
        // The press goes out at once (the scan of column 3 takes some 13 ms), the release at
        // the next poll after the key is up.
        expect(drain(), {{401, '5', '5', 0}, {402, '5', '5', 100}}, 70);
        g_mark = ticks_now();
        control("key 5 800ms");
        wait_ms(1000);
        expect(drain(),
               {{401, '5', '5', 0},
                {401, 0xE025, 0xE025, 750},
                {402, 0xE025, 0xE025, 800},
                {402, '5', '5', 800}},
               70);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A press that no scan can read yet (the driver is not running: a loaded host's clock jumped
// past its hold) is held until the scan reads it, then for its hold: never lost.
TEST(Keypad, APressWaitsForTheScanThatReadsIt) {
    RunResult r = run_kernel([] {
        boot(true);
        control("key 5 100");
        wait_ms(300);
        if (!(sim::keypad_down() & 1u << 8)) fail("the unseen press was let go");
        keypad_init();
        g_mark = ticks_now();
        wait_ms(300);
        expect(drain(), {{401, '5', '5', 0}, {402, '5', '5', 100}}, 70);
        if (sim::keypad_down()) fail("the press was not let go after its hold");
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Keypad, ArrowKeysRepeatAndHeldBackKeysWaitForTheirRelease) {
    RunResult r = run_kernel([] {
        start();
        control("key 0xE0B2 950");
        wait_ms(1200);
        expect(drain(),
               {{401, 0xE0B2, 0xE0B2, 0},
                {403, 0xE0B2, 0xE0B2, 400},
                {403, 0xE0B2, 0xE0B2, 550},
                {403, 0xE0B2, 0xE0B2, 700},
                {403, 0xE0B2, 0xE0B2, 850},
                {402, 0xE0B2, 0xE0B2, 950}},
               70);
        // 0xE0A6: a short press gives press and release together at the release; a long one
        // only its long code.
        g_mark = ticks_now();
        control("key 0xE0A6 200");
        wait_ms(400);
        expect(drain(), {{401, 0xE0A6, 0xE0A6, 200}, {402, 0xE0A6, 0xE0A6, 200}}, 70);
        g_mark = ticks_now();
        control("key 0xE0A6 900");
        wait_ms(1100);
        expect(drain(), {{401, 0xE1A6, 0xE1A6, 750}, {402, 0xE1A6, 0xE1A6, 900}}, 70);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Keypad, TwoKeysOfOneColumnAndTheHeadsetKey) {
    RunResult r = run_kernel([] {
        start();
        // '5' and '8' share column 3: releasing '8' reports only that release.
        control("key press 5");
        wait_ms(100);
        control("key press 8");
        wait_ms(100);
        control("key release 8");
        wait_ms(100);
        std::vector<Seen> got = drain();
        expect(got, {{401, '5', '5', 0}, {401, '8', '8', 100}, {402, '8', '8', 200}}, 70);
        g_mark = ticks_now();
        control("key release 5");
        wait_ms(100);
        expect(drain(), {{402, '5', '5', 0}}, 70);
        // The headset key counts only with a headset in the jack, which the audio path's
        // watch reports once the contact has settled.
        osEventInit();
        control("audio headset in");
        eac_headset_start();
        wait_ms(300);
        KCHECK(eac_headset_connected() == 1);
        drain();
        // The headset key, with its line high, is taken after its two checks 50 ms apart.
        g_mark = ticks_now();
        control("key headset 300");
        wait_ms(500);
        expect(drain(), {{401, 0xE0AB, 0xE0AB, 50}, {402, 0xE0AB, 0xE0AB, 300}}, 70);
        // The same matrix position without the headset line high gives nothing, whatever the
        // jack's watch still reports.
        sim::keypad_set(21, true);
        sim::gpio_drive(82, false);
        wait_ms(200);
        sim::keypad_set(21, false);
        wait_ms(200);
        expect(drain(), {}, 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The crash handler probes the two hard-wired keys with the system stopped (no scan thread).
TEST(Keypad, ProbeOfTheHardWiredKeys) {
    RunResult r = run_kernel([] {
        boot(true);
        KCHECK(keypad_probe_key(0) == 0 && keypad_probe_key(1) == 0);
        sim::keypad_set(22, true); // 0xE0A0: column 2, row 4
        KCHECK(keypad_probe_key(0) == 1 && keypad_probe_key(1) == 0);
        sim::keypad_set(29, true); // 0xE0AF: column 4, row 5
        KCHECK(keypad_probe_key(0) == 1 && keypad_probe_key(1) == 1);
        sim::keypad_set(12, true); // '9' in column 2 too: no longer only row 4
        KCHECK(keypad_probe_key(0) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Keypad, ControlSocketRejectsBadKeysAndTimes) {
    RunResult r = run_kernel([] {
        start();
        const char* bad[] = {"key",       "key nosuch", "key 5 -3", "key 5 10s", "key 5 99999999",
                             "key press", "key 0xFFFF"};
        for (const char* line : bad)
            if (sim::control_command(line).rfind("error", 0) != 0) fail("accepted: %s", line);
        KCHECK(sim::keypad_down() == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(InputQueue, ModifiersRemapAndAReleaseNeverPressed) {
    RunResult r = run_kernel([] {
        boot(true);
        input_system_queue_init();
        key_repeat_start();
        InputQueue* q = input_system_queue;
        g_mark = 0;
        input_post_key(q, 401, 0xE004, 0); // lockable: toggles
        KCHECK(q->state & 0x10);
        input_post_key(q, 402, 0xE004, 0);
        KCHECK(q->state & 0x10);
        input_post_key(q, 401, 0xE004, 0);
        KCHECK(!(q->state & 0x10));
        input_post_key(q, 401, 0xE001, 0); // ordinary: held while down
        KCHECK(q->state & 0x2);
        input_post_key(q, 402, 0xE001, 0);
        KCHECK(!(q->state & 0x2));
        std::vector<Seen> mods = drain();
        KCHECK(mods.size() == 5 && mods[0].character == 0xFFFF);
        // The remap table rewrites the character and key code; key code 0 makes type 0.
        static const u16 pairs[] = {'a', 'b', 'b', 'c', 0};
        input_set_remap(q, pairs);
        InputEvent* e = input_event_alloc(q);
        e->type = 401;
        e->character = 'a';
        input_apply_remap(q, e, nullptr, 0);
        KCHECK(e->character == 'c' && e->key_code == 'c' && e->type == 401);
        e->character = 'z';
        e->key_code = 0;
        input_apply_remap(q, e, nullptr, 0);
        KCHECK(e->type == 0);
        input_event_free(q, e);
        // A time given is kept; 0 is stamped.
        e = input_event_alloc(q);
        e->time = 12345;
        input_queue_put(q, e);
        e = input_queue_get(q);
        KCHECK(e->time == 12345);
        input_event_free(q, e);
        KCHECK(keycode_index(0xE04B) == 13 && keycode_index(0x1234) == 255);
        // The special keys by index, as the key code table of the handset lists them.
        static const u32 kByIndex[18] = {0xE04C, 0x30, 0xE0B3, 0xE0B2, 0x08,   0xE0B4,
                                         0xE0B5, 0x23, 0xFF,   0xE043, 0x31,   0x31,
                                         0x2A,   0xE04B, 0xE020, 0x01, 0xE020, 0xE04B};
        for (u32 i = 0; i < 18; i++)
            KCHECK(keycode_by_index(i) == kByIndex[i]);
        KCHECK(keycode_by_index(18) == 0 && keycode_index(0xE0B4) == 5 && keycode_index(0xE0B5) == 6);
        // Digit remapping after 0xE06B.
        input_post_key(q, 401, 0xE06B, 0);
        input_post_key(q, 401, '5', '5');
        std::vector<Seen> got = drain();
        KCHECK(got.size() == 1 && got[0].key_code == 0 && got[0].character == 0xE045);
        // A release the layer never saw pressed empties its list.
        key_event(401, 0, 'q', 0xE111, 0, 7, 1);
        key_event(402, 0, 'w', 0xE222, 0, 9, 1);
        drain();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("Unpressed key released <0x9>"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Previous keys: <0x7>"), std::string::npos) << r.output;
}

TEST(InputQueue, PointerClicksCountWithinHalfASecond) {
    RunResult r = run_kernel([] {
        boot(true);
        InputQueue* q = input_queue_create(0);
        KCHECK(!is_error_ptr(q));
        constexpr u32 b1 = 1u << 17;
        u64 t = 1000000;
        input_post_pointer(q, b1, 0, t);
        input_post_pointer(q, 0, 0, t + 100);
        input_post_pointer(q, b1, 0, t + 3000000);
        input_post_pointer(q, 0, 0, t + 3000100);
        input_post_pointer(q, b1, 0, t + 7000000);           // more than 0.5 s after the last press
        input_post_pointer(q, b1, 5 | 6 << 16, t + 7000100); // a drag
        input_post_pointer(q, 0, 5 | 6 << 16, t + 7000200);
        struct W {
            u32 type, code, clicks;
        } want[] = {{501, 0xE011, 1}, {502, 0xE011, 0}, {500, 0xE011, 1},
                    {501, 0xE011, 2}, {502, 0xE011, 0}, {500, 0xE011, 2},
                    {501, 0xE011, 1}, {506, 0xE011, 0}, {502, 0xE011, 0}};
        for (const W& w : want) {
            KCHECK(!msgq_is_empty(&q->events));
            InputEvent* e = input_queue_get(q);
            if (e->type != w.type || e->key_code != w.code || e->click_count != w.clicks)
                fail("%u %#x %u, expected %u %#x %u", e->type, e->key_code, e->click_count, w.type,
                     w.code, w.clicks);
            input_event_free(q, e);
        }
        KCHECK(msgq_is_empty(&q->events)); // no click after the drag
        input_queue_destroy(q);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A device of the board, registered by the test, whose state locks it reads.
Device* test_device(u32 id, const char* name) {
    static DeviceDescriptor d[4];
    static int n;
    d[n] = DeviceDescriptor{};
    d[n].id = id;
    d[n].name = ptr_word(name);
    d[n].klass = 10;
    return deviceRegister(&d[n++], 0, 100, nullptr);
}

bool gpio_out(u32 line) {
    return sim::gpio_bank_state(line / 32).data_out >> (line % 32) & 1;
}
bool gpio_is_input(u32 line) {
    return sim::gpio_bank_state(line / 32).direction >> (line % 32) & 1;
}

// The board's "keyscan" hold while keys are down; with mode bit 2 the backlight held ("kbdlck")
// until 5 s after the last key; the wake-up test; the keypad light; the sleep line and pins
// around a suspend.
TEST(Keypad, DeviceHoldsWakeTestLightAndSuspend) {
    RunResult r = run_kernel([] {
        boot(true);
        rtc_access_init(); // the suspend's clock reading
        Device* board = test_device(0x0B, "crvl");
        Device* light = test_device(52, "Crvl Backlight");
        keypad_init();
        wait_ms(10);
        KCHECK(keypad_wake_check(0, 1) == 0);
        control("key press 5");
        wait_ms(100);
        KCHECK(board->state_lock_count == 1 && light->state_lock_count == 0);
        control("key release 5");
        wait_ms(100);
        KCHECK(board->state_lock_count == 0);
        KCHECK(keypad_wake_check(0, 1) == 1 && keypad_wake_check(0, 0) == 1 &&
               keypad_wake_check(0, 1) == 0);
        // Mode bit 2 (given with bit 4): every key keeps the backlight on for 5 s.
        keypad_set_mode(0x14);
        control("key 5 100");
        wait_ms(300);
        KCHECK(light->state_lock_count == 1);
        control("key 6 100");
        wait_ms(2000);
        KCHECK(light->state_lock_count == 1); // one hold, renewed
        wait_ms(3500);
        KCHECK(light->state_lock_count == 0);
        // The light follows the level of "Corvel Keypad-led".
        Device* led = deviceLookup(24);
        KCHECK(led && gpio_out(75));
        deviceChangeLevel(led, 0);
        KCHECK(!gpio_out(75));
        deviceChangeLevel(led, 100);
        KCHECK(gpio_out(75));
        // Suspend drives the sleep line high and gives its pin to the GPIO; resume undoes it.
        u32 pins = sim::regfile_peek(0xFFFE1000u + 0x70 + 4 * 13);
        KCHECK(keypad_suspend(0) == 0);
        KCHECK(gpio_out(164) && !gpio_is_input(164));
        KCHECK((sim::regfile_peek(0xFFFE1000u + 0x70 + 4 * 13) >> 9 & 7) == 6);
        KCHECK(keypad_resume(0) == 0);
        KCHECK(gpio_is_input(164) && sim::regfile_peek(0xFFFE1000u + 0x70 + 4 * 13) == pins);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A key pressed while the suspend walk holds the board device's lock (around the board's sleep
// and its wake-up checks) shows in the wake-up test at once; the board's "keyscan" hold follows
// when the walk lets the board go.
TEST(Keypad, KeyDuringTheBoardsSleepShowsInTheWakeTest) {
    RunResult r = run_kernel([] {
        boot(true);
        Device* board = test_device(0x0B, "crvl");
        keypad_init();
        wait_ms(10);
        keypad_wake_check(0, 0); // armed before the suspend
        lock_acquire(&board->lock);
        control("key press 5");
        wait_ms(100);
        KCHECK(keypad_wake_check(0, 1) == 1);
        KCHECK(board->state_lock_count == 0);
        lock_release(&board->lock);
        wait_ms(100);
        KCHECK(board->state_lock_count == 1);
        control("key release 5");
        wait_ms(100);
        KCHECK(board->state_lock_count == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Below full power without auto-lock, a press is swallowed (and raises the keypad's level) and
// the next one is reported; with auto-lock set to 10 s, a key 11 s after the level went down
// posts 0xE0AA and then the key, the next one no second 0xE0AA; the time spent suspended
// counts towards the lock.
TEST(Keypad, SwallowedPressesAndTheAutoLock) {
    RunResult r = run_kernel([] {
        start();
        rtc_access_init();
        Device* keypad = deviceLookup(20);
        KCHECK(keypad != nullptr);
        deviceChangeLevel(keypad, 50);
        control("key 5 100");
        wait_ms(300);
        expect(drain(), {}, 0);
        g_mark = ticks_now();
        control("key 6 100");
        wait_ms(300);
        expect(drain(), {{401, '6', '6', 0}, {402, '6', '6', 100}}, 70);

        keypad_set_autolock(10);
        deviceChangeLevel(keypad, 50);
        wait_ms(11000);
        g_mark = ticks_now();
        control("key 7 100");
        wait_ms(300);
        control("key 8 100");
        wait_ms(300);
        expect(drain(),
               {{401, 0xE0AA, 0xE0AA, 0},
                {401, '7', '7', 0},
                {402, '7', '7', 100},
                {401, '8', '8', 300},
                {402, '8', '8', 400}},
               70);

        // The lock is due 10 s after the level went down; 4 s of them pass suspended.
        deviceChangeLevel(keypad, 100);
        deviceChangeLevel(keypad, 50);
        wait_ms(1000);
        KCHECK(keypad_suspend(0) == 0);
        wait_ms(4000);
        KCHECK(keypad_resume(0) == 0);
        wait_ms(3000); // 8 s after the level went down, locked only with the suspended time
        g_mark = ticks_now();
        control("key 9 100");
        wait_ms(300);
        expect(drain(), {{401, 0xE0AA, 0xE0AA, 0}, {401, '9', '9', 0}, {402, '9', '9', 100}}, 70);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
