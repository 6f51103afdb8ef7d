// The LCD core: the board's display record, mode set and frame buffer in internal SRAM, the
// controller and its LCD DMA channel (the channel scans the frame from its last pixel back to
// its first, so the turned panel shows it upright), suspend and resume, the viewfinder hooks.
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/hw/vid/lcdcore-arm/lcd.h"
#include "ruda/hw/vid/lcdcore-arm/lcd_regs.h"
#include "ruda/omap/board/clock_regs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kSramFrame = 0x20001000u, kSramBase = 0x20000000u, kInternalPortSpan = 0x33333;
constexpr u32 kFrameAttrs = 15;

const LcdPanelParams kPanel = {50, 16, 16, 0, 0, 1, 1, 176, 30, 30, 220, 2, 4, 4,
                               {255, 0, 1, 1, 1, 1}};
const GrlMode kModes[1] = {{"176x220x16", 0, 6, 176, 220, &kPanel}};

bool g_suspended;
u32 g_frame_phys; // physical address of the allocation base

void set16(u32 at, u16 bits) {
    reg_write16(at, u16(reg_read16(at) | bits));
}
void clear16(u32 at, u16 bits) {
    reg_write16(at, u16(reg_read16(at) & ~bits));
}

void wait_ms(u32 ms) {
    sleep_ticks(u64(ms) * 6500);
}

void set_address(u32 off, u32 pa, const char* which, void* va) {
    reg_write16(lcd_dma_reg(off), u16(pa));
    reg_write16(lcd_dma_reg(off + 2), u16(pa >> 16));
    kprintf("setting %s to %p %p: %p %p\n", which, va, (void*)uptr(pa),
            (void*)uptr(reg_read16(lcd_dma_reg(off))), (void*)uptr(reg_read16(lcd_dma_reg(off + 2))));
}

u32 phys_of(const GrlDisplay* d, const void* p) {
    return g_frame_phys + u32(static_cast<const u8*>(p) - static_cast<const u8*>(d->allocation_base));
}

bool lcd_on() {
    return reg_read32(lcd_reg(LCD_CONTROL)) & LCD_ENABLE;
}

} // namespace

GrlDisplay toppoly_lcd = {
    "ToppolyLcd", "com.veltra.hw.vid.NativeDisplay", kModes, 1, 0, 0, 0, 0, {}, nullptr, 0,
    nullptr, 0, 0, 0, 0, display_enable, display_disable, nullptr, lcd_set_mode, lcd_update,
    nullptr, crvlDisplay_brightness, nullptr, crvlDisplay_power, display_backlight, nullptr,
};

u32 display_enable(GrlDisplay* d) {
    if (d->mode.width) lcd_enable(d);
    crvlDisplay_power(d, 1, 1);
    return crvlDisplay_brightness(d, 2, 100);
}

void display_disable(GrlDisplay*) {
    lcd_disable();
}

u32 lcd_set_mode(GrlDisplay* d, const GrlMode* mode) {
    if (!mode->panel) {
        if (d->mode.width) {
            lcd_disable();
            memset(&d->mode, 0, sizeof d->mode);
        }
        return 1;
    }
    if (d->mode.width && d->allocation_base) d->allocation_base = nullptr; // forgotten, not unmapped
    d->mode = *mode;
    const auto* p = static_cast<const LcdPanelParams*>(mode->panel);
    u32 frame = (u32(p->pixels_per_line) * p->bits_per_pixel / 8) * p->lines;
    u32 rc = lcd_allocBuffers(d, frame);
    if (rc) panic("ruda/hw/vid/lcdcore-arm", 108, "lcd_allocBuffers: %R", rc);
    lcd_enable(d);
    return 1;
}

void lcd_update(GrlDisplay*, GrlDamage*) {
    dcache_flush_all();
}

u32 crvlDisplay_brightness(GrlDisplay*, u32 on, u32 adjustment) {
    kprintf("%s(on=%d,adj=%d)\n", "crvlDisplay_brightness", on, adjustment);
    if (on == 2) adjustment = 100;
    backlight_set(on, adjustment);
    return adjustment;
}

u32 crvlDisplay_power(GrlDisplay*, u32 set, u32 on) {
    kprintf("%s(set=%d,on=%d)\n", "crvlDisplay_power", set, on);
    return 1;
}

