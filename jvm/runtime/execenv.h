// The execution environment of a Java thread: 14 words at the start of the instance data of its
// java/lang/Thread object. Its address is the JNIEnv handed to JNI natives.
#pragma once

#include "ruda/port/types.h"

struct ExecEnv {
    u32 jni_functions;
    u32 stack_base;
    u32 current_frame;
    u32 thread;          // java/lang/Thread handle
    u32 exception;       // pending exception object (handle), or 0
    u32 async_exception; // class of a pending asynchronous exception, or 0
    u32 loading_context;
    u32 torn_down;
    u32 defer_count;
    u32 flags;
    u32 deferred_stop;
    u32 kernel_thread;
    u32 resolving_class;
    u32 unused;
};
static_assert(sizeof(ExecEnv) == 14 * 4);

// Bits of the thread's Java exception word.
enum : u32 {
    kExceptionPending = 4,
    kThreadDeathPending = 8,
};
