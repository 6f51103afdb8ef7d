// A device register named by its physical address, at the address where the kernel reaches it
// now: through a block of the register table that maps its page (virtual after the remap).
#pragma once

#include "ruda/omap/board/devregs.h"
#include "sim/testing/harness.h"

inline u32 dev_reg(u32 phys) {
    for (u32 i = 0; i < DEV_BLOCKS; i++) {
        const DevBlockRange& r = devreg_ranges[i];
        if (r.length && phys >= r.phys && phys < ((r.phys + r.length + 0xFFF) & ~0xFFFu))
            return devreg[i] + (phys - r.phys);
    }
    KCHECK(!"a register outside the register table");
    return phys;
}
