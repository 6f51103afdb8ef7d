// Pin multiplexing and the pin tables, with the state saved and restored around sleep.
#include "ruda/arm/regs.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/gpio/gpio.h"

namespace {
constexpr u32 kHighestTableLine = 168;

struct SavedPins {
    u32 data_out[GPIO_BANKS];
    u32 direction[GPIO_BANKS];
    u32 pinmux[PINMUX_WORDS];
};
SavedPins g_saved;

u32 pinmux_reg(u32 index) {
    return dev_base(DEV_PINCONF) + PINMUX_FIRST + 4 * index;
}
} // namespace

void pinmux_select(u32 code) {
    u32 index = code & 0xF, mode = (code >> 4) & 7, field = (code >> 7) & 7;
    if (index >= PINMUX_WORDS) return; // no such register: a bad code changes nothing
    u32 at = pinmux_reg(index), shift = 4 * field + 1;
    reg_write32(at, (reg_read32(at) & ~(7u << shift)) | mode << shift);
}

void pin_table_apply(const PinEntry* table, u32 count) {
    for (u32 i = 0; i < count; i++) {
        const PinEntry& e = table[i];
        pinmux_select(u16(e.pin_code));
        if (e.gpio_line > kHighestTableLine) continue;
        if (e.flags & PIN_OUTPUT) {
            gpio_set_output(e.gpio_line);
            gpio_write(e.gpio_line, e.flags & PIN_HIGH);
        } else {
            gpio_set_input(e.gpio_line);
        }
    }
}

void pins_save_apply(const PinEntry* table, u32 count) {
    for (u32 b = 0; b < GPIO_BANKS; b++) {
        g_saved.data_out[b] = reg_read32(gpio_bank(b) + GPIO_DATA_OUT);
        g_saved.direction[b] = reg_read32(gpio_bank(b) + GPIO_DIRECTION);
    }
    for (u32 i = 0; i < PINMUX_WORDS; i++)
        g_saved.pinmux[i] = reg_read32(pinmux_reg(i));
    pin_table_apply(table, count);
}

void pins_restore() {
    for (u32 i = 0; i < PINMUX_WORDS; i++)
        reg_write32(pinmux_reg(i), g_saved.pinmux[i]);
    for (u32 b = 0; b < GPIO_BANKS; b++) {
        reg_write32(gpio_bank(b) + GPIO_DIRECTION, g_saved.direction[b]);
        reg_write32(gpio_bank(b) + GPIO_DATA_OUT, g_saved.data_out[b]);
    }
}
