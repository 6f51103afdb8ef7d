// The debug channel: over the "Kernel Debug" USB device once started with its setting on, else
// over the board's debug byte port (a data register and a status register).
#include "ruda/omap/debug/dbgchan.h"

#include "ruda/arm/cpu.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/debug/dbgport_regs.h"
#include "ruda/omap/usb/usbdbg.h"

namespace {

constexpr u32 kPortPhys = regblock::debug_port.phys;

u32 port = kPortPhys;
u32 mapped_port; // the port's mapping once the memory unit is on (0 before)
bool usb_up;     // the USB device carries the channel

} // namespace

// At early start the port is reached at its physical address; once the memory unit is on, through
// one uncached mapping made at the first initialisation after it.
void dbgchan_init(int mode) {
    if (usbdbg_function_enabled) {
        if (mode == -1 && !usb_up) {
            usbdbg_init();
            usb_up = true;
        }
        return;
    }
    if (!vm_paging_on) {
        port = kPortPhys;
        return;
    }
    if (!mapped_port) {
        u32 va = vmem_map_physical(0, kPortPhys, regblock::debug_port.length, 3);
        if (is_error(va)) return; // keeps the previous address: nothing better to print through
        mapped_port = va;
    }
    port = mapped_port;
}

void dbgchan_putc(int c) {
    if (usbdbg_function_enabled) {
        u8 b = u8(c);
        if (usb_up) usbdbg_write(&b, 1);
        return;
    }
    while (!(reg_read32(port + DBGPORT_STATUS) & DBGPORT_TX_READY)) {
    }
    reg_write32(port + DBGPORT_DATA, u32(u8(c)));
}

int dbgchan_poll() {
    if (usbdbg_function_enabled) {
        u8 b;
        return usb_up && usbdbg_poll_char(&b) ? b : -1;
    }
    if (!(reg_read32(port + DBGPORT_STATUS) & DBGPORT_RX_READY)) return -1;
    return int(reg_read32(port + DBGPORT_DATA) & 0xFF);
}

int dbgchan_getc() {
    if (usbdbg_function_enabled) {
        u8 b;
        return usb_up && usbdbg_read(&b, 1) ? b : -1;
    }
    for (;;) {
        int c = dbgchan_poll();
        if (c >= 0) return c;
        arm_wfi();
    }
}

int dbgchan_read() {
    if (usbdbg_function_enabled && !usb_up) return -1;
    return dbgchan_getc();
}

void dbgchan_mmu_hook() {}

bool dbgchan_usb_up() {
    return usb_up;
}
