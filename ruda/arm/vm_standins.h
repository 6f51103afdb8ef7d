// Provisional links to the thread and thread-group records until the scheduler and the groups
// land: the kernel address space stands for the current group, and the current thread's stack
// bases are kernel words that the context switch will keep.
#pragma once

#include "ruda/port/types.h"

extern u32 vm_standin_stack_base;      // current kernel thread's stack base (0: none)
extern u32 vm_standin_java_stack_base; // current thread's Java stack base (0: none)
extern u32 vm_standin_reserve_pages;   // current group's page reserve
// Called when a Java stack guard page is touched (1 StackOverflowError, 2 ThreadDeath).
extern void (*vm_standin_java_error)(u32 which);
