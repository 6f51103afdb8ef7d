// Clean the data cache and turn the caches and the memory-management unit off (the entry code
// calls this when an image is entered with the unit on).
#include "ruda/arm/cpu.h"

extern "C" void mmu_disable() {
    u32 ctrl = cp15_read(CP15_CONTROL);
    ctrl &= ~(CP15_CTRL_C | (1u << 11) | CP15_CTRL_I);
    cp15_write(CP15_CONTROL, ctrl);
    cp15_write(CP15_DCACHE_CLEAN_ALL, 0);
    cp15_write(CP15_DRAIN_WB, 0);
    cp15_write(CP15_ICACHE_INV_ALL, 0);
    cp15_write(CP15_DCACHE_CLEAN_INV_ALL, 0);
    cp15_write(CP15_TLB_INV_ALL, 0);
    cp15_write(CP15_CONTROL, ctrl & ~(CP15_CTRL_M | CP15_CTRL_A));
}
