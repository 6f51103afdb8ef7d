// The interrupted code's floating-point and vector state across an interrupt and a fault whose
// saved area lies at the very end of the exception stack's mapping: every register comes back
// as it was, although the handlers leave other values in all of them, and nothing past the area
// is read or written (the page after it is unmapped, so a touch there aborts). And the
// floating-point modes of threads across their switches.
#include <cpuid.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/arm/exceptions/vectors.h"
#include "sim/sim.h"
#include "sim/testing/harness.h"

using namespace sim::testing;

namespace {

// The components the test fills: x87, SSE, AVX and the three AVX-512 ones, those of them the
// host enabled. Protection keys and the rest stay out: their values change what the code may do.
constexpr u64 kTestedComponents = 0x1 | 0x2 | 0x4 | 0x20 | 0x40 | 0x80;
constexpr u32 kAreaMax = 16384;
constexpr u32 kStackVa = 0x40000000; // two mapped pages, the third unmapped
constexpr u32 kStackLen = 0x2000;

struct Layout {
    bool xsave;        // XSAVE enabled by the host, else the legacy 512-byte area only
    u64 mask;          // the components tested
    u32 size;          // of an area for mask
    u32 offset[8];     // of each extended component in the standard format
    u32 length[8];
};

alignas(64) u8 g_before[kAreaMax];
alignas(64) u8 g_after_irq[kAreaMax];
alignas(64) u8 g_after_fault[kAreaMax];
alignas(64) u8 g_garbage[kAreaMax];
alignas(64) u8 g_clean[kAreaMax];
Layout g_layout;
volatile u32 g_irqs, g_undefs, g_go, g_stray_aborts, g_stray_far;

Layout host_layout() {
    Layout l{};
    unsigned a, b, c, d;
    __cpuid(1, a, b, c, d);
    l.xsave = (c >> 27) & 1; // OSXSAVE
    if (!l.xsave) {
        l.mask = 3;
        l.size = 512;
        return l;
    }
    u32 lo, hi;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    l.mask = ((u64(hi) << 32) | lo) & kTestedComponents;
    l.size = 512 + 64;
    for (u32 i = 2; i < 8; i++) {
        if (!(l.mask >> i & 1)) continue;
        __cpuid_count(0xD, i, a, b, c, d);
        l.length[i] = a;
        l.offset[i] = b;
        if (b + a > l.size) l.size = b + a;
    }
    return l;
}

u8 pattern_byte(u32 seed, u32 i) { return u8((i * 131u + seed * 29u + (i >> 8) * 7u) ^ (seed << 4)); }

// An area that loads the given pattern into every tested register: eight valid x87 values of
// arbitrary bits (or an empty x87 stack), a modest MXCSR, vector registers of the pattern.
void fill_area(u8* area, u32 seed, bool x87_valid, u32 mxcsr) {
    const Layout& l = g_layout;
    memset(area, 0, l.size);
    u16 fcw = 0x037F;
    memcpy(area, &fcw, 2);
    area[4] = x87_valid ? 0xFF : 0x00; // abridged tag word
    memcpy(area + 24, &mxcsr, 4);
    for (u32 r = 0; r < 8; r++)
        for (u32 i = 0; i < 10; i++) area[32 + r * 16 + i] = pattern_byte(seed, r * 16 + i);
    for (u32 i = 160; i < 416; i++) area[i] = pattern_byte(seed, i);
    if (!l.xsave) return;
    u64 bv = l.mask;
    memcpy(area + 512, &bv, 8);
    for (u32 c = 2; c < 8; c++)
        for (u32 i = 0; i < l.length[c]; i++) area[l.offset[c] + i] = pattern_byte(seed + c, i);
}

void load_state(const u8* area) {
    if (g_layout.xsave)
        asm volatile("xrstor64 (%0)" : : "r"(area), "a"(u32(g_layout.mask)), "d"(u32(g_layout.mask >> 32)) : "memory");
    else
        asm volatile("fxrstor64 (%0)" : : "r"(area) : "memory");
}

// The handlers leave every register other than it was.
void clobbering_irq(ArmTrapFrame*) {
    sim::set_irq_line(false);
    g_irqs++;
    load_state(g_garbage);
}

void clobbering_undefined(ArmTrapFrame* f) {
    g_undefs++;
    arm_frame_set_pc(f, arm_frame_host_reg(f, 15) + 2); // past the two-byte instruction
    load_state(g_garbage);
}

void stray_abort(ArmTrapFrame*) {
    g_stray_aborts++;
    g_stray_far = cp15_read(CP15_FAR);
    fail("an access past the saved floating-point area at %#x", cp15_read(CP15_FAR));
}

void raise_on_go(void*) {
    while (!g_go) {
    }
    sim::set_irq_line(true);
}

// Load the pattern, wait for the interrupt in own code, save; take an undefined instruction,
// save again. Only flags and the named general registers change in between.
void run_with_live_state() {
    const u8* before = g_before;
    u8* after_irq = g_after_irq;
    u8* after_fault = g_after_fault;
    u32 lo = u32(g_layout.mask), hi = u32(g_layout.mask >> 32);
    if (g_layout.xsave) {
        asm volatile("xrstor64 (%[b])\n\t"
                     "movl $1, %[go]\n\t"
                     "1: cmpl $0, %[n]\n\tje 1b\n\t"
                     "xsave64 (%[ai])\n\t"
                     "ud2\n\t"
                     "xsave64 (%[af])"
                     : [go] "=m"(g_go)
                     : [b] "r"(before), [ai] "r"(after_irq), [af] "r"(after_fault), [n] "m"(g_irqs),
                       "a"(lo), "d"(hi)
                     : "cc", "memory");
    } else {
        asm volatile("fxrstor64 (%[b])\n\t"
                     "movl $1, %[go]\n\t"
                     "1: cmpl $0, %[n]\n\tje 1b\n\t"
                     "fxsave64 (%[ai])\n\t"
                     "ud2\n\t"
                     "fxsave64 (%[af])"
                     : [go] "=m"(g_go)
                     : [b] "r"(before), [ai] "r"(after_irq), [af] "r"(after_fault), [n] "m"(g_irqs)
                     : "cc", "memory");
    }
    load_state(g_clean);
}

// The first byte where the tested state of got differs from want, or -1.
int first_difference(const u8* want, const u8* got) {
    auto differ = [&](u32 from, u32 len) -> int {
        for (u32 i = from; i < from + len; i++)
            if (want[i] != got[i]) return int(i);
        return -1;
    };
    int at;
    if ((at = differ(0, 6)) >= 0) return at;     // control, status, tags
    if ((at = differ(24, 4)) >= 0) return at;    // MXCSR
    for (u32 r = 0; r < 8; r++)
        if ((at = differ(32 + r * 16, 10)) >= 0) return at;
    if ((at = differ(160, 256)) >= 0) return at; // XMM0-15
    if (!g_layout.xsave) return -1;
    u64 bv;
    memcpy(&bv, got + 512, 8);
    if ((bv & g_layout.mask) != g_layout.mask) return 512; // a component came back in its initial state
    for (u32 c = 2; c < 8; c++)
        if (g_layout.length[c] && (at = differ(g_layout.offset[c], g_layout.length[c])) >= 0) return at;
    return -1;
}

TEST(SimFpState, VectorAndX87StateSurviveAnInterruptAndAFaultAtTheEndOfTheStack) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            g_layout = host_layout();
            KCHECK(g_layout.size <= kAreaMax);
            out("components %#llx, %u bytes\n", (unsigned long long)g_layout.mask, g_layout.size);
            fill_area(g_before, 1, true, 0x1F80 | 0x6000); // round toward zero
            fill_area(g_garbage, 2, false, 0x1F80);
            memset(g_clean, 0, sizeof g_clean);
            u32 mxcsr = 0x1F80;
            u16 fcw = 0x037F;
            memcpy(g_clean, &fcw, 2);
            memcpy(g_clean + 24, &mxcsr, 4);

