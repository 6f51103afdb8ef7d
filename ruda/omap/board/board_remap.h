// The board's device registers once the memory-management unit is on.
#pragma once

#include "ruda/port/board/board.h"
#include "ruda/port/types.h"

// board_remap_devices (ruda/port/board/board.h) maps the register table, then calls
// board_map_block.

// Maps the board's 28-byte register block at 0xFFFB6800 and keeps its address
// (board_block_base).
void board_map_block();
u32 board_block_base();
