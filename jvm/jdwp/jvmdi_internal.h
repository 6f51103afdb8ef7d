// The debug interface's own state: kind words, per-thread records, the breakpoint table, the
// watch and frame-pop bags and their locks. Shared by the files of the interface (and read by
// its tests).
#pragma once

#include "jvm/jdwp/bag.h"
#include "jvm/jdwp/jvmdi.h"
#include "ruda/arm/sync/mon.h"

struct ThreadGroup;

// One per Java thread of a debugged process, from its start to its end.
struct JvmdiThreadRecord {
    u32 thread;         // Thread handle
    u32 last_exception; // the exception object last reported for the thread
    u8 catch_pending;   // it was reported and no handler has taken it yet
    u8 enabled[kEventKinds];
    JvmdiStartFunction procedure; // of an agent thread
    void* argument;
    JvmdiThreadRecord* next;
};

// Entries of the bags; the first word is the key bag_find compares.
struct JvmdiBreakpoint {
    u32 pc;
    u8 opcode;
    u32 method;
};
struct JvmdiWatch {
    u32 field;
    u32 clazz;
};
struct JvmdiFramePop {
    u32 frame;
    u32 mark;
};

// A kind word's top bits: enabled for all threads; the low 28 bits count the threads that
// enabled it one by one.
constexpr u32 kKindAllThreads = 0xF0000000u;
constexpr u32 kKindThreadCount = 0x0FFFFFFFu;

struct JvmdiState {
    JvmdiEventHook hook;
    u32 kind_words[kEventKinds];
    Bag* breakpoints;          // JvmdiBreakpoint; its flag is the breakpoint delivery flag
    Bag* frame_pops;           // JvmdiFramePop
    Bag* modification_watches; // JvmdiWatch
    Bag* access_watches;       // JvmdiWatch
    JvmdiThreadRecord* threads;
    volatile Monitor breakpoint_lock;
    volatile Monitor report_lock;
    u8 events_suppressed;
    u32 stepping_threads; // threads whose single-step flag is set
    u32 init_counter;
    u32 init_thread; // the Thread handle of the thread that initialises
};
extern JvmdiState jvmdi;

// The record of the thread (a handle), or null; the caller holds the breakpoint lock.
JvmdiThreadRecord* jvmdi_findRecord(u32 thread);
// The Thread handle of the running thread, or 0.
u32 jvmdi_currentThread();
// The kind is enabled for the running thread (one word read when nobody wants it).
bool jvmdi_enabled(u32 kind);
// The word of a Thread's data that its single-step flag is.
constexpr u32 kThreadSteppingWord = 16;
// Thread flags the interface reads (ExecEnv word 9).
enum : u32 {
    kEnvStopInProgress = 0x2,
    kEnvNoSuspend = 0x1000,
};

// The bytecode index of pc in method, -1 for a native method or no pc.
s64 jvmdi_location(const VmMethod* method, const u8* pc);
// Reports a frame event (FRAME_POP, METHOD_ENTRY, METHOD_EXIT) of the frame (null: the current
// one), or of a native method, which has no frame.
void jvmdi_reportFrameEvent(u32 kind, JavaFrame* frame, const VmMethod* native_method);
// The top frame with a method at or below frame, or null.
JavaFrame* jvmdi_methodFrame(JavaFrame* frame);

// --- What the interface needs of the agent's other modules ----------------------------------

// The debugger thread's records: the debuggee's group (null until recorded), the init monitor
// on which initialisation waits for it, the start monitor held while a breakpoint is reported.
extern ThreadGroup* jdwp_debuggeeGroup;
extern volatile Monitor jdwp_initMonitor;
extern volatile Monitor jdwp_startMonitor;
// Thread control: the monitor suspended threads wait on; its initialisation; the current
// thread suspending itself; the agent-thread list.
extern volatile Monitor jdwp_threadControlMonitor;
void threadControl_initialize();
void threadControl_selfSuspend();
u32 threadControl_addAgentThread(JRef thread);
// The debuggee's threads (agent threads excepted) suspended or resumed together, the running
// one suspending itself, the drop of pending steps and frame pops when a debugger goes, and
// whether a thread is one of the agent's own.
u32 threadControl_suspendAll();
u32 threadControl_resumeAll();
void threadControl_suspendSelf();
void threadControl_reset();
bool jvmdi_isAgentThread(u32 thread);
// Step control and the event handler.
void stepControl_initialize();
void eventHandler_initialize(u32 suspend_policy);
// Every event request deleted and the event reports reset (a debugger went).
void eventHandler_reset();
// The hold flag of event reports (VirtualMachine HoldEvents and ReleaseEvents).
void eventHelper_hold(u32 on);
// The command-set handlers of thread control and the event requests: each reads the command data
// and writes the reply; a command it does not know answers NOT_IMPLEMENTED.
struct InStream;
struct OutStream;
void threadControl_command(u8 command, InStream* in, OutStream* out);
void eventRequest_command(u8 command, InStream* in, OutStream* out);
// Class tracking and the system properties the agent keeps.
void classTrack_initialize();
void jdwp_readSystemProperties();
