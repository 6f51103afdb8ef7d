// Provisional thread and thread-group links of the virtual-memory layer (see vm_standins.h).
#include "ruda/arm/vm_standins.h"

#include "ruda/arm/thread.h"
#include "ruda/arm/vm_internal.h"

u32 vm_standin_stack_base;
u32 vm_standin_java_stack_base;
u32 vm_standin_reserve_pages;
void (*vm_standin_java_error)(u32);

namespace {
AddressSpace kernel_space;
}

AddressSpace* vm_current_space() {
    return &kernel_space;
}
u32 vm_group_owner() {
    return ptr_word(&kernel_space);
}
u32 vm_group_reserve_pages() {
    return vm_standin_reserve_pages;
}
// The running thread's kernel stack segment (the boot context has none: it runs on the boot
// stack); tests without threads may set the word.
u32 vm_thread_stack_base() {
    KernelThread* t = thr_current();
    if (t && t->stack_base) return t->stack_base;
    return vm_standin_stack_base;
}
u32 vm_thread_java_stack_base() {
    return vm_standin_java_stack_base;
}
void vm_thread_post_java_error(u32 which) {
    if (vm_standin_java_error) vm_standin_java_error(which);
}
