#include "ruda/arm/regs.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/port/print/print.h"

void (*sdram_pagemap_hook)(u32 base, u32 pages);

namespace {
constexpr u32 kConfigWord = 0x20;
constexpr u32 kSdramBase = 0x10000000u;
u32 g_sdram_mb;
} // namespace

u32 sdram_type(u32 w) {
    return ((w >> 28) & 3) << 4 | ((w >> 4) & 0xF);
}

u32 sdram_type_mb(u32 type) {
    switch (type) {
    case 0x00:
        return 4;
    case 0x02:
        return 2;
    case 0x04:
    case 0x05:
    case 0x0B:
        return 16;
    case 0x06:
    case 0x07:
        return 8;
    case 0x09:
    case 0x0F:
        return 32;
    case 0x0D:
    case 0x1D:
        return 64;
    case 0x10:
    case 0x20:
        return 128;
    default:
        return 0;
    }
}

u32 sdram_size(u32 limit_mb) {
    u32 word = reg_read32(dev_base(DEV_SDRAM_CTRL) + kConfigWord);
    u32 type = sdram_type(word);
    kprintf("sd conf: %08ux type: %02ux\n", word, type);
    u32 mb = sdram_type_mb(type);
    kprintf("SDRAM: found %dMB\n", mb);
    if (limit_mb) {
        if (limit_mb < mb) mb = limit_mb;
        kprintf("SDRAM: limiting memory to %dMB\n", mb);
    }
    g_sdram_mb = mb;
    if (mb && sdram_pagemap_hook) sdram_pagemap_hook(kSdramBase, mb << 8);
    return mb;
}

u32 sdram_mb() {
    return g_sdram_mb;
}
