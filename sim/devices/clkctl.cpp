// Clock-control block of the MPU (0xFFFECE00): ARM_CKCTL at 0 (ARM divider exponent in bits
// 5:4, traffic-controller exponent in bits 9:8), the idle controls at 4 and 8, the ARM reset
// control at 0x10 (bit 3 resets the handset) and DPLL1 control at 0x100 (multiplier in bits
// 11:7, divider - 1 in bits 6:5, enable bit 4; lock bit 0 follows the enable at once).
#include <cstring>

#include "ruda/omap/board/board_regs.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr uint32_t kBase = regblock::clocks.phys;
constexpr uint32_t kSize = 0x104;
constexpr uint32_t kResetControl = 0x10;
constexpr uint32_t kSoftwareReset = 1u << 3;
constexpr uint32_t kDpll1 = 0x100;
constexpr uint16_t kDpllEnable = 1u << 4;
constexpr uint16_t kDpllLocked = 1u << 0;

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
    if (off == kDpll1) {
        uint16_t v = uint16_t(value);
        put16(kDpll1, (v & kDpllEnable) ? uint16_t(v | kDpllLocked) : uint16_t(v & ~kDpllLocked));
    }
    if (off == kResetControl && (value & kSoftwareReset)) reset();
}

const DeviceOps kOps = {ck_read, ck_write};

} // namespace

void clkctl_init() {
    memset(g_regs, 0, sizeof g_regs);
    // 13 MHz x 30 / 2 = 195 MHz for the ARM, half of it for the traffic controller.
    put16(0, 1u << 8);
    put16(kDpll1, uint16_t(30u << 7 | 1u << 5 | kDpllEnable | kDpllLocked));
    map_device(kBase, kSize, &kOps, nullptr, "clock control");
}

} // namespace sim
