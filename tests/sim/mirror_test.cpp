// The host mirror of the page tables: a single invalidation drops all of what was mirrored for
// a section or a large page, device models' threads reach SDRAM only through the physical view,
// and switches between threads of two groups keep every protection while touching only the
// pages whose rights change.
#include <gtest/gtest.h>

#include <atomic>

#include "ruda/arm/exceptions/jmpbuf.h"
#include "ruda/arm/vmem/vmem.h"
#include "sim/sim.h"
#include "sim/testing/harness.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

// --- remaps with a single invalidation ---------------------------------------------------------

constexpr u32 kVa = 0x30000000u;
constexpr u32 kMb = 1u << 20;

enum class Map { Section, Large, Small };

struct Remap {
    const char* name;
    Map before, after;
    u32 ap;                        // access permission of the first mapping
    std::initializer_list<u32> touched;  // offsets read through the first mapping
    u32 invalidated;               // the one offset invalidated after the change
};

const Remap kRemaps[] = {
    {"section to section", Map::Section, Map::Section, 3, {0x0, 0x5000, 0x80000, 0xFF000}, 0x1000},
    {"section to small pages", Map::Section, Map::Small, 3, {0x0, 0x5000, 0x80000, 0xFF000}, 0x1000},
    {"privileged section, mirrored by page, to small pages", Map::Section, Map::Small, 1,
     {0x0, 0x5000, 0x80000, 0xFF000}, 0x1000},
    {"large page to large page", Map::Large, Map::Large, 3, {0x0, 0x5000, 0x9000, 0xF000}, 0x1000},
    {"large page to small pages", Map::Large, Map::Small, 3, {0x0, 0x5000, 0x9000, 0xF000}, 0xC000},
    {"small pages to large page", Map::Small, Map::Large, 3, {0x5000}, 0x5000},
};

alignas(1024) u32 g_coarse[256];
u32 g_l1;
const Remap* g_remap;

u32 ap_all(u32 ap) { return (ap << 4) | (ap << 6) | (ap << 8) | (ap << 10); }

// Map the megabyte at kVa to pa: as a section, or through a coarse table of large or small pages.
void map_mb(Map how, u32 pa, u32 ap) {
    u32* l1 = word_ptr<u32>(g_l1);
    if (how == Map::Section) {
        l1[kVa >> 20] = pa | (ap << 10) | 0xC | 2;
        return;
    }
    for (u32 i = 0; i < 256; i++) {
        if (how == Map::Large) g_coarse[i] = (pa + ((i << 12) & ~0xFFFFu)) | ap_all(ap) | 0xC | 1;
        else g_coarse[i] = (pa + (i << 12)) | ap_all(ap) | 0xC | 2;
    }
    l1[kVa >> 20] = ptr_word(g_coarse) | 0x11;
}

// A word at every page: which megabyte of the scratch area, and the page's offset.
u32 pattern(u32 mb, u32 off) { return 0xA0000000u + (mb << 24) + off; }

int run_remap() {
    g_l1 = minimal_memory_map();
    u32 scratch = scratch_area();
    for (u32 mb = 0; mb < 2; mb++)
        for (u32 off = 0; off < kMb; off += 4096) *word_ptr<u32>(scratch + mb * kMb + off) = pattern(mb, off);
    const Remap& r = *g_remap;
    map_mb(r.before, scratch, r.ap);
    for (u32 off : r.touched) KCHECK(*word_ptr<volatile u32>(kVa + off) == pattern(0, off));
    // Point the megabyte at the second one, invalidating one address of the old translations.
    map_mb(r.after, scratch + kMb, 3);
    cp15_write(CP15_TLB_INV_MVA, kVa + r.invalidated);
    for (u32 off : r.touched) {
        u32 got = *word_ptr<volatile u32>(kVa + off);
        if (got != pattern(1, off)) fail("offset %#x still reads %#x through the old mapping", off, got);
    }
    return 0;
}

TEST(SimMirror, OneInvalidationDropsEverythingMirroredForTheTranslation) {
    for (const Remap& r : kRemaps) {
        g_remap = &r;
        RunResult res = run_kernel(run_remap);
        EXPECT_EQ(res.exit_code, 0) << r.name << ": " << res.output << res.errors;
    }
}

// --- runs of small pages mapped at once -------------------------------------------------------

