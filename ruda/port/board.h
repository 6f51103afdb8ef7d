// Board services used by the kernel core.
#pragma once

// Reset the handset.
[[noreturn]] void board_reboot();
