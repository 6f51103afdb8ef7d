#include "ruda/omap/board/board_early.h"

#include "ruda/arm/boot/init_standins.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/debug/dbgchan.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/port/print/print.h"

extern "C" char _end[];

namespace {

constexpr u32 kMpuIo = regblock::mpu_io.phys;
constexpr u32 kIntcL1 = regblock::intc_l1.phys;
constexpr u32 kIntcL2 = regblock::intc_l2.phys;
constexpr u32 kPinConf = regblock::pinconf.phys;
constexpr auto& kUarts = regblock::uart_phys;
constexpr u32 kBoardBits[3] = {regblock::conf_4800.phys + 0x60, regblock::conf_5000.phys + 0x40,
                               regblock::conf_4000.phys + 0x30};
// Top of the RAM whose pages survive a reset, and the least room kept above a large image.
constexpr u32 kSafeEnd = 0x10FFF000u;
constexpr u32 kSafeRoom = 4u << 20;

// Interrupt controller bank: everything masked, new-interrupt agreement for IRQ and FIQ, no
// interrupt latched.
void quiet_intc(u32 base) {
    reg_write32(base + 4, 0xFFFFFFFFu);
    reg_write32(base + 0x18, 3);
    reg_write32(base + 0, 0);
}

} // namespace

void board_early_init() {
    reg_write16(kMpuIo + 4, 0xFFFF);
    reg_write16(kMpuIo + 0xC, 0);
    reg_write16(kMpuIo + 0x16, 0xFFFF);
    quiet_intc(kIntcL1);
    quiet_intc(kIntcL2);
    quiet_intc(kIntcL2 + 0x100);

    dbgchan_init(0);
    con_debug_init();
    const BuildInfo& b = build_info;
    kprintf("%s %s (%s, %s@%s, %s)\n", b.system, b.release, b.when, b.user, b.host, b.compiler);

    // Assigned here, not in an initialiser: the page map hook must be set on every start.
    sdram_pagemap_hook = [](u32 base, u32 pages) { pagemap_add(base, pages << 12); };
    sdram_size(0);
    u32 image_end = board_image_end();
    pagemap_mark_safe(image_end, board_safe_ram_end() - image_end);

    reg_clear32(kPinConf + 0x1C, 1u << 16);
    reg_set32(kPinConf + 0x24, 1u << 5);
    for (u32 a : kBoardBits)
        reg_set32(a, 1);
    for (u32 u : kUarts)
        reg_write8(u + 0x15, 0x11);
}

u32 board_image_end() {
    return (u32(uptr(_end)) + 0xFFF) & ~0xFFFu;
}

u32 board_safe_ram_end() {
    u32 image_end = board_image_end();
    return image_end + kSafeRoom > kSafeEnd ? image_end + kSafeRoom : kSafeEnd;
}

void board_absent_part() {}

namespace {
// The board's routines, compared with the absent-part routine by the feature tests.
void (*const board_feature_hook)() = board_absent_part;
void (*const board_keypad_start)() = keypad_init;
void (*const board_touchscreen_start)() = board_absent_part;
} // namespace

u32 board_has_feature_hook() {
    return board_feature_hook != board_absent_part;
}

u32 board_has_keypad() {
    return board_keypad_start != board_absent_part;
}

u32 board_has_touchscreen() {
    return board_touchscreen_start != board_absent_part;
}

const char* board_radio_name() {
    return "ti";
}

const char* board_form_factor() {
    return "bar";
}
