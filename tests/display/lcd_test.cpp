// The LCD driver over the controller and LCD DMA models: the display record after the mode set,
// the frame buffer in internal SRAM seen upright through the channel's reversed scan and saved
// as a PNG through the control socket, the channel's other scans, the disable's wait for frame-done, the backlight levels,
// suspend and resume.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/hw/vid/lcdcore-arm/lcd.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/idle/idle.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

constexpr u32 kPwl = 0xFFFB5800u;

u16 pattern(u32 x, u32 y) {
    return u16((x * 7 + y * 13) ^ (y << 8) ^ (x << 11));
}

u32 pwl_level() {
    return sim::regfile_peek(kPwl) & 0xFF;
}
u32 pwl_control() {
    return sim::regfile_peek(kPwl) >> 8 & 0xFF;
}

void start() {
    boot(true);
    cache_ops_init();
    dma_init();
}

void set_mode() {
    KCHECK(lcd_set_mode(&toppoly_lcd, &toppoly_lcd.modes[0]) == 1);
}

// Reads an RGB PNG; empty when it cannot be read.
std::vector<u8> read_png(const std::string& path, u32* w, u32* h) {
    std::vector<u8> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return {};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB) return {};
    out.resize(size_t(*w) * *h * 3);
    for (u32 y = 0; y < *h; y++)
        png_read_row(png, out.data() + size_t(y) * *w * 3, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return out;
}

