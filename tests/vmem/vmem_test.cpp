// Virtual memory on the simulated processor: page runs and their headers, physical maps,
// resizing, stack slots that grow on demand, regions, faults and bad arguments.
#include <gtest/gtest.h>

#include <cstring>

#include "jvm/vm_entry.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/vmem/vm_internal.h"
#include "ruda/arm/vmem/vm_java_standin.h"
#include "sim/sim.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

using namespace sim::testing;

namespace {

AddressSpace* ks() {
    return vm_current_space();
}
u32 mapped(u32 va) {
    return vm_virt_to_phys(va) != ~0u;
}

TEST(Vmem, RunsKeepHeadersAndCountsAcrossAllocationAndRelease) {
    RunResult r = run_kernel([] {
        boot_memory();
        AddressSpace* s = ks();
        u32 free0 = s->free_pages, phys0 = vm_stats.free_pages;
        // One byte: one page, mapped and writable.
        u32 a = vmem_alloc(0, 1, s, 0xF);
        KCHECK(!is_error(a) && (a & 0xFFF) == 0 && mapped(a) && !mapped(a + 4096));
        *word_ptr<volatile u32>(a) = 0x55;
        KCHECK(vmem_block_size(s, a) == 4096);
        // Offset kept; enough pages to cover va + size.
        u32 want = a + 0x10000 + 0x123;
        u32 b = vmem_alloc(want, 0x1000, s, 0xF);
        KCHECK(b == want && mapped(b) && mapped(b + 0xFFF) &&
               vmem_block_size(s, b & ~0xFFFu) == 8192);
        // The page before each block is its header and never mapped.
        KCHECK(!mapped((b & ~0xFFFu) - 4096));
        // A wanted address whose run is too short: anywhere; with the fixed bit: refused.
        u32 c = vmem_alloc(a + 4096, 3 * 4096, s, 0xF); // a+4096 is a's successor header area
        KCHECK(!is_error(c) && c != a + 4096);
        KCHECK(vmem_alloc(b, 4096, s, 0xF | VM_FIXED) == VM_E_NO_VIRT);
        // Back to back blocks are one header page apart; freeing in either order restores.
        u32 d = vmem_alloc(0, 2 * 4096, s, 0xF), e = vmem_alloc(d + 3 * 4096, 4096, s, 0xF);
        KCHECK(e == d + 3 * 4096 && !mapped(d + 2 * 4096));
        KCHECK(vmem_free(e, s) == 0 && vmem_free(d, s) == 0);
        KCHECK(vmem_free(a, s) == 0 && vmem_free(b, s) == 0 && vmem_free(c, s) == 0);
        KCHECK(s->free_pages == free0);
        KCHECK(vm_stats.free_pages == phys0);
        KCHECK(!mapped(a));
        // A one-page remainder becomes a spare slot, absorbed again by the release before it.
        u32 f = vmem_alloc(0, 4 * 4096, s, 0xF);
        u32 g = vmem_alloc(f + 6 * 4096, 4096, s, 0xF); // leaves exactly page f+4 behind f
        KCHECK(g == f + 6 * 4096);
        KCHECK(!vmem_page_free(s, f + 4 * 4096));
        KCHECK(vmem_free(f, s) == 0 && vmem_free(g, s) == 0 && s->free_pages == free0);
        // Physical maps keep the page offset and map one page for 0x20 bytes.
        u32 p = vmem_map_physical(0, 0x10F00004u, 0x20, 3);
        KCHECK((p & 0xFFF) == 4 && vm_virt_to_phys(p) == 0x10F00004u &&
               !mapped((p & ~0xFFFu) + 4096));
        // An alias sees the same memory.
        u32 h = vmem_alloc(0, 4096, s, 0xF);
        *word_ptr<volatile u32>(h + 8) = 0xA11A5;
        u32 al = vmem_map_alias(0, h, 4096, 0xF);
        KCHECK(*word_ptr<volatile u32>(al + 8) == 0xA11A5 &&
               vm_virt_to_phys(al) == vm_virt_to_phys(h));
        // Unmapped addresses translate to -1.
        KCHECK(vm_virt_to_phys(0x70000000u) == ~0u);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find(" mmu enabled, paging mechanisms now operating"), std::string::npos)
        << r.output;
}

TEST(Vmem, ResizeGrowsInPlaceUntilAUsedNeighbour) {
    RunResult r = run_kernel([] {
        boot_memory();
        AddressSpace* s = ks();
        u32 a = vmem_alloc(0, 4096, s, 0xF);
        u32 n = vmem_alloc(a + 4 * 4096, 4096, s, 0xF); // a used neighbour 3 pages on
        KCHECK(n == a + 4 * 4096);
        u32 size = 4096;
        KCHECK(vmem_resize(a, &size, 4000, s) == a && size == 4096); // same page count
        size = 4096;
        // Growth into the free pages, stopping before the neighbour's header.
        KCHECK(vmem_resize(a, &size, 10 * 4096, s) == a && size == 3 * 4096);
        KCHECK(mapped(a + 2 * 4096) && !mapped(a + 3 * 4096));
        *word_ptr<volatile u32>(a + 2 * 4096) = 7;
        // Nothing left to grow: the minimum decides.
        size = 3 * 4096;
        KCHECK(vmem_resize(a, &size, 8 * 4096, s) == a && size == 3 * 4096);
        size = 5 * 4096;
        KCHECK(vmem_resize(a, &size, 8 * 4096, s) == VM_E_NO_VIRT && size == 3 * 4096);
        // Shrinking releases the pages.
        u32 phys = vm_stats.free_pages;
        size = 4096;
        KCHECK(vmem_resize(a, &size, 4096, s) == a && size == 4096 &&
               vm_stats.free_pages == phys + 2);
        // A reservation reports the size it reached.
        size = 0;
        KCHECK(vmem_resize_reservation(s, a, &size, 20 * 4096) == a && size == 3 * 4096);
        // Join, split, unmap.
        KCHECK(vmem_free(n, s) == 0);
        u32 b = vmem_alloc(0, 6 * 4096, s, 0xF);
        KCHECK(vmem_split(s, b, b + 3 * 4096) == b + 3 * 4096);
        KCHECK(vmem_block_size(s, b) == 2 * 4096 && vmem_block_size(s, b + 3 * 4096) == 3 * 4096);
        KCHECK(vmem_join(s, b, b + 3 * 4096) == b && vmem_block_size(s, b) == 6 * 4096);
        KCHECK(vmem_join(s, b, a) == VM_E_BAD_RANGE);
        KCHECK(vmem_unmap(s, b + 4096, b, 100) == 5 && mapped(b) && !mapped(b + 4096));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Vmem, BadArgumentsGiveErrorCodes) {
    RunResult r = run_kernel([] {
        boot_memory();
        AddressSpace* s = ks();
        struct Case {
            u32 got, want;
        };
        u32 a = vmem_alloc(0, 4096, s, 0xF);
        u32 size = 4096;
        AddressSpace used{};
        used.base = 0x10000000u;
        used.size = 1u << 20;
        used.lo = 0x10000000u;
        used.hi = 0x10100000u;
        AddressSpace inverted{};
        inverted.size = 4u << 20;
        inverted.lo = 3u << 20;
        inverted.hi = 1u << 20;
        AddressSpace region{};
        region.size = 1u << 20;
        region.lo = 0;
        region.hi = 1u << 20;
        KCHECK(vmrange_alloc(&region) == 0);
        region.first_page = region.lo;
        const Case cases[] = {
            {vmem_free(0, s), VM_E_BAD_RANGE},
            {vmem_free(0x80510000u, s), VM_E_BAD_RANGE},
            {vmem_free(a + 8192, s), VM_E_BAD_RANGE}, // a free page, not a block
            {vmem_free(a, nullptr), VM_E_BAD_RANGE},
            {vmem_alloc(0, 0, s, 0xF), VM_E_NO_VIRT},
            {vmem_alloc(0, 0x7FFFFFFF, s, 0xF), VM_E_NO_VIRT},
            {vmem_resize(a, nullptr, 8192, s), VM_E_BAD_RANGE},
            {vmem_resize(a + 4096, &size, 8192, s), VM_E_BAD_RANGE},
            {vmrange_init_fixed(&used), VM_E_RANGE_USED},
            {vmrange_alloc(&inverted), VM_E_BAD_RANGE},
            {vmem_region_break(&region, 2 << 20), VM_E_TOO_LARGE},
            {vmem_region_release(&region, region.lo, 4096), VM_E_TOO_LARGE},
            {vmem_stack_trim(0x1234, 0, 0, 0), VM_E_BAD_RANGE},
            {vmem_map_table(nullptr, 4096, s, 0xF), VM_E_BAD_RANGE},
        };
        for (u32 i = 0; i < sizeof cases / sizeof cases[0]; i++)
            if (cases[i].got != cases[i].want)
                fail("case %u: %#x instead of %#x", i, cases[i].got, cases[i].want);
        // The region still works after the refused requests.
        KCHECK(vmem_region_break(&region, 1) == region.lo + 0x10000);
        KCHECK(vmem_region_release(&region, region.lo, 0x10000) == 16);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- faults ----------------------------------------------------------------------------------

TEST(Vmem, ErrorCodeUsedAsPointerIsReportedWithItsText) {
    for (u32 code : {0x80000000u, 0x80114000u, 0x80FFFFFCu}) {
        static u32 s_code;
        s_code = code;
        RunResult r = run_kernel([] {
            boot_memory();
            (void)*word_ptr<volatile u32>(s_code);
            return 0;
        });
        EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output << r.errors;
        EXPECT_NE(r.output.find("** Unchecked reference, program used error code "), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("  => Data Abort: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("(dereferenced \""), std::string::npos) << r.output;
        if (code == 0x80114000u) {
            EXPECT_NE(r.output.find("out of physical memory"), std::string::npos) << r.output;
        }
    }
}

TEST(Vmem, GuardAndHeaderPagesFault) {
    // 0: a kernel stack's guard page; 1: a block's header page; 2: the null page.
    for (int which : {0, 1, 2}) {
        static int s_which;
        s_which = which;
        RunResult r = run_kernel([] {
            boot_memory();
            u32 target;
            if (s_which == 0)
                target = vmem_stack_alloc(0, 1) - 4096;
            else if (s_which == 1)
                target = vmem_alloc(0, 4096, ks(), 0xF) - 4096;
            else
                target = 0x10;
            (void)*word_ptr<volatile u32>(target);
            return 0;
        });
        EXPECT_EQ(r.exit_code, sim::kExitReset) << which << r.output << r.errors;
        const char* fault[] = {"  => Data Abort: Translation exception (Page) @ 0x",
                               "  => Data Abort: Translation exception (",
                               "  => Data Abort: Domain exception (Page) @ 0x00000010 (domain 15)"};
        EXPECT_NE(r.output.find(fault[which]), std::string::npos) << which << r.output;
    }
}

// A thread on a kernel stack slot that recurses 50 KB deep.
ArmContext g_main, g_thread;
volatile u32 g_depth_reached;

u32 recurse(u32 depth) {
    volatile u8 frame[1000];
    frame[0] = u8(depth);
    frame[999] = u8(depth);
    if (depth == 0) return frame[0];
    return recurse(depth - 1) + frame[999];
}

void deep_thread(u32) {
    g_depth_reached = recurse(50);
    arm_context_switch(&g_thread, &g_main);
    for (;;) {
    }
}

TEST(Vmem, KernelStackGrowsPageByPageAndTrims) {
    RunResult r = run_kernel([] {
        boot_memory();
        u32 base = vmem_stack_alloc(0, 1);
        KCHECK(!is_error(base));
        u32 slot = base - 4096;
        u32 stack0 = vm_stats.stack_pages;
        KCHECK(stack0 == 1 && mapped(slot + 0xF000) && !mapped(slot + 0xE000));
        thr_current()->stack_base = base;
        arm_context_init(&g_thread, slot + 0x10000 - 8, deep_thread, 0);
        arm_context_switch(&g_main, &g_thread);
        KCHECK(g_depth_reached != 0);
        u32 grown = vm_stats.stack_pages - stack0;
        KCHECK(grown >= 12 && grown <= 14); // 50 KB of frames, one page at a time
        u32 lowest = *word_ptr<u32>(slot + 0xFFF8);
        KCHECK(lowest < slot + 0x10000 - 12 * 4096 && lowest >= base);
        // Shrink to a stack pointer near the top, then free the slot.
        KCHECK(vmem_stack_trim(slot, 0, slot + 0xF800, 1) == 0);
        KCHECK(!mapped(slot + 0xC000) && mapped(slot + 0xF000));
        u32 phys = vm_stats.free_pages;
        KCHECK(vmem_stack_trim(slot, 0, 0, 0) == 0 && vm_stats.free_pages > phys);
        KCHECK(vmem_stack_alloc(0, 1) == base); // the lowest free slot again
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The running thread's execution environment: word 1 its Java stack base, 4 the pending
// exception, 5 the pending asynchronous exception's class.
u32 g_env[14];
constexpr u32 kStackOverflowClass = 0x501, kThreadDeathClass = 0x7D0;

TEST(Vmem, JavaStackGuardsPostErrorsAndReArm) {
    RunResult r = run_kernel([] {
        boot_memory();
        u32 slot = vmem_stack_alloc(1, 2);
        KCHECK(!is_error(slot) && mapped(slot + 4096) && !mapped(slot + 0x2000));
        vm_standin_class_stack_overflow = kStackOverflowClass;
        vm_standin_class_thread_death = kThreadDeathClass;
        KCHECK(vm_javaStackOfThread(thr_current()) == 0); // no environment: no Java stack
        g_env[1] = slot + 8;
        vm_current_env = ptr_word(g_env);
        KCHECK(vm_javaStackOfThread(thr_current()) == slot + 8);
        *word_ptr<volatile u32>(slot + 0x8000) = 1; // body: mapped on demand
        KCHECK(*word_ptr<u32>(slot) == slot + 0x8000 && g_env[5] == 0 && vm_exception_word == 0);
        g_env[4] = 0x1234; // a pending exception: the asynchronous one replaces it
        *word_ptr<volatile u32>(slot + 0xE100) = 2; // first guard page
        KCHECK(g_env[5] == kStackOverflowClass && g_env[4] == 0 && (vm_exception_word & 4) &&
               *word_ptr<u16>(slot + 6) == 1);
        g_env[5] = 0;
        *word_ptr<volatile u32>(slot + 0xE200) = 3; // mapped now: no second report
        KCHECK(g_env[5] == 0);
        *word_ptr<volatile u32>(slot + 0xF100) = 4; // second guard page
        KCHECK(g_env[5] == kThreadDeathClass && *word_ptr<u16>(slot + 6) == 2);
        // Re-arm with the stack pointer back in the body: both guards unmapped, hits 0.
        KCHECK(vmem_stack_trim(slot, 1, slot + 0x100, 2) == 0);
        KCHECK(!mapped(slot + 0xE000) && !mapped(slot + 0xF000) && *word_ptr<u16>(slot + 6) == 0);
        g_env[5] = 0;
        *word_ptr<volatile u32>(slot + 0xE100) = 5;
        KCHECK(g_env[5] == kStackOverflowClass);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Vmem, PhysicalPagesSafeClassReservationAndContiguousRuns) {
    RunResult r = run_kernel([] {
        boot_memory();
        u32 free0 = vm_stats.free_pages, res0 = vm_stats.reserved_pages;
        // With the safe bit only safe pages come out.
        pagemap_mark_safe(0x13F00000u, 0x100000);
        u32 p = pagemap_alloc_page(VM_SAFE);
        KCHECK(!is_error(p) && (p & ~0xFFFu) >= 0x13F00000u);
        pagemap_release_page(p);
        // A contiguous run of at least 3 pages, up to 8.
        u32 min = 3 * 4096;
        u32 run = vm_allocmaxphys(&min, 8 * 4096);
        KCHECK(!is_error(run) && min == 8 * 4096 && vm_stats.reserved_pages == res0 + 8);
        vm_freephys(run, 8 * 4096);
        KCHECK(vm_stats.free_pages == free0 && vm_stats.reserved_pages == res0);
        u32 al = vm_allocphys_aligned(4096, 0x10000);
        KCHECK(!is_error(al) && (al & 0xFFFF) == 0 && vm_stats.reserved_pages == res0 + 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Fresh pages of a run rise with its virtual pages: after boot (the free lists hand out falling
// addresses) and again after the run was given back and taken anew, so that the host mirror
// maps such a block in one piece, and drops it in a piece per table when it is freed. A failed
// run takes back every page it mapped.
TEST(Vmem, FreshRunsRiseInPhysicalOrder) {
    RunResult r = run_kernel([] {
        boot_memory();
        AddressSpace* s = ks();
        const u32 len = 300 * 4096;
        for (int round = 0; round < 2; round++) {
            u32 a = vmem_alloc(0, len, s, 0xF);
            KCHECK(!is_error(a));
            if (vm_phys_contiguous(a, len) != len)
                fail("round %d: contiguous for %#x of %#x bytes", round, vm_phys_contiguous(a, len),
                     len);
            KCHECK(vm_virt_to_phys(a + 4096) == vm_virt_to_phys(a) + 4096);
            for (u32 off = 0; off < len; off += 4096) *word_ptr<volatile u32>(a + off) = off;
            for (u32 off = 0; off < len; off += 4096) KCHECK(*word_ptr<volatile u32>(a + off) == off);
            // Its pages leave the host mirror in a call per second-level table, not per page.
            u64 drops = sim::counters().mirror_drops;
            KCHECK(vmem_free(a, s) == 0);
            if (sim::counters().mirror_drops - drops > 3)
                fail("round %d: 300 pages left the mirror in %u calls", round,
                     unsigned(sim::counters().mirror_drops - drops));
            KCHECK(!mapped(a) && !mapped(a + len - 4096));
        }
        // More pages than are free, in a range with room for them.
        static AddressSpace big;
        big.size = 256u << 20;
        big.lo = 0;
        big.hi = big.size;
        KCHECK(vmrange_alloc(&big) == 0);
        u32 phys0 = vm_stats.free_pages, free0 = big.free_pages;
        KCHECK(vmem_alloc(0, (phys0 + 10) * 4096, &big, 0xF) == VM_E_NO_PHYS);
        // Every page comes back but those of the second-level tables the run made (four to a
        // page), which stay with the range.
        u32 tables = ((phys0 + 10) / 256 + 1 + 3) / 4;
        if (vm_stats.free_pages + tables < phys0 || big.free_pages != free0)
            fail("free pages %u -> %u, range pages %u -> %u", phys0, vm_stats.free_pages, free0,
                 big.free_pages);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Vmem, ReleasingAFreePhysicalPageStopsTheSystem) {
    RunResult r = run_kernel([] {
        boot_memory();
        u32 p = pagemap_alloc_page(0xF);
        pagemap_release_page(p);
        pagemap_release_page(p);
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output << r.errors;
    EXPECT_NE(r.output.find("that is already free"), std::string::npos) << r.output;
}

TEST(Vmem, BootAllocatorClosesAtStart) {
    RunResult r = run_kernel([] {
        pagemap_add(sim::kSdramBase, sim::sdram_size());
        KCHECK(vm_virt_to_phys(0x12345678u) == 0x12345678u); // identity while the unit is off
        u32 before = vmem_alloc(0, 4096, nullptr, 0xF);
        KCHECK(before >= 0x10400000u && (before & 0xFFF) == 0); // physical, from the boot pool
        vmem_init();
        prevm_malloc(4096, 4096);
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output << r.errors;
    EXPECT_NE(r.output.find("out of memory"), std::string::npos) << r.output;
}

TEST(Vmem, EntryPoolsMapPagesAsTheyFill) {
    RunResult r = run_kernel([] {
        boot_memory();
        static VMPool pool;
        pool.range.size = 1u << 20;
        pool.range.lo = 0;
        pool.range.hi = 1u << 20;
        KCHECK(vmrange_alloc(&pool.range) == 0);
        KCHECK(vmpool_init(&pool, 16, 0) == 0);
        u32 phys = vm_stats.free_pages;
        u32 first = ptr_word(vmpool_alloc(&pool));
        KCHECK(first == pool.range.lo && vm_stats.free_pages == phys - 1);
        for (int i = 1; i < 256; i++)
            KCHECK(ptr_word(vmpool_alloc(&pool)) == first + 16 * u32(i));
        KCHECK(vm_stats.free_pages == phys - 1);
        u32 next = ptr_word(vmpool_alloc(&pool)); // the 257th: a second page
        KCHECK(next == first + 4096 && vm_stats.free_pages == phys - 2);
        // A freed entry of a full page: that page goes to the tail, behind the second page.
        vmpool_free(&pool, word_ptr(first + 32));
        for (u32 i = 1; i < 256; i++)
            KCHECK(ptr_word(vmpool_alloc(&pool)) == next + 16 * i);
        KCHECK(ptr_word(vmpool_alloc(&pool)) == first + 32);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    RunResult bad = run_kernel([] {
        boot_memory();
        static VMPool pool;
        vmpool_init(&pool, 24, 0);
        return 0;
    });
    EXPECT_EQ(bad.exit_code, sim::kExitReset);
    EXPECT_NE(bad.output.find("VMPool: entry size of 24 not supported"), std::string::npos)
        << bad.output;
}

TEST(Vmem, RangePlacementNeedsTheUsablePartInsideTheBlockItsSizeSelects) {
    RunResult r = run_kernel([] {
        boot_memory();
        struct Case {
            u32 size, lo, hi, result, placed;
        } cases[] = {
            {0x1F00000, 0x100000, 0x2000000, 0, 32u << 20},      // 31 MB from 1 MB: a 32 MB block
            {0x1F00000, 0x100000, 0x2001000, VM_E_BAD_RANGE, 0}, // past that block
            {3u << 20, 0, 4u << 20, 0, 4u << 20},
            {1u << 20, 0x2000, 0x2000, VM_E_BAD_RANGE, 0},
            {0, 0, 0x1000, VM_E_BAD_RANGE, 0},
        };
        for (const Case& c : cases) {
            AddressSpace as{};
            as.size = c.size;
            as.lo = c.lo;
            as.hi = c.hi;
            u32 got = vmrange_alloc(&as);
            KCHECK(got == c.result);
            if (got) continue;
            KCHECK(as.size == c.placed && (as.base & (c.placed - 1)) == 0);
            KCHECK(as.lo == as.base + c.lo && as.hi == as.base + c.hi);
            vmrange_release(&as);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Vmem, SectionBlocksMergeWithTheirBuddies) {
    RunResult r = run_kernel([] {
        boot_memory();
        // Two 1 MB ranges side by side at a 2 MB boundary, released again: one 2 MB block, so
        // that a 2 MB fixed range fits exactly there afterwards.
        AddressSpace a{}, b{}, both{};
        both.size = 2u << 20;
        both.hi = 2u << 20;
        KCHECK(vmrange_alloc(&both) == 0);
        u32 at = both.base;
        vmrange_release(&both);
        a = {at, 1u << 20, at, at + 0x1000};
        b = {at + 0x100000, 1u << 20, at + 0x100000, at + 0x101000};
        KCHECK(vmrange_init_fixed(&a) == 0 && vmrange_init_fixed(&b) == 0);
        both = {at, 2u << 20, at, at + 0x200000};
        KCHECK(vmrange_init_fixed(&both) == VM_E_RANGE_USED);
        vmrange_release(&b);
        both = {at, 2u << 20, at, at + 0x200000};
        KCHECK(vmrange_init_fixed(&both) == VM_E_RANGE_USED); // a still holds half of it
        vmrange_release(&a);
        both = {at, 2u << 20, at, at + 0x200000};
        KCHECK(vmrange_init_fixed(&both) == 0);
        vmrange_release(&both);
        // A range of 3 MB is placed on a 4 MB block.
        AddressSpace c{};
        c.size = 3u << 20;
        c.lo = 0;
        c.hi = 3u << 20;
        KCHECK(vmrange_alloc(&c) == 0 && c.size == (4u << 20) && (c.base & ((4u << 20) - 1)) == 0);
        rangefree();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("total range used:"), std::string::npos) << r.output;
}

TEST(Vmem, ContiguousRunShorterThanTheMinimumChangesNothing) {
    RunResult r = run_kernel([] {
        boot_memory();
        // Take every free page, then give back pairs with gaps: the longest run is 2 pages.
        static u32 pages[16384];
        u32 n = 0;
        for (;;) {
            u32 p = pagemap_alloc_page(0xF);
            if (is_error(p)) break;
            pages[n++] = p & ~0xFFFu;
        }
        KCHECK(n > 1000 && vm_stats.free_pages == 0);
        u32 back = 0;
        for (u32 i = 0; i + 1 < n && back < 40; i++)
            if (pages[i + 1] == pages[i] - 4096 && (i % 3) == 0) {
                pagemap_release_page(pages[i]);
                pagemap_release_page(pages[i + 1]);
                back += 2;
            }
        u32 free0 = vm_stats.free_pages, res0 = vm_stats.reserved_pages;
        u32 min = 3 * 4096;
        KCHECK(vm_allocmaxphys(&min, 3 * 4096) == VM_E_NO_PHYS);
        KCHECK(vm_stats.free_pages == free0 && vm_stats.reserved_pages == res0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("vm_allocmaxphys(3,3) failing (no bestpm)"), std::string::npos)
        << r.output;
}

TEST(Vmem, SafePagesServeWhenNormalPagesRunOut) {
    RunResult r = run_kernel([] {
        boot_memory();
        pagemap_mark_safe(0x13000000u, 0x100000);
        u32 safe_pages = 0, normal_after = 0;
        for (;;) {
            u32 p = pagemap_alloc_page(0xF);
            if (is_error(p)) break;
            if ((p & ~0xFFFu) >= 0x13000000u && (p & ~0xFFFu) < 0x13100000u)
                safe_pages++;
            else if (safe_pages)
                normal_after++;
        }
        KCHECK(safe_pages > 200 && normal_after == 0); // safe pages only once normal ones ran out
        vm_stats_print();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("vm_stats:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("base=0x10000000 npages=16384 nfree=0"), std::string::npos) << r.output;
}
TEST(Vmem, TurningTheUnitOffGivesIdentityAddressesAgain) {
    RunResult r = run_kernel([] {
        boot_memory();
        u32 a = vmem_alloc(0, 4096, ks(), 0xF);
        u32 pa = vm_virt_to_phys(a);
        *word_ptr<volatile u32>(a) = 0xC0FFEE;
        mmu_disable();
        KCHECK(!(cp15_read(CP15_CONTROL) & (CP15_CTRL_M | CP15_CTRL_C)));
        KCHECK(*word_ptr<volatile u32>(pa) == 0xC0FFEE);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Vmem, UserModeReachesTheCallsThroughSupervisorCalls) {
    RunResult r = run_kernel([] {
        boot_memory();
        arm_cpsr_write(PSR_USR);
        u32 before = u32(sim::counters().swis);
        u32 a = vmem_alloc(0, 3 * 4096, ks(), 0xF);
        KCHECK(!is_error(a) && sim::counters().swis > before);
        *word_ptr<volatile u32>(a + 2 * 4096) = 9;
        u32 slot = vmem_stack_alloc(0, 2);
        KCHECK(!is_error(slot));
        void* p = emalloc(100000);
        KCHECK(!is_error_ptr(p));
        memset(p, 1, 100000);
        efree(p);
        KCHECK(vmem_stack_trim(slot - 4096, 0, 0, 0) == 0);
        KCHECK(vmem_free(a, ks()) == 0);
        KCHECK(vm_virt_to_phys(a) == ~0u);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Vmem, FreeingNeighboursInEitherOrderLeavesOneRun) {
    for (bool first_a : {true, false}) {
        static bool s_first_a;
        s_first_a = first_a;
        RunResult r = run_kernel([] {
            boot_memory();
            AddressSpace* s = ks();
            u32 free0 = s->free_pages;
            u32 a = vmem_alloc(0, 2 * 4096, s, 0xF);
            u32 b = vmem_alloc(a + 3 * 4096, 5 * 4096, s, 0xF);
            KCHECK(b == a + 3 * 4096);
            KCHECK(vmem_free(s_first_a ? a : b, s) == 0);
            KCHECK(vmem_free(s_first_a ? b : a, s) == 0);
            KCHECK(s->free_pages == free0);
            // One run: a block as long as both with their headers fits at a's place again.
            KCHECK(vmem_alloc(a, 8 * 4096, s, 0xF | VM_FIXED) == a);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << first_a << r.output << r.errors;
    }
}

TEST(Vmem, TablesOfPagesFreshMapsAndKernelConveniences) {
    RunResult r = run_kernel([] {
        boot_memory();
        AddressSpace* s = ks();
        static const u32 table[2] = {0x10F40000u, 0x10F20123u}; // low 12 bits ignored
        u32 t = vmem_map_table(table, 2 * 4096, s, 3);
        KCHECK(!is_error(t) && vm_virt_to_phys(t) == 0x10F40000u &&
               vm_virt_to_phys(t + 4096 + 8) == 0x10F20008u);
        KCHECK(vm_phys_contiguous(t, 2 * 4096) == 4096);
        u32 p = vmem_map_physical_in(0x10F60010u, 3 * 4096, s, 3);
        KCHECK((p & 0xFFF) == 0x10 && vm_phys_contiguous(p, 3 * 4096) == 3 * 4096);
        // Fresh pages over part of a reserved block, and their release.
        u32 k = vmem_kalloc(0x13000000u, 4 * 4096); // free pages follow it
        KCHECK(k == 0x13000000u);
        KCHECK(vmem_unmap(s, k, k, 4) == 4 && !mapped(k));
        KCHECK(vmem_map_fresh(k + 4096, 2 * 4096) == k + 3 * 4096);
        KCHECK(!mapped(k) && mapped(k + 4096) && mapped(k + 2 * 4096) && !mapped(k + 3 * 4096));
        KCHECK(vmem_release_pages(k + 4096, 3 * 4096) == 2 && !mapped(k + 4096));
        KCHECK(vmem_kresize(k, 6 * 4096, s) == k && vmem_block_size(s, k) == 6 * 4096);
        KCHECK(mapped(k + 5 * 4096));
        KCHECK(vmem_kfree(k) == 0 && vmem_page_free(s, k));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Vmem, RamFileSystemPagesThatSurvivedAreKept) {
    RunResult r = run_kernel([] {
        pagemap_add(sim::kSdramBase, sim::sdram_size());
        pagemap_mark_safe(0x13E00000u, 0x100000);
        // Before the unit is on: a data page and a header page of the RAM file system, and a
        // safe page with other contents.
        *word_ptr<volatile u32>(0x13E05000u) = 0x72667344u; // "Dsfr"
        *word_ptr<volatile u32>(0x13E07000u) = 0x72667348u; // "Hsfr"
        *word_ptr<volatile u32>(0x13E09000u) = 0x12345678u;
        vmem_init();
        KCHECK(pagemap_rescued_head == 0x13E07000u);
        u32 view = vmem_map_physical(0, 0x13E07000u, 4096, 3); // the list link is at byte 16
        KCHECK(!is_error(view) && *word_ptr<u32>(view + 16) == 0x13E05000u);
        bool seen_other = false;
        for (;;) {
            u32 p = pagemap_alloc_page(VM_SAFE);
            if (is_error(p)) break;
            p &= ~0xFFFu;
            KCHECK(p != 0x13E05000u && p != 0x13E07000u);
            if (p == 0x13E09000u) seen_other = true;
        }
        KCHECK(seen_other);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Vmem, AForbiddenWriteToAMappedStackPageStopsInsteadOfLooping) {
    RunResult r = run_kernel([] {
        boot_memory();
        u32 base = vmem_stack_alloc(0, 1);
        thr_current()->stack_base = base;
        u32 page = base + 0xE000;                // the mapped top page of the slot
        vm_set_page_attributes(page, 4096, 0xC); // read-only
        *word_ptr<volatile u32>(page) = 1;
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output << r.errors;
    EXPECT_NE(r.output.find("  => Data Abort: Permission exception (Page) @ 0x"), std::string::npos)
        << r.output;
}

// Random allocations, releases and resizes in a small range, checked after every step against
// what the blocks say: blocks and their header pages never overlap each other or a free run, and
// the free-page count is the sum of the free runs.
struct Block {
    u32 start, pages; // start page index relative to the range's base; 0: slot unused
};

void check_runs(AddressSpace* s, const Block* blocks, u32 n, u32 step) {
    static u8 owner[512];
    memset(owner, 0, sizeof owner);
    u32 last = s->first_page + range_page_count(s);
    for (u32 i = 0; i < n; i++) {
        if (!blocks[i].pages) continue;
        for (u32 p = blocks[i].start - 1; p < blocks[i].start + blocks[i].pages; p++) {
            if (owner[p]) fail("step %u: page %u in two blocks", step, p);
            owner[p] = 1;
        }
    }
    u32 sum = 0, prev_end = 0;
    for (u32 w = s->free_head; (w >> 13) != 0;) {
        u32 run = (w >> 13) - 1, len = range_get(s, run - 1) >> 13;
        if (run < prev_end || run + len > last || len == 0)
            fail("step %u: bad free run %u+%u", step, run, len);
        for (u32 p = run - 1; p < run + len; p++)
            if (owner[p] == 1) fail("step %u: free run %u+%u over a block", step, run, len);
        sum += len;
        prev_end = run + len;
        w = range_get(s, run);
    }
    if (sum != s->free_pages)
        fail("step %u: free_pages %u, runs hold %u", step, s->free_pages, sum);
}

TEST(Vmem, RandomRunOperationsKeepTheBookkeepingConsistent) {
    RunResult r = run_kernel([] {
        boot_memory();
        static AddressSpace s;
        s.size = 2u << 20;
        s.lo = 0x1000;
        s.hi = 0x1F0000;
        KCHECK(vmrange_alloc(&s) == 0);
        u32 free0 = s.free_pages;
        static Block blocks[64];
        u64 x = 99;
        auto rnd = [&] {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            return u32(x >> 11);
        };
        for (u32 step = 0; step < 20000; step++) {
            Block& b = blocks[rnd() % 64];
            u32 op = rnd() % 3;
            if (!b.pages) {
                u32 n = rnd() % 8 + 1;
                u32 want = rnd() % 2 ? s.base + (rnd() % 500) * 4096 : 0;
                u32 a = vmem_alloc(want, n * 4096, &s, 0xF);
                if (!is_error(a)) b = {(a - s.base) >> 12, n};
            } else if (op == 0) {
                KCHECK(vmem_free(s.base + (b.start << 12), &s) == 0);
                b.pages = 0;
            } else if (op == 1 && b.pages >= 3) {
                // Split, or join with the block right behind it.
                Block* other = nullptr;
                for (Block& c : blocks)
                    if (c.pages && c.start == b.start + b.pages + 1) other = &c;
                Block* spare = nullptr;
                for (Block& c : blocks)
                    if (!c.pages) spare = &c;
                if (other) {
                    KCHECK(vmem_join(&s, s.base + (b.start << 12), s.base + (other->start << 12)) ==
                           s.base + (b.start << 12));
                    b.pages += other->pages + 1;
                    other->pages = 0;
                } else if (spare) {
                    u32 at = b.start + 2 + rnd() % (b.pages - 2);
                    KCHECK(vmem_split(&s, s.base + (b.start << 12), s.base + (at << 12)) ==
                           s.base + (at << 12));
                    *spare = {at, b.start + b.pages - at};
                    b.pages = at - 1 - b.start;
                }
            } else {
                u32 want = rnd() % 10 + 1, size = 4096;
                u32 got = vmem_resize(s.base + (b.start << 12), &size, want * 4096, &s);
                KCHECK(got == s.base + (b.start << 12) && size >= 4096);
                b.pages = size >> 12;
            }
            check_runs(&s, blocks, 64, step);
        }
        u32 live = 0;
        for (Block& b : blocks)
            live += b.pages ? 1 : 0;
        out("live blocks %u, free pages %u of %u\n", live, s.free_pages, free0);
        for (Block& b : blocks)
            if (b.pages) KCHECK(vmem_free(s.base + (b.start << 12), &s) == 0);
        KCHECK(s.free_pages == free0);
        KCHECK(vmem_alloc(s.lo, s.hi - s.lo, &s, 0xF | VM_FIXED) == s.lo); // one run again
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("live blocks"), std::string::npos) << r.output;
}

} // namespace
