// The simulated processor: status registers, supervisor calls, wait-for-interrupt, coprocessor 15
// and the synchronous taking of interrupts when the I bit clears.
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>

#include "sim/internal.h"

namespace sim {

Cpu g_cpu;
Counters g_counters;

bool privileged() { return (g_cpu.cpsr & PSR_MODE_MASK) != PSR_USR; }

namespace {

// The handler each vector resolved to, with where its two words (the "ldr pc" and the handler's
// address) lie in SDRAM, what they held and the domains of their translations. A resolution
// stands until a control, translation base or TLB write (which may move the vector page or
// change its translation), a domain-access write that may refuse one of its reads (the domain
// loses all access, or a read that only a manager may make loses manager access), or a change
// of either word (a write to the vector page).
struct VectorCache {
    const uint32_t* insn_at;
    const uint32_t* addr_at;
    uint32_t insn, addr;
    // The domains as their fields of the domain-access register (both bits of domain d's):
    uint32_t client_domains;   // a word's read is a client's of the domain
    uint32_t manager_domains;  // a word's read is allowed only to a manager of the domain
};
VectorCache g_vector_cache[8];

void vector_cache_drop() {
    for (VectorCache& c : g_vector_cache) c.insn_at = nullptr;
}

// The resolutions that a change of the domain access may have made wrong: both bits of each
// domain's field set where it changed, and where it now refuses access (0, or the reserved 2).
void vector_cache_drop_domains(uint32_t old_dacr, uint32_t new_dacr) {
    constexpr uint32_t kLow = 0x55555555u;
    uint32_t diff = old_dacr ^ new_dacr;
    uint32_t changed = ((diff | diff >> 1) & kLow) * 3;
    uint32_t refused = (~new_dacr & kLow) * 3;
    for (VectorCache& c : g_vector_cache)
        if ((c.manager_domains & changed) || (c.client_domains & refused)) c.insn_at = nullptr;
}

}  // namespace

uint32_t vector_handler(ArmVector v) {
    VectorCache& c = g_vector_cache[v & 7];
    if (c.insn_at && *c.insn_at == c.insn && *c.addr_at == c.addr) return c.addr;
    c.insn_at = nullptr;
    uint32_t base = (g_cpu.cp15[CP15_CONTROL] & CP15_CTRL_V) ? VECTOR_HIGH_BASE : 0;
    uint32_t va = base + 4 * v;
    // Vectors are fetched in the exception's privileged mode.
    uint32_t client = 0, manager = 0;
    auto locate = [&client, &manager](uint32_t a) -> const uint32_t* {
        Walk w = mmu_walk(a, ACC_READ, true);
        if (!w.ok || !is_sdram(w.pa, 4) || (w.pa & 3)) return nullptr;
        if (g_cpu.cp15[CP15_CONTROL] & CP15_CTRL_M)
            (mmu_client_allows(w.ap, ACC_READ, true) ? client : manager) |= 3u << (2 * (w.domain & 15));
        return reinterpret_cast<const uint32_t*>(phys(w.pa, 4));
    };
    const uint32_t* insn_at = locate(va);
    if (!insn_at) return 0;
    uint32_t insn = *insn_at;
    if ((insn & 0xFFFFF000u) != vector_ldr_pc(0)) return 0;  // only "ldr pc, [pc, #imm]"
    const uint32_t* addr_at = locate(va + 8 + (insn & 0xFFF));
    if (!addr_at) return 0;
    c = {insn_at, addr_at, insn, *addr_at, client, manager};
    return c.addr;
}

bool in_own_text(uintptr_t pc) {
    for (int i = 0; i < g_cpu.own_text_count; i++)
        if (pc >= g_cpu.own_text[i][0] && pc < g_cpu.own_text[i][1]) return true;
    return false;
}

// The swap's bytes: the mark (a nine-byte no-op with displacement 0x5357), "movl (%rdx), %eax"
// and "movl %ecx, (%rdx)". Only the place between the read and the write is inside it.
uintptr_t swap_resume_pc(uintptr_t pc) {
    static const uint8_t kMarked[] = {0x66, 0x0f, 0x1f, 0x84, 0x00, 0x57, 0x53, 0x00,
                                      0x00, 0x8b, 0x02, 0x89, 0x0a};
    constexpr uintptr_t kWrite = sizeof kMarked - 2; // the write's offset
    if (pc < kWrite || pc > 0xFFFFFFF0u || !in_own_text(pc - kWrite) || !in_own_text(pc + 1))
        return pc;
    // Through the page tables: the code around pc may be paged out (a prefetch abort's pc, or
    // the page before it).
    uint8_t bytes[sizeof kMarked];
    if (!read_handset(uint32_t(pc - kWrite), bytes, sizeof bytes)) return pc;
    return memcmp(bytes, kMarked, sizeof kMarked) == 0 ? pc - 2 : pc;
}

bool on_exception_stack(uintptr_t sp) {
    uintptr_t top = g_cpu.irq_stack_top > g_cpu.abort_stack_top ? g_cpu.irq_stack_top : g_cpu.abort_stack_top;
    return g_cpu.exception_stack_bottom && sp >= g_cpu.exception_stack_bottom && sp < top;
}

static void mode_changed(uint32_t old_psr, uint32_t new_psr) {
    if ((old_psr & PSR_MODE_MASK) != PSR_USR && (new_psr & PSR_MODE_MASK) == PSR_USR)
        mirror_leave_privileged();
}

// Enter an exception mode: save the status in that mode's saved status and mask interrupts.
static uint32_t enter_mode(uint32_t mode, bool mask_fiq) {
    uint32_t old = g_cpu.cpsr;
    g_cpu.spsr[mode] = old;
    g_cpu.cpsr = (old & ~(PSR_MODE_MASK | PSR_T)) | mode | uint32_t(PSR_I) | (mask_fiq ? uint32_t(PSR_F) : 0u);
    return old;
}

// The status write of an exception return: it never takes a pending interrupt itself (that is
// the caller's loop, at the same depth).
static void restore_status(uint32_t psr) {
    uint32_t old = g_cpu.cpsr;
    g_cpu.cpsr = psr;
    mode_changed(old, psr);
}

// Enter the exception, call its vector and return to the status saved in the frame (the
// handler may change it there; the banked saved status may meanwhile belong to another entry).
static void run_trap(ArmTrapFrame* f, uint32_t mode, ArmVector v, bool mask_fiq) {
    f->psr = enter_mode(mode, mask_fiq);
    uint32_t h = vector_handler(v);
    if (!h)
        fatal("exception %u (pc %#lx, address %#lx) with no vector installed", unsigned(v),
              (unsigned long)f->rip, (unsigned long)f->fault_addr);
    f->outer = uint64_t(uintptr_t(sim_innermost_trap));
    sim_innermost_trap = f;
    word_fn<void(ArmTrapFrame*)>(h)(f);
    sim_innermost_trap = reinterpret_cast<ArmTrapFrame*>(uintptr_t(f->outer));
    restore_status(uint32_t(f->psr));
}

// Interrupts that are pending and unmasked when a trap returns are taken in turn on the same
// frame, as the processor takes them at the return instruction.
static void take_pending_on(ArmTrapFrame* f) {
    for (;;) {
        uint32_t psr = g_cpu.cpsr;
        if (g_cpu.fiq_line.load(std::memory_order_acquire) && !(psr & PSR_F)) {
            run_trap(f, PSR_FIQ, VEC_FIQ, true);
        } else if (g_cpu.irq_line.load(std::memory_order_acquire) && !(psr & PSR_I)) {
            g_counters.irqs_taken++;
            run_trap(f, PSR_IRQ, VEC_IRQ, false);
        } else {
            return;
        }
    }
}

namespace {

struct FpControl {
    uint32_t mxcsr;
    uint16_t fpcw;
};

// The kernel's handlers start from the default floating-point modes; the interrupted code
// gets its own back.
FpControl fp_control_default() {
    FpControl saved;
    asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(saved.mxcsr), "=m"(saved.fpcw));
    FpControl d = {DEFAULT_MXCSR, DEFAULT_FPCW};
    asm volatile("ldmxcsr %0\n\tfldcw %1" : : "m"(d.mxcsr), "m"(d.fpcw));
    return saved;
}

void fp_control_restore(const FpControl& c) {
    asm volatile("ldmxcsr %0\n\tfldcw %1" : : "m"(c.mxcsr), "m"(c.fpcw));
}

struct SyncTrap {
    ArmTrapFrame* f;
    uint32_t mode;
    ArmVector v;
    bool mask_fiq;
};

void sync_trap_body(void* arg) {
    auto* t = static_cast<SyncTrap*>(arg);
    run_trap(t->f, t->mode, t->v, t->mask_fiq);
}

// A trap raised by the simulator itself (an unmasking status write, a device access): the
// handler runs on the thread's banked exception stack, like an asynchronous one.
__attribute__((noinline)) void run_sync_trap(ArmTrapFrame* f, uint32_t mode, ArmVector v, bool mask_fiq) {
    FpControl saved = fp_control_default();
    // The handler is system code again, outside the host call that raised the trap.
    int host_calls = g_cpu.host_calls, in_mmu_work = g_cpu.in_mmu_work;
    g_cpu.host_calls = 0;
    g_cpu.in_mmu_work = 0;
    SyncTrap t{f, mode, v, mask_fiq};
    if (g_cpu.exception_stack_bottom && !on_exception_stack(uintptr_t(__builtin_frame_address(0)))) {
        bool irq = mode == PSR_IRQ || mode == PSR_FIQ;
        sim_call_on_stack(sync_trap_body, &t, irq ? g_cpu.irq_stack_top : g_cpu.abort_stack_top);
    } else {
        sync_trap_body(&t);
    }
    g_cpu.host_calls = host_calls;
    g_cpu.in_mmu_work = in_mmu_work;
    fp_control_restore(saved);
}

}  // namespace

