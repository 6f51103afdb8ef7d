// The board file: status LED, vibrator motor and die identification.
#include "ruda/omap/3.2/crvl/crvl_board.h"

#include "ruda/arm/regs.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/port/neighbours/neighbours.h"

namespace {

constexpr u32 kConfigDieLow = 0x0C;
constexpr u32 kConfigDieHigh = 0x08;
constexpr u32 kConfigLedSelect = 0x10; // bits 28-29
constexpr u32 kConfigPins98 = 0x98;
constexpr u32 kLedSelectShift = 28;
constexpr u32 kLedSelectMask = 3u << kLedSelectShift;

constexpr u32 kLedControl = 0;
constexpr u32 kLedEnable = 1;

u32 config(u32 offset) {
    return dev_base(DEV_CONFIG) + offset;
}
u32 led(u32 offset) {
    return dev_base(DEV_LED_PULSE) + offset;
}

constexpr u32 kVibratorLine = 145;

} // namespace

void led_pulse_config(u32 on, u32 a, u32 b) {
    reg_write8(led(kLedControl), 0);
    reg_write8(led(kLedControl), 0x40);
    reg_write8(led(kLedControl), u8(0x40 | (on & 1) << 7 | (b & 7) << 3 | (a & 7)));
}

void led_enable() {
    reg_write8(led(kLedEnable), 1);
}
void led_disable() {
    reg_write8(led(kLedEnable), 0);
}

u32 led_output_select(u32 mode) {
    u32 v = reg_read32(config(kConfigLedSelect));
    reg_write32(config(kConfigLedSelect), (v & ~kLedSelectMask) | (mode & 3) << kLedSelectShift);
    return (v & kLedSelectMask) >> kLedSelectShift;
}

void board_led_init() {
    reg_clear32(config(kConfigLedSelect), kLedSelectMask);
    reg_clear32(config(kConfigPins98), 0xEE0);
    reg_write8(led(kLedEnable), 0);
    reg_write8(led(kLedControl), 0);
}

u32 vibrator_set(u32 on) {
    if (on) {
        gpio_write(kVibratorLine, 1);
        gpio_set_output(kVibratorLine);
    } else {
        gpio_set_input(kVibratorLine);
    }
    return 1;
}

u64 chip_die_id() {
    return u64(reg_read32(config(kConfigDieHigh))) << 32 | reg_read32(config(kConfigDieLow));
}
