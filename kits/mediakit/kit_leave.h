// The kit's leave trap. A leave carries a numeric code to the innermost trap of the calling
// thread and never further: a trap is a kernel exception frame of this thread, so a leave can
// never unwind into another thread's stack. A leave skips destructors (as a long jump does):
// code between a trap and a leave keeps no objects whose destructors matter, and releases what
// it holds in the trap's handler instead.
#pragma once

#include "ruda/port/types.h"

enum : s32 {
    KIT_LEAVE_NONE = 0,
    KIT_LEAVE_FAILED = -1,
    KIT_LEAVE_BUSY = -12,
    KIT_LEAVE_NOT_SUPPORTED = 100,
    KIT_LEAVE_NO_MEMORY = 101,
    KIT_LEAVE_ARGUMENT = 103,
    KIT_LEAVE_NOT_CANCELLABLE = 104,
    KIT_LEAVE_NOT_PENDING = 113,
};

// The kernel exception code that carries a leave; the leave's own code travels beside it.
constexpr u32 KIT_LEAVE_EXCEPTION = 0x80FE0000u;

[[noreturn]] void kit_leave(s32 code); // code 0 leaves with KIT_LEAVE_FAILED
// Runs fn(arg) inside a trap: 0 when it returned, else the code it left with. Kernel
// exceptions other than leaves pass on to the next outer kernel frame.
s32 kit_trap(void (*fn)(void* arg), void* arg);

template <class F>
s32 kit_trap_do(F&& f) {
    return kit_trap([](void* p) { (*static_cast<F*>(p))(); }, &f);
}
