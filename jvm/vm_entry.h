// What the kernel asks of the virtual machine: its kernel init routine, its main routine, and
// the Java side of the kernel's fault handler. The kernel reaches the virtual machine only
// through this header (the collector's entry points are jvm/runtime/gc/gc_entry.h).
#pragma once

#include "ruda/port/types.h"

struct KernelThread;

// The kernel init routine that installs the virtual machine's print verbs (%S) and reserves the
// Java heap's ranges (jvm/runtime/util/string_verb.cpp).
void vm_format_install();

// The virtual machine's main routine, run by the start-up loop in a group of its own
// (jvm/veltra/vje.cpp).
u32 vje_main(u32 arg);

// Base of the thread's Java stack area (its slot + 8), 0 when it runs no Java code.
u32 vm_javaStackOfThread(KernelThread* thread);
// Make java/lang/StackOverflowError resp. java/lang/ThreadDeath the running thread's pending
// asynchronous exception.
void vm_postStackOverflowError();
void vm_postThreadDeath();
