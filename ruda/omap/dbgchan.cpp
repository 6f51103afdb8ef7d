// The debug channel over the board's debug byte port (the USB channel's transport is not built
// yet): a data register and a status register.
#include "ruda/omap/dbgchan.h"

#include "ruda/arm/cpu.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/vmem.h"

namespace {

constexpr u32 kPortPhys = 0xFFFDF000u;
constexpr u32 kData = 0x0, kStatus = 0x4;
constexpr u32 kRxReady = 1, kTxReady = 2;

u32 port = kPortPhys;
u32 mapped_port; // the port's mapping once the memory unit is on (0 before)

}  // namespace

// At early start the port is reached at its physical address; once the memory unit is on, through
// one uncached mapping made at the first initialisation after it.
void dbgchan_init(int) {
    if (!vm_paging_on) {
        port = kPortPhys;
        return;
    }
    if (!mapped_port) {
        u32 va = vmem_map_physical(0, kPortPhys, 8, 3);
        if (is_error(va)) return; // keeps the previous address: nothing better to print through
        mapped_port = va;
    }
    port = mapped_port;
}

void dbgchan_putc(int c) {
    while (!(reg_read32(port + kStatus) & kTxReady)) {
    }
    reg_write32(port + kData, u32(u8(c)));
}

int dbgchan_poll() {
    if (!(reg_read32(port + kStatus) & kRxReady)) return -1;
    return int(reg_read32(port + kData) & 0xFF);
}

int dbgchan_getc() {
    for (;;) {
        int c = dbgchan_poll();
        if (c >= 0) return c;
        arm_wfi();
    }
}
