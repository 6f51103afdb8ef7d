// Clock-control block of the MPU (registers in ruda/omap/board/clock_regs.h): the ARM reset
// control's software-reset bit resets the handset, and DPLL1's lock bit follows its enable at
// once; the other words only store.
#include <cstring>

#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/board/clock_regs.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr uint32_t kBase = regblock::clocks.phys;
constexpr uint32_t kSize = regblock::clocks.length;

uint8_t g_regs[kSize + 4];

void put16(uint32_t off, uint16_t v) {
    memcpy(g_regs + off, &v, 2);
}

uint32_t ck_read(void*, uint32_t off, unsigned size) {
    uint32_t v = 0;
    memcpy(&v, g_regs + off, size);
    return v;
}

void ck_write(void*, uint32_t off, uint32_t value, unsigned size) {
    memcpy(g_regs + off, &value, size);
    if (off == CLK_DPLL1) {
        uint16_t v = uint16_t(value);
        put16(CLK_DPLL1, (v & CLK_DPLL_ENABLE) ? uint16_t(v | CLK_DPLL_LOCKED)
                                               : uint16_t(v & ~CLK_DPLL_LOCKED));
    }
    if (off == CLK_RESET_CONTROL && (value & CLK_SOFTWARE_RESET)) reset();
}

const DeviceOps kOps = {ck_read, ck_write};

} // namespace

void clkctl_init() {
    memset(g_regs, 0, sizeof g_regs);
    // 13 MHz x 30 / 2 = 195 MHz for the ARM, half of it for the traffic controller.
    put16(CLK_ARM_CKCTL, 1u << CLK_TC_DIVIDER_SHIFT);
    put16(CLK_DPLL1, uint16_t(clk_dpll_word(30, 2) | CLK_DPLL_LOCKED));
    map_device(kBase, kSize, &kOps, nullptr, "clock control");
}

} // namespace sim
