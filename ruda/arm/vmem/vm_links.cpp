// What the virtual-memory layer reads from the thread and thread-group records: the running
// group's address space, page owner and page reserve, and the running thread's stacks.
#include "jvm/vm_entry.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/vmem/vm_internal.h"

AddressSpace* vm_kernel_space() {
    return &group_init_record.space_desc;
}

AddressSpace* vm_current_space() {
    ThreadGroup* g = group_current();
    return g && g->space ? word_ptr<AddressSpace>(g->space) : vm_kernel_space();
}

// A page handed out is marked with the record of the group it was handed to.
u32 vm_group_owner() {
    ThreadGroup* g = group_current();
    return g ? ptr_word(g) : ptr_word(&group_init_record);
}

u32 vm_group_reserve_pages() {
    ThreadGroup* g = group_current();
    return g ? g->page_reserve : 0;
}

// The running thread's kernel stack segment (the boot context has none: it runs on the boot
// stack).
u32 vm_thread_stack_base() {
    KernelThread* t = thr_current();
    return t ? t->stack_base : 0;
}

u32 vm_thread_java_stack_base() {
    KernelThread* t = thr_current();
    return t ? vm_javaStackOfThread(t) : 0;
}

void vm_thread_post_java_error(u32 which) {
    if (which == 1)
        vm_postStackOverflowError();
    else
        vm_postThreadDeath();
}
