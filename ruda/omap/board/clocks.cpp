// The DPLL and the clock dividers, and the CPU banner.
#include "ruda/arm/cpu.h"
#include "ruda/arm/regs.h"
#include "ruda/omap/board/board_name.h"
#include "ruda/omap/board/clock_regs.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/port/print/print.h"

namespace {
u32 clocks() {
    return dev_base(DEV_CLOCKS);
}

void print_mhz(u32 hz, bool with_memory) {
    u32 mhz = hz / 1000000, tenth = hz / 100000 % 10;
    if (with_memory)
        kprintf(" @ %d.%1.1d MHz %d MB DRAM", mhz, tenth, sdram_mb());
    else
        kprintf(" @ %d.%1.1d MHz)\n\n", mhz, tenth);
}
} // namespace

u32 dpll_freq() {
    u32 c = reg_read16(clocks() + CLK_DPLL1);
    u32 mult = (c >> CLK_DPLL_MULTIPLIER_SHIFT) & 0x1F,
        div = ((c >> CLK_DPLL_DIVIDER_SHIFT) & 3) + 1;
    return u32(u64(CLK_REFERENCE_HZ) * mult / div);
}

u32 cpu_freq() {
    return dpll_freq() >> ((reg_read16(clocks() + CLK_ARM_CKCTL) >> CLK_ARM_DIVIDER_SHIFT) & 3);
}
u32 clock_peripheral_rate() {
    return dpll_freq() >> ((reg_read16(clocks() + CLK_ARM_CKCTL) >> CLK_ARM_DIVIDER_SHIFT) & 3);
}
u32 dram_freq() {
    return dpll_freq() >> ((reg_read16(clocks() + CLK_ARM_CKCTL) >> CLK_TC_DIVIDER_SHIFT) & 3);
}

void dpll_set(u32 multiplier, u32 divider) {
    u32 at = clocks() + CLK_DPLL1;
    reg_write16(at, u16(reg_read16(at) & ~CLK_DPLL_ENABLE));
    reg_write16(at, clk_dpll_word(multiplier, divider));
    while (!(reg_read16(at) & CLK_DPLL_LOCKED)) {
    }
}

void cpu_banner() {
    kprintf("\n%s (", board_name);
    u32 id = cp15_read(CP15_MAIN_ID);
    u32 arch = (id >> 16) & 0xF;
    kprintf("OMAP ");
    if (arch == 6)
        kprintf("ARMv5TEJ");
    else
        kprintf("(unknown arch %d)", arch);
    kprintf(" %ux %c s%d l%d", (id >> 4) & 0xFFF, int(id >> 24), (id >> 20) & 0xF, id & 0xF);
    print_mhz(cpu_freq(), true);
    print_mhz(dram_freq(), false);
}