static void take_irq_sync() {
    ArmTrapFrame f{};
    f.kind = FRAME_SYNC_IRQ;
    f.rip = uint64_t(__builtin_return_address(0));
    f.rsp = uint64_t(__builtin_frame_address(0));
    f.rbp = uint64_t(__builtin_frame_address(0));
    g_counters.irqs_taken++;
    run_sync_trap(&f, PSR_IRQ, VEC_IRQ, false);
}

static void take_fiq_sync() {
    ArmTrapFrame f{};
    f.kind = FRAME_SYNC_FIQ;
    f.rip = uint64_t(__builtin_return_address(0));
    f.rsp = uint64_t(__builtin_frame_address(0));
    f.rbp = uint64_t(__builtin_frame_address(0));
    run_sync_trap(&f, PSR_FIQ, VEC_FIQ, true);
}

void take_pending_interrupts() {
    for (;;) {
        uint32_t psr = g_cpu.cpsr;
        if (g_cpu.fiq_line.load(std::memory_order_acquire) && !(psr & PSR_F)) {
            take_fiq_sync();
            continue;
        }
        if (g_cpu.irq_line.load(std::memory_order_acquire) && !(psr & PSR_I)) {
            take_irq_sync();
            continue;
        }
        return;
    }
}

void deliver_sync_abort(uint32_t va, uint32_t fsr, bool prefetch) {
    g_cpu.cp15[prefetch ? CP15_IFSR : CP15_FSR] = fsr;
    if (!prefetch) g_cpu.cp15[CP15_FAR] = va;
    ArmTrapFrame f{};
    f.kind = FRAME_SYNC_ABORT;
    f.fault_addr = va;
    f.rip = uint64_t(__builtin_return_address(0));
    f.rsp = uint64_t(__builtin_frame_address(0));
    f.rbp = uint64_t(__builtin_frame_address(0));
    g_counters.aborts++;
    run_sync_trap(&f, PSR_ABT, prefetch ? VEC_PREFETCH_ABORT : VEC_DATA_ABORT, false);
    take_pending_interrupts();
}

