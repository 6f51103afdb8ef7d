// Thread control: the agent's record of every debuggee thread (how often the debugger suspended
// it, a suspension waiting for its start, the event it reports and what is deferred to the end
// of that report, its step and its invocation), VirtualMachine Suspend and Resume, the
// ThreadReference commands and the agent-thread list.
//
// One kernel monitor, the thread-control monitor, guards the lists and counts; suspended threads
// wait on it in the interpreter, so it is given up while they wait.
#pragma once

#include "jvm/jdwp/bag.h"
#include "jvm/jdwp/jvmdi.h"

struct HandlerNode;

// The step a thread carries out (step control).
struct StepState {
    s32 size;  // 0 MIN, 1 LINE
    s32 depth; // JDWP depth + 1: 1 INTO, 2 OVER, 3 OUT
    u8 pending;
    u8 frame_exited;
    u8 from_native;
    s32 from_stack_depth;
    s32 from_line;
    JvmdiLineEntry* lines;
    s32 line_count;
    HandlerNode* request;
    HandlerNode* catch_handler;
    HandlerNode* frame_pop_handler;
    HandlerNode* method_enter_handler;
};

// A method the debugger asks to run on the thread's behalf (the invoker).
struct InvokeRequest {
    u8 pending;
    u8 started;
    u8 available; // an event report suspended the thread
    u8 detached;
    u8 kind; // 1 NewInstance, 2 static method, 3 instance method
    s32 options;
    JRef clazz;
    JRef object;
    VmMethod* method;
    u32 argument_count;
    u64* arguments;
    char* name;
    char* signature;
    u64 result;
    JRef exception;
};

enum : u32 {
    kNodeSuspended = 0x01,
    kNodeInterruptDeferred = 0x02,
    kNodeAgent = 0x04,
    kNodeSuspendOnStart = 0x08,
    kNodeStarted = 0x10,
};

struct ThreadNode {
    JRef thread; // global reference
    u32 handle;  // the Thread handle behind it
    u32 flags;
    JRef deferred_stop;
    s32 suspend_count;
    s32 current_event; // -1 when none
    StepState step;
    InvokeRequest invoke;
    Bag* event_bag;
    // Where a step stopped and was reported with a breakpoint there: that breakpoint is not
    // reported again.
    VmMethod* colocated_method;
    s64 colocated_location;
    ThreadNode* next;
};

// The thread-control monitor, also called by the interpreter around a pending request.
void jdwp_threadControlLock();
void jdwp_threadControlUnlock();
// The node of a thread (a handle), or null; the caller holds the thread-control monitor.
ThreadNode* threadControl_find(u32 handle);
// The node of the running thread, or null.
ThreadNode* threadControl_current();

u32 threadControl_suspendThread(JRef thread);
u32 threadControl_resumeThread(JRef thread);
u32 threadControl_suspendCount(JRef thread, s32* count);
// Nodes for every thread of the debuggee that runs now, marked started.
void threadControl_onHook();
// The bag the thread's reports collect in (null when the thread cannot have a node).
Bag* threadControl_onEventHandlerEntry(u8 suspend_policy, u32 kind, JRef thread);
void threadControl_onEventHandlerExit(u32 kind, JRef thread, Bag* bag);
u32 threadControl_stop(JRef thread, JRef exception);
u32 threadControl_interrupt(JRef thread);
// Enables (mode 1) or disables a kind for a thread (null: all); for a thread not started yet
// the request waits for its start.
u32 threadControl_setEventMode(u32 mode, u32 kind, JRef thread);
bool threadControl_isAgentThread(u32 handle);
// The running thread is reporting an event (its suspension is then left to the interpreter's
// next instruction).
bool threadControl_reporting();
// A deferred suspension of a thread that was suspended before it started.
void threadControl_suspendOnStart(JRef thread);