            minimal_memory_map();
            // The banked stacks end where their mapping ends: the saved area lies at its top.
            u32 backing = scratch_area();
            map_pages(kStackVa, backing, kStackLen, 3);
            map_pages(kStackVa + kStackLen, ~0u, 0x1000, 0);
            vector_install(VEC_IRQ, fn_word(clobbering_irq));
            vector_install(VEC_UNDEFINED, fn_word(clobbering_undefined));
            vector_install(VEC_DATA_ABORT, fn_word(stray_abort));
            arm_exception_stacks_set(kStackVa + kStackLen, kStackVa + kStackLen, kStackVa);
            arm_cpsr_write(PSR_SYS);
            sim::start_device_thread(raise_on_go, nullptr, "raiser");
            run_with_live_state();
            arm_cpsr_write(PSR_SYS | PSR_I);
            arm_exception_stacks_set(0, 0, 0);
            KCHECK(g_irqs == 1 && g_undefs == 1 && g_stray_aborts == 0);
            int at = first_difference(g_before, g_after_irq);
            if (at >= 0) fail("after the interrupt the state differs at byte %d", at);
            at = first_difference(g_before, g_after_fault);
            if (at >= 0) fail("after the fault the state differs at byte %d", at);
            // The handlers' own values were not what came back.
            KCHECK(first_difference(g_garbage, g_after_irq) >= 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A host whose saved state is larger than an exception frame holds is refused in one line that
// gives the sizes; this host's own state fits.
TEST(SimFpState, AHostStateLargerThanAFrameHoldsIsRefusedInOneLine) {
    char why[256] = "";
    ASSERT_TRUE(sim::host_fp_state_fits(why, sizeof why)) << why;
    EXPECT_FALSE(sim::host_fp_state_fits(why, sizeof why, 256));
    std::string line = why;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_NE(line.find("more than the 256 an exception frame"), std::string::npos) << line;
    EXPECT_NE(line.find("bytes of floating-point state"), std::string::npos) << line;
}

// --- the modes across a thread switch -------------------------------------------------------

struct Modes {
    u32 mxcsr;
    u16 fpcw;
};

Modes modes_now() {
    Modes m;
    asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(m.mxcsr), "=m"(m.fpcw));
    return m;
}

void modes_set(const Modes& m) {
    asm volatile("ldmxcsr %0\n\tfldcw %1" : : "m"(m.mxcsr), "m"(m.fpcw));
}

// The main side's modes (round to nearest, the division-by-zero flag raised) and the partner's
// in each case: only the MXCSR's modes differ, only the x87's, both, or neither (the partner's
// own flag then differs). A side that resumes in the wrong modes counts a mismatch.
constexpr Modes kMainModes = {0x1F80 | 0x04, 0x037F};
constexpr struct {
    const char* what;
    Modes partner;
} kModeCases[] = {
    {"MXCSR rounding toward zero", {0x1F80 | 0x6000 | 0x01, 0x037F}},
    {"MXCSR flushing to zero", {0x1F80 | 0x8000 | 0x01, 0x037F}},
    {"an exception unmasked in the MXCSR", {0x1F80 & ~0x0200u, 0x037F}},
    {"x87 rounding up, 53-bit precision", {0x1F80 | 0x01, 0x0B7F & ~0x0100}},
    {"both rounding down", {0x1F80 | 0x2000, 0x077F}},
    {"the same modes", {0x1F80 | 0x01, 0x037F}},
};
constexpr u32 kModeRounds = 4;
ArmContext g_main_ctx, g_partner_ctx;
alignas(16) u8 g_partner_stack[64 * 1024];
Modes g_partner_modes;
u32 g_mode_mismatches;
char g_mode_failure[160];

bool same_modes(const Modes& a, const Modes& b) {
    return ((a.mxcsr ^ b.mxcsr) & ~0x3Fu) == 0 && a.fpcw == b.fpcw;
}

void note_modes(const char* side, const Modes& want) {
    Modes got = modes_now();
    if (same_modes(got, want)) return;
    if (!g_mode_mismatches++)
        snprintf(g_mode_failure, sizeof g_mode_failure, "%s resumed with MXCSR %#x x87 %#x, not %#x %#x",
                 side, got.mxcsr, got.fpcw, want.mxcsr, want.fpcw);
}

void modes_partner(u32) {
    // A new thread starts in the default modes whatever its creator's.
    note_modes("the new thread", Modes{0x1F80, 0x037F});
    modes_set(g_partner_modes);
    for (;;) {
        arm_context_switch(&g_partner_ctx, &g_main_ctx);
        note_modes("the partner", g_partner_modes);
    }
}

TEST(SimFpState, EachThreadKeepsItsOwnModesAcrossSwitches) {
    RunResult r = run_kernel([] {
        minimal_memory_map();
        for (const auto& c : kModeCases) {
            g_mode_mismatches = 0;
            g_partner_modes = c.partner;
            modes_set(kMainModes);
            arm_context_init(&g_partner_ctx, uptr(g_partner_stack + sizeof g_partner_stack),
                             modes_partner, 0);
            for (u32 i = 0; i < kModeRounds; i++) {
                arm_context_switch(&g_main_ctx, &g_partner_ctx);
                note_modes("the main side", kMainModes);
            }
            // With other MXCSR modes the resumed side gets its own exception flags back too.
            if (((c.partner.mxcsr ^ kMainModes.mxcsr) & ~0x3Fu) && (modes_now().mxcsr & 0x3F) != 0x04)
                fail("%s: the main side's flags came back as %#x", c.what, modes_now().mxcsr & 0x3F);
            modes_set(Modes{0x1F80, 0x037F});
            if (g_mode_mismatches) fail("%s: %s", c.what, g_mode_failure);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
