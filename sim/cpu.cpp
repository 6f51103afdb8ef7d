// The simulated processor: status registers, supervisor calls, wait-for-interrupt, coprocessor 15
// and the synchronous taking of interrupts when the I bit clears.
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "sim/internal.h"

namespace sim {

Cpu g_cpu;
Counters g_counters;

bool privileged() { return (g_cpu.cpsr & PSR_MODE_MASK) != PSR_USR; }

uint32_t vector_handler(ArmVector v) {
    uint32_t base = (g_cpu.cp15[CP15_CONTROL] & CP15_CTRL_V) ? VECTOR_HIGH_BASE : 0;
    uint32_t va = base + 4 * v;
    // Vectors are fetched in the exception's privileged mode.
    auto fetch = [](uint32_t a, uint32_t* out) {
        Walk w = mmu_walk(a, ACC_READ, true);
        if (!w.ok || !is_sdram(w.pa, 4)) return false;
        memcpy(out, phys(w.pa, 4), 4);
        return true;
    };
    uint32_t insn, addr;
    if (!fetch(va, &insn)) return 0;
    if ((insn & 0xFFFFF000u) != vector_ldr_pc(0)) return 0;  // only "ldr pc, [pc, #imm]"
    if (!fetch(va + 8 + (insn & 0xFFF), &addr)) return 0;
    return addr;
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

// Enter the exception, call its vector and return to the status saved in the frame (the
// handler may change it there; the banked saved status may meanwhile belong to another entry).
static void run_trap(ArmTrapFrame* f, uint32_t mode, ArmVector v, bool mask_fiq) {
    f->psr = enter_mode(mode, mask_fiq);
    uint32_t h = vector_handler(v);
    if (!h)
        fatal("exception %u (pc %#lx, address %#lx) with no vector installed", unsigned(v),
              (unsigned long)f->rip, (unsigned long)f->fault_addr);
    word_fn<void(ArmTrapFrame*)>(h)(f);
    arm_cpsr_write(uint32_t(f->psr));
}

static void take_irq_sync() {
    ArmTrapFrame f{};
    f.kind = FRAME_SYNC_IRQ;
    f.rip = uint64_t(__builtin_return_address(0));
    f.rsp = uint64_t(__builtin_frame_address(0));
    g_counters.irqs_taken++;
    run_trap(&f, PSR_IRQ, VEC_IRQ, false);
}

static void take_fiq_sync() {
    ArmTrapFrame f{};
    f.kind = FRAME_SYNC_FIQ;
    f.rip = uint64_t(__builtin_return_address(0));
    f.rsp = uint64_t(__builtin_frame_address(0));
    run_trap(&f, PSR_FIQ, VEC_FIQ, true);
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
    g_counters.aborts++;
    run_trap(&f, PSR_ABT, prefetch ? VEC_PREFETCH_ABORT : VEC_DATA_ABORT, false);
}

extern "C" void sim_trap_body(ArmTrapFrame* f) {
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
        break;
    case FRAME_PREFETCH_ABORT:
        run_trap(f, PSR_ABT, VEC_PREFETCH_ABORT, false);
        break;
    case FRAME_UNDEFINED:
        run_trap(f, PSR_UND, VEC_UNDEFINED, false);
        break;
    default:
        fatal("bad exception frame kind %lu", (unsigned long)f->kind);
    }
}

extern "C" void sim_context_returned() { fatal("a thread's entry routine returned"); }

static long futex(std::atomic<uint32_t>* addr, int op, uint32_t val, const timespec* ts) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(addr), op, val, ts, nullptr, 0);
}

