// System calls: the 81-slot table of handlers reached by the supervisor-call instruction, and the
// dual stubs through which a kernel function with a slot is called from any mode.
#pragma once

#include "ruda/arm/cpu.h"

constexpr u32 SWI_SLOTS = 81;

// A handler receives the caller's four argument registers and returns one or two words.
using SwiHandler = u64 (*)(u32 r0, u32 r1, u32 r2, u32 r3);

void swi_register(u32 slot, SwiHandler handler);
u64 swi_unimplemented(u32 r0, u32 r1, u32 r2, u32 r3);
void swi_init();

// The entry code, installed at exception vector 8.
u64 swi_entry(u32 r0, u32 r1, u32 r2, u32 r3);

extern u32 swi_table[SWI_SLOTS];

// Dual stub: in user mode the supervisor call with the stub's slot number, in any privileged mode
// the handler called directly with IRQs masked, restoring the previous status afterwards.
inline u64 swi_call(u32 slot, SwiHandler handler, u32 r0 = 0, u32 r1 = 0, u32 r2 = 0, u32 r3 = 0) {
    u32 psr = arm_cpsr_read();
    if ((psr & PSR_MODE_MASK) == PSR_USR) return arm_swi(slot, r0, r1, r2, r3);
    arm_cpsr_write(psr | PSR_I);
    u64 result = handler(r0, r1, r2, r3);
    arm_cpsr_write(psr);
    return result;
}

inline u32 swi_result_low(u64 r) { return u32(r); }
inline u32 swi_result_high(u64 r) { return u32(r >> 32); }
inline u64 swi_result(u32 low, u32 high = 0) { return u64(low) | (u64(high) << 32); }

// Slot 0: no operation, returns the first two argument registers unchanged.
u64 swi_nop(u32 r0, u32 r1, u32 r2, u32 r3);
