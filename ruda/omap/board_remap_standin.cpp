// Provisional register remap until the board's register table lands: the on-chip register
// window (0xFFFB0000 up to the vector page) stays at its physical addresses, so that drivers
// that still use physical register addresses keep working with the unit on.
#include "ruda/omap/board_remap.h"

#include "ruda/arm/vm_internal.h"

void board_remap_devices() {
    for (u32 a = 0xFFFB0000u; a < 0xFFFF0000u; a += PAGESIZE) {
        u32* e = vm_entry(a, true);
        if (e) *e = vm_small_page(a, 3);
    }
}
