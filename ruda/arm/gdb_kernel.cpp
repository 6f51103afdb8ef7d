#include "ruda/arm/gdb_kernel.h"

#include "ruda/arm/gdb_stub.h"
#include "ruda/arm/group.h"
#include "ruda/arm/thread.h"
#include "ruda/arm/vmem.h"
#include "ruda/omap/dbgchan.h"
#include "ruda/port/board.h"

namespace {

// The walk runs on a crashed system whose lists may be damaged: it gives up after this many
// steps instead of circling for ever.
constexpr u32 kMaxSteps = 1u << 16;

// Walks the group tree depth first without recursion; counts threads until the n-th.
u32 find_thread(u32 n) {
    u32 seen = 0, steps = 0;
    u32 g = ptr_word(&group_init_record);
    while (g && ++steps < kMaxSteps) {
        auto* group = word_ptr<ThreadGroup>(g);
        for (u32 t = group->first_thread; t && ++steps < kMaxSteps;
             t = word_ptr<KernelThread>(t)->group_link)
            if (++seen == n) return t;
        if (group->first_child) {
            g = group->first_child;
            continue;
        }
        // Up until a group with a next sibling.
        while (g && !word_ptr<ThreadGroup>(g)->next_sibling && ++steps < kMaxSteps)
            g = g == ptr_word(&group_init_record) ? 0 : word_ptr<ThreadGroup>(g)->parent;
        if (g) g = word_ptr<ThreadGroup>(g)->next_sibling;
    }
    return 0;
}

int channel_getc() {
    return dbgchan_getc();
}
void channel_putc(int c) {
    dbgchan_putc(c);
}
bool page_readable(u32 va) {
    return vm_virt_to_phys(va) != ~0u;
}
u8 read_byte(u32 va) {
    return *word_ptr<volatile u8>(va);
}
u32 thread_state(u32 t) {
    return word_ptr<KernelThread>(t)->state;
}

} // namespace

u32 gdb_kernel_thread_at(u32 n) {
    return n ? find_thread(n) : 0;
}

void gdb_kernel_stub(const u32* regs, u32 cpsr) {
    GdbTarget target = {channel_getc,         channel_putc, page_readable, read_byte,
                        board_reboot,         regs,         cpsr,          ptr_word(thr_current()),
                        gdb_kernel_thread_at, thread_state};
    gdb_stub(&target);
}
