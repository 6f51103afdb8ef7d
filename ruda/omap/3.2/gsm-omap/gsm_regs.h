// The modem processor's registers as the handset sees them, used by the modem link's driver and
// the modem's model: the mailbox area (16-bit registers at regblock::modem_mailbox) and the
// modem's memory-management unit (32-bit registers at regblock::modem_mmu).
#pragma once

#include "ruda/port/types.h"

// Mailbox registers: a doorbell bit per mailbox to the modem, a pending bit per mailbox from it
// (written 1 clears), the control register that starts and stops the modem, and the modem's
// state. Message n from the modem lies at MB_FROM_MODEM + MB_SLOT_STRIDE * n, to it at
// MB_TO_MODEM + MB_SLOT_STRIDE * n.
constexpr u32 MB_DOORBELL = 0x000, MB_PENDING = 0x002, MB_CONTROL = 0x004, MB_STATE = 0x006;
constexpr u32 MB_FROM_MODEM = 0x400, MB_TO_MODEM = 0x410, MB_SLOT_STRIDE = 32;
// The control register: bit 0 runs the modem; with it, the start value 0x0A4n gives the size of
// the code memory in bits 3-1.
constexpr u16 MB_CONTROL_RUN = 1, MB_CONTROL_START_MASK = 0xFFF0, MB_CONTROL_START = 0x0A40;
constexpr u16 GSM_STATE_RUNNING = 6;
constexpr u32 GSM_IRQ_LINE = 4; // level 1: a message from the modem

// The memory unit: an entry is written as kind, modem address, physical address >> 16 and
// attributes, then locked at its place; writing MMU_RESET starts a new table.
constexpr u32 MMU_CONTROL = 0x08, MMU_LOCK_BASE = 0x24, MMU_LOCK = 0x28, MMU_KIND = 0x2C,
              MMU_VIRT = 0x30, MMU_PHYS = 0x34, MMU_ATTRS = 0x38, MMU_RESET = 0x3C;
constexpr u32 MMU_ENTRY_STEP = 1040;