// An abort handler has most often made the address valid (a page brought in): the mirror maps
// it for the access that faulted now, so that its retry does not fault a second time.
static void map_after_abort(const ArmTrapFrame* f) {
    if (f->access && f->fault_addr <= 0xFFFFFFFFu)
        mirror_fault(uint32_t(f->fault_addr), unsigned(f->access), privileged());
}

extern "C" void sim_trap_body(ArmTrapFrame* f) {
    int host_calls = g_cpu.host_calls;  // the interrupted own code may run inside a host call
    int in_mmu_work = g_cpu.in_mmu_work;
    g_cpu.host_calls = 0;
    g_cpu.in_mmu_work = 0;
    switch (f->kind) {
    case FRAME_IRQ:
        g_counters.irqs_taken++;
        run_trap(f, PSR_IRQ, VEC_IRQ, false);
        break;
    case FRAME_FIQ:
        run_trap(f, PSR_FIQ, VEC_FIQ, true);
        break;
    case FRAME_DATA_ABORT:
        run_trap(f, PSR_ABT, VEC_DATA_ABORT, false);
        map_after_abort(f);
        break;
    case FRAME_PREFETCH_ABORT:
        run_trap(f, PSR_ABT, VEC_PREFETCH_ABORT, false);
        map_after_abort(f);
        break;
    case FRAME_UNDEFINED:
        run_trap(f, PSR_UND, VEC_UNDEFINED, false);
        break;
    default:
        fatal("bad exception frame kind %lu", (unsigned long)f->kind);
    }
    take_pending_on(f);
    g_cpu.host_calls = host_calls;
    g_cpu.in_mmu_work = in_mmu_work;
}

