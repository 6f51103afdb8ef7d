// Pieces of start-up on their own: the board's early register writes, the feature tests, the
// virtual machine's loop pass and the vector page.
#include <gtest/gtest.h>

#include "ruda/arm/boot/start.h"
#include "ruda/arm/crash/crash_page.h"
#include "ruda/arm/debug/gdb_kernel.h"
#include "ruda/arm/exceptions/vectors.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/board/board_early.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "sim/devices/devices.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

#include <cstring>

using namespace sim::testing;

namespace {

volatile u32 g_vm_runs;
volatile u32 g_vm_groups[4];
volatile u32 g_vm_priority;

} // namespace

// The test's virtual machine: notes its group and priority and ends.
u32 vje_main(u32) {
    g_vm_groups[g_vm_runs++ % 4] = ptr_word(group_current());
    g_vm_priority = u32(thr_current()->priority);
    return 0;
}

TEST(StartParts, BoardEarlyInitRegistersAndFeatures) {
    RunResult r = run_kernel([] {
        board_early_init();
        KCHECK((sim::regfile_peek(0xFFFB5004u) & 0xFFFF) == 0xFFFF);
        KCHECK((sim::regfile_peek(0xFFFB500Cu) & 0xFFFF) == 0);
        KCHECK((sim::regfile_peek(0xFFFB5014u) >> 16) == 0xFFFF);
        KCHECK((sim::regfile_peek(0xFFFE101Cu) & (1u << 16)) == 0);
        KCHECK(sim::regfile_peek(0xFFFE1024u) & (1u << 5));
        for (u32 a : {0xFFFE4860u, 0xFFFE5040u, 0xFFFE4030u})
            KCHECK(sim::regfile_peek(a) & 1);
        for (u32 u : {0xFFFB0000u, 0xFFFB0800u, 0xFFFB1000u})
            KCHECK(((sim::regfile_peek(u + 0x14) >> 8) & 0xFF) == 0x11);
        KCHECK(board_has_keypad() == 1 && board_has_feature_hook() == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(r.output.rfind("Veltra OS ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("SDRAM: found"), std::string::npos) << r.output;
}

// The SDRAM sizing of the early start makes the page map of all SDRAM the controller reports.
TEST(StartParts, BoardEarlyInitMapsTheSdramItFinds) {
    for (u32 config : {8u, 9u, 10u}) { // 16, 32, 64 MB
        RunOptions o;
        o.sdram_config = config;
        RunResult r = run_kernel(
            [] {
                board_early_init();
                KCHECK(vm_total_bytes() == sim::sdram_size());
                KCHECK(vm_free_bytes() == sim::sdram_size());
                return 0;
            },
            o);
        EXPECT_EQ(r.exit_code, 0) << config << r.output << r.errors;
    }
}

TEST(StartParts, EachLoopPassRunsTheVmInAFreshGroupAtPriorityTen) {
    RunResult r = run_kernel([] {
        kt::boot();
        for (u32 pass = 1; pass <= 3; pass++) {
            vm_group_pass();
            KCHECK(g_vm_runs == pass && g_vm_priority == 10);
            ThreadGroup* g = word_ptr<ThreadGroup>(g_vm_groups[pass - 1]);
            KCHECK(g != &group_init_record);
            // The ended group is gone from the tree under "init".
            for (u32 c = group_init_record.first_child; c;
                 c = word_ptr<ThreadGroup>(c)->next_sibling)
                KCHECK(c != ptr_word(g));
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(StartParts, VectorPageHoldsOnlyInstalledEntries) {
    RunResult r = run_kernel([] {
        pagemap_add(sim::kSdramBase, sim::sdram_size());
        vmem_init();
        vectors_init();
        u32 base = vector_base();
        KCHECK(base == VECTOR_HIGH_BASE);
        auto* page = word_ptr<volatile u32>(base);
        for (u32 v : {VEC_UNDEFINED, VEC_PREFETCH_ABORT, VEC_DATA_ABORT})
            KCHECK(page[v] == vector_ldr_pc(0xF8));
        KCHECK(page[VEC_RESET] == 0xE7FFFFFFu && page[VEC_FIQ] == 0xE7FFFFFFu);
        KCHECK(page[1023] == 0xE7FFFFFFu);
        u32 ctrl = cp15_read(CP15_CONTROL);
        KCHECK((ctrl & CP15_CTRL_A) && !(ctrl & (1u << 10)) && (ctrl & CP15_CTRL_V));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The crash page that a reset leaves comes back as a file of the RAM file system.
TEST(StartParts, CrashPageIsFoundAgainAfterAReset) {
    KeptSdram memory;
    RunResult crashed = run_kernel(
        [] {
            boot_memory_with_safe_pages();
            u32 page = vmem_alloc(0, PAGESIZE, vm_current_space(), 0x203); // as the vectors do
            KCHECK(!is_error(page));
            const char* text = "\nAt: kernel.cpp:7:\n SYSTEM MALFUNCTION:\n  => lost\n";
            crash_page_fill(word_ptr<u8>(page), 5, 4242, text, u32(strlen(text)));
            return 0;
        },
        {.sdram_fd = memory.fd()});
    ASSERT_EQ(crashed.exit_code, 0) << crashed.output << crashed.errors;
    RunResult r = run_kernel(
        [] {
            boot_memory_with_safe_pages();
            ramfs_range_init();
            KCHECK(!is_error_ptr(ramfs_recover()));
            const char* text = "\nAt: kernel.cpp:7:\n SYSTEM MALFUNCTION:\n  => lost\n";
            const char* name = "CRASH_INFO.4242.txt";
            u16 units[32];
            u32 n = u32(strlen(name));
            for (u32 i = 0; i < n; i++)
                units[i] = u8(name[i]);
            RamfsNode* node = ramfs_lookup(ramfs_root(), units, n);
            KCHECK(!is_error_ptr(node) && ramfs_get_mtime(node) == 4242);
            RamfsFile* f = ramfs_open(node, kRamfsModeRead);
            char back[128] = {};
            KCHECK(ramfs_read(f, back, sizeof back) == s32(strlen(text)) &&
                   strcmp(back, text) == 0);
            ramfs_release(f);
            return 0;
        },
        {.sdram_fd = memory.fd()});
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {
u32 parked(u32) {
    for (;;)
        thr_yield();
}
} // namespace

// The debugger's thread list walks every group below "init", each thread exactly once.
TEST(StartParts, DebuggerThreadWalkCoversEveryGroup) {
    RunResult r = run_kernel([] {
        kt::boot();
        ThreadGroup* a = group_create(group_current());
        ThreadGroup* b = group_create(a);
        ThreadGroup* c = group_create(group_current());
        KernelThread* made[3] = {thr_create(a, parked, 0), thr_create(b, parked, 0),
                                 thr_create(c, parked, 0)};
        u32 count = 0;
        bool found[3] = {};
        for (u32 n = 1; u32 t = gdb_kernel_thread_at(n); n++) {
            count++;
            for (u32 i = 0; i < 3; i++)
                if (t == ptr_word(made[i])) {
                    KCHECK(!found[i]);
                    found[i] = true;
                }
            KCHECK(count < 100);
        }
        KCHECK(found[0] && found[1] && found[2]);
        // The first thread and the idle thread of "init", and the three made here.
        KCHECK(count == 5);
        KCHECK(gdb_kernel_thread_at(0) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// An undefined instruction stops the system with its address.
TEST(StartParts, UndefinedInstructionStopsTheSystem) {
    RunResult r = run_kernel([] {
        pagemap_add(sim::kSdramBase, sim::sdram_size());
        vmem_init();
        vectors_init();
        swi_init();
        __builtin_trap();
        return 0;
    });
    // The host's trap instruction (0f 0b) is the word read at the address.
    EXPECT_NE(r.output.find("  => Undefined Instruction Abort at 0x"), std::string::npos)
        << r.output << r.errors;
    EXPECT_NE(r.output.find("0b0f\r\n"), std::string::npos) << r.output;
}
