#include "ruda/arm/debug/gdb_kernel.h"

#include "ruda/arm/debug/gdb_stub.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/board/board.h"
#include "ruda/port/board/debug_channel.h"

namespace {

// The walk runs on a crashed system whose lists may be damaged: it gives up after this many
// steps instead of circling for ever.
constexpr u32 kMaxSteps = 1u << 16;

// Pages of RAM only: a read of a device's registers could change the device, or fault.
constexpr u32 kRamWindowStart = 0x10000000u, kRamWindowEnd = 0x18000000u;
bool page_readable(u32 va) {
    u32 pa = vm_virt_to_phys(va);
    return pa != ~0u && pa >= kRamWindowStart && pa < kRamWindowEnd;
}
bool record_readable(u32 va, u32 size) {
    return va && u64(va) + size <= 0x100000000ull && page_readable(va) &&
           page_readable(u32(va + size - 1));
}

// Walks the group tree depth first without recursion; counts threads until the n-th, or, with
// a wanted thread, looks for that one.
u32 walk_threads(u32 n, u32 wanted) {
    u32 seen = 0, steps = 0;
    u32 g = ptr_word(&group_init_record);
    while (g && ++steps < kMaxSteps && record_readable(g, sizeof(ThreadGroup))) {
        auto* group = word_ptr<ThreadGroup>(g);
        for (u32 t = group->first_thread; t && ++steps < kMaxSteps;
             t = word_ptr<KernelThread>(t)->group_link) {
            if (!record_readable(t, sizeof(KernelThread))) return 0;
            if (wanted ? t == wanted : ++seen == n) return t;
        }
        if (group->first_child) {
            g = group->first_child;
            continue;
        }
        // Up until a group with a next sibling.
        while (g && record_readable(g, sizeof(ThreadGroup)) &&
               !word_ptr<ThreadGroup>(g)->next_sibling && ++steps < kMaxSteps)
            g = g == ptr_word(&group_init_record) ? 0 : word_ptr<ThreadGroup>(g)->parent;
        if (g && record_readable(g, sizeof(ThreadGroup)))
            g = word_ptr<ThreadGroup>(g)->next_sibling;
    }
    return 0;
}

// A character the crash hold loop already took from the channel, given to the stub first.
int pushed_back = -1;

int channel_getc() {
    if (pushed_back >= 0) {
        int c = pushed_back;
        pushed_back = -1;
        return c;
    }
    return dbgchan_getc();
}
void channel_putc(int c) {
    dbgchan_putc(c);
}
u8 read_byte(u32 va) {
    return *word_ptr<volatile u8>(va);
}
// Only records that the walk over the groups reaches are read as threads.
bool known_thread(u32 t) {
    return t && walk_threads(0, t) == t && record_readable(t, sizeof(KernelThread));
}
u32 thread_state(u32 t) {
    return record_readable(t, sizeof(KernelThread)) ? word_ptr<KernelThread>(t)->state : ~0u;
}
u32 thread_vm_env(u32 t) {
    if (t == ptr_word(thr_current())) return vm_current_env;
    return known_thread(t) ? word_ptr<KernelThread>(t)->vm_env : 0;
}

// A suspended thread's registers: of the code an interrupt or abort preempted, else as the
// processor kept them at its switch.
bool thread_regs(u32 t, u32 regs[16], u32* psr) {
    if (!known_thread(t)) return false;
    const KernelThread* thread = word_ptr<KernelThread>(t);
    *psr = thread->jmpbuf[JB_PSR];
    ArmContext ctx = {thread->jmpbuf[JB_SP]};
    if (!page_readable(ctx.sp)) return true;
    const ArmTrapFrame* frame = arm_context_trap_frame(&ctx);
    if (frame && uptr(frame) < 0xFFFFFFF0u && record_readable(u32(uptr(frame)), 8)) {
        for (u32 i = 0; i < 16; i++)
            regs[i] = arm_frame_reg(frame, i);
        *psr = arm_frame_psr(frame);
        return true;
    }
    arm_context_regs(&ctx, regs);
    return true;
}

} // namespace

u32 gdb_kernel_thread_at(u32 n) {
    return n ? walk_threads(n, 0) : 0;
}

void gdb_kernel_stub(const u32* regs, u32 cpsr, int first) {
    pushed_back = first;
    GdbTarget target = {
        channel_getc,         channel_putc, page_readable, read_byte,
        board_reboot,         regs,         cpsr,          ptr_word(thr_current()),
        gdb_kernel_thread_at, thread_state, thread_regs,   ptr_word(&vm_current_env),
        thread_vm_env};
    gdb_stub(&target);
    pushed_back = -1;
}
