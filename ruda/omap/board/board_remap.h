// The board's device registers once the memory-management unit is on.
#pragma once

#include "ruda/port/types.h"

// Maps every block of the register table uncached into the kernel space and stores the virtual
// addresses in the table's words, allocates the FAT code's zero page, then maps the board's own
// block (board_map_block). Called by vmem_init right after the unit is on.
void board_remap_devices();

// Maps the board's 28-byte register block at 0xFFFB6800 and keeps its address
// (board_block_base).
void board_map_block();
u32 board_block_base();
