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
    u32 privileged; // innermost record of the running privileged actions
};
static_assert(sizeof(ExecEnv) == 14 * 4);

// Flags of ExecEnv word 9.
enum : u32 {
    kEnvStarted = 0x1,
    kEnvResolving = 0x10,
    kEnvInterruptDeferred = 0x2000,
    kEnvInterrupted = 0x4000,
    kEnvDebuggerRequest = 0x8000, // tested by the interpreter before every instruction
};

// Bits of the thread's Java exception word.
enum : u32 {
    kExceptionPending = 4,
    kThreadDeathPending = 8,
};

// A frame of the Java stack, placed directly above the callee's local variables; its operand
// stack starts right after it. Every pointer is a word.
struct JavaFrame {
    u32 pool;      // constant pool of the method's class
    u32 resume_pc; // where execution goes on after a call returns; 0: re-examine the call
    u32 top;       // first free word of the operand stack
    u32 locals;    // local variable 0
    u32 previous;  // the caller's frame
    u32 last_pc;   // the instruction being executed
    u32 method;    // VmMethod, or 0 for a transient frame
    u32 monitor;   // object whose monitor a synchronized method holds, or 0
};
// A native frame (every JNI call, and the first frame of each stack) adds the head of the free
// list of deleted local-reference slots; its local references lie on its operand stack.
struct NativeFrame {
    JavaFrame frame;
    u32 free_list;
};
static_assert(sizeof(JavaFrame) == 8 * 4 && sizeof(NativeFrame) == 9 * 4);

inline JavaFrame* env_frame(const ExecEnv* env) {
    return word_ptr<JavaFrame>(env->current_frame);
}
inline u32* frame_stack_base(JavaFrame* f) {
    return reinterpret_cast<u32*>(f + 1);
}

// The Java stack area of a thread is 64 KB; frames grow upwards from its base (the area's address
// plus 8). Frames never reach the guard pages at its top: a call whose frame would end above
// kJavaStackUsable bytes from the area's start raises StackOverflowError.
constexpr u32 kJavaStackArea = 0x10000;
constexpr u32 kJavaStackUsable = 0xE000;

// Reserves one Java stack area: its base, or 0 when none can be had.
u32 vm_newJavaStack();
// Word 0 and the empty native frame at the base of the environment's Java stack.
void vm_initFrames(ExecEnv* env);
// Stores the thread object and gives the environment a Java stack; false when none can be had.
bool InitializeExecEnv(ExecEnv* env, u32 thread_object);
// Releases the running thread's Java stack and detaches its environment.
void vm_freeJavaStack();
// A native frame for method at the caller's operand-stack top, made current; the caller's top is
// lowered by the argument words.
NativeFrame* vm_pushNativeFrame(ExecEnv* env, JavaFrame* caller, u32 argument_words,
                                struct VmMethod* method);
// The code lock: held while instruction bytes are read for resolution and rewritten.
void vm_lockCode();
void vm_unlockCode();
