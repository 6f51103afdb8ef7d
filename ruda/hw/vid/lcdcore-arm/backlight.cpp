// The backlight: the PWL pulse-width light's level byte and enable bit.
#include "ruda/arm/regs.h"
#include "ruda/hw/vid/lcdcore-arm/lcd.h"
#include "ruda/hw/vid/lcdcore-arm/lcd_regs.h"
#include "ruda/port/print/print.h"

namespace {

u32 g_level; // the last non-zero percentage

u32 get_brightness(u32) {
    return backlight_level();
}
void set_brightness(u32, u32 on, u32 brightness) {
    backlight_set(on, brightness);
}
DisplayBrightnessOps g_ops = {0, get_brightness, set_brightness};

} // namespace

DisplayBrightnessOps* display_brightness_ops = &g_ops;

u32 backlight_level() {
    return g_level;
}

void backlight_set(u32 on, u32 percentage) {
    u32 pwl = dev_base(DEV_PWL);
    if (on) {
        if (percentage) g_level = percentage;
        s32 level = (256 * s32(percentage) - 256) / 100;
        if (level < 0) level = 0; // a percentage of 0 is the dimmest light, not a wrapped byte
        reg_write8(pwl, u8(level));
        reg_write8(pwl + 1, u8(reg_read8(pwl + 1) | 1));
        kprintf("Backlight On level %d brightness %d\n", level, percentage);
    } else {
        kprintf("Backlight Off\n");
        reg_write8(pwl, 0);
        reg_write8(pwl + 1, 0);
    }
}
