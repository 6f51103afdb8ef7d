// The debugger stub on the running kernel: the debug channel, the kernel's page tables and its
// thread groups.
#pragma once

#include "ruda/port/types.h"

// The n-th thread (from 1) of the walk from the root group: each group's threads, then its
// children, then its next sibling. 0 past the last thread.
u32 gdb_kernel_thread_at(u32 n);
// Runs the stub over the kernel debug channel for a crash with these registers (r0 to r15) and
// status register, on the running thread. first is a character already read from the channel
// (-1: none), which the stub takes as the first of its input.
void gdb_kernel_stub(const u32* regs, u32 cpsr, int first = -1);
