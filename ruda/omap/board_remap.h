// The board's device registers once the memory-management unit is on.
#pragma once

void board_remap_devices();
