// The board file: status LED, vibrator motor and die identification.
#include "ruda/omap/crvl_board.h"

#include "ruda/arm/regs.h"
#include "ruda/port/neighbours.h"

namespace {

constexpr u32 kConfigRegs = 0xFFFE1000u;
constexpr u32 kConfigDieLow = kConfigRegs + 0x0C;
constexpr u32 kConfigDieHigh = kConfigRegs + 0x08;
constexpr u32 kConfigLedSelect = kConfigRegs + 0x10; // bits 28-29
constexpr u32 kConfigPins98 = kConfigRegs + 0x98;
constexpr u32 kLedSelectShift = 28;
constexpr u32 kLedSelectMask = 3u << kLedSelectShift;

constexpr u32 kLedPulse = 0xFFFBA800u;
constexpr u32 kLedControl = kLedPulse + 0;
constexpr u32 kLedEnable = kLedPulse + 1;

constexpr u32 kVibratorLine = 145;

} // namespace

void led_pulse_config(u32 on, u32 a, u32 b) {
    reg_write8(kLedControl, 0);
    reg_write8(kLedControl, 0x40);
    reg_write8(kLedControl, u8(0x40 | (on & 1) << 7 | (b & 7) << 3 | (a & 7)));
}

void led_enable() {
    reg_write8(kLedEnable, 1);
}
void led_disable() {
    reg_write8(kLedEnable, 0);
}

u32 led_output_select(u32 mode) {
    u32 v = reg_read32(kConfigLedSelect);
    reg_write32(kConfigLedSelect, (v & ~kLedSelectMask) | (mode & 3) << kLedSelectShift);
    return (v & kLedSelectMask) >> kLedSelectShift;
}

void board_led_init() {
    reg_clear32(kConfigLedSelect, kLedSelectMask);
    reg_clear32(kConfigPins98, 0xEE0);
    reg_write8(kLedEnable, 0);
    reg_write8(kLedControl, 0);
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
    return u64(reg_read32(kConfigDieHigh)) << 32 | reg_read32(kConfigDieLow);
}
