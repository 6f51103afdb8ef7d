// The LCD text console on the display record and the LCD model: the first mode set with its
// pseudo-keys, text written, wrapped and scrolled in the grid, key input with taps turned into
// arrows, the character device, the crash screen. The screenshot it leaves is compared with an
// independent rendering by console_model.py.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/sched/group.h"
#include "ruda/grl/surface/display.h"
#include "ruda/grl/surface/screen_update.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/console/lcdcon_state.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/dev/console.h"
#include "ruda/port/input/input.h"
#include "ruda/port/lib/utf.h"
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
        KCHECK(grl_display_set_mode(d, &d->modes[0]) == 1 &&
               msgq_is_empty(&input_system_queue->events));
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
        click(88, 110); // centre: ignored
        click(5, 5);    // corner: ignored
        click(5, 110);  // left
        KCHECK(con_getkey() == 0xE0B4);
        click(170, 110); // right
        KCHECK(con_getkey() == 0xE0B5);
        click(88, 210); // bottom
        KCHECK(con_getkey() == 0xE0B3);
        input_post_key(q, 402, 'x', 'x'); // a release is no key
        input_post_key(q, 401, '7', '7');
        KCHECK(con_getkey() == '7');
        // Through the character device, as a thread group's standard input: a key above 255
        // arrives whole, as its UTF-8 bytes, also when the reader takes one byte at a time.
        struct Case {
            u16 key;
            u32 read_size;
        };
        for (Case c : {Case{0xE0B2, 1}, Case{0xE0B2, 3}, Case{0x1A5, 1}, Case{'#', 1}}) {
            input_post_key(q, 401, c.key, c.key);
            u8 expected[3];
            u32 length = u32(utf16_encode_char(expected, c.key));
            u8 got[3] = {};
            for (u32 at = 0; at < length; at += c.read_size) {
                IoVector in = {ptr_word(got + at), c.read_size, 0};
                KCHECK(grl_console_transfer(&con_device, CHARDEV_TRANSFER, nullptr, &in) ==
                       s32(c.read_size));
            }
            KCHECK(memcmp(got, expected, length) == 0);
        }
        // The console's line input reads the code back from the device.
        ThreadGroup* group = group_current();
        u32 saved_input = group_std_device(0);
        group_set_std_device(group, 0, ptr_word(&con_device));
        input_post_key(q, 401, 0xE0B5, 0xE0B5);
        KCHECK(console_getc() == 0xE0B5);
        group_set_std_device(group, 0, saved_input);
        // The crash screen draws below the top row and returns the next free line.
        KCHECK(con_panic_print("panic text", 0) == 18);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

u16 pixel(u32 x, u32 y) {
    std::vector<u16> px;
    unsigned w, h;
    std::string why = sim::lcd_frame(&px, &w, &h);
    if (!why.empty()) fail("no frame: %s", why.c_str());
    return px[y * w + x];
}

