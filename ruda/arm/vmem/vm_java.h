// What the kernel's fault handler asks of the Java virtual machine: the Java stack of a thread
// and the asynchronous exceptions a fault in it becomes.
#pragma once

#include "ruda/port/types.h"

struct KernelThread;

// Base of the thread's Java stack area (its slot + 8), 0 when it runs no Java code.
u32 vm_javaStackOfThread(KernelThread* thread);
// Make java/lang/StackOverflowError resp. java/lang/ThreadDeath the running thread's pending
// asynchronous exception.
void vm_postStackOverflowError();
void vm_postThreadDeath();
