// The memory of thread groups: each group's range with its record, the domain of that range and
// what its threads may reach, pages charged to the group, its page reserve, and the range and
// pages given back when the group ends.
#include <gtest/gtest.h>

#include <string>

#include "kernel_fixture.h"
#include "ruda/arm/vmem/vm_internal.h"
#include "ruda/port/mem/mmgr.h"

using namespace sim::testing;
using namespace kt;

namespace {

constexpr u32 kGroupBlock = 32u << 20;

u32 l1_domain(u32 va) {
    return (vm_l1[va >> 20] >> 5) & 15;
}

// Whether the section allocator holds the section of va as free (heads and inner entries of
// free blocks carry bit 9; taken sections carry their domain or their table).
bool section_free(u32 va) {
    u32 e = vm_l1[va >> 20];
    return (e & 3) == 0 && (e & 0x200);
}

ThreadGroup* g_group;
volatile u32 g_block[3];
volatile u32 g_free_inside;

// Allocates in its group's range and keeps everything: the group's end must give it back.
u32 allocating_member(u32) {
    AddressSpace* s = &g_group->space_desc;
    KCHECK(vm_current_space() == s);
    for (u32 i = 0; i < 3; i++) {
        u32 a = vmem_kalloc(0, (i + 1) * PAGESIZE);
        KCHECK(!is_error(a) && a >= s->lo && a < s->hi);
        for (u32 p = 0; p <= i; p++) {
            *word_ptr<volatile u32>(a + p * PAGESIZE) = a;
            KCHECK(pagemap_owner(vm_virt_to_phys(a + p * PAGESIZE)) == ptr_word(g_group));
        }
        g_block[i] = a;
    }
    g_free_inside = vm_stats.free_pages;
    return 7;
}

// One group's life: its range is held while it lives and free again after its end.
void group_life() {
    ThreadGroup* g = g_group = group_create(nullptr);
    KCHECK(!is_error_ptr(g));
    AddressSpace* s = &g->space_desc;
    KCHECK(g->space == ptr_word(s) && s->size == kGroupBlock && (s->base & (kGroupBlock - 1)) == 0);
    KCHECK(s->lo == s->base + GROUP_RANGE_LO && s->hi == s->base + GROUP_RANGE_HI);
    KCHECK(ptr_word(g) >= s->lo && ptr_word(g) < s->hi && s->domain == 0);
    KCHECK(g->access_bits == 3 && g->access_mask == ~3u && g->page_reserve == 0);
    u32 base = s->base, last = base + kGroupBlock - SECTION_SIZE;
    KCHECK(!section_free(base) && !section_free(last));
    KCHECK(group_joinable(g) == 0);
    u32 before = vm_stats.free_pages;
    thr_set_priority(thr_create(g, allocating_member, 0), 11);
    thr_yield();
    KCHECK(g_free_inside + 6 <= before);
    // The member's exit code is not the group's: a group whose last thread was reclaimed ends
    // with 0.
    KCHECK(group_wait(g) == 0 && group_init_record.first_child == 0);
    KCHECK(section_free(base) && section_free(last));
}

TEST(GroupSpace, RangeHoldsTheRecordChargesThePagesAndIsGivenBackAtTheEnd) {
    RunResult r = run_kernel([] {
        boot();
        // The first life grows the kernel's zones; every later one returns to the same count.
        group_life();
        u32 free0 = vm_stats.free_pages;
        group_life();
        KCHECK(vm_stats.free_pages == free0);
        // The kernel's own pages belong to "init".
        u32 k = vmem_kalloc(0, PAGESIZE);
        KCHECK(pagemap_owner(vm_virt_to_phys(k)) == ptr_word(&group_init_record));
        KCHECK(pagemap_owner(vm_virt_to_phys(ptr_word(&g_group))) == 0); // image: reserved
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(GroupSpace, CreationThatFindsNoRangeFailsAndLeavesNothingBehind) {
    RunResult r = run_kernel([] {
        boot();
        static ThreadGroup* made[128];
        u32 n = 0;
        ThreadGroup* last = nullptr;
        while (n < 128) {
            last = group_create(nullptr);
            if (is_error_ptr(last)) break;
            made[n++] = last;
        }
        KCHECK(ptr_word(last) == VM_E_NO_VIRT && n > 4);
        KCHECK(group_init_record.first_child == ptr_word(made[n - 1]));
        for (u32 i = 0; i < n; i++)
            group_destroy(made[i]);
        KCHECK(group_init_record.first_child == 0);
        // Every block came back: as many groups fit again.
        for (u32 i = 0; i < n; i++) {
            made[i] = group_create(nullptr);
            KCHECK(!is_error_ptr(made[i]));
        }
        KCHECK(ptr_word(group_create(nullptr)) == VM_E_NO_VIRT);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(GroupSpace, CreationWithoutAPageForTheRecordGivesTheRangeBack) {
    RunResult r = run_kernel([] {
        boot();
        // A first group leaves a table record in the pool; its block is the one taken next.
        ThreadGroup* g = group_create(nullptr);
        KCHECK(!is_error_ptr(g));
        u32 base = g->space_desc.base;
        group_destroy(g);
        u32 free0 = vm_stats.free_pages;
        static u32 taken[1u << 15];
        u32 n = 0;
        for (u32 pa; n < (1u << 15) && !is_error(pa = pagemap_alloc_page(0));)
            taken[n++] = pa;
        KCHECK(vm_stats.free_pages == 0 && n == free0);
        KCHECK(ptr_word(group_create(nullptr)) == VM_E_NO_PHYS);
        KCHECK(group_init_record.first_child == 0 && section_free(base));
        for (u32 i = 0; i < n; i++)
            pagemap_release_page(taken[i]);
        KCHECK(vm_stats.free_pages == free0);
        g = group_create(nullptr);
        KCHECK(!is_error_ptr(g) && g->space_desc.base == base);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

ThreadGroup* g_a;
ThreadGroup* g_b;
ThreadGroup* g_c;
volatile u32 g_b_page;
Semaphore* g_hold;

u32 idle_member(u32) {
    return 0;
}

// A member of B: a page in B's range, then it waits so that B stays alive.
u32 b_member(u32) {
    u32 p = vmem_kalloc(0, PAGESIZE);
    KCHECK(!is_error(p));
    *word_ptr<volatile u32>(p) = 0xB;
    g_b_page = p;
    sem_wait(g_hold);
    return 0;
}

// A member of A: its own range, its subgroup's and the kernel's are open to it; B's is not.
u32 a_member(u32) {
    KCHECK(group_current() == g_a && g_a->space_desc.domain == 1 && g_a->access_bits == 0xC);
    KCHECK(g_c->space_desc.domain == 1 && g_c->parent == ptr_word(g_a));
    // A thread it creates in the subgroup drops A's bits and gains C's (the same domain).
    KernelThread* t = thr_create(g_c, idle_member, 0);
    KCHECK(!is_error_ptr(t) && t->jmpbuf[JB_DACR] == 0xD);
    u32 own = vmem_kalloc(0, PAGESIZE);
    KCHECK(!is_error(own));
    *word_ptr<volatile u32>(own) = group_init_record.access_bits;
    kprintf("touching %p\n", (void*)uptr(g_b_page));
    (void)*word_ptr<volatile u32>(g_b_page);
    kprintf("read another group's page\n");
    return 0;
}

TEST(GroupSpace, DomainsKeepGroupsApartAndSubgroupsShareTheirParentsDomain) {
    RunResult r = run_kernel([] {
        boot();
        g_hold = sem_create();
        group_default_domain = 1;
        g_a = group_create(nullptr);
        group_default_domain = 2;
        g_b = group_create(nullptr);
        group_default_domain = 3;
        g_c = group_create(g_a); // a grandchild of "init": its parent's domain
        group_default_domain = 0;
        KCHECK(!is_error_ptr(g_a) && !is_error_ptr(g_b) && !is_error_ptr(g_c));
        KCHECK(l1_domain(ptr_word(g_a)) == 1 && l1_domain(ptr_word(g_b)) == 2 &&
               l1_domain(ptr_word(g_c)) == 1 && l1_domain(0) == 15);
        // Threads of "init" keep their domains and gain the target group's.
        KernelThread* ta = thr_create(g_a, a_member, 0);
        KernelThread* tb = thr_create(g_b, b_member, 0);
        KCHECK(ta->jmpbuf[JB_DACR] == 0xD && tb->jmpbuf[JB_DACR] == 0x31);
        thr_set_priority(tb, 12);
        thr_set_priority(ta, 11);
        thr_yield();
        return 1; // not reached: A's member stops the system
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output << r.errors;
    size_t at = r.output.find("touching ");
    ASSERT_NE(at, std::string::npos) << r.output;
    std::string page = r.output.substr(at + 9, r.output.find_first_of("\r\n", at) - at - 9);
    // A domain fault on a page of domain 2.
    EXPECT_NE(r.output.find("  => Data Abort: Domain exception (Page) @ " + page + " (domain 2)"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("read another group's page"), std::string::npos) << r.output;
}

volatile u32 g_refused;

u32 reserved_member(u32) {
    u32 min = PAGESIZE;
    g_refused = mmgr_may_expand(PAGESIZE) == 0 && vm_allocmaxphys(&min, PAGESIZE) == VM_E_NO_PHYS;
    return 0;
}

TEST(GroupSpace, ThePageReserveOfTheRunningGroupHoldsBackPhysicalPages) {
    RunResult r = run_kernel([] {
        boot();
        ThreadGroup* g = group_create(nullptr);
        KCHECK(!is_error_ptr(g) && group_joinable(g) == 0);
        g->page_reserve = vm_stats.free_pages;
        thr_set_priority(thr_create(g, reserved_member, 0), 11);
        thr_yield();
        KCHECK(g_refused == 1);
        // "init" has no reserve: the same request succeeds there.
        u32 min = PAGESIZE;
        u32 pa = vm_allocmaxphys(&min, PAGESIZE);
        KCHECK(mmgr_may_expand(PAGESIZE) == 1 && !is_error(pa) && min == PAGESIZE);
        vm_freephys(pa, PAGESIZE);
        KCHECK(group_wait(g) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("failing (not fullgc), limit="), std::string::npos) << r.output;
}

} // namespace
