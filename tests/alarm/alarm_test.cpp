// The alarm clock on a simulated handset: the times of day of alarms and snoozes, the alarm file
// on the user volume (missing, only the new file, replaced), the clock's alarm set for the
// power-off, and the alarm screen: its pictures on the LCD and what each key does to the file and
// to the clock's alarm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruda/grl/splash/splash.h"
#include "ruda/omap/alarm/alarm.h"
#include "ruda/omap/board_services/board_services.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/input/input.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/timeconv.h"
#include "sim/devices/devices.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/support/archive_files.h"
#include "tests/support/splash_picture.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using archive_files::Bytes;

// The power manager's power-off, replaced at link time: the test counts the calls.
static volatile u32 g_power_offs;
extern "C" void __wrap__Z14pmgr_power_offv() {
    g_power_offs = g_power_offs + 1;
}

namespace {

constexpr u32 kMidnight = 1577836800; // 2020-01-01 00:00:00, a day's start
constexpr u32 kHour = 3600, kMinute = 60, kDay = 86400;

// Whether the screen holds the picture with its top-left corner at (left, top).
bool shows(const Picture& p, int left, int top) {
    std::vector<u16> px;
    unsigned w, h;
    std::string why = sim::lcd_frame(&px, &w, &h);
    if (!why.empty()) fail("no frame: %s", why.c_str());
    for (int y = 0; y < p.h && top + y < int(h); y++)
        for (int x = 0; x < p.w && left + x < int(w); x++)
            if (px[size_t(top + y) * w + left + x] != p.px565(x, y)) return false;
    return true;
}

// Whether rows [from, to) of the screen are those of a full-screen picture.
bool shows_rows(const Picture& p, int from, int to) {
    std::vector<u16> px;
    unsigned w, h;
    std::string why = sim::lcd_frame(&px, &w, &h);
    if (!why.empty()) fail("no frame: %s", why.c_str());
    for (int y = from; y < to; y++)
        for (int x = 0; x < p.w; x++)
            if (px[size_t(y) * w + x] != p.px565(x, y)) return false;
    return true;
}

// A short mono 8-bit WAVE file.
std::string wave() {
    std::string data(800, '\x80');
    auto le32 = [](u32 v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](u32 v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + le32(36 + u32(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
           le32(8000) + le32(8000) + le16(1) + le16(8) + "data" + le32(u32(data.size())) + data;
}

// Inside a run: the clock, the console with its keys, and the user volume with the alarm's
// directory and these files in it.
void start(const std::string& img, const std::vector<std::pair<std::string, std::string>>& files) {
    kt::boot(true);
    cache_ops_init();
    rtc_access_init();
    input_system_queue_init();
    con_attach();
    con_flush_input();
    ffstest::attach(img);
    ffstest::format_volume(1);
    KCHECK(ffs_mkdir(1, "/veltra") == 0 && ffs_mkdir(1, "/veltra/alarmClock") == 0);
    for (const auto& [name, bytes] : files)
        KCHECK(ffstest::put(1, ("/veltra/alarmClock/" + name).c_str(), bytes) == 0);
    g_power_offs = 0;
}

std::string file(const char* name) {
    return ffstest::get(1, ("/veltra/alarmClock/" + std::string(name)).c_str());
}

void press(u32 code) {
    input_post_key(input_system_queue, 401, code, code);
    input_post_key(input_system_queue, 402, code, code);
}

// The clock's alarm as true seconds (the kernel's drift added), 0 when it is not enabled.
u32 clock_alarm() {
    sim::RtcState s = sim::rtc_model_state();
    if (!(s.enables & RTC_ENABLE_ALARM)) return 0;
    return time_rtc_to_true(u32(s.alarm_seconds));
}

const std::string kAlarm0700 = "WHEN=0700\nBACKGROUND=bg.jpg\nSOUND=ring.wav\nTIMELOCATION=40,50\n"
                               "OVERDUEIMAGE=late.jpg\nSNOOZEINTERVAL=5\nSNOOZEIMAGES=s0.jpg,s1.jpg\n";

} // namespace

// Times of day: the next alarm, the snooze intervals elapsed and the next snooze's end.
TEST(AlarmTime, NextAlarmAndSnoozes) {
    struct Case {
        u32 now, when, interval, next, count, snooze_next;
    } cases[] = {
        // At 23:00 a 07:00 alarm is tomorrow's; at 06:00 today's.
        {kMidnight + 23 * kHour, 7 * kHour, 300, kMidnight + kDay + 7 * kHour, 16 * 12,
         kMidnight + 23 * kHour + 300},
        {kMidnight + 6 * kHour, 7 * kHour, 300, kMidnight + 7 * kHour, 23 * 12,
         kMidnight + 6 * kHour + 300},
        // 07:12 with 5-minute snoozes after a 07:00 alarm: two elapsed, the next ends at 07:15.
        {kMidnight + 7 * kHour + 12 * kMinute, 7 * kHour, 300, kMidnight + kDay + 7 * kHour, 2,
         kMidnight + 7 * kHour + 15 * kMinute},
        // The alarm's own second is already past: tomorrow's is next, none elapsed yet.
        {kMidnight + 7 * kHour, 7 * kHour, 300, kMidnight + kDay + 7 * kHour, 0,
         kMidnight + 7 * kHour + 300},
        // No interval: no snooze count, the next ring is the alarm's time.
        {kMidnight + 7 * kHour + 12 * kMinute, 7 * kHour, 0, kMidnight + kDay + 7 * kHour, 0,
         kMidnight + kDay + 7 * kHour},
    };
    RunResult r = run_kernel([&] {
        kt::boot();
        for (const Case& c : cases) {
            alarm_state.now = c.now;
            KCHECK(alarm_today() == c.now / kDay * kDay);
            if (alarm_next_time(c.when) != c.next) fail("next at %u: %u", c.now, alarm_next_time(c.when));
            if (alarm_snooze_count(c.when, c.interval) != c.count)
                fail("count at %u: %u", c.now, alarm_snooze_count(c.when, c.interval));
            if (alarm_snooze_next(c.when, c.interval) != c.snooze_next)
                fail("snooze end at %u: %u", c.now, alarm_snooze_next(c.when, c.interval));
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The clock read installs the file's drift only while the kernel applies none.
TEST(AlarmTime, NowTakesTheFileDriftWhenTheKernelHasNone) {
    ffstest::ScratchImage img;
    RunResult r = run_kernel([&] {
        start(img.path, {{"alarmClock.dat", "WHEN=0700\nRTCDRIFT=30\n"}});
        sim::rtc_model_set_seconds(kMidnight + 100);
        KCHECK(alarm_read() == 1);
        u32 now = alarm_now();
        if (now < kMidnight + 130 || now > kMidnight + 131) fail("now %u", now - kMidnight);
        KCHECK(rtc_drift_seconds == 30 && alarm_state.now == now);
        time_set_rtc_drift(5);
        now = alarm_now();
        if (now < kMidnight + 105 || now > kMidnight + 106) fail("now %u", now - kMidnight);
        KCHECK(rtc_drift_seconds == 5);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Which file is read: none, only the new one (a power cut after the old one was deleted), or
// both (the old one counts); a write replaces the old file and leaves no new one.
TEST(AlarmFile, ReadAndReplaced) {
    ffstest::ScratchImage a, b, c, d;
    RunResult r = run_kernel([&] {
        start(a.path, {});
        sim::rtc_model_set_seconds(kMidnight + 6 * kHour);
        u8 enables_before = sim::rtc_model_state().enables;
        KCHECK(alarm_read() == 0 && alarm_state.record == nullptr);
        KCHECK(alarm_arm_for_poweroff() == 0);
        KCHECK(alarm_boot(1) == 0 && g_power_offs == 0);
        KCHECK(sim::rtc_model_state().enables == enables_before);
        KCHECK(alarm_write() != 0);
        KCHECK(!ffs_exists(1, kAlarmFile) && !ffs_exists(1, kAlarmNewFile));

        KCHECK(ffstest::put(1, kAlarmNewFile, "WHEN=0815\n") == 0);
        KCHECK(alarm_read() == 1 && alarm_state.record->when == (8 * 60 + 15) * 60);
        KCHECK(ffstest::put(1, kAlarmFile, "WHEN=0930\n") == 0);
        KCHECK(alarm_read() == 1 && alarm_state.record->when == (9 * 60 + 30) * 60);

        alarm_state.record->when = 22 * kHour + 5 * kMinute;
        KCHECK(alarm_write() == 0);
        std::string text = file("alarmClock.dat");
        if (text.rfind("WHEN=2205\nBACKGROUND=\nSOUND=\n", 0) != 0) fail("written: %s", text.c_str());
        KCHECK(!ffs_exists(1, kAlarmNewFile));
        // A file without an alarm time is no alarm: the loaded record stays as it was.
        KCHECK(ffstest::put(1, kAlarmFile, "SNOOZEINTERVAL=5\n") == 0);
        KCHECK(alarm_read() == 0 && alarm_state.record->when == 22 * kHour + 5 * kMinute);
        alarm_forget();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Before power-off the clock's alarm is set from the file: the alarm's next time, or the end of
// the next snooze; a kernel drift that differs from the file's is written into the file.
TEST(AlarmFile, ArmedForPowerOff) {
    struct Case {
        const char* name;
        std::string text;
        u32 now;
        s32 kernel_drift;
        u32 ring;
        const char* written; // a line the file holds afterwards, or null: the file is unchanged
    } cases[] = {
        {"before the alarm", "WHEN=0700\nSNOOZEINTERVAL=5\n", kMidnight + 6 * kHour, 0,
         kMidnight + 7 * kHour, nullptr},
        {"after the alarm", "WHEN=0700\nSNOOZEINTERVAL=5\n", kMidnight + 8 * kHour, 0,
         kMidnight + kDay + 7 * kHour, nullptr},
        {"snoozing", "WHEN=0700\nSNOOZEINDEX=1\nSNOOZEINTERVAL=5\n",
         kMidnight + 7 * kHour + 12 * kMinute, 0, kMidnight + 7 * kHour + 15 * kMinute, nullptr},
        {"new drift", "WHEN=0700\nRTCDRIFT=10\n", kMidnight + 6 * kHour, -20,
         kMidnight + 7 * kHour, "RTCDRIFT=-20\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ffstest::ScratchImage img;
        RunResult r = run_kernel([&] {
            start(img.path, {{"alarmClock.dat", c.text}});
            time_set_rtc_drift(c.kernel_drift);
            sim::rtc_model_set_seconds(u32(c.now - u32(c.kernel_drift)));
            KCHECK(alarm_arm_for_poweroff() == 1);
            if (clock_alarm() != c.ring) fail("alarm at %d", s32(clock_alarm() - kMidnight));
            std::string after = file("alarmClock.dat");
            if (c.written ? after.find(c.written) == std::string::npos : after != c.text)
                fail("file: %s", after.c_str());
            KCHECK(alarm_state.record == nullptr);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// The alarm screen run by a thread of its own, so that the test can look at the screen while
// it waits for its key.
volatile u32 g_screen_result, g_screen_done;
u32 screen_thread(u32 force) {
    g_screen_result = alarm_boot(force);
    g_screen_done = 1;
    return 0;
}

void run_screen(u32 force) {
    g_screen_done = 0;
    kt::spawn(screen_thread, force, 10);
}

bool await_screen_end(u32 seconds) {
    for (u32 i = 0; i < seconds * 10 && !g_screen_done; i++)
        sleep_ticks(650000);
    return g_screen_done;
}

struct Pictures {
    Picture bg = generated_picture(176, 220, 1), late = generated_picture(176, 220, 2),
            s0 = generated_picture(20, 10, 3), s1 = generated_picture(20, 12, 4), splash;
    Pictures() { splash = decoded(SPLASH_JPEG, archive_files::temp_dir()); }
    std::vector<std::pair<std::string, std::string>> files(bool with_sound) const {
        std::vector<std::pair<std::string, std::string>> f = {
            {"bg.jpg", bg.jpeg}, {"late.jpg", late.jpeg}, {"s0.jpg", s0.jpeg}, {"s1.jpg", s1.jpeg}};
        if (with_sound) f.push_back({"ring.wav", wave()});
        return f;
    }
};

// What the screen shows: the background with the snooze picture of the intervals elapsed at
// "TIMELOCATION", or the overdue picture once the snoozes have used up their pictures; the
// built-in start-up picture after the key that lets the start-up go on.
TEST(AlarmScreen, PicturesOfTheAlarmAndItsSnoozes) {
    Pictures p;
    struct Case {
        const char* name;
        std::string text;
        u32 now;
        const Picture* main;
        const Picture* snooze;
    } cases[] = {
        {"ringing", kAlarm0700, kMidnight + 7 * kHour + 30, &p.bg, &p.s0},
        {"first snooze", kAlarm0700 + "SNOOZEINDEX=1\n", kMidnight + 7 * kHour + 6 * kMinute,
         &p.bg, &p.s1},
        {"snoozes used up", kAlarm0700 + "SNOOZEINDEX=1\n", kMidnight + 7 * kHour + 11 * kMinute,
         &p.late, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ffstest::ScratchImage img;
        RunResult r = run_kernel([&] {
            auto files = p.files(false);
            files.push_back({"alarmClock.dat", c.text});
            start(img.path, files);
            sim::rtc_model_set_seconds(c.now);
            rtc_alarm_flag = 0x40;
            alarm_screen_loaded = 0;
            run_screen(0);
            // The snooze picture is centred at (40, 50), over the main picture's top rows.
            const Picture* last = c.snooze ? c.snooze : c.main;
            int left = c.snooze ? 40 - c.snooze->w / 2 : 0, top = c.snooze ? 50 - c.snooze->h / 2 : 0;
            for (u32 i = 0; i < 50 && !shows(*last, left, top); i++)
                sleep_ticks(650000);
            KCHECK(shows(*last, left, top));
            KCHECK(shows_rows(*c.main, 100, 220));
            KCHECK(!g_screen_done && alarm_active() == 1);
            press(kAlarmKeyStart);
            KCHECK(await_screen_end(5) && g_screen_result == 1);
            KCHECK(shows(p.splash, 88 - p.splash.w / 2, 110 - p.splash.h / 2));
            KCHECK(g_power_offs == 0);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// The keys: stop (either key) ends snoozing and sets the clock for the alarm's next time,
// snooze sets the clock for the end of the next interval, both power off; the start key lets the
// start-up go on; any other key is passed over, and 60 s without a key power off.
TEST(AlarmScreen, Keys) {
    Pictures p;
    const std::string snoozing = kAlarm0700 + "SNOOZEINDEX=1\n";
    struct Case {
        const char* name;
        std::string text;
        u32 now;
        std::vector<u32> keys;
        bool sound;
        u32 result, power_offs;
        u32 ring; // what the screen set the clock's alarm to (0: nothing)
        bool snoozing_after;
    } cases[] = {
        {"stop", snoozing, kMidnight + 7 * kHour + 7 * kMinute, {kAlarmKeyStop}, true, 0, 1,
         kMidnight + kDay + 7 * kHour, false},
        {"the other stop key", snoozing, kMidnight + 7 * kHour + 7 * kMinute, {kAlarmKeyStopToo},
         false, 0, 1, kMidnight + kDay + 7 * kHour, false},
        {"snooze", kAlarm0700, kMidnight + 7 * kHour + 30, {kAlarmKeySnooze}, true, 0, 1,
         kMidnight + 7 * kHour + 5 * kMinute, true},
        {"snooze again", snoozing, kMidnight + 7 * kHour + 12 * kMinute, {'1', kAlarmKeySnooze},
         false, 0, 1, kMidnight + 7 * kHour + 15 * kMinute, true},
        // One snooze picture: the index written still says snoozing.
        {"snooze with one picture", "WHEN=0700\nBACKGROUND=bg.jpg\nTIMELOCATION=40,50\n"
         "OVERDUEIMAGE=late.jpg\nSNOOZEINTERVAL=5\nSNOOZEIMAGES=s0.jpg\n",
         kMidnight + 7 * kHour + 30, {kAlarmKeySnooze}, false, 0, 1,
         kMidnight + 7 * kHour + 5 * kMinute, true},
        {"start", snoozing, kMidnight + 7 * kHour + 7 * kMinute, {'5', kAlarmKeyStart}, true, 1, 0,
         0, false},
        {"no key", kAlarm0700, kMidnight + 7 * kHour + 30, {'5'}, false, 0, 1, 0, false},
        {"no key while snoozing", snoozing, kMidnight + 7 * kHour + 7 * kMinute, {}, true, 0, 1, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ffstest::ScratchImage img;
        RunResult r = run_kernel([&] {
            auto files = p.files(c.sound);
            files.push_back({"alarmClock.dat", c.text});
            start(img.path, files);
            sim::rtc_model_set_seconds(c.now);
            rtc_alarm_flag = 0x40;
            for (u32 k : c.keys)
                press(k);
            u64 began = ticks_now();
            run_screen(0);
            KCHECK(await_screen_end(120));
            u64 waited_s = (ticks_now() - began) / 6500000;
            if (g_screen_result != c.result || g_power_offs != c.power_offs)
                fail("result %u, power-offs %u", g_screen_result, g_power_offs);
            if (clock_alarm() != c.ring) fail("alarm at %d", s32(clock_alarm() - kMidnight));
            std::string after = file("alarmClock.dat");
            bool now_snoozing = after.find("SNOOZEINDEX=1\n") != std::string::npos;
            if (now_snoozing != c.snoozing_after) fail("file: %s", after.c_str());
            if (!c.snoozing_after && c.text == kAlarm0700 && after != c.text)
                fail("file rewritten: %s", after.c_str());
            // Only the screen's own time-out takes a minute.
            bool timed_out = c.result == 0 && c.ring == 0;
            if (timed_out != (waited_s >= 60)) fail("the screen ended after %u s", u32(waited_s));
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// The screen runs only when the clock's alarm started the handset, or when forced; a picture
// that does not open ends it at once and leaves the keys to the start-up.
TEST(AlarmScreen, WhenItRuns) {
    Pictures p;
    ffstest::ScratchImage a, b;
    RunResult r = run_kernel([&] {
        auto files = p.files(false);
        files.push_back({"alarmClock.dat", kAlarm0700});
        start(a.path, files);
        sim::rtc_model_set_seconds(kMidnight + 7 * kHour + 30);
        rtc_alarm_flag = 0;
        alarm_screen_loaded = 0;
        KCHECK(alarm_boot(0) == 0);
        KCHECK(!shows_rows(p.bg, 100, 220) && alarm_active() == 0);
        run_screen(1);
        for (u32 i = 0; i < 50 && !shows_rows(p.bg, 100, 220); i++)
            sleep_ticks(650000);
        KCHECK(shows_rows(p.bg, 100, 220) && !g_screen_done);
        KCHECK(alarm_active() == 0); // forced, not started by the alarm
        press(kAlarmKeyStart);
        KCHECK(await_screen_end(5) && g_screen_result == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    r = run_kernel([&] {
        start(b.path, {{"alarmClock.dat", kAlarm0700}, {"s0.jpg", p.s0.jpeg}});
        sim::rtc_model_set_seconds(kMidnight + 7 * kHour + 30);
        rtc_alarm_flag = 0x40;
        KCHECK(alarm_boot(0) == 0 && g_power_offs == 0);
        press('7');
        KCHECK(con_getkey() == '7');
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