// A line changed: wake a waiting processor and, from another thread, interrupt it. The
// processor's own thread cannot be waiting, and takes an unmasked interrupt after the device
// access that raised it.
static void notify_line_change(bool asserted) {
    g_cpu.attention.fetch_add(1);
    if (g_cpu.running && pthread_equal(pthread_self(), g_cpu.thread)) return;
    futex(&g_cpu.attention, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
    if (asserted && g_cpu.running) syscall(SYS_tgkill, getpid(), g_cpu.tid, SIGUSR1);
}

void set_irq_line(bool asserted) {
    uint32_t v = asserted ? 1 : 0;
    if (g_cpu.irq_line.exchange(v) == v) return;
    notify_line_change(asserted);
}

void set_fiq_line(bool asserted) {
    uint32_t v = asserted ? 1 : 0;
    if (g_cpu.fiq_line.exchange(v) == v) return;
    notify_line_change(asserted);
}

bool irq_line() { return g_cpu.irq_line.load() != 0; }

void wake() {
    g_cpu.attention.fetch_add(1);
    futex(&g_cpu.attention, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

void call_on_stack(void (*fn)(void*), void* arg, uintptr_t stack_top) {
    sim_call_on_stack(fn, arg, stack_top);
}

void blocking_begin() {}
void blocking_end() {}

const Counters& counters() { return g_counters; }

}  // namespace sim

using namespace sim;

extern "C" {

u32 arm_cpsr_read(void) { return g_cpu.cpsr; }

void arm_cpsr_write(u32 psr) {
    uint32_t old = g_cpu.cpsr;
    g_cpu.cpsr = psr;
    mode_changed(old, psr);
    if (((old & PSR_I) && !(psr & PSR_I)) || ((old & PSR_F) && !(psr & PSR_F)))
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

void arm_wfi(void) {
    for (;;) {
        uint32_t seen = g_cpu.attention.load();
        if (g_cpu.irq_line.load() || g_cpu.fiq_line.load()) return;
        if (virtual_time() && clock_run_next_virtual_event()) continue;
        // A wake without an interrupt also ends the wait.
        futex(&g_cpu.attention, FUTEX_WAIT_PRIVATE, seen, nullptr);
        if (g_cpu.attention.load() != seen) return;
    }
}

u32 cp15_read(Cp15Reg reg) {
    if (reg == CP15_MAIN_ID) return 0x41069265;  // ARM926EJ-S r0p5
    return g_cpu.cp15[reg & 15];
}

void cp15_write(Cp15Reg reg, u32 value) {
    switch (reg) {
    case CP15_MAIN_ID:
        return;
    case CP15_CONTROL: {
        uint32_t old = g_cpu.cp15[CP15_CONTROL];
        g_cpu.cp15[CP15_CONTROL] = value;
        if ((old ^ value) & (CP15_CTRL_M | CP15_CTRL_S | CP15_CTRL_R)) mirror_reset_all();
        return;
    }
    case CP15_TTB:
        g_cpu.cp15[CP15_TTB] = value & 0xFFFFC000u;
        return;
    case CP15_DACR: {
        uint32_t old = g_cpu.cp15[CP15_DACR];
        g_cpu.cp15[CP15_DACR] = value;
        if (old != value) mirror_dacr_changed(old, value);
        return;
    }
    case CP15_TLB_INV_ALL:
        mirror_reset_all();
        return;
    case CP15_TLB_INV_MVA:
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

void arm_context_init(ArmContext* ctx, uptr stack_top, ArmThreadEntry entry, u32 arg) {
    uint64_t* sp = reinterpret_cast<uint64_t*>(stack_top & ~uptr(15));
    *--sp = 0;                                  // alignment
    *--sp = uint64_t(uintptr_t(&sim_context_start));  // return address of the switch
    *--sp = 0;                                  // rbp
    *--sp = 0;                                  // rbx
    *--sp = uint64_t(uintptr_t(entry));         // r12
    *--sp = arg;                                // r13
    *--sp = 0;                                  // r14
    *--sp = 0;                                  // r15
    uint32_t ctl[2] = {0x1F80, 0x037F};         // mxcsr, x87 control word
    memcpy(--sp, ctl, 8);
    ctx->sp = ptr_word(sp);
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
        uint32_t pa;
        uint64_t fp = f->rbp;
        if (fp && fp < 0xFFFFFFF0u && mmu_translate(uint32_t(fp + 8), ACC_READ, &pa) && is_sdram(pa, 8)) {
            uint64_t v;
            memcpy(&v, phys(pa, 8), 8);
            return v;
        }
        return 0;
    }
    case 15: return f->rip;
    default: return 0;
    }
}

u32 arm_frame_reg(const ArmTrapFrame* f, u32 n) { return u32(arm_frame_host_reg(f, n)); }
u32 arm_frame_psr(const ArmTrapFrame* f) { return u32(f->psr); }
void arm_frame_set_pc(ArmTrapFrame* f, uptr pc) { f->rip = pc; }

// The status and domain-access halves of the jump-buffer primitives.
void sim_jmp_note_state(ArmJmpBuf* buf) {
    buf->psr = g_cpu.cpsr;
    buf->dacr = g_cpu.cp15[CP15_DACR];
}

void sim_jmp_restore_state(const ArmJmpBuf* buf) {
    cp15_write(CP15_DACR, buf->dacr);
    arm_cpsr_write(buf->psr);
}

void word_range_fault(uptr value) { fatal("address %#lx does not fit a 32-bit word", (unsigned long)value); }

}  // extern "C"
