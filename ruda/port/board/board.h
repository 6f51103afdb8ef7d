// Board services used by the kernel core.
#pragma once

// Maps every block of the register table uncached into the kernel space and stores the virtual
// addresses in the table's words, allocates the FAT code's zero page, then maps the board's own
// block. Called by vmem_init right after the unit is on.
void board_remap_devices();

// Reset the handset.
[[noreturn]] void board_reboot();
// Only the software-reset bit of the ARM reset control: no shutdown of the peripherals.
void board_software_reset();