extern "C" void sim_context_returned() { fatal("a thread's entry routine returned"); }

extern "C" void sim_switch_from_high_stack() {
    fatal("thread switch on a stack above 4 GB (sp %#lx): the context cannot keep it",
          (unsigned long)uintptr_t(__builtin_frame_address(0)));
}

static long futex(std::atomic<uint32_t>* addr, int op, uint32_t val, const timespec* ts) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(addr), op, val, ts, nullptr, 0);
}

// A line changed: wake a waiting processor and, from another thread, interrupt it. The
// processor's own thread cannot be waiting, and takes an unmasked interrupt after the device
// access that raised it.
static void notify_line_change(bool asserted, uint32_t mask_bit) {
    g_cpu.attention.fetch_add(1);
    if (g_cpu.running && pthread_equal(pthread_self(), g_cpu.thread)) return;
    if (uint32_t waiting = g_cpu.waiting.load()) {
        if (waiting == kWaitSleeping) futex(&g_cpu.attention, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
        // A processor that waits with interrupts masked takes the line when it unmasks them
        // after the wait, which the wake ends: no signal is needed to interrupt it.
        if (g_cpu.cpsr & mask_bit) return;
    }
    if (asserted && g_cpu.running) syscall(SYS_tgkill, getpid(), g_cpu.tid, SIGUSR1);
}

void set_irq_line(bool asserted) {
    uint32_t v = asserted ? 1 : 0;
    if (g_cpu.irq_line.exchange(v) == v) return;
    notify_line_change(asserted, PSR_I);
}

void set_fiq_line(bool asserted) {
    uint32_t v = asserted ? 1 : 0;
    if (g_cpu.fiq_line.exchange(v) == v) return;
    notify_line_change(asserted, PSR_F);
}

bool irq_line() { return g_cpu.irq_line.load() != 0; }

// Only a processor asleep in wait-for-interrupt needs the system call: it announces its sleep in
// waiting before it checks attention a last time, and every waker bumps attention before it
// looks at waiting, so one of the two sees the other.
void wake() {
    g_cpu.attention.fetch_add(1);
    if (g_cpu.waiting.load() == kWaitSleeping)
        futex(&g_cpu.attention, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

void call_on_stack(void (*fn)(void*), void* arg, uintptr_t stack_top) {
    sim_call_on_stack(fn, arg, stack_top);
}

// A host call on the processor's thread: an interrupt that arrives inside is latched and taken
// when the outermost call returns.
void blocking_begin() {
    if (!g_cpu.running || !pthread_equal(pthread_self(), g_cpu.thread)) return;
    g_cpu.host_calls = g_cpu.host_calls + 1;
}

void blocking_end() {
    if (!g_cpu.running || !pthread_equal(pthread_self(), g_cpu.thread)) return;
    g_cpu.host_calls = g_cpu.host_calls - 1;
    if (g_cpu.host_calls == 0 && g_cpu.latched_in_host_call) {
        g_cpu.latched_in_host_call = false;
        take_pending_interrupts();
    }
}

const Counters& counters() { return g_counters; }

// Read handset memory at a virtual address as privileged code would, without faulting; false
// when a byte of it is not mapped SDRAM.
bool read_handset(uint32_t va, void* out, uint32_t len) {
    auto* o = static_cast<uint8_t*>(out);
    while (len) {
        uint32_t pa, n = 0x1000 - (va & 0xFFF);
        if (n > len) n = len;
        Walk w = mmu_walk(va, ACC_READ, true);
        pa = w.pa;
        if (!w.ok || !is_sdram(pa, n)) return false;
        memcpy(o, phys(pa, n), n);
        o += n;
        va += n;
        len -= n;
    }
    return true;
}

}  // namespace sim

using namespace sim;

extern "C" {

u32 arm_cpsr_read(void) { return g_cpu.cpsr; }

void arm_cpsr_write(u32 psr) {
    uint32_t old = g_cpu.cpsr;
    g_cpu.cpsr = psr;
    mode_changed(old, psr);
    // Most unmasking writes find no line raised: they are done without the call.
    if ((((old & PSR_I) && !(psr & PSR_I)) || ((old & PSR_F) && !(psr & PSR_F))) &&
        (g_cpu.irq_line.load(std::memory_order_acquire) ||
         g_cpu.fiq_line.load(std::memory_order_acquire)))
        take_pending_interrupts();
}

u32 arm_spsr_read(void) { return g_cpu.spsr[g_cpu.cpsr & PSR_MODE_MASK]; }
void arm_spsr_write(u32 psr) { g_cpu.spsr[g_cpu.cpsr & PSR_MODE_MASK] = psr; }

u32 arm_irq_save(void) {
    uint32_t old = g_cpu.cpsr;
    g_cpu.cpsr = old | PSR_I;
    return old;
}

void arm_irq_restore(u32 psr) { arm_cpsr_write(psr); }

u64 arm_swi(u32 number, u32 r0, u32 r1, u32 r2, u32 r3) {
    g_counters.swis++;
    if (g_options.virtual_ticks_per_call && virtual_time()) {
        // Time moves with the work done; an interrupt that falls due now is taken before the
        // call, as it would be taken on the way to the instruction.
        clock_virtual_work(g_options.virtual_ticks_per_call);
        take_pending_interrupts();
    }
    uint32_t h = vector_handler(VEC_SWI);
    if (!h) fatal("supervisor call %#x with no vector installed", number);
    uint32_t saved_imm = g_cpu.swi_immediate, saved_lr = g_cpu.exception_lr;
    enter_mode(PSR_SVC, false);
    g_cpu.swi_immediate = number;
    g_cpu.exception_lr = uint32_t(uintptr_t(__builtin_return_address(0)));
    u64 r = word_fn<u64(u32, u32, u32, u32)>(h)(r0, r1, r2, r3);
    g_cpu.swi_immediate = saved_imm;
    g_cpu.exception_lr = saved_lr;
    return r;
}

u32 arm_swi_immediate(void) { return g_cpu.swi_immediate; }

u32 arm_exception_lr(void) { return g_cpu.exception_lr; }

uptr arm_sp(void) { return uptr(__builtin_frame_address(0)); }

// A device that answers the processor's last access usually raises its line within
// microseconds: the wait looks for that a while before it sleeps in the host's scheduler.
static constexpr auto kWfiSpin = std::chrono::microseconds(30);

static bool attention_within_spin(uint32_t seen) {
    auto until = std::chrono::steady_clock::now() + kWfiSpin;
    for (unsigned i = 1;; i++) {
        if (g_cpu.attention.load(std::memory_order_relaxed) != seen) return true;
        __builtin_ia32_pause();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
    }
}

void arm_wfi(void) {
    for (;;) {
        uint32_t seen = g_cpu.attention.load();
        if (g_cpu.irq_line.load() || g_cpu.fiq_line.load()) return;
        if (virtual_time() && clock_run_next_virtual_event()) continue;
        // A wake without an interrupt also ends the wait.
        g_cpu.waiting.store(kWaitSpinning);
        if (g_cpu.attention.load() == seen && (virtual_time() || !attention_within_spin(seen))) {
            g_cpu.waiting.store(kWaitSleeping);
            if (g_cpu.attention.load() == seen)
                futex(&g_cpu.attention, FUTEX_WAIT_PRIVATE, seen, nullptr);
        }
        g_cpu.waiting.store(0);
        if (g_cpu.attention.load() != seen) return;
    }
}

u32 cp15_read(Cp15Reg reg) {
    if (reg == CP15_MAIN_ID) return 0x41069265;  // ARM926EJ-S r0p5
    return g_cpu.cp15[reg & 15];
}

void cp15_write(Cp15Reg reg, u32 value) {
    HostCall call;
    MmuWork work;
    switch (reg) {
    case CP15_MAIN_ID:
        return;
    case CP15_CONTROL: {
        uint32_t old = g_cpu.cp15[CP15_CONTROL];
        g_cpu.cp15[CP15_CONTROL] = value;
        vector_cache_drop();
        bus_register_tlb_drop();
        if ((old ^ value) & (CP15_CTRL_M | CP15_CTRL_S | CP15_CTRL_R)) mirror_reset_all();
        return;
    }
    case CP15_TTB:
        g_cpu.cp15[CP15_TTB] = value & 0xFFFFC000u;
        vector_cache_drop();
        bus_register_tlb_drop();
        return;
    case CP15_DACR: {
        uint32_t old = g_cpu.cp15[CP15_DACR];
        g_cpu.cp15[CP15_DACR] = value;
        if (old != value) {
            vector_cache_drop_domains(old, value);
            mirror_dacr_changed(old, value);
        }
        return;
    }
    case CP15_TLB_INV_ALL:
        vector_cache_drop();
        bus_register_tlb_drop();
        mirror_reset_all();
        return;
    case CP15_TLB_INV_MVA:
        vector_cache_drop();
        bus_register_tlb_drop();
        mirror_invalidate_va(value);
        return;
    case CP15_DCACHE_CLEAN_INV_ALL:
    case CP15_DCACHE_CLEAN_ALL:
    case CP15_DCACHE_INV_MVA:
    case CP15_ICACHE_INV_ALL:
    case CP15_DRAIN_WB:
        __atomic_thread_fence(__ATOMIC_SEQ_CST);
        return;
    default:
        g_cpu.cp15[reg & 15] = value;
    }
}

// Steps between supervisor calls: while virtual time moves with the work done, each block of
// steps puts its ticks on the clock and takes the interrupts that fell due, at the same step in
// every run. Otherwise the count only runs down again.
void arm_steps_done(s32* steps_left) {
    if (!virtual_time() || !g_options.virtual_ticks_per_call) {
        *steps_left = INT32_MAX;
        return;
    }
    *steps_left = s32(kStepsPerBlock) - 1;
    g_counters.step_blocks++;
    clock_virtual_work(uint64_t(kStepsPerBlock) * kVirtualTicksPerStep);
    take_pending_interrupts();
}

void arm_context_init(ArmContext* ctx, uptr stack_top, ArmThreadEntry entry, u32 arg) {
    uintptr_t top = (stack_top & ~uptr(15)) - 8;  // the entry sees the alignment of a call
    auto* f = reinterpret_cast<SwitchFrame*>(top - sizeof(SwitchFrame));
    memset(f, 0, sizeof *f);
    f->mxcsr = DEFAULT_MXCSR;
    f->fpcw = DEFAULT_FPCW;
    f->r12 = uint64_t(uintptr_t(entry));
    f->r13 = arg;
    f->rip = uint64_t(uintptr_t(&sim_context_start));
    ctx->sp = ptr_word(f);
}

void arm_exception_stacks_set(u32 irq_top, u32 abort_top, u32 bottom) {
    g_cpu.irq_stack_top = irq_top;
    g_cpu.abort_stack_top = abort_top;
    g_cpu.exception_stack_bottom = bottom;
}

// A suspended thread's registers from its switch frame: the callee-saved ones in ARM numbering
// (rbx = r7, r12 = r10, rbp = r11, r13 of the host = r12), the stack pointer after the resume
// and the resume address; the others are not kept by a switch and read as 0.
bool arm_context_regs(const ArmContext* ctx, u32 regs[16]) {
    uint32_t sp = ctx->sp;
    SwitchFrame f;
    if (!sp || !read_handset(sp, &f, sizeof f)) return false;
    for (int i = 0; i < 16; i++) regs[i] = 0;
    regs[7] = u32(f.rbx);
    regs[10] = u32(f.r12);
    regs[11] = u32(f.rbp);
    regs[12] = u32(f.r13);
    regs[13] = sp + u32(sizeof(SwitchFrame));
    regs[15] = u32(f.rip);
    return true;
}

const ArmTrapFrame* arm_context_trap_frame(const ArmContext* ctx) {
    SwitchFrame f;
    if (!ctx->sp || !read_handset(ctx->sp, &f, sizeof f)) return nullptr;
    return reinterpret_cast<const ArmTrapFrame*>(uintptr_t(f.trap));
}

const ArmTrapFrame* arm_trap_frame_innermost(void) { return sim_innermost_trap; }

const ArmTrapFrame* arm_frame_outer(const ArmTrapFrame* frame) {
    return reinterpret_cast<const ArmTrapFrame*>(uintptr_t(frame->outer));
}

// One record of the frame-pointer chain: the caller's frame pointer at fp, the return address
// at fp + 8, the caller's stack pointer fp + 16.
bool arm_frame_record(uptr fp, uptr* caller_fp, uptr* return_pc, uptr* caller_sp) {
    uint64_t rec[2];
    if (!fp || fp >= 0xFFFFFFF0u || (fp & 7) || !read_handset(uint32_t(fp), rec, sizeof rec)) return false;
    *caller_fp = uptr(rec[0]);
    *return_pc = uptr(rec[1]);
    *caller_sp = fp + 16;
    return true;
}

// Host register numbering of frames: r0-r3 = rdi, rsi, rdx, rcx (argument registers), r4 = r8,
// r5 = r9, r6 = rax, r7 = rbx, r8 = r10, r9 = r11, r10 = r12, r11 = rbp (frame pointer),
// r12 = r13 of the host, sp = rsp, lr = the return address at the frame pointer, pc = rip.
u64 arm_frame_host_reg(const ArmTrapFrame* f, u32 n) {
    switch (n) {
    case 0: return f->rdi;
    case 1: return f->rsi;
    case 2: return f->rdx;
    case 3: return f->rcx;
    case 4: return f->r8;
    case 5: return f->r9;
    case 6: return f->rax;
    case 7: return f->rbx;
    case 8: return f->r10;
    case 9: return f->r11;
    case 10: return f->r12;
    case 11: return f->rbp;
    case 12: return f->r13;
    case 13: return f->rsp;
    case 14: {
        uptr next_fp, ret, sp;
        return arm_frame_record(uptr(f->rbp), &next_fp, &ret, &sp) ? ret : 0;
    }
    case 15: return f->rip;
    default: return 0;
    }
}

u32 arm_frame_reg(const ArmTrapFrame* f, u32 n) { return u32(arm_frame_host_reg(f, n)); }

// Each register in ARM numbering as its low and high words, then the two host registers that
// have no ARM number (r14 and r15, where compiled code keeps what lives across its calls).
u32 arm_frame_words(const ArmTrapFrame* f, u32* words, u32 room) {
    u32 n = 0;
    for (u32 r = 0; r < 18 && n + 2 <= room; r++) {
        uint64_t value = r < 16 ? arm_frame_host_reg(f, r) : r == 16 ? f->r14 : f->r15;
        words[n++] = u32(value);
        words[n++] = u32(value >> 32);
    }
    return n;
}
u32 arm_frame_psr(const ArmTrapFrame* f) { return u32(f->psr); }
u32 arm_frame_fault_address(const ArmTrapFrame* f) { return u32(f->fault_addr); }
void arm_frame_set_pc(ArmTrapFrame* f, uptr pc) { f->rip = pc; }

// The status and domain-access halves of the jump-buffer primitives.
void sim_jmp_note_state(ArmJmpBuf* buf) {
    buf->psr = g_cpu.cpsr;
    buf->dacr = g_cpu.cp15[CP15_DACR];
    buf->trap = uint64_t(uintptr_t(sim_innermost_trap));
}

void sim_jmp_restore_state(const ArmJmpBuf* buf) {
    sim_innermost_trap = reinterpret_cast<ArmTrapFrame*>(uintptr_t(buf->trap));
    cp15_write(CP15_DACR, buf->dacr);
    arm_cpsr_write(buf->psr);
}

static_assert(offsetof(ArmJmpBuf, host_regs) == JMP_RBX);
static_assert(offsetof(ArmJmpBuf, host_regs) + 1 * 8 == JMP_RBP);
static_assert(offsetof(ArmJmpBuf, host_regs) + 2 * 8 == JMP_R12);
static_assert(offsetof(ArmJmpBuf, host_regs) + 3 * 8 == JMP_R13);
static_assert(offsetof(ArmJmpBuf, host_regs) + 4 * 8 == JMP_R14);
static_assert(offsetof(ArmJmpBuf, host_regs) + 5 * 8 == JMP_R15);
static_assert(offsetof(ArmJmpBuf, host_regs) + 6 * 8 == JMP_RSP);
static_assert(offsetof(ArmJmpBuf, host_regs) + 7 * 8 == JMP_RIP);

void word_range_fault(uptr value) { fatal("address %#lx does not fit a 32-bit word", (unsigned long)value); }

}  // extern "C"
