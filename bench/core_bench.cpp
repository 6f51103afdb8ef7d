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

ArmContext g_bench_ctx, g_partner_ctx;
alignas(16) u8 g_partner_stack[64 * 1024];

void partner(u32) {
    for (;;) arm_context_switch(&g_partner_ctx, &g_bench_ctx);
}

void BM_ThreadSwitch(benchmark::State& state) {
    arm_context_init(&g_partner_ctx, uptr(g_partner_stack + sizeof g_partner_stack), partner, 0);
    for (auto _ : state) arm_context_switch(&g_bench_ctx, &g_partner_ctx);
    state.SetItemsProcessed(state.iterations() * 2);  // there and back
}
BENCHMARK(BM_ThreadSwitch);

#if HANDSET_HAVE_FCONTEXT
namespace fc = boost::context::detail;
alignas(16) u8 g_fcontext_stack[64 * 1024];

void fcontext_partner(fc::transfer_t t) {
    for (;;) t = fc::jump_fcontext(t.fctx, nullptr);
}

void BM_FcontextSwitch(benchmark::State& state) {
    fc::fcontext_t partner =
        fc::make_fcontext(g_fcontext_stack + sizeof g_fcontext_stack, sizeof g_fcontext_stack, fcontext_partner);
    for (auto _ : state) partner = fc::jump_fcontext(partner, nullptr).fctx;
    state.SetItemsProcessed(state.iterations() * 2);  // there and back
}
BENCHMARK(BM_FcontextSwitch);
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