TEST(Lcd, ModeSetPlacesTheFrameInSramAndTheLcdShowsItUpright) {
    std::string png = "/tmp/lcd_test_" + std::to_string(getpid()) + ".png";
    RunResult r = run_kernel([png] {
        start();
        KCHECK(sim::control_command("panel type sony") == "ok");
        GrlDisplay& d = toppoly_lcd;
        KCHECK(d.mode.width == 0);
        set_mode();
        KCHECK(d.mode.width == 176 && d.mode.height == 220 && d.mode.format == 6);
        KCHECK(d.frame_size == 176 * 220 * 2);
        KCHECK(static_cast<u8*>(d.pixels) == static_cast<u8*>(d.allocation_base) + 16);
        KCHECK(static_cast<u8*>(d.frame_end) == static_cast<u8*>(d.pixels) + d.frame_size);
        KCHECK(*static_cast<u16*>(d.allocation_base) == 0x4000); // 16 bits per pixel
        sim::LcdState s = sim::lcd_state();
        KCHECK(s.enabled && s.dma_enabled);
        KCHECK(s.timing0 == 0x091320AF && (s.timing2 & 0xFFF00000) == 0x02700000); // Sony
        u16* px = static_cast<u16*>(d.pixels);
        for (u32 y = 0; y < 220; y++)
            for (u32 x = 0; x < 176; x++)
                px[y * 176 + x] = pattern(x, y);
        px[0] = 0xF800; // red in the top-left corner, blue in the bottom-right one
        px[176 * 220 - 1] = 0x001F;
        d.update(&d, nullptr);
        std::vector<uint16_t> seen;
        unsigned w = 0, h = 0;
        std::string why = sim::lcd_frame(&seen, &w, &h);
        if (!why.empty()) fail("no frame: %s", why.c_str());
        KCHECK(w == 176 && h == 220);
        for (u32 i = 0; i < 176 * 220; i++)
            if (seen[i] != px[i]) fail("pixel %u: %#x on the LCD, %#x drawn", i, seen[i], px[i]);
        std::string reply = sim::control_command("lcd screenshot " + png);
        if (reply != "ok 176x220") fail("%s", reply.c_str());
        KCHECK(sim::control_command("lcd screenshot /nonexistent/dir/x.png").rfind("error", 0) ==
               0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("[Sony LCD panel]"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("setting bottom to"), std::string::npos) << r.output;
    u32 w = 0, h = 0;
    std::vector<u8> rgb = read_png(png, &w, &h);
    remove(png.c_str());
    ASSERT_EQ(w, 176u);
    ASSERT_EQ(h, 220u);
    ASSERT_EQ(rgb.size(), 176u * 220 * 3);
    EXPECT_EQ(rgb[0], 255) << "top-left is red";
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 0);
    size_t last = rgb.size() - 3;
    EXPECT_EQ(rgb[last], 0) << "bottom-right is blue";
    EXPECT_EQ(rgb[last + 2], 255);
    u16 v = pattern(5, 9); // an inner pixel, expanded from RGB565
    size_t at = (9 * 176 + 5) * 3;
    EXPECT_EQ(rgb[at], u8((v >> 11) << 3 | (v >> 11) >> 2));
    EXPECT_EQ(rgb[at + 1], u8((v >> 5 & 0x3F) << 2 | (v >> 5 & 0x3F) >> 4));
    EXPECT_EQ(rgb[at + 2], u8((v & 0x1F) << 3 | (v & 0x1F) >> 2));
}

// The channel's other scans of the frame: forward, so the panel shows it turned by 180 degrees;
// line by line forward with the lines backward (a frame index), so it shows mirrored; and a
// scan that runs off the memory port, which no frame comes from.
void set_b2(u32 top, u32 bottom, u16 ei, int32_t fi) {
    reg_write16(lcd_dma_reg(LDMA_TOP_B2), u16(top));
    reg_write16(lcd_dma_reg(LDMA_TOP_B2_U), u16(top >> 16));
    reg_write16(lcd_dma_reg(LDMA_BOT_B2), u16(bottom));
    reg_write16(lcd_dma_reg(LDMA_BOT_B2_U), u16(bottom >> 16));
    reg_write16(lcd_dma_reg(LDMA_EI_B2), ei);
    reg_write16(lcd_dma_reg(LDMA_FI_B2), u16(u32(fi)));
    reg_write16(lcd_dma_reg(LDMA_FI_B2_U), u16(u32(fi) >> 16));
}

u32 reg_address(u32 low) {
    return u32(reg_read16(lcd_dma_reg(low))) | u32(reg_read16(lcd_dma_reg(low + 2))) << 16;
}

TEST(Lcd, OtherScansOfTheFrameShowItTurnedOrMirrored) {
    RunResult r = run_kernel([] {
        start();
        set_mode();
        GrlDisplay& d = toppoly_lcd;
        u16* px = static_cast<u16*>(d.pixels);
        constexpr u32 w = 176, h = 220, n = w * h;
        for (u32 y = 0; y < h; y++)
            for (u32 x = 0; x < w; x++)
                px[y * w + x] = pattern(x, y);
        d.update(&d, nullptr);
        u32 last = reg_address(LDMA_TOP_B2), first = last - 2 * (n - 1); // as the driver set them
        const struct {
            const char* what;
            u32 top, bottom;
            u16 ei;
            int32_t fi;
            u32 (*shown)(u32 i); // the drawn pixel the panel shows at i
        } cases[] = {
            {"forward", first, first + 2 * n, 1, 0, [](u32 i) { return n - 1 - i; }},
            {"lines forward, backward in turn", last - 2 * (w - 1), first - 2 * w, 1,
             -4 * int32_t(w) + 1, [](u32 i) { return i / w * w + (w - 1 - i % w); }},
        };
        std::vector<uint16_t> seen;
        unsigned sw = 0, sh = 0;
        for (const auto& c : cases) {
            set_b2(c.top, c.bottom, c.ei, c.fi);
            std::string why = sim::lcd_frame(&seen, &sw, &sh);
            if (!why.empty()) fail("%s: no frame: %s", c.what, why.c_str());
            KCHECK(sw == w && sh == h);
            for (u32 i = 0; i < n; i++)
                if (seen[i] != px[c.shown(i)])
                    fail("%s: pixel %u: %#x on the LCD, %#x drawn at %u", c.what, i, seen[i],
                         px[c.shown(i)], c.shown(i));
        }
        // A scan that does not end at the bottom address, and one past the memory port.
        set_b2(first, first + 2 * n + 2, 1, 0);
        KCHECK(sim::lcd_frame(&seen, &sw, &sh) == "the DMA scan does not end at its bottom address");
        set_b2(first, first + 2 * n, 0x7FFF, 0);
        KCHECK(sim::lcd_frame(&seen, &sw, &sh) == "the frame lies outside the memory port");
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Lcd, DisableWaitsForFrameDoneAndGivesUpAfterOneSecond) {
    struct Case {
        bool never;
        const char* log;
    } cases[] = {{false, "n=9"}, {true, "n=0\r"}};
    for (const Case& c : cases) {
        RunResult r = run_kernel([c] {
            start();
            set_mode();
            sim::lcd_never_done(c.never);
            u64 t0 = sim::ticks();
            lcd_disable();
            u64 ms = (sim::ticks() - t0) / 6500;
            KCHECK(c.never ? ms >= 1000 : ms <= 25);
            sim::LcdState s = sim::lcd_state();
            KCHECK(!s.enabled && !s.dma_enabled && s.status == 0);
            std::vector<uint16_t> px;
            unsigned w, h;
            KCHECK(sim::lcd_frame(&px, &w, &h) == "the LCD is off");
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
        EXPECT_NE(r.output.find(c.log), std::string::npos) << r.output;
    }
}

TEST(Lcd, BacklightLevelsAndBrightness) {
    RunResult r = run_kernel([] {
        start();
        struct Case {
            u32 on, percent, level, control, remembered;
        } cases[] = {
            {1, 100, 253, 1, 100}, {1, 1, 0, 1, 1}, {1, 50, 125, 1, 50},
            {1, 0, 0, 1, 50}, // 0 keeps the remembered level and gives the dimmest light
            {0, 70, 0, 0, 50},
        };
        for (const Case& c : cases) {
            backlight_set(c.on, c.percent);
            if (pwl_level() != c.level || pwl_control() != c.control ||
                backlight_level() != c.remembered)
                fail("backlight_set(%u, %u): level %u control %u remembered %u", c.on, c.percent,
                     pwl_level(), pwl_control(), backlight_level());
        }
        GrlDisplay& d = toppoly_lcd;
        KCHECK(d.brightness(&d, 2, 37) == 100 && pwl_level() == 253);
        KCHECK(d.brightness(&d, 1, 37) == 37);
        d.backlight(0);
        KCHECK(pwl_level() == 0 && pwl_control() == 0);
        d.backlight(1);
        KCHECK(pwl_level() == (256 * 37 - 256) / 100);
        // The board's brightness calls reach the same light.
        KCHECK(display_brightness_ops->get_brightness(0) == 37);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("crvlDisplay_brightness(on=2,adj=37)"), std::string::npos) << r.output;
}

TEST(Lcd, EnableWithoutModeSuspendAndResume) {
    RunResult r = run_kernel([] {
        start();
        GrlDisplay& d = toppoly_lcd;
        // Before a mode is set the enable only powers the light at full brightness.
        KCHECK(d.enable(&d) == 100);
        KCHECK(!sim::lcd_state().enabled && pwl_level() == 253);
        // A mode without panel parameters while none is set changes nothing.
        GrlMode bare = {"none", 0, 6, 10, 10, nullptr};
        KCHECK(lcd_set_mode(&d, &bare) == 1 && d.mode.width == 0 && d.pixels == nullptr);
        lcd_resume(); // no suspend before: nothing happens
        KCHECK(!sim::lcd_state().enabled);
        set_mode();
        lcd_suspend();
        KCHECK(!sim::lcd_state().enabled);
        lcd_resume();
        sim::LcdState s = sim::lcd_state();
        KCHECK(s.enabled && s.dma_enabled);
        static_cast<u16*>(d.pixels)[0] = 0x1234;
        std::vector<uint16_t> px;
        unsigned w, h;
        KCHECK(sim::lcd_frame(&px, &w, &h).empty() && px[0] == 0x1234);
        lcd_resume(); // a second resume does nothing more
        // The viewfinder origin follows the turned frame, unscaled by the pixel size.
        u32 addr, count;
        KCHECK(lcd_viewfinder_origin(16, 20, &addr, &count) == 16);
        KCHECK(addr == u32(uptr(d.pixels)) + 176 * 200 + 160 && count == 160);
        // A mode without panel parameters switches a set mode off.
        KCHECK(lcd_set_mode(&d, &bare) == 1 && d.mode.width == 0 && !sim::lcd_state().enabled);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Both panels on the GPIO command link: told apart by the identification read, the timing the
// driver gives each, every frame of their on sequences decoded by the panel model with the
// registers the panel ends with, standby or off at suspend, and on again at resume.
TEST(Lcd, BothPanelsAreIdentifiedAndDrivenOverTheCommandLink) {
    struct Case {
        const char* type;
        s32 detected;
        u32 timing2;
        const char* log;
        std::vector<std::pair<u32, u32>> regs;
        u32 writes;
        const char* suspended;
    } cases[] = {
        {"toppoly",
         1,
         0x02300000,
         "[Toppoly LCD panel]",
         {{1, 36}, {2, 128}, {38, 25}, {39, 30}, {40, 25}, {41, 30}, {22, 175}, {23, 219}, {53, 2}},
         11,
         "standby"},
        {"sony",
         -1,
         0x02700000,
         "[Sony LCD panel]",
         {{11, 10}, {12, 2}, {13, 16}, {10, 8}, {17, 129}},
         6,
         "off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        RunResult r = run_kernel([&c] {
            start();
            KCHECK(sim::control_command(std::string("panel type ") + c.type) == "ok");
            set_mode();
            KCHECK(panel_is_toppoly() == c.detected);
            KCHECK((sim::lcd_state().timing2 & 0xFFF00000) == c.timing2);
            sim::PanelStatus p = sim::panel_status();
            if (p.state != "on" || p.errors || p.writes != c.writes)
                fail("panel %s, %u writes, %u errors (%s)", p.state.c_str(), p.writes, p.errors,
                     p.last_error.c_str());
            for (auto [reg, value] : c.regs)
                if (p.regs[reg] != value)
                    fail("register %u holds %u, expected %u", reg, p.regs[reg], value);
            lcd_suspend();
            p = sim::panel_status();
            if (p.state != c.suspended) fail("suspended panel %s", p.state.c_str());
            lcd_resume();
            p = sim::panel_status();
            if (p.state != "on" || p.errors)
                fail("resumed panel %s, %u errors", p.state.c_str(), p.errors);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
        EXPECT_NE(r.output.find(c.log), std::string::npos) << r.output;
    }
}

} // namespace
