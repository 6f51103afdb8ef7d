// Reset of the handset through the software-reset bit of the ARM reset control.
#include "ruda/arm/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/port/board.h"

namespace {
constexpr u32 kArmRegs = 0xFFFECE00u;
constexpr u32 kArmResetControl = kArmRegs + 0x10;
constexpr u32 kSoftwareReset = 1u << 3;
}  // namespace

void board_reboot() {
    reg_write32(kArmResetControl, reg_read32(kArmResetControl) | kSoftwareReset);
    panic(__FILE__, __LINE__, "reboot failed");
}
