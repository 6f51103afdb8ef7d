// A test image for the crash path across a reset. It boots the kernel core as start-up does
// (board early init, virtual memory, vectors with the crash page, system calls, threads) and
// then:
// - when the previous run left a crash file page (the reset-surviving pages found by the
//   memory layer), prints its name and the whole page in hex, then what the RAM file system
//   recovered of it, and powers off;
// - otherwise starts two worker threads and panics. With CRASH_IMAGE_HOLD=1 in the environment
//   the handset holds after the dump (crash-keys flag 0), for a host debugger; such a run
//   starts only when the first character arrives on the debug channel.
// Before the panic it prints the address of a table of 16 known words and the crashed thread.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ruda/arm/crash/crash.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/exceptions/vectors.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/board/board_early.h"
#include "ruda/omap/debug/dbgchan.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/print/print.h"
#include "sim/sim.h"

extern "C" char __executable_start[], etext[], _end[];

// Known words for the debugger's memory read and its section checksum.
extern "C" const u32 crash_image_table[16] = {0x00000000u, 0x11111111u, 0x22222222u, 0x33333333u,
                                              0x44444444u, 0x55555555u, 0x66666666u, 0x77777777u,
                                              0x88888888u, 0x99999999u, 0xAAAAAAAAu, 0xBBBBBBBBu,
                                              0xCCCCCCCCu, 0xDDDDDDDDu, 0xEEEEEEEEu, 0xFFFFFFFFu};

namespace {

alignas(16) u8 boot_stack[1 << 18];
bool hold_for_debugger;

bool is_crash_page(const u8* page) {
    static const char kName[] = "CRASH_INFO.";
    if (memcmp(page, "Hsfr", 4) != 0) return false;
    for (u32 i = 0; kName[i]; i++)
        if (page[0x24 + 2 * i] != u8(kName[i]) || page[0x25 + 2 * i] != 0) return false;
    return true;
}

// The RAM file system's view of the crash file after its recovery: its time, its size and
// whether its text is the page's.
void report_crash_file(const char* name, const u8* page) {
    ramfs_range_init();
    if (is_error_ptr(ramfs_recover())) panic(__FILE__, __LINE__, "no RAM file system");
    u16 units[40];
    u32 n = 0;
    for (; name[n] && n < 40; n++)
        units[n] = u8(name[n]);
    RamfsNode* node = ramfs_lookup(ramfs_root(), units, n);
    if (is_error_ptr(node)) {
        kprintf("ramfs: %s not found\n", name);
        return;
    }
    RamfsFile* f = ramfs_open(node, kRamfsModeRead);
    static char text[4096];
    s32 got = ramfs_read(f, text, sizeof text);
    u32 length = page[0x18] | page[0x19] << 8;
    bool same = got == s32(length) && !memcmp(text, page + 0x24 + 2 * n, length);
    kprintf("ramfs: %s time %ud size %d %s\n", name, ramfs_get_mtime(node), int(got),
            same ? "holds the report" : "differs");
    ramfs_release(f);
}

// The crash file pages among the pages the memory layer rescued at this start.
bool report_rescued_crash_pages() {
    bool found = false;
    for (u32 pa = pagemap_rescued_head; pa;) {
        u32 va = vmem_map_physical(0, pa, PAGESIZE, 3);
        if (is_error(va)) panic(__FILE__, __LINE__, "cannot map a rescued page");
        const u8* page = word_ptr<u8>(va);
        pa = *word_ptr<u32>(va + 16); // the next rescued page
        if (!is_crash_page(page)) continue;
        found = true;
        u32 n = page[0x22] | page[0x23] << 8;
        char name[40] = {};
        for (u32 i = 0; i < n && i < sizeof name - 1; i++)
            name[i] = char(page[0x24 + 2 * i]);
        kprintf("rescued crash page %s\npage:", name);
        for (u32 line = 0; line < 4096; line += 64) {
            char hex[129];
            for (u32 i = 0; i < 64; i++)
                ksnprintf(hex + 2 * i, 3, "%02x", page[line + i]);
            kprintf("%s", hex);
        }
        kprintf("\nend of page\n");
        static u8 copy[4096];
        memcpy(copy, page, sizeof copy);
        report_crash_file(name, copy);
        break; // the file system has taken the rescued pages
    }
    return found;
}

// A few frames between the boot routine and the panic, for the backtrace.
volatile u32 depth;
__attribute__((noinline)) void crash_here() {
    panic("../../tests/startup/crash_image", 77, "deliberate crash %d", 42);
}
__attribute__((noinline)) void crash_one_below() {
    crash_here();
    depth = depth + 1; // not a tail call
}
__attribute__((noinline)) void crash_two_below() {
    crash_one_below();
    depth = depth + 1;
}

u32 worker(u32) {
    for (;;)
        thr_yield();
}

void boot(void*) {
    // Held runs wait for the host's first character, so that it sees everything sent.
    if (hold_for_debugger) dbgchan_getc();
    board_early_init();
    vmem_init();
    vectors_init();
    swi_init();
    lock_init();
    sem_init();
    group_init();
    thr_init();
    mon_subsystem_init();
    heap_init();
    con_debug_init();
    if (report_rescued_crash_pages()) sim::halt(0, nullptr);

    crash_reboot = hold_for_debugger ? 0 : 1;
    thr_set_priority(thr_create(nullptr, worker, 1), 5);
    thr_set_priority(thr_create(group_create(group_current()), worker, 2), 5);
    kprintf("table at %p\ncrashed thread %p\ncrash page %p\n", (void*)crash_image_table,
            (void*)thr_current(), word_ptr(crash_page));
    arm_cpsr_write(PSR_USR); // threads run in user mode: the panic goes through its system call
    crash_two_below();
}

void entry(u32, u32) {
    sim::call_on_stack(boot, nullptr, uptr(boot_stack + sizeof boot_stack));
    sim::halt(sim::kExitSimFault, "boot returned");
}

} // namespace

int main(int argc, char** argv) {
    const char* hold = getenv("CRASH_IMAGE_HOLD");
    hold_for_debugger = hold && !strcmp(hold, "1");
    return sim::launch(argc, argv, {entry, uptr(__executable_start), uptr(etext), uptr(_end)});
}
