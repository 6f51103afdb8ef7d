// Java threads and Java processes. Every Java thread runs on a kernel thread of its own, its
// ExecEnv the first 14 words of its java/lang/Thread object's data; every Java process is a
// kernel thread group with its own copies of the non-final statics of the classes it uses.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/objhandle.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/mon.h"

struct ThreadGroup;
struct KernelThread;
struct VmField;

// ExecEnv word 9 (flags).
enum : u32 {
    kThreadAlive = 0x1,
    kThreadFinished = 0x2,
    kThreadInterruptDeferred = 0x2000,
    kThreadInterrupted = 0x4000,
};

// Instance words of java/lang/Thread the VM reads and writes (after the 14 words of the ExecEnv).
enum : u32 {
    kThreadWordPriority = 15,
    kThreadWordInheritable = 17,
    kThreadWordGroup = 19,
    kThreadWordContextLoader = 20,
    kThreadWordJoinLock = 22,
    kThreadWordLocals = 24,
    kThreadWordProcess = 25,
};

// Java priorities 1 to 10 run at kernel priorities 6 to 15; the reference handler above them.
constexpr s32 kJavaPriorityOffset = 5;
constexpr s32 kReferenceHandlerPriority = 16;

// The VM monitor: guards the flags, defer counts and deferred stops of every Java thread.
extern volatile Monitor vm_vmMonitor;
// The VM group "JVM": the system Java process, parent of every other process group.
extern ThreadGroup* vm_group;

// The environment inside a Thread object.
inline ExecEnv* thread_env(const ObjHandle* thread) {
    return word_ptr<ExecEnv>(thread->data);
}
inline u32* thread_words(const ObjHandle* thread) {
    return word_ptr<u32>(thread->data);
}

// The main Thread "Init", the system process and the reference handler; null when the Thread
// class is not loaded or the object cannot be had.
ObjHandle* InitializeClassThread(ExecEnv* env);
// Starts thread at the kernel priority: 0 when it runs, 1 when it could not be started (the
// caller raises OutOfMemoryError). A com/veltra/jproc/JProcThread starts a new Java process.
u32 vm_startThread(ObjHandle* thread, s32 kernel_priority);
// A thread that a change of thread state made ready above the running thread's priority (one
// started, reprioritised or interrupted out of its wait) runs at once: the running thread yields.
void vm_yieldToHigherPriority();
// Entry of every Java thread's kernel thread.
u32 vm_threadBody(u32);
// Ends the running Java thread: uncaught exception, Thread.exit, joiners woken, stack released.
void vm_finishThread();
// End callback of a Java process group.
void vm_jprocGroupEnded(u32 group);

// Sleeps; InterruptedException "operation interrupted" when interrupted.
void vm_sleepMillis(s64 millis);
// Posts throwable in thread and interrupts its wait: 1 when posted, 0 when it is not alive.
u32 vm_stopThread(ObjHandle* thread, ObjHandle* throwable);

// Stops the Java process whose JProc object is jproc: a ThreadDeath in each of its threads (also
// those of the groups below its group), the calling thread's last. Answers the number of threads
// stopped (0 when the process has no group, not started or ended), or -1 for the system process
// or with an exception pending.
s32 vm_stopProcess(ObjHandle* jproc);
// The thread group of the process whose JProc object this is (the VM's own group for the system
// process); null while the process has not started or after it ended.
ThreadGroup* vm_processGroup(ObjHandle* jproc);

// Enter and leave a region in which an asynchronous stop of the thread is deferred; each answers
// whether an exception is pending in the thread. An enter that answers true did not count, and
// its caller does not leave.
bool vm_deferAsync(ExecEnv* env);
bool vm_allowAsync(ExecEnv* env);

// The running thread's Java process is debugged (its group's debuggable flag).
bool vm_currentProcessDebugged();

// Posts exception as the pending exception of the thread that runs env (the running thread or a
// suspended one, whose Java exception word lives in its kernel record).
void vm_setPendingExceptionOf(ExecEnv* env, ObjHandle* exception);

