// Clock-control block of the MPU (ARM_CKCTL and its neighbours at 0xFFFECE00): a register file,
// with the software-reset bit of the ARM reset control (offset 0x10, bit 3) resetting the
// handset.
#include <cstring>

#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0xFFFECE00u;
constexpr uint32_t kSize = 0x104;
constexpr uint32_t kResetControl = 0x10;
constexpr uint32_t kSoftwareReset = 1u << 3;

uint8_t g_regs[kSize + 4];

uint32_t ck_read(void*, uint32_t off, unsigned size) {
    uint32_t v = 0;
    memcpy(&v, g_regs + off, size);
    return v;
}

void ck_write(void*, uint32_t off, uint32_t value, unsigned size) {
    memcpy(g_regs + off, &value, size);
    if (off == kResetControl && (value & kSoftwareReset)) reset();
}

const DeviceOps kOps = {ck_read, ck_write};

}  // namespace

void clkctl_init() { map_device(kBase, kSize, &kOps, nullptr, "clock control"); }

}  // namespace sim
