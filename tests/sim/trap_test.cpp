// The processor's exception entry under load: back-to-back interrupts taken in turn at one
// depth, the clean floating-point state the handlers get and the interrupted code's own state
// after them, interrupts in the paged region and inside host calls, and a thread switch on a
// stack that a context word cannot hold.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>

#include "ruda/arm/cpu.h"
#include "ruda/arm/exceptions/vectors.h"
#include "sim/sim.h"
#include "sim/testing/harness.h"

using namespace sim::testing;

extern "C" char etext[];

namespace {

constexpr u32 kBackToBack = 24;
volatile u32 g_calls;
volatile uptr g_sp[kBackToBack];

// Keeps the line up for kBackToBack interrupts in a row: each is pending when the previous
// handler returns.
void back_to_back_irq(ArmTrapFrame*) {
    g_sp[g_calls] = arm_sp();
    if (++g_calls == kBackToBack) sim::set_irq_line(false);
}

void raise_line(void* p) {
    sim::set_irq_line(true);
    static_cast<std::atomic<bool>*>(p)->store(true);
}

void check_one_depth() {
    KCHECK(g_calls == kBackToBack);
    for (u32 i = 1; i < kBackToBack; i++)
        if (g_sp[i] != g_sp[0])
            fail("interrupt %u taken at sp %#lx, the first at %#lx", i, g_sp[i], g_sp[0]);
}

TEST(SimTraps, BackToBackInterruptsAreTakenInTurnAtOneDepth) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            minimal_memory_map();
            vector_install(VEC_IRQ, fn_word(back_to_back_irq));
            // Pending when the mask clears: the synchronous entry.
            u32 psr = arm_irq_save();
            sim::set_irq_line(true);
            arm_irq_restore(psr & ~u32(PSR_I));
            check_one_depth();
            // Raised by a device while the processor runs its own code: the signal's entry.
            g_calls = 0;
            std::atomic<bool> raised{false};
            sim::start_device_thread(raise_line, &raised, "raiser");
            while (g_calls < kBackToBack) {
            }
            KCHECK(raised.load());
            check_one_depth();
            KCHECK(sim::counters().irqs_taken == 2 * kBackToBack);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- floating-point state across an interrupt ---------------------------------------------------

struct FpSeen {
    u16 fpcw, fpsw, ftw;
    u32 mxcsr;
    u64 rflags;
};
volatile u32 g_fp_irqs;
volatile u32 g_go;
FpSeen g_seen;

void raise_on_go(void*) {
    while (!g_go) {
    }
    sim::set_irq_line(true);
}

struct X87Env {
    u16 cw, pad0, sw, pad1, tw, pad2;
    u32 rest[4];
};

void fp_irq(ArmTrapFrame*) {
    X87Env env;
    asm volatile("fnstenv %0\n\tfldcw %0" : "=m"(env)); // fnstenv masks exceptions: restore cw
    u32 mx;
    u64 fl;
    asm volatile("stmxcsr %0" : "=m"(mx));
    asm volatile("pushfq\n\tpopq %0" : "=r"(fl));
    g_seen = {env.cw, env.sw, env.tw, mx, fl};
    // The handler's own floating-point work must not disturb the interrupted code.
    volatile long double x = 3;
    volatile double y = 7;
    x = x / 7;
    y = y / 3;
    sim::set_irq_line(false);
    g_fp_irqs++;
}

TEST(SimTraps, HandlersGetACleanFloatingPointStateAndTheInterruptedCodeKeepsItsOwn) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            minimal_memory_map();
            vector_install(VEC_IRQ, fn_word(fp_irq));
            arm_cpsr_write(PSR_SYS);
            sim::start_device_thread(raise_on_go, nullptr, "raiser");
            // Eight values on the x87 stack, rounding up (x87) and toward zero (SSE), the
            // direction flag set: then wait for the interrupt in own code.
            u16 cw = 0x037F | 0x0800;
            u32 mx = 0x1F80 | 0x6000;
            long double out[8];
            u32 after_mx;
            u16 after_cw;
            asm volatile("fldcw %[cw]\n\tldmxcsr %[mx]\n\t"
                         "fldpi\n\tfld1\n\tfldl2e\n\tfldln2\n\tfldlg2\n\tfldz\n\tfldpi\n\tfld1\n\t"
                         "std\n\tmovl $1, %[go]\n\t"
                         "1: cmpl $0, %[n]\n\tje 1b\n\tcld"
                         : [go] "=m"(g_go)
                         : [cw] "m"(cw), [mx] "m"(mx), [n] "m"(g_fp_irqs)
                         : "cc");
            asm volatile("fstpt 0(%[o])\n\tfstpt 16(%[o])\n\tfstpt 32(%[o])\n\tfstpt 48(%[o])\n\t"
                         "fstpt 64(%[o])\n\tfstpt 80(%[o])\n\tfstpt 96(%[o])\n\tfstpt 112(%[o])\n\t"
                         "stmxcsr %[amx]\n\tfnstcw %[acw]"
                         : [amx] "=m"(after_mx), [acw] "=m"(after_cw)
                         : [o] "r"(out)
                         : "memory");
            u16 dcw = 0x037F;
            u32 dmx = 0x1F80;
            asm volatile("fldcw %0\n\tldmxcsr %1" : : "m"(dcw), "m"(dmx));
            KCHECK(g_fp_irqs == 1);
            // What the handler saw: an empty x87 stack, default modes, direction flag clear.
            KCHECK(g_seen.ftw == 0xFFFF);
            KCHECK((g_seen.fpsw & 0x3800) == 0);
            KCHECK((g_seen.fpcw & 0x0F3F) == 0x033F);
            KCHECK(g_seen.mxcsr == 0x1F80);
            KCHECK(!(g_seen.rflags & 0x400));
            // What the interrupted code has after it: its eight values and its modes.
            KCHECK(after_mx == mx && after_cw == cw);
            KCHECK(out[0] == 1.0L && out[2] == 0.0L && out[6] == 1.0L);
            KCHECK(out[1] > 3.14L && out[1] < 3.15L && out[7] > 3.14L && out[7] < 3.15L);
            KCHECK(out[3] > 0.30L && out[3] < 0.31L); // log10(2)
            KCHECK(out[5] > 1.44L && out[5] < 1.45L); // log2(e)
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- interrupts in the paged region and in host calls -------------------------------------------

volatile u32 g_taken;
void counting_irq(ArmTrapFrame*) {
    sim::set_irq_line(false);
    g_taken++;
}

// Code of the paged region: a segment of its own after the end of the text.
__attribute__((section(".ip_text"), noinline)) void spin_in_paged_region() {
    while (!g_taken) {
    }
}

TEST(SimTraps, AnInterruptInThePagedRegionIsTakenThere) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            KCHECK(uptr(&spin_in_paged_region) >= uptr(etext));
            minimal_memory_map();
            vector_install(VEC_IRQ, fn_word(counting_irq));
            arm_cpsr_write(PSR_SYS);
            g_go = 0;
            sim::start_device_thread(raise_on_go, nullptr, "raiser");
            g_go = 1;
            spin_in_paged_region();
            KCHECK(g_taken == 1 && sim::counters().irqs_deferred == 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(SimTraps, AnInterruptInsideAHostCallIsTakenWhenTheCallReturns) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            minimal_memory_map();
            vector_install(VEC_IRQ, fn_word(counting_irq));
            arm_cpsr_write(PSR_SYS);
            g_go = 0;
            sim::start_device_thread(raise_on_go, nullptr, "raiser");
            sim::blocking_begin();
            g_go = 1;
            // The signal arrives while the host sleeps.
            while (sim::counters().irqs_latched + sim::counters().irqs_deferred == 0)
                usleep(200);
            KCHECK(g_taken == 0);
            sim::blocking_end();
            KCHECK(g_taken == 1); // at the return, not polled for later
            KCHECK(sim::counters().irqs_deferred == 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- the swap as one instruction ------------------------------------------------------------------

// The processor runs one instruction at a time (the trap flag) through a swap, and an interrupt
// whose handler swaps the same word is raised at the k-th step, for every k: each interrupt comes
// before the swap's read or after its write, never between them, though one of them is taken at
// the write.
volatile u32 g_swap_word, g_thread_old, g_isr_old;
volatile int g_step, g_raise_at, g_raised, g_raised_between;

void swapping_irq(ArmTrapFrame*) {
    g_isr_old = arm_swap(&g_swap_word, 3);
    sim::set_irq_line(false);
}

void on_step(int, siginfo_t*, void* ctx) {
    auto* uc = static_cast<ucontext_t*>(ctx);
    if (++g_step != g_raise_at) return;
    uc->uc_mcontext.gregs[REG_EFL] &= ~greg_t(0x100); // the last step
    auto* pc = reinterpret_cast<const uint8_t*>(uc->uc_mcontext.gregs[REG_RIP]);
    // At the write ("movl %ecx, (%rdx)") just after the read ("movl (%rdx), %eax").
    if (pc[0] == 0x89 && pc[1] == 0x0a && pc[-2] == 0x8b && pc[-1] == 0x02) g_raised_between = 1;
    g_raised = 1;
    sim::set_irq_line(true);
    raise(SIGUSR1); // blocked here: taken at this step's place once the handler returns
}

__attribute__((noinline)) void stepped_swap() {
    asm volatile("pushfq\n\torq $0x100, (%%rsp)\n\tpopfq" ::: "memory", "cc");
    g_thread_old = arm_swap(&g_swap_word, 2);
    asm volatile("pushfq\n\tandq $~0x100, (%%rsp)\n\tpopfq" ::: "memory", "cc");
}

TEST(SimTraps, AnInterruptAtAnyStepOfASwapComesBeforeOrAfterIt) {
    RunOptions o;
    o.virtual_time = false;
    RunResult r = run_kernel(
        [] {
            minimal_memory_map();
            vector_install(VEC_IRQ, fn_word(swapping_irq));
            struct sigaction sa {};
            sa.sa_sigaction = on_step;
            sa.sa_flags = SA_SIGINFO;
            sigemptyset(&sa.sa_mask);
            sigaddset(&sa.sa_mask, SIGUSR1);
            sigaction(SIGTRAP, &sa, nullptr);
            u32 psr = arm_irq_save();
            arm_irq_restore(psr & ~u32(PSR_I));
            int raised = 0;
            for (int k = 1; k <= 40; k++) {
                g_swap_word = 1;
                g_isr_old = 0;
                g_step = 0;
                g_raised = 0;
                g_raise_at = k;
                stepped_swap();
                if (!g_raised) {
                    KCHECK(g_thread_old == 1 && g_swap_word == 2);
                    continue;
                }
                raised++;
                bool before = g_isr_old == 1 && g_thread_old == 3 && g_swap_word == 2;
                bool after = g_thread_old == 1 && g_isr_old == 2 && g_swap_word == 3;
                if (!before && !after)
                    fail("interrupt at step %d: the swap read %u, the handler's %u, the word %u", k,
                         g_thread_old, g_isr_old, g_swap_word);
            }
            arm_irq_restore(psr);
            KCHECK(raised >= 3 && g_raised_between);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// --- a switch on a host stack above 4 GB --------------------------------------------------------

ArmContext g_from, g_to;

void switch_from_here(void*) {
    arm_context_switch(&g_from, &g_to);
}

TEST(SimTraps, AThreadSwitchOnAStackAbove4GbStopsLoudly) {
    RunResult r = run_kernel([] {
        void* high =
            mmap(nullptr, 1 << 16, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        KCHECK(uptr(high) > 0xFFFFFFFFu);
        g_to.sp = 0x1000; // never reached
        sim::call_on_stack(switch_from_here, nullptr, uptr(high) + (1 << 16));
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitSimFault) << r.output << r.errors;
    EXPECT_NE(r.errors.find("above 4 GB"), std::string::npos) << r.errors;
}

} // namespace
