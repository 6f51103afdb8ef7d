// Interrupts and exceptions as host signals. A handler never switches threads itself: it either
// latches the event, or rewrites the signal context so that the interrupted thread continues in
// the exception trampoline with its registers saved in a frame below its stack pointer.
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/internal.h"

namespace sim {

volatile int g_in_handler = 0;

namespace {

constexpr size_t kAltStackSize = 256 * 1024;
constexpr size_t kAbortStackSize = 256 * 1024;
constexpr uint32_t kFpxMagic1 = 0x46505853;  // FP_XSTATE_MAGIC1
constexpr uint32_t kFpxMagic2 = 0x46505845;  // FP_XSTATE_MAGIC2, just past the XSAVE area

uint8_t* g_abort_stack;
timer_t g_kick_timer;
bool g_kick_timer_ok;

struct FpxSwBytes {
    uint32_t magic1, extended_size;
    uint64_t xfeatures;
    uint32_t xstate_size;
    uint32_t padding[7];
};

void kick_later() {
    if (!g_kick_timer_ok) return;
    itimerspec its{};
    its.it_value.tv_nsec = 50 * 1000;  // retry the interrupt in 50 us
    timer_settime(g_kick_timer, 0, &its, nullptr);
}

// The floating-point state of a signal frame: its size and the components it holds. An XSAVE
// area says so in the software-reserved bytes of its legacy part (and ends in the second magic
// word); anything else is the legacy 512-byte area.
HostFpState fpstate_of(const ucontext_t* uc) {
    auto* fp = reinterpret_cast<const uint8_t*>(uc->uc_mcontext.fpregs);
    if (!fp) return {0, 0};
    FpxSwBytes sw;
    memcpy(&sw, fp + 464, sizeof sw);
    if (sw.magic1 == kFpxMagic1 && sw.xstate_size >= 512 + 64 && sw.xstate_size < 64 * 1024 &&
        sw.extended_size >= sw.xstate_size + 4 && (sw.xfeatures & 3) == 3) {
        uint32_t magic2;
        memcpy(&magic2, fp + sw.xstate_size, sizeof magic2);
        if (magic2 == kFpxMagic2) return {sw.xstate_size, sw.xfeatures};
    }
    return {512, 0};
}

[[noreturn]] void die_in_handler(const char* what, const siginfo_t* si, const ucontext_t* uc);

// Build the frame for the interrupted context and make the context resume in the trampoline:
// on the running thread's banked exception stack (nested below the stack pointer when the
// thread is already on it), or, without banked stacks, below the interrupted stack's red zone
// or on the host abort stack. Returns false when there is no room.
bool redirect(ucontext_t* uc, const siginfo_t* si, uint64_t kind, uint64_t fault_addr, bool allow_abort_stack,
              unsigned access = 0) {
    greg_t* g = uc->uc_mcontext.gregs;
    // Between a swap's read and its write: the swap is one instruction, done again on return.
    g[REG_RIP] = greg_t(swap_resume_pc(uintptr_t(g[REG_RIP])));
    uint64_t rsp = uint64_t(g[REG_RSP]);
    HostFpState fp = fpstate_of(uc);
    size_t fpsize = fp.size;
    // The saved floating-point area on top (64-byte aligned, as XRSTOR wants it), the register
    // frame below it, then the trampoline's stack.
    auto build_at = [&](uint64_t top) -> ArmTrapFrame* {
        uint64_t fp_at = (top - fpsize) & ~uint64_t(63);
        uint64_t frame_at = (fp_at - sizeof(ArmTrapFrame)) & ~uint64_t(15);
        uint64_t low = frame_at - 256;  // a little room for the trampoline's first call
        if (low >= 0x100000000ull || top >= 0x100000000ull) {
            // host memory (tests, the abort stack): no mirror needed
        } else if (!mirror_ensure(low, top, ACC_READ | ACC_WRITE)) {
            return nullptr;
        }
        auto* f = reinterpret_cast<ArmTrapFrame*>(frame_at);
        memset(f, 0, sizeof *f);
        f->kind = kind;
        f->fault_addr = fault_addr;
        f->access = access;
        f->xsave = fpsize ? fp_at : 0;
        f->xfeatures = fp.xfeatures;
        if (fpsize) memcpy(reinterpret_cast<void*>(fp_at), uc->uc_mcontext.fpregs, fpsize);
        f->r15 = g[REG_R15]; f->r14 = g[REG_R14]; f->r13 = g[REG_R13]; f->r12 = g[REG_R12];
        f->r11 = g[REG_R11]; f->r10 = g[REG_R10]; f->r9 = g[REG_R9]; f->r8 = g[REG_R8];
        f->rdi = g[REG_RDI]; f->rsi = g[REG_RSI]; f->rbp = g[REG_RBP]; f->rbx = g[REG_RBX];
        f->rdx = g[REG_RDX]; f->rcx = g[REG_RCX]; f->rax = g[REG_RAX];
        f->rflags = g[REG_EFL];
        f->rip = g[REG_RIP];
        f->rsp = rsp;
        g[REG_RSP] = greg_t(low);
        g[REG_RDI] = greg_t(frame_at);
        g[REG_RIP] = greg_t(uintptr_t(&sim_trap_trampoline));
        g[REG_EFL] &= ~greg_t(0x400 | 0x100 | 0x40000);  // DF, TF, AC
        return f;
    };
    if (g_cpu.exception_stack_bottom) {
        bool irq = kind == FRAME_IRQ || kind == FRAME_FIQ;
        uint64_t top = on_exception_stack(rsp) ? rsp - 128 : irq ? g_cpu.irq_stack_top : g_cpu.abort_stack_top;
        uint64_t need = trap_frame_need(fpsize);
        if (top - need < g_cpu.exception_stack_bottom || top - need > top)
            die_in_handler("exception stack overflow", si, uc);
        if (!build_at(top)) die_in_handler("exception stack not mapped", si, uc);
        return true;
    }
    if (build_at(rsp - 128)) return true;
    if (allow_abort_stack && build_at(uint64_t(uintptr_t(g_abort_stack + kAbortStackSize))))
        return true;
    return false;
}

void write_err(const char* s) { (void)!write(2, s, strlen(s)); }

[[noreturn]] void die_in_handler(const char* what, const siginfo_t* si, const ucontext_t* uc) {
    char buf[256];
    snprintf(buf, sizeof buf, "\nsim: %s: address %p, pc %#llx, sp %#llx\n", what, si->si_addr,
             (unsigned long long)uc->uc_mcontext.gregs[REG_RIP],
             (unsigned long long)uc->uc_mcontext.gregs[REG_RSP]);
    write_err(buf);
    _exit(kExitSimFault);
}

void on_irq_signal(int, siginfo_t* si, void* ctx) {
    auto* uc = static_cast<ucontext_t*>(ctx);
    uint64_t kind;
    if (g_cpu.fiq_line.load() && !(g_cpu.cpsr & PSR_F)) kind = FRAME_FIQ;
    else if (g_cpu.irq_line.load() && !(g_cpu.cpsr & PSR_I)) kind = FRAME_IRQ;
    else {
        if (g_cpu.irq_line.load() || g_cpu.fiq_line.load()) g_counters.irqs_latched++;
        return;  // masked: taken when the mask bit clears
    }
    if (g_in_handler || !in_own_text(uintptr_t(uc->uc_mcontext.gregs[REG_RIP]))) {
        if (g_cpu.host_calls > 0 && !g_in_handler) {
            // Inside a host call: taken when it returns.
            g_cpu.latched_in_host_call = true;
            g_counters.irqs_latched++;
            return;
        }
        g_counters.irqs_deferred++;
        kick_later();
        return;
    }
    g_in_handler = 1;
    bool ok = redirect(uc, si, kind, 0, false);
    g_in_handler = 0;
    if (!ok) {
        g_counters.irqs_deferred++;
        kick_later();
    }
}

void on_fault_signal(int sig, siginfo_t* si, void* ctx) {
    auto* uc = static_cast<ucontext_t*>(ctx);
    if (!pthread_equal(pthread_self(), g_cpu.thread)) {
        // A device model's thread touched handset memory that is not mirrored: its own code and
        // statics in the image are mapped for it; anything else stops loudly, since models
        // reach SDRAM through the physical view, as DMA does.
        uintptr_t a = uintptr_t(si->si_addr);
        uint64_t e = uint64_t(uc->uc_mcontext.gregs[REG_ERR]);
        unsigned acc = (e & 16) ? ACC_EXEC : (e & 2) ? ACC_WRITE : ACC_READ;
        if (sig != SIGILL && mirror_fault_for_model(a, acc)) return;
        die_in_handler("a device model's thread touched handset memory outside the physical view", si, uc);
    }
    if (g_in_handler) die_in_handler("fault inside the simulator", si, uc);
    uintptr_t addr = uintptr_t(si->si_addr);
    uintptr_t pc = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
    if (sig == SIGILL) {
        g_in_handler = 1;
        g_cpu.spsr[PSR_UND] = g_cpu.cpsr;
        bool ok = redirect(uc, si, FRAME_UNDEFINED, pc, true);
        g_in_handler = 0;
        if (!ok) die_in_handler("undefined instruction without stack", si, uc);
        return;
    }
    uint64_t err = uint64_t(uc->uc_mcontext.gregs[REG_ERR]);
    if (addr > 0xFFFFFFFFu || (sig == SIGSEGV && si->si_code == SI_KERNEL))
        die_in_handler("fault outside the handset's address space", si, uc);
    bool ifetch = (err & 16) != 0 || addr == pc;
    unsigned access = ifetch ? ACC_EXEC : (err & 2) ? ACC_WRITE : ACC_READ;
    g_in_handler = 1;
    if (mirror_fault(uint32_t(addr), access, privileged())) {
        g_counters.mirror_misses++;
        g_in_handler = 0;
        return;  // a miss of the host mirror: retry the access
    }
    Walk w = mmu_walk(uint32_t(addr), access, privileged());
    uint32_t fsr = w.ok ? FSR_EXTERNAL : w.fsr;
    if (ifetch) {
        g_cpu.cp15[CP15_IFSR] = fsr;
    } else {
        g_cpu.cp15[CP15_FSR] = fsr;
        g_cpu.cp15[CP15_FAR] = uint32_t(addr);
    }
    g_counters.aborts++;
    bool ok = redirect(uc, si, ifetch ? FRAME_PREFETCH_ABORT : FRAME_DATA_ABORT, addr, true, access);
    g_in_handler = 0;
    if (!ok) die_in_handler("abort without a stack to handle it", si, uc);
}

HostFpState g_probed;
void on_probe_signal(int, siginfo_t*, void* ctx) { g_probed = fpstate_of(static_cast<ucontext_t*>(ctx)); }

}  // namespace

HostFpState host_fp_state() {
    struct sigaction sa {}, old {};
    sa.sa_sigaction = on_probe_signal;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    g_probed = {0, 0};
    sigaction(SIGUSR2, &sa, &old);
    sigset_t set, was;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR2);
    pthread_sigmask(SIG_UNBLOCK, &set, &was);
    raise(SIGUSR2);
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    sigaction(SIGUSR2, &old, nullptr);
    return g_probed;
}

