// The LCD text console on the display record and the LCD model: the first mode set with its
// pseudo-keys, text written, wrapped and scrolled in the grid, key input with taps turned into
// arrows, the character device, the crash screen. The screenshot it leaves is compared with an
// independent rendering by console_model.py.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ruda/grl/surface/display.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/idle.h"
#include "ruda/port/input/input.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

void start() {
    boot(true);
    cache_ops_init();
    input_system_queue_init();
}

TEST(Console, AttachStartsTheDisplayAndShowsTextUpright) {
    RunResult r = run_kernel([] {
        start();
        KCHECK(con_panic_print("early", 0) == -1);
        con_attach();
        GrlDisplay* d = grl_primary_display;
        KCHECK(d->mode.width == 176 && d->resolution_x == 72 && d->resolution_y == 72);
        KCHECK(sim::lcd_state().enabled && d->power_state == 2);
        // The first mode set posts the display-power and backlight presses.
        InputEvent* e = input_queue_get(input_system_queue);
        KCHECK(e->type == 401 && e->character == 0xE096);
        input_event_free(input_system_queue, e);
        e = input_queue_get(input_system_queue);
        KCHECK(e->type == 401 && e->character == 0xE097);
        input_event_free(input_system_queue, e);
        // A second mode set with the same mode changes nothing.
        KCHECK(grl_display_set_mode(d, &d->modes[0]) == 1 && msgq_is_empty(&input_system_queue->events));
        con_resume();
        KCHECK(con_width() == 25 && con_nextline() == 24);
        // A full row leaves the cursor at column 0 of the next row.
        con_write(reinterpret_cast<const u8*>("ABCDEFGHIJKLMNOPQRSTUVWXY"), 25);
        KCHECK(con_getcol() == 0 && con_getrow() == 1);
        // 30 numbered lines scroll the first ones away.
        for (int i = 0; i < 30; i++)
            con_printf("line %d\n", i);
        KCHECK(con_getrow() == 23);
        // Through the character device, as a thread group's standard output.
        const char* text = "Hello, handset!";
        IoVector out = {ptr_word(text), u32(strlen(text)), 0};
        KCHECK(grl_console_transfer(&con_device, CHARDEV_TRANSFER, &out, nullptr) == 15);
        KCHECK(grl_console_transfer(&con_device, 0x1000, &out, nullptr) == 0);
        std::string reply = sim::control_command("lcd screenshot " CONSOLE_PNG);
        if (reply != "ok 176x220") fail("%s", reply.c_str());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Console, KeysAndTaps) {
    RunResult r = run_kernel([] {
        start();
        con_attach();
        con_flush_input();
        InputQueue* q = input_system_queue;
        auto click = [q](u32 x, u32 y) {
            input_post_pointer(q, 1u << 17, x | y << 16, 0);
            input_post_pointer(q, 0, x | y << 16, 0);
        };
        click(88, 110);  // centre: ignored
        click(5, 5);     // corner: ignored
        click(5, 110);   // left
        KCHECK(con_getkey() == 0xE0B4);
        click(170, 110); // right
        KCHECK(con_getkey() == 0xE0B5);
        click(88, 210); // bottom
        KCHECK(con_getkey() == 0xE0B3);
        input_post_key(q, 402, 'x', 'x'); // a release is no key
        input_post_key(q, 401, '7', '7');
        KCHECK(con_getkey() == '7');
        // The crash screen draws below the top row and returns the next free line.
        KCHECK(con_panic_print("panic text", 0) == 18);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