// A coarse table of 256 small pages: physically contiguous runs, broken by a page of other
// rights (50) and a page placed elsewhere (100). Touching every page reads what each entry
// names, and each unbroken run costs one mapping; then one page of a run is pointed elsewhere
// and invalidated alone: it reads its new page and its neighbours keep theirs.
int run_small_runs() {
    g_l1 = minimal_memory_map();
    u32 scratch = scratch_area();
    for (u32 mb = 0; mb < 2; mb++)
        for (u32 off = 0; off < kMb; off += 4096) *word_ptr<u32>(scratch + mb * kMb + off) = pattern(mb, off);
    auto pa_of = [scratch](u32 i) { return i == 100 ? scratch + kMb + 0x5000 : scratch + (i << 12); };
    for (u32 i = 0; i < 256; i++) g_coarse[i] = pa_of(i) | ap_all(i == 50 ? 2 : 3) | 0xC | 2;
    word_ptr<u32>(g_l1)[kVa >> 20] = ptr_word(g_coarse) | 0x11;
    cp15_write(CP15_TLB_INV_ALL, 0);
    u64 maps = sim::counters().mirror_maps;
    for (u32 i = 0; i < 256; i++) {
        u32 got = *word_ptr<volatile u32>(kVa + (i << 12));
        u32 want = i == 100 ? pattern(1, 0x5000) : pattern(0, i << 12);
        if (got != want) fail("page %u reads %#x, not %#x", i, got, want);
    }
    // [0, 50), 50, [51, 100), 100, [101, 256)
    u64 used = sim::counters().mirror_maps - maps;
    if (used != 5) fail("256 pages in 5 runs took %u mappings", unsigned(used));
    g_coarse[7] = (scratch + kMb + 0x9000) | ap_all(3) | 0xC | 2;
    cp15_write(CP15_TLB_INV_MVA, kVa + 0x7000);
    KCHECK(*word_ptr<volatile u32>(kVa + 0x7000) == pattern(1, 0x9000));
    KCHECK(*word_ptr<volatile u32>(kVa + 0x6000) == pattern(0, 0x6000));
    KCHECK(*word_ptr<volatile u32>(kVa + 0x8000) == pattern(0, 0x8000));
    // Writes through the run land in the physical pages the entries name.
    *word_ptr<volatile u32>(kVa + 0x20004) = 0x5EE5A11u;
    KCHECK(*word_ptr<u32>(scratch + 0x20004) == 0x5EE5A11u);
    return 0;
}

TEST(SimMirror, RunsOfContiguousSmallPagesAreMappedOnceEach) {
    RunResult res = run_kernel(run_small_runs);
    EXPECT_EQ(res.exit_code, 0) << res.output << res.errors;
}

// --- device models' threads --------------------------------------------------------------------

std::atomic<int> g_device_step;
u32 g_device_target;

void device_body(void*) {
    // Through the physical view, as DMA does.
    u32 v = 0x600DDA7Au;
    memcpy(sim::phys(g_device_target, 4), &v, 4);
    g_device_step = 1;
    while (g_device_step != 2) {
    }
    // Through a virtual address that nothing has mirrored.
    *word_ptr<volatile u32>(g_device_target + 2 * kMb) = 1;
    g_device_step = 3;
}

TEST(SimMirror, DeviceThreadReachesSdramOnlyThroughThePhysicalView) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            minimal_memory_map();
            g_device_target = scratch_area();
            sim::start_device_thread(device_body, nullptr, "dma");
            while (g_device_step != 1) {
            }
            KCHECK(*word_ptr<volatile u32>(g_device_target) == 0x600DDA7Au);
            g_device_step = 2;
            while (g_device_step != 3) {
            }
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, sim::kExitSimFault) << r.output << r.errors;
    EXPECT_NE(r.errors.find("a device model's thread touched handset memory outside the physical view"),
              std::string::npos)
        << r.errors;
}

// --- ping-pong between a thread of "init" and a thread of a child group -------------------------

constexpr u32 kRounds = 200, kWarmUp = 10;

struct Case {
    const char* name;
    u32 child_domain;  // the child group's domain: managed by the child, no access for "init"
};
const Case kCases[] = {{"child group in the default domain", 0}, {"child group in its own domain", 1}};

Semaphore* g_ping;
Semaphore* g_pong;
u32 g_shared;   // a kernel page both read and write
u32 g_guarded;  // a kernel page that user mode may only read (unless it manages the domain)
volatile u32 g_child_page;
volatile u32 g_child_domain;
volatile u64 g_maps_at_warm_up, g_maps_at_end;

// Faults of the accesses below are caught: the handler resumes the thread's jump buffer.
JmpBuf* volatile g_catch;
volatile u32 g_caught_fsr;
u32 g_kernel_abort;

