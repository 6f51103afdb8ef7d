// LCD controller model with its LCD DMA channel: the channel reads the palette (block 1) and
// the frame (block 2) from internal SRAM or SDRAM with the address steps the driver programs,
// and the panel takes the pixels in scan order. The panel sits in the case turned by 180
// degrees, so its first scanned pixel is the bottom-right one a person sees; a frame read back
// is therefore upright when the channel scans the frame buffer from its last pixel back to its
// first. Clearing the enable bit ends the current frame and then sets frame-done. Control verbs
// (device "lcd"): screenshot FILE (an upright RGB PNG), text (the console's text lines, each
// behind a tab), status, frame-done normal|never.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ruda/hw/vid/lcdcore-arm/lcd_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"
#include "sim/sim.h"

namespace sim {

namespace {

constexpr uint64_t kFrameTicks = kTicksPerSecond / 50;

struct Lcd {
    uint32_t reg[LCD_SIZE / 4]; // controller, by offset / 4
    uint16_t dma[LDMA_SIZE / 2];
    uint64_t enabled_at;
    uint64_t frames_before;  // frames of earlier enabled periods
    bool never_done;
    int done_event = -1;
} g;

uint16_t& d(unsigned off) {
    return g.dma[off / 2];
}

uint32_t addr(unsigned low) {
    return uint32_t(d(low + 2)) << 16 | d(low);
}

uint64_t frames_now() {
    uint64_t n = g.frames_before;
    if (g.reg[LCD_CONTROL / 4] & LCD_ENABLE) n += (ticks() - g.enabled_at) / kFrameTicks;
    return n;
}

void frame_done(void*) {
    models_lock();
    g.done_event = -1;
    if (!g.never_done) g.reg[LCD_STATUS / 4] |= LCD_FRAME_DONE;
    models_unlock();
}

uint32_t lcd_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = off < LCD_SIZE ? g.reg[off / 4] : 0;
    models_unlock();
    return v;
}

void lcd_write(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    if (off == LCD_STATUS) {
        g.reg[LCD_STATUS / 4] &= ~value;  // written 1 clears
    } else if (off < LCD_SIZE) {
        uint32_t was = g.reg[LCD_CONTROL / 4];
        g.reg[off / 4] = value;
        if (off == LCD_CONTROL && !(was & LCD_ENABLE) && (value & LCD_ENABLE)) {
            g.enabled_at = ticks();
        } else if (off == LCD_CONTROL && (was & LCD_ENABLE) && !(value & LCD_ENABLE)) {
            // The frame being scanned ends, then frame-done is set.
            uint64_t elapsed = ticks() - g.enabled_at;
            g.frames_before += elapsed / kFrameTicks;
            uint64_t end = g.enabled_at + (elapsed / kFrameTicks + 1) * kFrameTicks;
            if (g.done_event >= 0) cancel_event(g.done_event);
            g.done_event = schedule_event(end, frame_done, nullptr);
        }
    }
    models_unlock();
}

uint32_t dma_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = off < LDMA_SIZE ? d(off & ~1u) : 0;
    models_unlock();
    return v;
}

void dma_write(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    if (off < LDMA_SIZE) d(off & ~1u) = uint16_t(value);
    models_unlock();
}

const DeviceOps kLcdOps = {lcd_read, lcd_write};
const DeviceOps kDmaOps = {dma_read, dma_write};

// The step after one element of a double-indexed block: within a frame by the element index,
// at a frame's end by the frame index (a frame index of 0 keeps the element step, so the frames
// of a block form one run).
int32_t element_step(int16_t ei) {
    return 2 + ei - 1;
}
int32_t frame_step(int16_t ei, int32_t fi) {
    return fi ? 2 + fi - 1 : element_step(ei);
}

std::string png_write(const char* path, const std::vector<uint16_t>& px, unsigned w, unsigned h) {
    FILE* f = fopen(path, "wb");
    if (!f) return std::string("error cannot create ") + path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return std::string("error cannot write ") + path;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(w * 3);
    for (unsigned y = 0; y < h; y++) {
        for (unsigned x = 0; x < w; x++) {
            uint16_t v = px[y * w + x];
            unsigned r = v >> 11, g5 = v >> 5 & 0x3F, b = v & 0x1F;
            row[x * 3] = uint8_t(r << 3 | r >> 2);
            row[x * 3 + 1] = uint8_t(g5 << 2 | g5 >> 4);
            row[x * 3 + 2] = uint8_t(b << 3 | b >> 2);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    bool ok = fclose(f) == 0;
    return ok ? "ok " + std::to_string(w) + "x" + std::to_string(h) : std::string("error cannot write ") + path;
}

std::string control(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "screenshot") {
        std::vector<uint16_t> px;
        unsigned w, h;
        std::string why = lcd_frame(&px, &w, &h);
        if (!why.empty()) return "error " + why;
        return png_write(args[1].c_str(), px, w, h);
    }
    if (args.size() == 1 && args[0] == "text") {
        // One line: the rows after "ok", each behind a tab (console text holds none).
        std::vector<std::string> lines;
        std::string why = lcd_text(&lines);
        if (!why.empty()) return "error " + why;
        std::string reply = "ok";
        for (const std::string& l : lines)
            reply += "\t" + l;
        return reply;
    }
    if (args.size() == 1 && args[0] == "status") {
        LcdState s = lcd_state();
        char buf[160];
        snprintf(buf, sizeof buf, "ok %s dma %s frames %llu timing0 %#x timing2 %#x",
                 s.enabled ? "on" : "off", s.dma_enabled ? "on" : "off",
                 (unsigned long long)s.frames, s.timing0, s.timing2);
        return buf;
    }
    if (args.size() == 2 && args[0] == "frame-done" && (args[1] == "never" || args[1] == "normal")) {
        lcd_never_done(args[1] == "never");
        return "ok";
    }
    return "error usage: lcd screenshot FILE | lcd text | lcd status | lcd frame-done normal|never";
}

}  // namespace

