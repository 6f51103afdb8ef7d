// Console dialogs answered by scripted keys: a thread below the test's priority presses each
// key of the script on the keypad model (or taps the screen) once the dialog waits for input,
// and records what the console showed at that moment.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/console/lcdcon_state.h"
#include "ruda/port/input/input.h"
#include "sim/control.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

// A check that shows the recorded screens (the test's own dump()) when it fails.
#define SCREEN_CHECK(cond)                                                                         \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            dump();                                                                                \
            sim::testing::fail("%s:%d: check failed: %s", __FILE__, __LINE__, #cond);              \
        }                                                                                          \
    } while (0)

namespace conkeys {

using sim::testing::fail;
using sim::testing::out;

// One picture of the console while a dialog waits: each row's text and, per row, whether its
// first choice column (1) is in the highlight colour.
struct Screen {
    std::vector<std::string> rows;
    std::vector<bool> lit;
    std::string row(u32 r) const { return r < rows.size() ? rows[r] : ""; }
};

// A key of the keypad model ("0xE0B3", "5"), or a tap at a point ("tap X Y").
inline std::vector<std::string> g_script;
inline std::vector<Screen> g_screens;
inline bool g_done;

inline Screen snapshot() {
    Screen s;
    const lcdcon::Console& c = lcdcon::g;
    for (u32 r = 0; r < c.rows; r++) {
        std::string t;
        for (u32 col = 0; col < c.cols; col++) {
            u16 ch = c.chars[r * c.cols + col];
            t += ch ? char(ch) : ' ';
        }
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        s.rows.push_back(t);
        s.lit.push_back((c.attrs[r * c.cols + 1] & 7) == (17 & 7));
    }
    return s;
}

inline bool reader_waits() {
    InputQueue* q = input_system_queue;
    return q && word_ptr<Semaphore>(q->events.items)->count < 0;
}

// Below the test's priority: runs only while the dialog waits for a key.
inline u32 presser(u32) {
    for (size_t i = 0; i < g_script.size(); i++) {
        while (!reader_waits())
            sleep_ticks(6500 * 5);
        g_screens.push_back(snapshot());
        const std::string& k = g_script[i];
        if (k.rfind("tap ", 0) == 0) {
            u32 x, y;
            sscanf(k.c_str() + 4, "%u %u", &x, &y);
            input_post_pointer(input_system_queue, 1u << 17, x | y << 16, 0);
            input_post_pointer(input_system_queue, 0, x | y << 16, 0);
        } else {
            std::string reply = sim::control_command("key " + k + " 40");
            if (reply != "ok") fail("key %s: %s", k.c_str(), reply.c_str());
        }
        // The dialog (above this thread's priority) takes the key and its release and is waiting
        // again well within this time.
        sleep_ticks(6500 * 300);
    }
    g_done = true;
    return 0;
}

// Every screen recorded so far, for a failure's report.
inline void dump() {
    for (size_t i = 0; i < g_screens.size(); i++) {
        out("screen %zu:\n", i);
        for (size_t r = 0; r < g_screens[i].rows.size(); r++)
            if (!g_screens[i].rows[r].empty())
                out("  %2zu%c|%s\n", r, g_screens[i].lit[r] ? '*' : ' ',
                    g_screens[i].rows[r].c_str());
    }
}

// Waits until every scripted key has been pressed.
inline bool script_done() {
    for (int i = 0; i < 200 && !g_done; i++)
        sleep_ticks(6500 * 50);
    if (!g_done) dump();
    return g_done;
}

inline const char* kUp = "0xE0B2";
inline const char* kDown = "0xE0B3";
inline const char* kCancel = "0xE0B4";
inline const char* kSelect = "0xE0B5";

inline void expect_row(const Screen& s, u32 row, const std::string& text) {
    if (s.row(row) != text) dump();
    if (s.row(row) != text)
        fail("row %u: \"%s\", expected \"%s\"", row, s.row(row).c_str(), text.c_str());
}

} // namespace conkeys
