// The boot buffer, the rejection dump and the start of a loaded image through the trampoline.
#include <cstring>

#include "images/loader/boot_image.h"
#include "images/loader/loader.h"
#include "images/loader/tee.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kSdramBase = 0x10000000u;
constexpr u32 kElfMagic = 0x464C457Fu;

// The buffer's kernel address, for the trampoline, which is handed physical addresses.
u32 g_buffer_pa, g_buffer_va;

u8* at_physical(u32 pa) {
    return word_ptr<u8>(g_buffer_va + (pa - g_buffer_pa));
}

char shown(u8 c) {
    return c >= 0x20 && c < 0x7F ? char(c) : '.';
}

// The trampoline, run by system call 0x40 with the physical addresses of its page and of the
// buffer, the image's length and the word the new image gets as its second argument: the
// caches and the write buffer cleaned and off, the TLBs dropped, the program headers copied
// beside it in its page, then the memory unit off and the image's own start.
u64 bootTrampoline(u32 page, u32 buffer, u32 length, u32 second) {
    u32 control = cp15_read(CP15_CONTROL);
    cp15_write(CP15_CONTROL, control & ~(CP15_CTRL_C | CP15_CTRL_I | CP15_CTRL_Z));
    cp15_write(CP15_DCACHE_CLEAN_INV_ALL, 0);
    cp15_write(CP15_DRAIN_WB, 0);
    cp15_write(CP15_ICACHE_INV_ALL, 0);
    cp15_write(CP15_TLB_INV_ALL, 0);
    const u8* image = at_physical(buffer);
    u32 first;
    memcpy(&first, image, 4);
    if (first == kElfMagic) {
        // The headers were checked against the page's room before the start.
        bool wide = image[4] == 2;
        u64 phoff = 0;
        u16 phnum = 0, phentsize = 0;
        memcpy(&phoff, image + (wide ? 32 : 28), wide ? 8 : 4);
        memcpy(&phentsize, image + (wide ? 54 : 42), 2);
        memcpy(&phnum, image + (wide ? 56 : 44), 2);
        memcpy(at_physical(page) + kTrampolineBytes, image + phoff, u32(phnum) * phentsize);
    }
    arm_boot_image(buffer, length, 0xFFFFFFFFu, second);
}

} // namespace

u32 allocBootBuffer(u32* physical, u32* size) {
    u32 want = kBootBufferMin;
    u32 pa = vm_allocmaxphys(&want, kBootBufferMax);
    if (is_error(pa)) panic("ruda/port/boot", 23, "Unable to allocate enough memory for boot image");
    u32 va = vmem_map_physical(0, pa, want, 3);
    if (is_error(va)) panic("ruda/port/boot", 23, "Unable to allocate enough memory for boot image");
    *physical = pa;
    *size = want;
    g_buffer_pa = pa;
    g_buffer_va = va;
    return va;
}

void invalidBootImage(const u8* image, const char* why) {
    // The dump goes to the console whatever the standard output was, and to the debug log.
    CharDevice* out = word_ptr<CharDevice>(group_std_device(1));
    if (!teeContains(out, &con_device)) {
        if (CharDevice* tee = teeCreate(out, &con_device))
            group_set_std_device(group_current(), 1, ptr_word(tee));
    }
    kprintf("boot: %s\n", why);
    static const char kHex[] = "0123456789abcdef";
    const char* title = "\nERROR: not a valid bootfile";
    stdio_printf("%s", title);
    kprintf("%s", title);
    for (u32 line = 0; line < 16; line++) {
        const u8* b = image + 16 * line;
        // "\n%08x:", four groups " %02x %02x %02x %02x ", two blanks, the 16 characters.
        char text[1 + 9 + 4 * 13 + 2 + 16 + 1];
        u32 at = 0, offset = 16 * line;
        text[at++] = '\n';
        for (int shift = 28; shift >= 0; shift -= 4)
            text[at++] = kHex[(offset >> shift) & 15];
        text[at++] = ':';
        for (u32 i = 0; i < 16; i++) {
            text[at++] = ' ';
            text[at++] = kHex[b[i] >> 4];
            text[at++] = kHex[b[i] & 15];
            if (i % 4 == 3) text[at++] = ' ';
        }
        text[at++] = ' ';
        text[at++] = ' ';
        for (u32 i = 0; i < 16; i++)
            text[at++] = shown(b[i]);
        text[at] = 0;
        stdio_printf("%s", text);
        kprintf("%s", text);
    }
    stdio_printf("\n\n");
    kprintf("\n\n");
    for (;;)
        sleep_ticks(kNoteTicks);
}

void bootStart(u32 buffer_physical, u32 buffer_virtual, u32 size, u32 length) {
    const u8* image = word_ptr<const u8>(buffer_virtual);
    if (bootImageKind(image, length) == kBootImageElf) {
        u32 top = kSdramBase + sdram_mb() * (1u << 20);
        ElfBootLimits limits{kSdramBase, top, buffer_physical, buffer_physical + size,
                             kBootPage - kTrampolineBytes};
        ElfBootInfo info{};
        if (const char* why = elfBootCheck(image, length, limits, &info))
            invalidBootImage(image, why);
        kprintf("boot: ELF image of %d bytes, %d segments, entry %#x\n", length, info.segments,
                info.entry);
    }
    u32 page = buffer_physical + size - kBootPage;
    memcpy(word_ptr<u8>(buffer_virtual + size - kBootPage),
           reinterpret_cast<const void*>(bootTrampoline), kTrampolineBytes);
    swi_register(kSlotBootTrampoline, bootTrampoline);
    dcache_flush_all();
    arm_swi(kSlotBootTrampoline, page, buffer_physical, length, 0);
    panic("ruda/port/fat_boot", 379, "tried to invoke boot loader, failed...");
}
