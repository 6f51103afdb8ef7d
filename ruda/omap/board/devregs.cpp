#include "ruda/omap/board/devregs.h"

extern constexpr DevBlockRange devreg_ranges[DEV_BLOCKS] = {
    // First group.
    regblock::uarts,
    regblock::mpu_timers,
    regblock::intc_l1,
    regblock::intc_l2,
    regblock::clocks,
    regblock::lcd,
    regblock::dma,
    regblock::mpu_io,
    regblock::gpio,
    regblock::sdram_ctrl,
    regblock::rtc,
    {0, 0}, // the zero page
    // Second group.
    regblock::at_fffe2800,
    regblock::at_fffb9000,
    regblock::at_fffbb000,
    regblock::at_fffe1800,
    regblock::at_fffb7000,
    regblock::at_fffbb800,
    regblock::at_fffc0000,
    regblock::led_pulse,
    regblock::uart3,
    regblock::pinconf,
    regblock::ext_08000000,
    regblock::at_fffed200,
    regblock::pwl,
    regblock::pwl,
    regblock::at_fffb9000_short,
    regblock::usb_conf,
    regblock::at_fffba000,
    regblock::usb,
    regblock::at_fffea800,
    regblock::at_fffec800,
    regblock::conf_4800,
    regblock::conf_4000,
    regblock::conf_5000,
    regblock::power_ca00,
    regblock::power_d300,
    regblock::sdram_ctrl,
    regblock::at_fffc0800,
    regblock::at_fffea800,
    regblock::at_fffb8800,
    regblock::ext_30002000,
    regblock::at_fffb3800,
    regblock::ulpd,
    regblock::uwire,
    regblock::mmc,
    regblock::at_fffb2800,
    regblock::at_fffe2800,
};

namespace {
constexpr u32 initial_word(u32 i) {
    return devreg_ranges[i].phys;
}
} // namespace

u32 devreg[DEV_BLOCKS] = {
#define W(i) initial_word(i)
    W(0),  W(1),  W(2),  W(3),  W(4),  W(5),  W(6),  W(7),  W(8),  W(9),  W(10), W(11),
    W(12), W(13), W(14), W(15), W(16), W(17), W(18), W(19), W(20), W(21), W(22), W(23),
    W(24), W(25), W(26), W(27), W(28), W(29), W(30), W(31), W(32), W(33), W(34), W(35),
    W(36), W(37), W(38), W(39), W(40), W(41), W(42), W(43), W(44), W(45), W(46), W(47),
#undef W
};

void devregs_remap(DevMapFn map, DevPageFn page, void (*board_hook)()) {
    for (u32 i = 0; i < DEV_BLOCKS; i++) {
        const DevBlockRange& r = devreg_ranges[i];
        devreg[i] = r.length ? map(r.phys, r.length) : page(4096);
    }
    if (board_hook) board_hook();
}