std::string lcd_frame(std::vector<uint16_t>* out, unsigned* width, unsigned* height) {
    models_lock();
    bool on = g.reg[LCD_CONTROL / 4] & LCD_ENABLE, dma_on = d(LDMA_CCR) & LDMA_ENABLE;
    uint32_t palette = addr(LDMA_TOP_B1), top = addr(LDMA_TOP_B2), bottom = addr(LDMA_BOT_B2);
    uint32_t en = d(LDMA_EN_B2), fn = d(LDMA_FN_B2);
    int16_t ei = int16_t(d(LDMA_EI_B2));
    int32_t fi = int32_t(uint32_t(d(LDMA_FI_B2_U)) << 16 | d(LDMA_FI_B2));
    bool internal = d(LDMA_CTRL) & LDMA_CTRL_INTERNAL_PORT;
    uint32_t timing0 = g.reg[LCD_TIMING0 / 4], timing1 = g.reg[LCD_TIMING1 / 4];
    models_unlock();
    if (!on || !dma_on) return "the LCD is off";
    // Pixels per line and lines are programmed less one.
    unsigned w = (timing0 & 0x3FF) + 1, h = (timing1 & 0x3FF) + 1;
    if (en * fn != w * h || !w || !h) return "the DMA block does not match the panel timing";
    auto readable = [&](uint32_t a, uint32_t len) {
        return internal ? is_sram(a, len) : is_sdram(a, len);
    };
    if (!readable(palette, 2)) return "the palette lies outside the memory port";
    uint16_t code;
    memcpy(&code, phys(palette, 2), 2);
    if ((code >> 12 & 7) != 4) return "the palette does not select 16 bits per pixel";
    out->resize(size_t(w) * h); // every pixel is written below
    uint32_t a = top;
    size_t n = size_t(w) * h;
    uint16_t* px = out->data();
    // A frame of the block is en elements at one step apart: its span is checked and found once.
    // When the frame step is the element step the frames form one run.
    int64_t step = element_step(ei);
    if (frame_step(ei, fi) == step) {
        en *= fn;
        fn = 1;
    }
    for (uint32_t f = 0, k = 0; f < fn; f++) {
        int64_t last = int64_t(a) + step * (en - 1);
        int64_t low = step < 0 ? last : a, high = step < 0 ? a : last;
        if (low < 0 || high + 2 > int64_t(1) << 32 || !readable(uint32_t(low), uint32_t(high + 2 - low)))
            return "the frame lies outside the memory port";
        const uint8_t* src = phys(uint32_t(low), uint32_t(high + 2 - low)) + (int64_t(a) - low);
        // The panel is turned: scan order runs from the bottom right, so a frame read from its
        // last pixel back to its first (the driver's step) is a plain copy.
        uint16_t* dst = px + (n - 1 - k);
        if (step == -2) {
            memcpy(dst - (en - 1), src - 2 * int64_t(en - 1), size_t(en) * 2);
        } else {
            for (uint32_t e = 0; e < en; e++)
                memcpy(dst - e, src + step * int64_t(e), 2);
        }
        k += en;
        a = uint32_t(last + frame_step(ei, fi));
    }
    if (a != bottom) return "the DMA scan does not end at its bottom address";
    *width = w;
    *height = h;
    return "";
}

LcdState lcd_state() {
    models_lock();
    LcdState s{bool(g.reg[LCD_CONTROL / 4] & LCD_ENABLE), bool(d(LDMA_CCR) & LDMA_ENABLE), frames_now(),
               g.reg[LCD_TIMING0 / 4], g.reg[LCD_TIMING2 / 4], g.reg[LCD_STATUS / 4]};
    models_unlock();
    return s;
}

void lcd_never_done(bool never) {
    models_lock();
    g.never_done = never;
    models_unlock();
}

void lcd_model_init() {
    g.~Lcd();
    new (&g) Lcd();
    map_device(kLcdBase, LCD_SIZE, &kLcdOps, nullptr, "LCD controller");
    map_device(kLcdDmaBase, LDMA_SIZE, &kDmaOps, nullptr, "LCD DMA channel");
    control_register("lcd", control,
                     "screenshot FILE | text | status | frame-done normal|never");
}

}  // namespace sim