// The text of a console row, read from the grid.
std::string row_text(u32 row) {
    std::string t;
    for (u32 c = 0; c < lcdcon::g.cols; c++)
        t += char(lcdcon::g.chars[row * lcdcon::g.cols + c]
                      ? lcdcon::g.chars[row * lcdcon::g.cols + c]
                      : ' ');
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// The progress display: the text area shrinks by four rows, the title, the counter and the bar
// (green part, black rest, grey outline) on the last rows; updates closer than 250 ms are held
// back; "%d/??" for a negative total; the end gives the rows back.
TEST(Console, ProgressDisplay) {
    RunResult r = run_kernel([] {
        start();
        con_attach();
        for (int i = 0; i < 23; i++)
            con_printf("text %d\n", i);
        KCHECK(con_getrow() == 23);
        con_progress("Copying", 5, 10);
        KCHECK(con_nextline() == 20 && con_getrow() == 19 && row_text(18) == "text 22");
        KCHECK(row_text(20) == " Copying" && row_text(23) == "5/10");
        // The bar on row 22: 7 + (7 * 64 * 23) / 128 = 87 is the first black pixel.
        u32 y = 22 * 9 + 1 + 3;
        KCHECK(pixel(7, y) == 0x07E0 && pixel(86, y) == 0x07E0 && pixel(87, y) == 0 &&
               pixel(167, y) == 0);
        KCHECK(pixel(6, y) == 0x8410 && pixel(168, y) == 0x8410 && pixel(50, 22 * 9) == 0x8410);
        con_progress(nullptr, 6, 10); // within 250 ms: not shown
        KCHECK(row_text(23) == "5/10");
        sleep_ticks(1625000);
        con_progress(nullptr, 7, -1); // a total of -1 keeps the total
        KCHECK(row_text(23) == "7/10" && row_text(20) == " Copying");
        KCHECK(pixel(7 + 7 * 89 * 23 / 128, y) == 0 && pixel(6 + 7 * 89 * 23 / 128, y) == 0x07E0);
        con_progress_end();
        KCHECK(con_nextline() == 24 && row_text(23).empty());
        con_progress("Counting", 3, -1);
        KCHECK(row_text(23) == "3/??");
        con_progress_end();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// What the screen shows read back as text ("lcd text"): every printable character, a line in
// other colours, a header line under the first row, and a cell that is no glyph.
TEST(Console, TextReadOffTheScreen) {
    RunResult r = run_kernel([] {
        start();
        con_attach();
        KCHECK(sim::control_command("lcd text") == "ok");
        con_gotoline(1);
        con_printat(0, 0, "header");
        std::string all;
        for (int c = 33; c < 127; c++)
            all += char(c);
        con_printf("%s\n", all.c_str());
        con_setcolor(17);
        con_printf(" lit row\n");
        con_setcolor(0);
        con_gotoxy(3, 7);
        con_printf("end");
        con_flush();
        con_surface()->renderer->colour = 0xF800;
        grl_fillrect(con_surface(), 7, 6 * 9 + 2, 3, 3); // no glyph
        std::string want = "ok\theader\t" + all.substr(0, 25) + "\t" + all.substr(25, 25) + "\t" +
                           all.substr(50, 25) + "\t" + all.substr(75) + "\t lit row\t ?\t   end";
        std::string got = sim::control_command("lcd text");
        if (got != want) fail("lcd text: '%s'\nnot '%s'", got.c_str(), want.c_str());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The cursor cell's colours swap once; a cleared area; the crash screen's dimming (mode 0) and
// tint (mode > 0, white kept), with its text in white.
TEST(Console, CursorClearAreaAndCrashColours) {
    RunResult r = run_kernel([] {
        start();
        con_attach();
        con_printf("abcdef\nghijkl");
        con_gotoxy(1, 0);
        con_cursor_on();
        con_cursor_on(); // once only
        con_flush();
        KCHECK(pixel(7, 0) == 0 && pixel(14, 0) == 0xFFFF); // the cell's background is black
        con_cursor_off();
        con_clear_area(2, 0, 2, 2);
        KCHECK(row_text(0) == "ab  ef" && row_text(1) == "gh  kl");
        con_flush();
        KCHECK(pixel(7, 0) == 0xFFFF);
        // A header of two rows: a grey line (0xFF808080 as RGB565) under it across the text.
        con_gotoline(2);
        con_flush();
        KCHECK(pixel(0, 17) == 0x8410 && pixel(174, 17) == 0x8410 && pixel(0, 16) == 0xFFFF);
        con_gotoline(0);
        // Mode 0 dims every pixel: white becomes (0xFFFFFF >> 1 & 0x7F7F7F) | 0x8000.
        u16 red = 0xF800;
        con_surface()->renderer->colour = red;
        grl_fillrect(con_surface(), 100, 100, 10, 10);
        KCHECK(con_panic_print("X", 0) == 18);
        KCHECK(pixel(170, 200) == 0x7FEF && pixel(105, 105) == 0x7C00);
        // Mode 40 tints all but white: the dimmed white 0x7BFF7B turns to 0xFB7FFB, the dimmed red
        // 0x7B8200 to 0xFB0280 ((p & 0x7F7F7F) | 0x800080).
        KCHECK(con_panic_print("Y", 40) == 49);
        KCHECK(pixel(170, 200) == 0xFBFF && pixel(105, 105) == 0xF810);
        // The glyphs are white: some pixel of "X" on the row below the top.
        bool white = false;
        for (u32 x = 0; x < 7; x++)
            for (u32 y = 9; y < 18; y++)
                white = white || pixel(x, y) == 0xFFFF;
        KCHECK(white);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The screen update: the damaged rectangle of an off-screen image lands in the screen target at
// its offset, nothing around it changes, and the box is reset; an empty box copies nothing.
TEST(Console, ScreenUpdateCopiesTheDamagedRectangle) {
    RunResult r = run_kernel([] {
        start();
        con_attach();
        static u16 pixels[20 * 10];
        for (u32 i = 0; i < 20 * 10; i++)
            pixels[i] = u16(i * 977 + 1);
        static s16 bounds[11] = {11, 0, 0, 0, 20, 10, 0, 10, 1, 0, 20};
        static GrlRef bounds_ref = {ptr_word(bounds), 11u << 5};
        static GrlRef pixels_ref = {ptr_word(pixels), 0};
        GrlImage image = {};
        image.width = 20;
        image.height = 10;
        image.scanline = 20;
        image.bounds = ptr_word(&bounds_ref);
        image.format = 6;
        image.pixels = ptr_word(&pixels_ref);
        grl_set_screen_target(con_surface()->renderer, 30, 40, 0);
        GrlDamage empty;
        damage_reset(&empty);
        grl_screen_update(&image, &empty);
        KCHECK(pixel(32, 43) == 0xFFFF && damage_is_empty(&empty));
        GrlDamage box = {2, 12, 3, 8, 0};
        grl_screen_update(&image, &box);
        KCHECK(damage_is_empty(&box));
        for (u32 y = 0; y < 10; y++)
            for (u32 x = 0; x < 20; x++) {
                bool inside = x >= 2 && x < 12 && y >= 3 && y < 8;
                u16 want = inside ? pixels[y * 20 + x] : 0xFFFF;
                if (pixel(30 + x, 40 + y) != want)
                    fail("(%u, %u): %#x, expected %#x", x, y, pixel(30 + x, 40 + y), want);
            }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
