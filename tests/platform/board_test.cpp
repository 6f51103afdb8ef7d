// Board support on the simulated handset: SDRAM sizing, clocks, pins, GPIO calls, the register
// table's remap and the tick source.
#include <gtest/gtest.h>

#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/arm/regs.h"
#include "ruda/omap/board/board_remap.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/tick/tick.h"
#include "sim/devices/devices.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

using namespace sim::testing;

namespace {

constexpr u32 kSdramConfig = 0xFFFECC20u;

u32 g_pagemap_base, g_pagemap_pages, g_pagemap_calls;
void record_pagemap(u32 base, u32 pages) {
    g_pagemap_base = base;
    g_pagemap_pages = pages;
    g_pagemap_calls++;
}

TEST(Sdram, ConfigurationWordShowsTheFittedSize) {
    struct Case {
        uint32_t config; // launcher's configuration (0: default)
        uint32_t mb;
    } cases[] = {{0, 64}, {8, 16}, {9, 32}, {10, 64}, {11, 128}};
    for (const Case& c : cases) {
        RunOptions o;
        o.sdram_config = c.config;
        static uint32_t want;
        want = c.mb;
        RunResult r = run_kernel([] { return sdram_size(0) == want ? 0 : 1; }, o);
        EXPECT_EQ(r.exit_code, 0) << c.config << r.output;
        EXPECT_NE(r.output.find("SDRAM: found " + std::to_string(c.mb) + "MB"), std::string::npos);
    }
}

TEST(Sdram, TypesLimitsAndPageMap) {
    RunResult r = run_kernel([] {
        struct Case {
            u32 type, mb;
        } cases[] = {{0x00, 4},   {0x02, 2},  {0x04, 16}, {0x05, 16}, {0x0B, 16}, {0x06, 8},
                     {0x07, 8},   {0x09, 32}, {0x0F, 32}, {0x0D, 64}, {0x1D, 64}, {0x10, 128},
                     {0x20, 128}, {0x03, 0},  {0x3F, 0},  {0x11, 0}};
        sdram_pagemap_hook = record_pagemap;
        for (const Case& c : cases) {
            u32 word = (c.type >> 4) << 28 | (c.type & 0xF) << 4 | 0x0F00000F; // other bits set
            reg_write32(kSdramConfig, word);
            g_pagemap_calls = 0;
            KCHECK(sdram_type(word) == c.type);
            KCHECK(sdram_size(0) == c.mb);
            KCHECK(g_pagemap_calls == (c.mb ? 1u : 0u));
            if (c.mb) KCHECK(g_pagemap_base == 0x10000000u && g_pagemap_pages == c.mb * 256);
        }
        reg_write32(kSdramConfig, 0xD0); // 64 MB
        KCHECK(sdram_size(32) == 32 && g_pagemap_pages == 8192);
        KCHECK(sdram_size(128) == 64 && sdram_mb() == 64);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("SDRAM: found 64MB"), std::string::npos);
    EXPECT_NE(r.output.find("SDRAM: limiting memory to 32MB"), std::string::npos);
    EXPECT_NE(r.output.find("SDRAM: found 0MB"), std::string::npos);
}

TEST(Clocks, DpllAndDividers) {
    RunResult r = run_kernel([] {
        KCHECK(dpll_freq() == 195000000u); // the board starts at 13 MHz x 30 / 2
        KCHECK(cpu_freq() == 195000000u);
        KCHECK(dram_freq() == 97500000u);
        dpll_set(24, 2);
        KCHECK(dpll_freq() == 156000000u);
        KCHECK((reg_read16(0xFFFECF00u) & 0xFFF) == (24u << 7 | 1u << 5 | 0x10 | 1));
        reg_write16(0xFFFECE00u, u16(2u << 4 | 3u << 8));
        KCHECK(cpu_freq() == 39000000u && dram_freq() == 19500000u);
        dpll_set(13, 1); // 169 MHz: one decimal digit in the banner
        reg_write16(0xFFFECE00u, u16(1u << 8));
        cpu_banner();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("\ncrvl (OMAP ARMv5TEJ"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" @ 169.0 MHz "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("DRAM @ 84.5 MHz)"), std::string::npos) << r.output;
}

TEST(Gpio, LinesAndFields) {
    RunResult r = run_kernel([] {
        // Line 37 is bit 5 of the second bank.
        gpio_set_output(37);
        gpio_write(37, 0x100); // only the low byte counts: 0
        KCHECK(!(reg_read32(0xFFFBC804u) & (1u << 5)));
        gpio_write(37, 2);
        KCHECK(reg_read32(0xFFFBC804u) == (1u << 5));
        KCHECK(gpio_read(37) == 1);
        KCHECK(!(reg_read32(0xFFFBC808u) & (1u << 5)));
        // A field leaves the bank's other bits.
        reg_write32(0xFFFBC004u, 0xFFFF0F0Fu);
        gpio_write_field(7, 4, 0xA);
        KCHECK(reg_read32(0xFFFBC004u) == 0xFFFF0FAFu);
        KCHECK(gpio_read_field(7, 4) == 0xA);
        KCHECK(gpio_field_mask(31, 0) == 0xFFFFFFFFu && gpio_field_mask(63, 60) == 0xF0000000u);
        gpio_set_field_output(7, 4);
        KCHECK((reg_read32(0xFFFBC008u) & 0xF0) == 0);
        gpio_set_field_input(7, 4);
        KCHECK((reg_read32(0xFFFBC008u) & 0xF0) == 0xF0);
        gpio_set_input(100);
        gpio_set_output(100);
        KCHECK(!(reg_read32(0xFFFBD808u) & (1u << 4)));
        // Inputs follow the outside world.
        sim::gpio_drive(70, true);
        KCHECK(gpio_read(70) == 1);
        // Lines past the last bank change nothing and read as 0.
        gpio_write(192, 1);
        gpio_set_output(500);
        KCHECK(gpio_read(0xFFFFFFFFu) == 0 && gpio_read_field(200, 196) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(Pins, MultiplexTablesSaveAndRestore) {
    RunResult r = run_kernel([] {
        constexpr u32 kMux = 0xFFFE1070u;
        pinmux_select(3u | 5u << 4 | 2u << 7); // register 3, mode 5, field 2
        KCHECK(reg_read32(kMux + 12) == 5u << 9);
        pinmux_select(3u | 1u << 4 | 2u << 7);
        KCHECK(reg_read32(kMux + 12) == 1u << 9);
        pinmux_select(15u | 7u << 4);  // no such register: nothing changes
        reg_write32(0xFFFBC004u, 0x1); // bank 0 data out
        reg_write32(0xFFFBC008u, 0xFFFFFFFEu);
        const PinEntry table[] = {
            {s16(0 | 2u << 4 | 7u << 7), 3, PIN_OUTPUT | PIN_HIGH},
            {s16(1 | 4u << 4), 0, 0},                       // line 0 becomes an input
            {s16(2 | 6u << 4), 170, PIN_OUTPUT | PIN_HIGH}, // beyond 168: only the pin
        };
        u32 bank5_dir = reg_read32(0xFFFBE808u);
        pins_save_apply(table, 3);
        KCHECK(reg_read32(kMux) == 2u << 29);
        KCHECK(reg_read32(kMux + 4) == 4u << 1);
        KCHECK(reg_read32(kMux + 8) == 6u << 1);
        KCHECK(reg_read32(0xFFFBC004u) == 0x9);
        KCHECK((reg_read32(0xFFFBC008u) & 0x9) == 0x1);
        KCHECK(reg_read32(0xFFFBE808u) == bank5_dir);
        pins_restore();
        KCHECK(reg_read32(kMux) == 0 && reg_read32(kMux + 12) == 1u << 9);
        KCHECK(reg_read32(0xFFFBC004u) == 0x1 && reg_read32(0xFFFBC008u) == 0xFFFFFFFEu);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

u32 g_next_va = 0xE0000000u;
u32 g_map_calls[DEV_BLOCKS], g_map_lengths[DEV_BLOCKS], g_nmap;
u32 fake_map(u32 pa, u32 len) {
    g_map_calls[g_nmap] = pa;
    g_map_lengths[g_nmap++] = len;
    u32 va = g_next_va;
    g_next_va += 0x10000;
    return va;
}
u32 fake_page(u32 len) {
    return len == 4096 ? 0xD0000000u : 0;
}
bool g_hook_ran;
void board_hook() {
    g_hook_ran = g_nmap == DEV_BLOCKS - 1;
}

TEST(DeviceTable, RemapMapsEveryBlockInOrder) {
    RunResult r = run_kernel([] {
        KCHECK(devreg[DEV_MPU_TIMERS] == 0xFFFEC500u && devreg[DEV_PINCONF] == 0xFFFE1000u);
        KCHECK(devreg[DEV_CLOCK_GAUGE] == 0xFFFE0800u && devreg[DEV_RTC] == 0xFFFB4800u);
        devregs_remap(fake_map, fake_page, board_hook);
        KCHECK(g_nmap == DEV_BLOCKS - 1 && g_hook_ran);
        KCHECK(devreg[DEV_FAT_ZERO_PAGE] == 0xD0000000u);
        KCHECK(g_map_calls[0] == 0xFFFB0000u && g_map_lengths[0] == 0x1800);
        KCHECK(g_map_calls[DEV_FAT_ZERO_PAGE] == 0xFFFE2800u); // the second group follows
        KCHECK(g_map_calls[DEV_BLOCKS - 2] == 0xFFFE2800u && g_map_lengths[DEV_BLOCKS - 2] == 8);
        // A block listed twice gets two independent mappings.
        KCHECK(devreg[DEV_SECOND_GROUP + 12] != devreg[DEV_SECOND_GROUP + 13]);
        KCHECK(devreg[DEV_MPU_TIMERS] == 0xE0010000u);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

// The names the board's drivers use for blocks of the table.
TEST(DeviceTable, NamedBlocks) {
    struct Case {
        DevBlock block;
        u32 phys;
    } cases[] = {{DEV_CLOCKS, 0xFFFECE00u},  {DEV_ULPD, 0xFFFE0800u},
                 {DEV_CONFIG, 0xFFFE1000u},  {DEV_LED_PULSE, 0xFFFBA800u},
                 {DEV_7800, 0xFFFB7800u},    {DEV_CA00, 0xFFFECA00u},
                 {DEV_D300, 0xFFFED300u},    {DEV_TRAFFIC_CTRL, 0xFFFECC00u},
                 {DEV_INTC_L2, 0xFFFE0000u}, {DEV_GPIO, 0xFFFBC000u}};
    for (const Case& c : cases)
        EXPECT_EQ(devreg_ranges[c.block].phys, c.phys) << c.block;
}

// The remap with the real memory unit: every block at a new address that translates to its
// registers, the models reached there, the zero page zeroed, the board's own block mapped.
TEST(DeviceTable, RemapReachesTheModelsThroughThePageTables) {
    RunResult r = run_kernel([] {
        boot_memory();
        for (u32 i = 0; i < DEV_BLOCKS; i++) {
            const DevBlockRange& b = devreg_ranges[i];
            if (!b.length) continue;
            KCHECK(devreg[i] != b.phys && (devreg[i] & 0xFFF) == (b.phys & 0xFFF));
            KCHECK(vm_virt_to_phys(devreg[i]) == b.phys);
            KCHECK(vm_virt_to_phys(devreg[i] + b.length - 1) == b.phys + b.length - 1);
            for (u32 j = 0; j < i; j++)
                KCHECK(devreg[j] != devreg[i]); // a block listed twice: two mappings
        }
        KCHECK(board_block_base() != 0xFFFB6800u &&
               vm_virt_to_phys(board_block_base()) == 0xFFFB6800u);
        reg_write32(board_block_base() + 0x18, 0x00C0FFEEu);
        KCHECK(sim::regfile_peek(0xFFFB6818u) == 0x00C0FFEEu);
        // The physical window itself is no longer mapped.
        KCHECK(vm_virt_to_phys(0xFFFECB00u) == ~0u && vm_virt_to_phys(0xFFFBC000u) == ~0u);

        // Models at the moved addresses.
        reg_write32(dev_base(DEV_GPIO) + 2 * GPIO_BANK_STRIDE + 4, 0x5A5A0001u);
        KCHECK(sim::gpio_bank_state(2).data_out == 0x5A5A0001u);
        reg_write32(dev_base(DEV_INTC_L1) + 4, 0x0F0F0F0Fu);
        KCHECK(sim::intc_state(0).mask == 0x0F0F0F0Fu);
        KCHECK(sdram_size(0) == sim::sdram_size() >> 20);

        // The zero page is cleared, even when its fresh page held data: dirty free pages, then
        // take one again.
        const u32 kDirty = 64 * PAGESIZE;
        u32 dirty = vmem_kalloc(0, kDirty);
        KCHECK(!is_error(dirty));
        memset(word_ptr<void>(dirty), 0xA5, kDirty);
        vmem_kfree(dirty);
        board_remap_devices();
        const u8* zero = word_ptr<const u8>(devreg[DEV_FAT_ZERO_PAGE]);
        u32 pa = vm_virt_to_phys(devreg[DEV_FAT_ZERO_PAGE]);
        KCHECK(pa >= sim::kSdramBase && pa < sim::kSdramBase + sim::sdram_size());
        for (u32 i = 0; i < PAGESIZE; i++)
            KCHECK(zero[i] == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find(" mmu enabled, paging mechanisms now operating"), std::string::npos)
        << r.output;
}

// Virtual time moves only while the processor waits for an interrupt: timer 2 raises level-1
// line 30 at `tick` (unmasked, with IRQs masked in the processor), then the line is cleared.
void advance_to(uint64_t tick) {
    constexpr u32 kL1 = 0xFFFECB00u;
    reg_write32(kL1 + 4, ~(1u << 30));
    KCHECK(timer_arm(tick) == 0);
    while (!(reg_read32(kL1) & (1u << 30)))
        arm_wfi();
    reg_write32(kL1, ~(1u << 30));
    reg_write32(kL1 + 4, 0xFFFFFFFFu);
}

TEST(TickSource, CountsAcrossTheCounterWrap) {
    RunResult r = run_kernel([] {
        tick_source_start();
        u64 last = ticks_now();
        for (int i = 1; i <= 10; i++) { // 10 x 2^30 ticks: the 32-bit counter wraps twice
            advance_to(ticks_now() + (1ull << 30) + 12345);
            u64 now = ticks_now();
            KCHECK(now > last);
            KCHECK(now - sim::ticks() + 1 <= 2); // follows the hardware's count
            last = now;
        }
        KCHECK(last >> 32 == 2);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(TickSource, OneShotArming) {
    RunResult r = run_kernel([] {
        tick_source_start();
        advance_to(ticks_now() + 1000000);
        u64 now = ticks_now();
        // Within 2^32 ticks: exactly at the deadline.
        KCHECK(timer_arm(now + 6500) == 0);
        KCHECK(timer_armed_expiry == now + 6500);
        sim::MpuTimerState t2 = sim::mputimer_state(2);
        KCHECK(t2.running && t2.load == 6500 && t2.control == 0x21);
        // 2^33 ticks ahead: the longest one-shot, so an earlier timer posted later re-arms.
        KCHECK(timer_arm(now + (1ull << 33)) == 0);
        KCHECK(timer_armed_expiry == now + 0x80000000u);
        KCHECK(sim::mputimer_state(2).load == 0x80000000u);
        // In the past or now: the current count, never 0.
        u64 r1 = timer_arm(now - 1), r2 = timer_arm(ticks_now());
        KCHECK(r1 >= now && r2 >= now);
        KCHECK(timer_armed_expiry >= now + 0x80000000u);
        timer_arm_max();
        KCHECK(sim::mputimer_state(2).load == 0x40000000u);
        // The expiry raises level-1 line 30 at the deadline.
        u32 before = sim::mputimer_state(2).expiries;
        u64 at = ticks_now() + 650;
        advance_to(at);
        KCHECK(sim::mputimer_state(2).expiries == before + 1);
        KCHECK(ticks_now() >= at && ticks_now() < at + 10);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(DeepIdle, SdramControlIsRestoredAfterTheWait) {
    RunResult r = run_kernel([] {
        tick_source_start();
        constexpr u32 kSdrc = 0xFFFECC00u;
        reg_write32(kSdrc + 0x0C, 0x1234);
        u32 config = reg_read32(kSdrc + 0x20);
        reg_write32(0xFFFECB04u, ~(1u << 30)); // the wake-up: timer 2 on level-1 line 30
        timer_arm(ticks_now() + 6500);
        u32 after = deep_idle();
        KCHECK(after == (config | 1));
        KCHECK(reg_read32(kSdrc + 0x0C) == 0x1234);
        KCHECK(sim::mputimer_state(2).expiries == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

} // namespace