// --- Java processes --------------------------------------------------------------------------

// The static-field copies of one Java process: 31 chains of nodes {next, class, statics...}.
struct JProcStatics {
    LockWord lock;
    u32 last_hit; // node of the latest lookup; a new table points it at itself
    u32 buckets[31];
};
struct JProcStaticsNode {
    u32 next;
    u32 clazz;
    u32 statics[];
};

// The words the VM keeps in a process group.
enum : u32 {
    kGroupJProc = 0,    // the JProc object
    kGroupStatics = 1,  // JProcStatics
    kGroupFlags = 2,    // bit 0: debuggable
    kGroupNameCopy = 3, // the heap copy of the process name, also the group's name
    kGroupDebugPort = 4, // the debugger port given to JProc.init0 (0: the options' port)
};
u32* jproc_words(ThreadGroup* group);

// The statistics words of a process group, in the order JProc's statistics object gets them.
enum ProcessStat : u32 {
    kStatThreadsStarted,
    kStatThreadsEnded,
    kStatThreadsLive,
    kStatThreadsPeak,
    kStatObjects,     // objects and arrays allocated
    kStatBytes,       // their bytes
    kStatClasses,     // classes defined
    kStatExceptions,  // exceptions raised
    kStatUncaught,    // threads ended by an exception
    kStatStatics,     // per-process statics copies made
    kStatCollections, // collections run by its threads
    kStatWaits,       // Object.wait calls
    kStatStartMillis, // the up time when the process started
    kProcessStatCount
};
// Adds amount to a statistics word of the group (the running thread's when null).
void vm_countStat(ThreadGroup* group, ProcessStat which, u32 amount = 1);
// One object or array of bytes allocated by the running thread's process (one group lookup).
// The caller holds gc_heapLock (gc_allocCountedHandleLocked): the object and byte counts are
// written nowhere else, so the lock that every allocation takes keeps them exact with plain
// stores.
void vm_countAllocationLocked(u32 bytes);
// The record is the group of a running Java process (the system's included).
bool vm_isProcessGroup(u32 record);

// Instance words of com/veltra/jproc/JProc: a debuggable process's option strings (a String[],
// null for a process that is not debuggable), the process's standard streams.
enum : u32 {
    kJProcWordOptions = 6,
    kJProcWordIn = 15,
    kJProcWordOut = 16,
    kJProcWordErr = 17,
    kJProcWordRecord = 32, // the process group while the process runs, else 0
};
// 1, 2 or 3 when the field is java/lang/System's in, out or err (and notes it), else 0.
u32 vm_stdStreamOf(const VmField* field);
// The running process's standard stream 1 (in), 2 (out) or 3 (err): the word of its JProc object,
// or when that is null the System field's value.
u32 vm_processStream(u32 which);
inline JProcStatics* jproc_statics(ThreadGroup* group) {
    return word_ptr<JProcStatics>(jproc_words(group)[kGroupStatics]);
}

JProcStatics* vm_newJProcStatics();
void vm_freeJProcStatics(JProcStatics* table);
// The running process's copy of the class's per-process statics, made on first use; null after
// OutOfMemoryError. A class without per-process statics, or a thread outside any Java process,
// uses the class's own statics.
u32* vm_processStatics(ObjHandle* clazz);
void vm_dropProcessStatics(JProcStatics* table, ObjHandle* clazz);
// Calls visit for every node of the table (the collector marks their references).
void vm_forEachProcessStatics(JProcStatics* table, void (*visit)(JProcStaticsNode*, void*),
                              void* arg);

// Static fields: final statics live in the class, the others in the running process's copy.
// Null (OutOfMemoryError pending) when the copy cannot be made; the gets then leave their output
// untouched and the puts store nothing.
u32* vm_staticFieldAddress(const VmField* field);
void vm_getStatic32(const VmField* field, u32* out);
void vm_getStatic64(const VmField* field, u32 out[2]);
void vm_putStatic32(const VmField* field, u32 value);
void vm_putStatic64(const VmField* field, u32 low, u32 high);
