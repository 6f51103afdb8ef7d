// The processor core's costs beside host peers that do the same work: a thread switch beside a
// hand-written switch that saves the same registers (fcontext), a supervisor call beside an
// indirect call (its floor) and a host system call, an interrupt entry taken at the unmasking
// write, and a futex ping-pong between two host threads (one round trip is two wake-ups and two
// switches of the host scheduler).
#include <benchmark/benchmark.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#if HANDSET_HAVE_FCONTEXT
#include <boost/context/detail/fcontext.hpp>
#endif
#include <climits>
#include <thread>

#include "bench_processor.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/exceptions/vectors.h"
#include "sim/sim.h"
#include "sim/testing/harness.h"

namespace {

// The floating-point modes of a switch's two sides: both in the same modes (the running ones),
// or the partner in its own (rounding toward zero in both units, the x87 at 53-bit precision),
// so that every switch loads both control words. Each side checks after the run that it still
// has its own modes (the partner when it is resumed once more): a side that lost them did other
// work than its peer.
struct FpModes {
    u32 mxcsr;
    u16 fpcw;
};

FpModes fp_modes() {
    FpModes m;
    asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(m.mxcsr), "=m"(m.fpcw));
    return m;
}

void fp_modes_set(const FpModes& m) {
    asm volatile("ldmxcsr %0\n\tfldcw %1" : : "m"(m.mxcsr), "m"(m.fpcw));
}

FpModes other_modes(const FpModes& m) {
    return {(m.mxcsr & ~0x3Fu) ^ 0x6000u, u16(((m.fpcw ^ 0x0C00u) & ~0x0300u) | 0x0200u)};
}

bool same_modes(const FpModes& a, const FpModes& b) {
    return ((a.mxcsr ^ b.mxcsr) & ~0x3Fu) == 0 && a.fpcw == b.fpcw;
}

ArmContext g_bench_ctx, g_partner_ctx;
alignas(16) u8 g_partner_stack[64 * 1024];
FpModes g_partner_modes;
volatile bool g_check_partner, g_partner_kept_modes;

// The partner takes the modes it is given, then switches back at once; asked to, it checks that
// it resumed in them.
void partner(u32) {
    fp_modes_set(g_partner_modes);
    for (;;) {
        arm_context_switch(&g_partner_ctx, &g_bench_ctx);
        if (g_check_partner) g_partner_kept_modes = same_modes(fp_modes(), g_partner_modes);
    }
}

void thread_switches(benchmark::State& state, bool own_modes) {
    FpModes mine = fp_modes();
    g_partner_modes = own_modes ? other_modes(mine) : mine;
    g_check_partner = g_partner_kept_modes = false;
    arm_context_init(&g_partner_ctx, uptr(g_partner_stack + sizeof g_partner_stack), partner, 0);
    for (auto _ : state) arm_context_switch(&g_bench_ctx, &g_partner_ctx);
    state.SetItemsProcessed(state.iterations() * 2);  // there and back
    g_check_partner = true;
    arm_context_switch(&g_bench_ctx, &g_partner_ctx);
    g_check_partner = false;
    if (!same_modes(fp_modes(), mine) || !g_partner_kept_modes)
        state.SkipWithError("a side of the switch lost its floating-point modes");
}

void BM_ThreadSwitch(benchmark::State& state) {
    thread_switches(state, false);
}
BENCHMARK(BM_ThreadSwitch);

void BM_ThreadSwitchOwnModes(benchmark::State& state) {
    thread_switches(state, true);
}
BENCHMARK(BM_ThreadSwitchOwnModes);

#if HANDSET_HAVE_FCONTEXT
// fcontext saves both control words and loads them at every switch, whether they differ or
// not: the same loads as ours when the two sides' modes differ.
namespace fc = boost::context::detail;
alignas(16) u8 g_fcontext_stack[64 * 1024];

void fcontext_partner(fc::transfer_t t) {
    fp_modes_set(g_partner_modes);
    for (;;) {
        t = fc::jump_fcontext(t.fctx, nullptr);
        if (g_check_partner) g_partner_kept_modes = same_modes(fp_modes(), g_partner_modes);
    }
}

void fcontext_switches(benchmark::State& state, bool own_modes) {
    FpModes mine = fp_modes();
    g_partner_modes = own_modes ? other_modes(mine) : mine;
    g_check_partner = g_partner_kept_modes = false;
    fc::fcontext_t partner =
        fc::make_fcontext(g_fcontext_stack + sizeof g_fcontext_stack, sizeof g_fcontext_stack, fcontext_partner);
    for (auto _ : state) partner = fc::jump_fcontext(partner, nullptr).fctx;
    state.SetItemsProcessed(state.iterations() * 2);  // there and back
    g_check_partner = true;
    partner = fc::jump_fcontext(partner, nullptr).fctx;
    g_check_partner = false;
    if (!same_modes(fp_modes(), mine) || !g_partner_kept_modes)
        state.SkipWithError("a side of the switch lost its floating-point modes");
}

void BM_FcontextSwitch(benchmark::State& state) {
    fcontext_switches(state, false);
}
BENCHMARK(BM_FcontextSwitch);

void BM_FcontextSwitchOwnModes(benchmark::State& state) {
    fcontext_switches(state, true);
}
BENCHMARK(BM_FcontextSwitchOwnModes);
#endif

void BM_SupervisorCall(benchmark::State& state) {
    arm_cpsr_write(PSR_USR);
    for (auto _ : state) benchmark::DoNotOptimize(arm_swi(0, 1, 2, 0, 0));
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SupervisorCall);

// The floor of a supervisor call: the handler called through a pointer the compiler cannot see.
u64 (*volatile g_nop_handler)(u32, u32, u32, u32) = swi_nop;

void BM_IndirectCall(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(g_nop_handler(1, 2, 0, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndirectCall);

void BM_HostSystemCall(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(syscall(SYS_getppid));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostSystemCall);

void ack_irq(ArmTrapFrame*) { sim::set_irq_line(false); }

void BM_InterruptEntry(benchmark::State& state) {
    for (auto _ : state) {
        arm_cpsr_write(PSR_USR | PSR_I);
        sim::set_irq_line(true);
        arm_cpsr_write(PSR_USR);  // taken here: entry, handler, return
    }
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterruptEntry);

void BM_HostFutexPingPong(benchmark::State& state) {
    bench_host_futex_ping_pong(state, 2); // two switches per round trip
}
BENCHMARK(BM_HostFutexPingPong)->UseRealTime();

void setup() {
    swi_init();
    vector_install(VEC_IRQ, fn_word(ack_irq));
}

}  // namespace

int main(int argc, char** argv) {
    return bench_on_processor(argc, argv, true, setup);
}