void display_backlight(u32 on) {
    backlight_set(on, backlight_level());
}

u32 lcd_allocBuffers(GrlDisplay* d, u32 frame_size) {
    u32 bpp = static_cast<const LcdPanelParams*>(d->mode.panel)->bits_per_pixel;
    u32 header = bpp == 8 ? 256 : 16;
    u16 code = bpp == 2 ? 1 : bpp == 4 ? 2 : bpp == 8 ? 3 : (bpp >= 12 && bpp <= 16) ? 4 : 0;
    u32 va = vmem_map_physical(0, kSramFrame, 2 * (frame_size + header), kFrameAttrs);
    if (is_error(va)) {
        d->allocation_base = nullptr;
        return va;
    }
    g_frame_phys = kSramFrame;
    auto* base = reinterpret_cast<u8*>(uptr(va));
    memset(base, 0, header);
    u16 first = u16(code << 12);
    memcpy(base, &first, 2);
    d->allocation_base = base;
    d->pixels = base + header;
    d->frame_size = frame_size;
    d->frame_end = base + header + frame_size;
    kprintf("%p->fbuf = %p\n", (void*)d, d->pixels);
    return 0;
}

void lcd_enable(GrlDisplay* d) {
    lcd_disable();
    for (u32 line = 59; line <= 61; line++) {
        gpio_write(line, 1);
        gpio_set_output(line);
    }
    static const u16 kPins[] = {0xFF83, 0xFE04, 0xFD84, 0xFD04, 0xFC84, 0xFC04, 0xFE1A};
    for (u16 code : kPins)
        pinmux_select(code);
    u32 ck = dev_base(DEV_CLOCKS);
    reg_write16(ck + CLK_ARM_CKCTL, u16((reg_read16(ck + CLK_ARM_CKCTL) & ~0xCu) | 1u << 2));
    reg_write16(ck + CLK_IDLECT2, u16((reg_read16(ck + CLK_IDLECT2) | 0x8u) & ~0x100u));

    const auto* p = static_cast<const LcdPanelParams*>(d->mode.panel);
    u32 lcd_clock = clock_peripheral_rate() / 2;
    u32 lines = p->lines + p->vsync + p->vback + p->vfront;
    u32 dots = p->pixels_per_line + p->hsync + p->hback + p->hfront;
    kprintf("desired HZ=%d pclk=%d\n", p->refresh_hz, p->refresh_hz * lines * dots);
    bool toppoly = panel_is_toppoly() == 1;
    u32 div = lcd_clock / (toppoly ? 4600000 : 2750000);
    if (!div) div = 1;
    u32 clk = lcd_clock / div;
    kprintf("lcdclock = %d clockdiv = %d CLK = %d.%d Mhz Refresh = %dHz\n", lcd_clock, div,
            clk / 1000000, clk % 1000000, clk / 48972);
    reg_write32(lcd_reg(LCD_TIMING0), 0x091320AF);
    reg_write32(lcd_reg(LCD_TIMING1), 0x030608DB);
    reg_write32(lcd_reg(LCD_TIMING2), div | (toppoly ? 0x02300000u : 0x02700000u));

    reg_write16(lcd_dma_reg(LDMA_CCR), 0);
    reg_write16(lcd_dma_reg(LDMA_CCR), 0x400);
    reg_write16(lcd_dma_reg(LDMA_CCR), 0);
    reg_write16(lcd_dma_reg(LDMA_CCR), 0x400);
    reg_write16(lcd_dma_reg(LDMA_LCH_CTRL), 4);
    reg_write16(lcd_dma_reg(LDMA_CSDP), 0x141);
    set16(lcd_dma_reg(LDMA_CSDP), 0xA800);
    set16(lcd_dma_reg(LDMA_CCR), 0xB340);
    reg_write16(lcd_dma_reg(LDMA_EN_B1), 16);
    reg_write16(lcd_dma_reg(LDMA_FN_B1), 1);
    reg_write16(lcd_dma_reg(LDMA_EI_B1), 0);
    reg_write16(lcd_dma_reg(LDMA_FI_B1), 0);
    reg_write16(lcd_dma_reg(LDMA_FI_B1_U), 0);
    reg_write16(lcd_dma_reg(LDMA_EN_B2), 176);
    reg_write16(lcd_dma_reg(LDMA_FN_B2), 220);
    reg_write16(lcd_dma_reg(LDMA_EI_B2), u16(-3));
    reg_write16(lcd_dma_reg(LDMA_FI_B2), 0);
    reg_write16(lcd_dma_reg(LDMA_FI_B2_U), 0);
    reg_write16(lcd_dma_reg(LDMA_CTRL), g_frame_phys - kSramBase < kInternalPortSpan ? LDMA_CTRL_INTERNAL_PORT | 1 : 1);

    auto* pixels = static_cast<u8*>(d->pixels);
    set_address(LDMA_TOP_B1, phys_of(d, d->allocation_base), "top", d->allocation_base);
    set_address(LDMA_TOP_B2, phys_of(d, pixels + d->frame_size - 2), "top", pixels + d->frame_size - 2);
    set_address(LDMA_BOT_B2, phys_of(d, pixels) - 2, "bottom", pixels - 2);

    set16(lcd_dma_reg(LDMA_CCR), LDMA_ENABLE);
    reg_write32(lcd_reg(LCD_CONTROL), LCD_ACTIVE_MATRIX);
    lcd_panel_on();
    u32 dma = dev_base(DEV_SYSTEM_DMA);
    clear16(dma + DMA_GCR, 0x8);
    reg_write16(ck + CLK_IDLECT2, u16(reg_read16(ck + CLK_IDLECT2) | 0x8u));
    reg_write32(lcd_reg(LCD_CONTROL), reg_read32(lcd_reg(LCD_CONTROL)) | LCD_ENABLE);
    set16(dma + DMA_GCR, 0x8);
    kprintf("LCDCTL=%ux\n", reg_read32(lcd_reg(LCD_CONTROL)));
    kprintf("Lcd_enable done\n");
}