bool host_fp_state_fits(char* why, size_t n, size_t limit) {
    HostFpState s = host_fp_state();
    if (s.size <= limit) return true;
    snprintf(why, n,
             "this host saves %zu bytes of floating-point state (components %#llx) in a signal "
             "frame, more than the %zu an exception frame of the simulated processor holds",
             s.size, (unsigned long long)s.xfeatures, limit);
    return false;
}

void signals_init() {
    g_cpu.tid = int(gettid());
    g_cpu.thread = pthread_self();
    stack_t ss{};
    ss.ss_sp = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ss.ss_size = kAltStackSize;
    sigaltstack(&ss, nullptr);
    g_abort_stack = static_cast<uint8_t*>(
        mmap(nullptr, kAbortStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));

    struct sigaction sa {};
    sa.sa_sigaction = on_irq_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGUSR1);
    sigaction(SIGUSR1, &sa, nullptr);

    sa.sa_sigaction = on_fault_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigaddset(&sa.sa_mask, SIGUSR1);
    sigaction(SIGSEGV, &sa, nullptr);
    sigaction(SIGBUS, &sa, nullptr);
    sigaction(SIGILL, &sa, nullptr);

    sigevent sev{};
    sev.sigev_notify = SIGEV_THREAD_ID;
    sev.sigev_signo = SIGUSR1;
    sev._sigev_un._tid = g_cpu.tid;
    g_kick_timer_ok = timer_create(CLOCK_MONOTONIC, &sev, &g_kick_timer) == 0;

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    g_cpu.running = true;
}

}  // namespace sim