void catching_abort(ArmTrapFrame* f) {
    if (!g_catch) return word_fn<void(ArmTrapFrame*)>(g_kernel_abort)(f);
    JmpBuf* jb = g_catch;
    g_catch = nullptr;
    g_caught_fsr = cp15_read(CP15_FSR) & 0xF;
    longjmp(jb, 1);
}

// 0 when the access went through, else the fault status.
u32 write_fault(u32 va, u32 value) {
    JmpBuf jb;
    g_caught_fsr = 0;
    if (setjmp(&jb)) return g_caught_fsr;
    g_catch = &jb;
    *word_ptr<volatile u32>(va) = value;
    g_catch = nullptr;
    return 0;
}

u32 read_fault(u32 va) {
    JmpBuf jb;
    g_caught_fsr = 0;
    if (setjmp(&jb)) return g_caught_fsr;
    g_catch = &jb;
    (void)*word_ptr<volatile u32>(va);
    g_catch = nullptr;
    return 0;
}

u32 child_body(u32) {
    u32 mine = vmem_kalloc(0, PAGESIZE);
    KCHECK(!is_error(mine));
    g_child_page = mine;
    volatile u32* shared = word_ptr<volatile u32>(g_shared);
    for (u32 i = 0; i < kRounds; i++) {
        sem_wait(g_ping);
        KCHECK(shared[0] == i);
        *word_ptr<volatile u32>(mine) = i;
        if (g_child_domain == 0) {
            KCHECK(write_fault(g_guarded, i) == 0);  // manager of the kernel's domain
        } else {
            KCHECK(write_fault(g_guarded, i) == FSR_PERMISSION_PAGE);  // client there
        }
        shared[1] = i;
        sem_signal(g_pong);
    }
    return 0;
}

int run_ping_pong() {
    kt::boot();
    arm_cpsr_write(PSR_SYS);
    g_kernel_abort = *word_ptr<u32>(vector_base() + 4 * VEC_DATA_ABORT + 0x100);
    vector_install(VEC_DATA_ABORT, fn_word(catching_abort));
    g_shared = vmem_kalloc(0, PAGESIZE);
    g_guarded = vmem_kalloc(0, PAGESIZE);
    KCHECK(!is_error(g_shared) && !is_error(g_guarded));
    *word_ptr<u32>(g_guarded) = 0xFFFFFFFFu;
    vm_set_page_attributes(g_guarded, PAGESIZE, VM_CACHEABLE | VM_BUFFERABLE | 2);
    arm_cpsr_write(PSR_USR);
    group_default_domain = g_child_domain;
    ThreadGroup* g = group_create(nullptr);
    KCHECK(!is_error_ptr(g));  // its record lies in its range, out of reach in its own domain
    g_ping = sem_create();
    g_pong = sem_create();
    thr_set_priority(thr_create(g, child_body, 0), 10);
    volatile u32* shared = word_ptr<volatile u32>(g_shared);
    for (u32 i = 0; i < kRounds; i++) {
        if (i == kWarmUp) g_maps_at_warm_up = sim::counters().mirror_maps;
        shared[0] = i;
        sem_signal(g_ping);
        sem_wait(g_pong);
        KCHECK(shared[1] == i);
        u32 guarded = *word_ptr<volatile u32>(g_guarded);
        KCHECK(guarded == (g_child_domain == 0 ? i : 0xFFFFFFFFu));
        KCHECK(write_fault(g_guarded, 0xBAD) == FSR_PERMISSION_PAGE);
        if (g_child_domain == 0) KCHECK(*word_ptr<volatile u32>(g_child_page) == i);
        else KCHECK(read_fault(g_child_page) == FSR_DOMAIN_PAGE);
    }
    g_maps_at_end = sim::counters().mirror_maps;
    // Only the pages whose rights differ between the two threads are mapped again: in the
    // default domain the guarded page, in the child's own domain the child's page.
    u64 per_round = (g_maps_at_end - g_maps_at_warm_up) / (kRounds - kWarmUp);
    if (per_round > 2) fail("%llu pages mapped again per round", (unsigned long long)per_round);
    return 0;
}

TEST(SimMirror, CrossGroupPingPongKeepsProtectionsAndRemapsOnlyWhatDiffers) {
    for (const Case& c : kCases) {
        g_child_domain = c.child_domain;
        RunResult r = run_kernel(run_ping_pong);
        EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.output << r.errors;
    }
}

}  // namespace