void lcd_disable() {
    kprintf("lcd_disable\n");
    reg_write32(lcd_reg(LCD_STATUS), 0xFFFF);
    if (lcd_on()) {
        kprintf("lcd enabled\n");
        reg_write32(lcd_reg(LCD_CONTROL), reg_read32(lcd_reg(LCD_CONTROL)) & ~LCD_ENABLE);
        if (reg_read32(lcd_reg(LCD_STATUS)) & LCD_FRAME_DONE) {
            kprintf("broken lcd\n");
            wait_ms(100);
        }
        u32 n = 1000;
        while (n && !(reg_read32(lcd_reg(LCD_STATUS)) & LCD_FRAME_DONE)) {
            wait_ms(1);
            n--;
        }
        kprintf("n=%d\n", n);
    }
    reg_write32(lcd_reg(LCD_STATUS), 0xFFFF);
    clear16(lcd_dma_reg(LDMA_CCR), LDMA_ENABLE);
}

void lcd_suspend() {
    if (!lcd_on()) return;
    g_suspended = true;
    lcd_disable();
    lcd_panel_off();
}

void lcd_resume() {
    if (!g_suspended) return;
    // The LCD DMA enable bit that the disable cleared is set again too: without it the
    // controller would scan nothing after a resume.
    set16(lcd_dma_reg(LDMA_CCR), LDMA_ENABLE);
    reg_write32(lcd_reg(LCD_CONTROL), reg_read32(lcd_reg(LCD_CONTROL)) | LCD_ENABLE);
    g_suspended = false;
    lcd_panel_wake();
}

void lcd_stop() {
    reg_write32(lcd_reg(LCD_CONTROL), reg_read32(lcd_reg(LCD_CONTROL)) & ~LCD_ENABLE);
    clear16(lcd_dma_reg(LDMA_CCR), LDMA_ENABLE);
}

void lcd_start() {
    reg_write32(lcd_reg(LCD_CONTROL), reg_read32(lcd_reg(LCD_CONTROL)) | LCD_ENABLE);
    set16(lcd_dma_reg(LDMA_CCR), LDMA_ENABLE);
}

u32 lcd_viewfinder_origin(u32 x, u32 y, u32* out_address, u32* out_count) {
    const GrlDisplay& d = toppoly_lcd;
    out_address[0] = u32(uptr(d.pixels)) + d.mode.width * (d.mode.height - y) + (d.mode.width - x);
    out_count[0] = d.mode.width - x;
    return x;
}

u32 lcd_viewfinder_done(u32 value) {
    return value;
}

GrlDisplay* grl_primary_display = &toppoly_lcd;
