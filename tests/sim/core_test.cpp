// The simulated processor core: preemption by timer interrupts, masked interrupts, the memory
// unit's faults, the system-call table and the dual stubs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ruda/arm/cpu.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/exceptions/vectors.h"
#include "ruda/arm/regs.h"
#include "sim/sim.h"
#include "sim/testing/harness.h"

using namespace sim::testing;

namespace {

// A test timer: asserts the processor's IRQ line every `period` ticks; writing its register
// acknowledges (deasserts) the line.
constexpr u32 kTestTimer = 0xFFFD0000u;
uint64_t g_period;
volatile u32 g_timer_fires;

void timer_fire(void*) {
    g_timer_fires++;
    sim::set_irq_line(true);
    sim::schedule_event(sim::ticks() + g_period, timer_fire, nullptr);
}

u32 timer_read(void*, u32, unsigned) { return g_timer_fires; }
void timer_write(void*, u32, u32, unsigned) { sim::set_irq_line(false); }
const sim::DeviceOps kTimerOps = {timer_read, timer_write};

void start_test_timer(uint64_t period) {
    g_period = period;
    sim::map_device(kTestTimer, 0x10, &kTimerOps, nullptr, "test timer");
    sim::schedule_event(sim::ticks() + period, timer_fire, nullptr);
}

// --- two coroutines preempted by a timer interrupt --------------------------------------------

ArmContext g_main_ctx, g_co[2];
int g_current;
volatile u64 g_count[2];
volatile u32 g_switches;
alignas(16) u8 g_co_stacks[2][64 * 1024];

void preempt_irq(ArmTrapFrame*) {
    reg_write32(kTestTimer, 0);  // acknowledge
    int prev = g_current, next = 1 - g_current;
    g_current = next;
    g_switches++;
    arm_context_switch(&g_co[prev], &g_co[next]);
}

void coroutine(u32 which) {
    arm_cpsr_write(PSR_USR);  // user mode, interrupts enabled
    for (;;) {
        g_count[which]++;
        if (which == 0 && g_switches >= 20 && g_count[0] > 1000 && g_count[1] > 1000) {
            out("switches %u, counts nonzero %d %d\n", g_switches, g_count[0] > 0, g_count[1] > 0);
            sim::halt(0, nullptr);
        }
    }
}

TEST(SimCore, TwoCoroutinesArePreemptedByTheTimer) {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 30;
    RunResult r = run_kernel(
        [] {
            minimal_memory_map();
            vector_install(VEC_IRQ, fn_word(preempt_irq));
            for (int i = 0; i < 2; i++)
                arm_context_init(&g_co[i], uptr(g_co_stacks[i] + sizeof g_co_stacks[i]), coroutine, u32(i));
            start_test_timer(6500);  // 1 kHz
            g_current = 0;
            arm_context_switch(&g_main_ctx, &g_co[0]);
            return 2;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("switches"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("counts nonzero 1 1"), std::string::npos) << r.output;
}

// --- an interrupt raised while the I bit is set -----------------------------------------------

volatile u32 g_irq_calls;
volatile u32 g_irq_psr;

void counting_irq(ArmTrapFrame*) {
    g_irq_calls++;
    g_irq_psr = arm_cpsr_read();
    sim::set_irq_line(false);
}

TEST(SimCore, MaskedInterruptIsTakenExactlyWhenTheMaskClears) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            minimal_memory_map();
            vector_install(VEC_IRQ, fn_word(counting_irq));
            // Raised from a device thread while masked: the signal only latches it.
            std::atomic<bool> raised{false};
            sim::start_device_thread(
                [](void* p) {
                    sim::set_irq_line(true);
                    static_cast<std::atomic<bool>*>(p)->store(true);
                },
                &raised, "raiser");
            while (!raised.load()) {
            }
            for (volatile int i = 0; i < 1000000; i++) {
            }
            KCHECK(g_irq_calls == 0);
            arm_cpsr_write(PSR_SYS);  // clear I: taken here, once
            KCHECK(g_irq_calls == 1);
            KCHECK((g_irq_psr & PSR_MODE_MASK) == PSR_IRQ && (g_irq_psr & PSR_I));
            for (volatile int i = 0; i < 1000000; i++) {
            }
            KCHECK(g_irq_calls == 1);
            // Raised on the processor's own thread while masked, then unmasked by a restore.
            u32 psr = arm_irq_save();
            sim::set_irq_line(true);
            KCHECK(g_irq_calls == 1);
            arm_irq_restore(psr);
            KCHECK(g_irq_calls == 2);
            KCHECK(arm_cpsr_read() == PSR_SYS);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A fast interrupt raised while the F bit is set is taken by the status write or restore that
// clears F, also while I stays set, and never by one that clears I alone.
volatile u32 g_fiq_calls;
volatile u32 g_fiq_psr;

void counting_fiq(ArmTrapFrame*) {
    g_fiq_calls++;
    g_fiq_psr = arm_cpsr_read();
    sim::set_fiq_line(false);
}

TEST(SimCore, MaskedFastInterruptIsTakenWhenItsOwnMaskClears) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            minimal_memory_map();
            vector_install(VEC_FIQ, fn_word(counting_fiq));
            vector_install(VEC_IRQ, fn_word(counting_irq));
            struct Case {
                u32 masked, written;
                bool restore; // through arm_irq_restore, else arm_cpsr_write
                u32 taken;
            };
            const Case cases[] = {
                {PSR_SYS | PSR_I | PSR_F, PSR_SYS, false, 1},
                {PSR_SYS | PSR_I | PSR_F, PSR_SYS | PSR_I, false, 1},
                {PSR_SYS | PSR_I | PSR_F, PSR_SYS | PSR_F, false, 0},
                {PSR_SYS | PSR_I | PSR_F, PSR_SYS, true, 1},
                {PSR_SYS | PSR_I | PSR_F, PSR_SYS | PSR_I, true, 1},
            };
            for (const Case& c : cases) {
                arm_cpsr_write(c.masked);
                g_fiq_calls = 0;
                sim::set_fiq_line(true);
                KCHECK(g_fiq_calls == 0);
                if (c.restore)
                    arm_irq_restore(c.written);
                else
                    arm_cpsr_write(c.written);
                KCHECK(g_fiq_calls == c.taken);
                if (c.taken) KCHECK((g_fiq_psr & PSR_MODE_MASK) == PSR_FIQ && (g_fiq_psr & PSR_F));
                arm_cpsr_write(PSR_SYS | PSR_I); // F clear: a line still raised is taken here
                KCHECK(g_fiq_calls == 1);
                sim::set_fiq_line(false);
            }
            KCHECK(g_irq_calls == 0);
            arm_cpsr_write(PSR_SYS);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- the memory unit --------------------------------------------------------------------------

volatile u32 g_abort_fsr, g_abort_far, g_aborts;
u32 g_fix_pa;

void fixing_abort(ArmTrapFrame*) {
    g_aborts++;
    g_abort_fsr = cp15_read(CP15_FSR);
    g_abort_far = cp15_read(CP15_FAR);
    map_pages(g_abort_far & ~0xFFFu, g_fix_pa, 4096, 3);
}

TEST(SimCore, MappedPagesAreMirroredAndUnmappedPagesAbort) {
    RunResult r = run_kernel([] {
        minimal_memory_map();
        vector_install(VEC_DATA_ABORT, fn_word(fixing_abort));
        u32 scratch = scratch_area();
        // A page the tables map, first touched: only a miss of the host mirror.
        uint64_t maps = sim::counters().mirror_maps;
        *word_ptr<volatile u32>(scratch) = 0x1234;
        KCHECK(sim::counters().mirror_maps > maps);
        KCHECK(g_aborts == 0);
        // An alias: a page at 0x30000000 backed by the scratch page.
        map_pages(0x30000000u, scratch, 4096, 3);
        KCHECK(*word_ptr<volatile u32>(0x30000000u) == 0x1234);
        *word_ptr<volatile u32>(0x30000004u) = 0x5678;
        KCHECK(*word_ptr<volatile u32>(scratch + 4) == 0x5678);
        // Unmapped page in a table: translation fault of a page, with the fault address.
        g_fix_pa = scratch + 0x1000;
        *word_ptr<volatile u32>(scratch + 0x1010) = 0xABCD;
        KCHECK(*word_ptr<volatile u32>(0x30001010u) == 0xABCD);
        KCHECK(g_aborts == 1);
        KCHECK((g_abort_fsr & 0xF) == FSR_TRANSLATION_PAGE);
        KCHECK(g_abort_far == 0x30001010u);
        // No first-level entry: translation fault of a section.
        g_fix_pa = scratch + 0x2000;
        *word_ptr<volatile u32>(0x40000008u) = 7;
        KCHECK(g_aborts == 2);
        KCHECK((g_abort_fsr & 0xF) == FSR_TRANSLATION_SECTION);
        KCHECK(g_abort_far == 0x40000008u);
        KCHECK(*word_ptr<volatile u32>(scratch + 0x2008) == 7);
        // Unmapping takes the host page away again.
        map_pages(0x30000000u, ~0u, 4096, 0);
        g_fix_pa = scratch + 0x3000;
        (void)*word_ptr<volatile u32>(0x30000000u);
        KCHECK(g_aborts == 3 && g_abort_far == 0x30000000u);
        // The error-code range is never mapped.
        g_fix_pa = scratch + 0x4000;
        (void)*word_ptr<volatile u32>(0x80510000u);
        KCHECK(g_aborts == 4 && g_abort_far == 0x80510000u);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The page an abort handler made valid is in the mirror when the handler returns: the access
// that faulted is retried without a second host fault, for reads and for writes.
TEST(SimCore, TheRetryAfterAFixedAbortNeedsNoSecondHostFault) {
    RunResult r = run_kernel([] {
        minimal_memory_map();
        vector_install(VEC_DATA_ABORT, fn_word(fixing_abort));
        u32 scratch = scratch_area();
        for (u32 i = 0; i < 4; i++) {
            u32 va = 0x31000000u + i * 0x1000;
            g_fix_pa = scratch + 0x1000 * (i % 2);
            u32 aborts = g_aborts;
            u64 misses = sim::counters().mirror_misses;
            if (i % 2)
                *word_ptr<volatile u32>(va + 8) = 0x600D + i;
            else
                KCHECK(*word_ptr<volatile u32>(va + 8) == *word_ptr<volatile u32>(g_fix_pa + 8));
            // The first pass warms the handler's own pages in the mirror.
            if (i > 0 && sim::counters().mirror_misses != misses)
                fail("access %u: %llu host faults after the fix", i,
                     (unsigned long long)(sim::counters().mirror_misses - misses));
            KCHECK(g_aborts == aborts + 1 && g_abort_far == va + 8);
        }
        KCHECK(*word_ptr<volatile u32>(scratch + 0x1008) == 0x600D + 3);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

volatile u32 g_perm_fsr;

void skipping_abort(ArmTrapFrame* f) {
    g_perm_fsr = cp15_read(CP15_FSR);
    map_pages(cp15_read(CP15_FAR) & ~0xFFFu, g_fix_pa, 4096, 3);  // make it writable, retry
    (void)f;
}

TEST(SimCore, UserWriteToReadOnlyPageIsAPermissionFault) {
    RunResult r = run_kernel([] {
        minimal_memory_map();
        vector_install(VEC_DATA_ABORT, fn_word(skipping_abort));
        u32 scratch = scratch_area();
        g_fix_pa = scratch;
        map_pages(0x30000000u, scratch, 4096, 2);  // privileged read-write, user read-only
        *word_ptr<volatile u32>(0x30000000u) = 1;  // privileged: allowed
        arm_cpsr_write(PSR_USR | PSR_I | PSR_F);
        KCHECK(*word_ptr<volatile u32>(0x30000000u) == 1);  // user read: allowed
        KCHECK(g_perm_fsr == 0);
        *word_ptr<volatile u32>(0x30000000u) = 2;  // user write: permission fault
        KCHECK((g_perm_fsr & 0xF) == FSR_PERMISSION_PAGE);
        KCHECK(*word_ptr<volatile u32>(0x30000000u) == 2);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Register accesses through the tables: each access follows the translation in force, its
// privilege and the domain's access, as the tables say at that moment.
constexpr u32 kRegisterA = 0xFFFD4000u, kRegisterB = 0xFFFD5000u, kRegisterVa = 0x32000000u;
u32 g_written[2];

u32 named_read(void* ctx, u32 offset, unsigned) { return u32(uintptr_t(ctx)) + offset; }
void named_write(void* ctx, u32, u32 value, unsigned) {
    g_written[uintptr_t(ctx) == 0xB000] = value;
}
const sim::DeviceOps kNamedOps = {named_read, named_write};

void noting_abort(ArmTrapFrame*) {
    g_aborts++;
    g_abort_fsr = cp15_read(CP15_FSR);
    g_abort_far = cp15_read(CP15_FAR);
}

TEST(SimCore, RegisterAccessesFollowTheTablesPrivilegeAndDomain) {
    RunResult r = run_kernel([] {
        minimal_memory_map();
        vector_install(VEC_DATA_ABORT, fn_word(noting_abort));
        sim::map_device(kRegisterA, 0x100, &kNamedOps, reinterpret_cast<void*>(0xA000), "A");
        sim::map_device(kRegisterB, 0x100, &kNamedOps, reinterpret_cast<void*>(0xB000), "B");
        map_pages(kRegisterVa, kRegisterA, 4096, 3);
        KCHECK(reg_read32(kRegisterVa + 8) == 0xA008);
        reg_write32(kRegisterVa, 0x11);
        KCHECK(g_written[0] == 0x11 && g_aborts == 0);
        // The same page moved to the other device: reads and writes go there at once.
        map_pages(kRegisterVa, kRegisterB, 4096, 3);
        KCHECK(reg_read32(kRegisterVa + 4) == 0xB004);
        reg_write32(kRegisterVa, 0x22);
        KCHECK(g_written[1] == 0x22 && g_written[0] == 0x11);
        // The page's section in domain 2, a client: then without access, a domain fault each
        // time, until access comes back.
        u32* l1 = reinterpret_cast<u32*>(uintptr_t(cp15_read(CP15_TTB)));
        l1[kRegisterVa >> 20] = (l1[kRegisterVa >> 20] & ~0x1E0u) | 2u << 5;
        cp15_write(CP15_TLB_INV_MVA, kRegisterVa);
        u32 dacr = cp15_read(CP15_DACR) | 1u << 4;
        cp15_write(CP15_DACR, dacr);
        KCHECK(reg_read32(kRegisterVa + 4) == 0xB004);
        cp15_write(CP15_DACR, dacr & ~(3u << 4));
        for (int i = 0; i < 2; i++) {
            u32 aborts = g_aborts;
            KCHECK(reg_read32(kRegisterVa + 4) == 0);
            KCHECK(g_aborts == aborts + 1 && (g_abort_fsr & 0xF) == FSR_DOMAIN_PAGE);
            KCHECK(g_abort_far == kRegisterVa + 4);
        }
        cp15_write(CP15_DACR, dacr);
        KCHECK(reg_read32(kRegisterVa + 4) == 0xB004);
        // Unmapped: a translation fault, and the device sees nothing.
        map_pages(kRegisterVa, ~0u, 4096, 0);
        u32 aborts = g_aborts;
        reg_write32(kRegisterVa, 0x33);
        KCHECK(g_aborts == aborts + 1 && (g_abort_fsr & 0xF) == FSR_TRANSLATION_PAGE);
        KCHECK(g_written[1] == 0x22);
        // Privileged only: read in a privileged mode, then refused in user mode.
        map_pages(kRegisterVa, kRegisterA, 4096, 1);
        KCHECK(reg_read32(kRegisterVa + 12) == 0xA00C);
        arm_cpsr_write(PSR_USR | PSR_I | PSR_F);
        aborts = g_aborts;
        KCHECK(reg_read32(kRegisterVa + 12) == 0);
        KCHECK(g_aborts == aborts + 1 && (g_abort_fsr & 0xF) == FSR_PERMISSION_PAGE);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

volatile u32 g_undef;

void undefined_handler(ArmTrapFrame* f) {
    g_undef++;
    arm_frame_set_pc(f, arm_frame_host_reg(f, 15) + 2);  // skip the two-byte instruction
}

TEST(SimCore, UndefinedInstructionReachesItsVector) {
    RunResult r = run_kernel([] {
        minimal_memory_map();
        vector_install(VEC_UNDEFINED, fn_word(undefined_handler));
        asm volatile("ud2");
        KCHECK(g_undef == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- system calls -----------------------------------------------------------------------------

volatile u32 g_handler_psr;
u64 psr_recording_handler(u32 a, u32 b, u32, u32) {
    g_handler_psr = arm_cpsr_read();
    return swi_result(a + b, a - b);
}

TEST(SimCore, SlotZeroAndDualStubsKeepTheCallersMask) {
    RunResult r = run_kernel([] {
        minimal_memory_map();
        swi_init();
        swi_register(0x15, psr_recording_handler);
        // Privileged caller with IRQs enabled: handler runs masked, mask restored.
        arm_cpsr_write(PSR_SYS);
        u64 v = swi_call(0x15, psr_recording_handler, 7, 5);
        KCHECK(swi_result_low(v) == 12 && swi_result_high(v) == 2);
        KCHECK(g_handler_psr & PSR_I);
        KCHECK(arm_cpsr_read() == PSR_SYS);
        // Privileged caller with IRQs masked stays masked.
        arm_cpsr_write(PSR_SVC | PSR_I);
        swi_call(0x15, psr_recording_handler, 1, 1);
        KCHECK(arm_cpsr_read() == (PSR_SVC | PSR_I));
        // User mode: through the supervisor call, the handler in system mode with IRQs masked.
        arm_cpsr_write(PSR_USR);
        v = swi_call(0x15, psr_recording_handler, 9, 4);
        KCHECK(swi_result_low(v) == 13 && swi_result_high(v) == 5);
        KCHECK((g_handler_psr & PSR_MODE_MASK) == PSR_SYS && (g_handler_psr & PSR_I));
        KCHECK(arm_cpsr_read() == PSR_USR);
        // Slot 0 returns its first two arguments.
        v = arm_swi(0, 0xdead, 0xbeef, 1, 2);
        KCHECK(swi_result_low(v) == 0xdead && swi_result_high(v) == 0xbeef);
        KCHECK(arm_cpsr_read() == PSR_USR);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Raw supervisor-call vector handlers: each returns to the caller's status and says who it is.
template <u32 N> u64 numbered_vector(u32, u32, u32, u32) {
    arm_cpsr_write(arm_spsr_read());
    return N;
}

// A page holding vector 2 ("ldr pc, [pc, #0xF8]") and its handler word, as vector_install
// writes them.
void vector_page_at(u32 pa, u32 handler) {
    auto* w = word_ptr<volatile u32>(pa);
    for (u32 i = 0; i < 1024; i++) w[i] = 0xE7FFFFFFu;
    w[VEC_SWI] = vector_ldr_pc(0x100 - 8);
    w[VEC_SWI + 0x40] = handler;
}

// The processor may remember where the vector led; it must see every change of the vector page,
// of its translation and of the vector base.
TEST(SimCore, SupervisorCallsFollowEveryChangeOfTheirVector) {
    RunResult r = run_kernel([] {
        minimal_memory_map();
        vector_install(VEC_SWI, fn_word(numbered_vector<1>));
        KCHECK(arm_swi(0, 0, 0, 0, 0) == 1);
        KCHECK(arm_swi(0, 0, 0, 0, 0) == 1);
        // A write to the vector page.
        vector_install(VEC_SWI, fn_word(numbered_vector<2>));
        KCHECK(arm_swi(0, 0, 0, 0, 0) == 2);
        // The vector page mapped to another physical page.
        u32 other = scratch_area();
        vector_page_at(other, fn_word(numbered_vector<3>));
        map_pages(VECTOR_HIGH_BASE, other, 4096, 1);
        KCHECK(arm_swi(0, 0, 0, 0, 0) == 3);
        // The low vectors.
        u32 low = other + 4096;
        vector_page_at(low, fn_word(numbered_vector<4>));
        map_pages(0, low, 4096, 1);
        u32 ctrl = cp15_read(CP15_CONTROL);
        cp15_write(CP15_CONTROL, ctrl & ~CP15_CTRL_V);
        KCHECK(arm_swi(0, 0, 0, 0, 0) == 4);
        cp15_write(CP15_CONTROL, ctrl);
        KCHECK(arm_swi(0, 0, 0, 0, 0) == 3);
        // The instruction's offset changed: the handler word is another one.
        auto* w = word_ptr<volatile u32>(other);
        w[VEC_SWI + 0x41] = fn_word(numbered_vector<5>);
        w[VEC_SWI] = vector_ldr_pc(0x104 - 8);
        KCHECK(arm_swi(0, 0, 0, 0, 0) == 5);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A domain-access write that leaves the vector's reads allowed (a switch between thread groups)
// keeps where the vector led; one that refuses them (the domain's access gone, or a read that
// only a manager may make with the domain a client now) stops the supervisor call. The vector
// page lies in domain 1 here, the test's own memory in domain 0.
TEST(SimCore, SupervisorCallsFollowTheDomainAccessOfTheirVector) {
    constexpr u32 kClient = 1, kManager = 3, kNone = 0;
    struct Case {
        const char* what;
        u32 ap;          // of the vector page: 1 privileged only, 0 a manager only
        u32 before, after;  // domain 1's access, and domain 2's after (in bits 4-5)
        bool reaches;
    };
    static const Case kCases[] = {
        {"client to manager", 1, kClient, kManager, true},
        {"manager to client", 1, kManager, kClient, true},
        {"another domain's access changes", 1, kClient, kClient | kManager << 2, true},
        {"client to no access", 1, kClient, kNone, false},
        {"manager-only page, manager to client", 0, kManager, kClient, false},
        {"manager-only page, another domain's access changes", 0, kManager, kManager | kClient << 2,
         true},
    };
    for (const Case& c : kCases) {
        static const Case* s_case;
        s_case = &c;
        RunResult r = run_kernel([] {
            const Case& c = *s_case;
            auto* l1 = word_ptr<u32>(minimal_memory_map());
            u32 page = scratch_area();
            vector_page_at(page, fn_word(numbered_vector<1>));
            map_pages(VECTOR_HIGH_BASE, page, 4096, c.ap);
            l1[VECTOR_HIGH_BASE >> 20] |= 1u << 5; // its coarse table's domain: 1
            cp15_write(CP15_TLB_INV_ALL, 0);
            cp15_write(CP15_DACR, 1 | c.before << 2);
            KCHECK(arm_swi(0, 0, 0, 0, 0) == 1);
            cp15_write(CP15_DACR, 1 | c.after << 2);
            u64 r = arm_swi(0, 0, 0, 0, 0);
            cp15_write(CP15_DACR, 1 | c.before << 2);
            KCHECK(r == 1);
            return 0;
        });
        if (c.reaches) {
            EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.output << r.errors;
        } else {
            EXPECT_EQ(r.exit_code, sim::kExitSimFault) << c.what << ": " << r.output << r.errors;
            EXPECT_NE(r.errors.find("with no vector installed"), std::string::npos)
                << c.what << ": " << r.errors;
        }
    }
}

TEST(SimCore, UnregisteredAndOutOfRangeSlotsStopTheSystem) {
    for (u32 slot : {81u, 0x07u, 0x50u, 0xFFFFu}) {
        static u32 s_slot;
        s_slot = slot;
        RunResult r = run_kernel([] {
            minimal_memory_map();
            swi_init();
            arm_cpsr_write(PSR_USR);
            arm_swi(s_slot, 0, 0, 0, 0);
            return 0;
        });
        EXPECT_EQ(r.exit_code, sim::kExitReset) << "slot " << slot << r.output << r.errors;
        EXPECT_NE(r.output.find("At: ruda/arm/swi:19:\r\n SYSTEM MALFUNCTION:\r\n  => SWI not implemented!"),
                  std::string::npos)
            << "slot " << slot << ": " << r.output;
    }
}

// --- the images -------------------------------------------------------------------------------

TEST(SimImage, BootReachesTheKernelAndPrintsOnTheDebugChannel) {
    std::string bin = bin_dir();
    RunResult r = run_program(bin + "/jcrvl", {"--time", "wall", "--limit", "1"}, 30);
    EXPECT_EQ(r.exit_code, sim::kExitTimeLimit) << r.errors;
    EXPECT_NE(r.output.find("Veltra OS "), std::string::npos) << r.output << r.errors;
}

TEST(SimImage, MissingImageFileIsAClearError) {
    RunResult r = run_program(bin_dir() + "/jcrvl", {"--nand", "/nonexistent/nand.img"}, 30);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.errors.find("cannot open flash image '/nonexistent/nand.img'"), std::string::npos)
        << r.errors;
}

}  // namespace

namespace {

// The memory, the real-time clock and the reboot marker, which the launcher reads as the boot
// code would.
TEST(SimImage, ResetReexecutesWithTheSameMemoryAndClock) {
    RunResult r = run_program(bin_dir() + "/sim_reset_image", {"--limit", "20"}, 30);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    size_t at = r.output.find("first boot\nmemory survived reset 42\nclock ");
    ASSERT_NE(at, std::string::npos) << r.output;
    // The clock went on from the time the first boot set (a loaded host may take a second).
    unsigned long long clock = strtoull(r.output.c_str() + at + 42, nullptr, 10);
    EXPECT_TRUE(clock >= 1767225600 && clock <= 1767225602) << r.output;
    EXPECT_NE(r.errors.find("sim: boot code: reboot marker 0x5555555f at 0x10800000\n"),
              std::string::npos)
        << r.errors;
}

// A program that runs the simulator without the launcher cannot start itself again as it was
// started: its reset ends it, once, and says so.
TEST(SimImage, AResetOutsideTheLauncherEndsTheProcess) {
    RunResult r = run_program(bin_dir() + "/sim_reset_outside_image", {}, 20);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, sim::kExitReset) << r.errors;
    size_t first = r.errors.find("program started");
    ASSERT_NE(first, std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find("program started", first + 1), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("reset outside the launcher"), std::string::npos) << r.errors;
}

}  // namespace

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>

namespace {

volatile u32 g_fired;
void note_fired(void*) {
    g_fired++;
    sim::set_irq_line(true);
}

TEST(SimClock, VirtualTimeJumpsToTheNextDeadlineWhenTheProcessorWaits) {
    RunResult r = run_kernel([] {
        uint64_t t0 = sim::ticks();
        sim::schedule_event(t0 + 3 * sim::kTicksPerSecond, note_fired, nullptr);
        sim::schedule_event(t0 + 1 * sim::kTicksPerSecond, note_fired, nullptr);
        KCHECK(sim::ticks() == t0);  // time stands while the processor works
        auto start = std::chrono::steady_clock::now();
        arm_wfi();
        KCHECK(g_fired == 1 && sim::ticks() == t0 + sim::kTicksPerSecond);
        sim::set_irq_line(false);
        arm_wfi();
        KCHECK(g_fired == 2 && sim::ticks() == t0 + 3 * sim::kTicksPerSecond);
        KCHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(1));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(SimClock, WallTimeTicksAtSixPointFiveMegahertz) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            uint64_t t0 = sim::ticks();
            auto start = std::chrono::steady_clock::now();
            sim::schedule_event(t0 + sim::kTicksPerSecond / 10, note_fired, nullptr);
            while (!g_fired) arm_wfi();
            double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            double ticked = double(sim::ticks() - t0) / double(sim::kTicksPerSecond);
            KCHECK(ticked >= 0.1);
            KCHECK(real >= 0.099 && ticked - real < 0.05 && real - ticked < 0.05);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(SimImage, DebugChannelOverLoopbackTcp) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    close(s);  // a free port for the launcher
    RunResult r;
    std::thread t([&] {
        r = run_program(bin_dir() + "/jcrvl", {"--debug", "tcp:" + std::to_string(port), "--limit", "1"}, 30);
    });
    std::string got;
    for (int attempt = 0; attempt < 400 && got.find("Veltra OS ") == std::string::npos; attempt++) {
        int c = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            char buf[256];
            ssize_t n;
            while ((n = read(c, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        close(c);
    }
    t.join();
    EXPECT_NE(got.find("Veltra OS "), std::string::npos) << got << r.errors;
}

}  // namespace
