// Board services used by the kernel core.
#pragma once

// Reset the handset.
[[noreturn]] void board_reboot();
// Only the software-reset bit of the ARM reset control: no shutdown of the peripherals.
void board_software_reset();
