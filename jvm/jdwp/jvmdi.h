// The virtual machine's debug interface as the debugger agent sees it: error codes, event kinds,
// the event record handed to the one event hook, event enabling, breakpoints and frame pops, and
// the thread, frame, local-variable, class, method and field operations. Every operation answers
// a JDWP error code (0 for success) and delivers its results through out-parameters.
//
// IDs: threads, classes and objects are JNI references (the address of a word that holds the
// handle; null is null); methods and fields are the addresses of the VM's method and field
// blocks; frames are the addresses of frame records.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/vmclass.h"

// JDWP error codes.
enum : u32 {
    kJdwpNone = 0,
    kJdwpInvalidThread = 10,
    kJdwpInvalidThreadGroup = 11,
    kJdwpInvalidPriority = 12,
    kJdwpThreadNotSuspended = 13,
    kJdwpThreadSuspended = 14,
    kJdwpInvalidObject = 20,
    kJdwpInvalidClass = 21,
    kJdwpClassNotPrepared = 22,
    kJdwpInvalidMethodId = 23,
    kJdwpInvalidLocation = 24,
    kJdwpInvalidFieldId = 25,
    kJdwpInvalidFrameId = 30,
    kJdwpNoMoreFrames = 31,
    kJdwpOpaqueFrame = 32,
    kJdwpNotCurrentFrame = 33,
    kJdwpTypeMismatch = 34,
    kJdwpInvalidSlot = 35,
    kJdwpDuplicate = 40,
    kJdwpNotFound = 41,
    kJdwpInvalidMonitor = 50,
    kJdwpNotMonitorOwner = 51,
    kJdwpInterrupt = 52,
    kJdwpNotImplemented = 99,
    kJdwpNullPointer = 100,
    kJdwpAbsentInformation = 101,
    kJdwpInvalidEventType = 102,
    kJdwpIllegalArgument = 103,
    kJdwpOutOfMemory = 110,
    kJdwpAccessDenied = 111,
    kJdwpVmDead = 112,
    kJdwpInternal = 113,
    kJdwpUnattachedThread = 115,
};

// Event kinds (the JVMDI numbers, also JDWP's).
enum : u32 {
    kEventSingleStep = 1,
    kEventBreakpoint = 2,
    kEventFramePop = 3,
    kEventException = 4,
    kEventUserDefined = 5,
    kEventThreadStart = 6,
    kEventThreadEnd = 7,
    kEventClassPrepare = 8,
    kEventClassUnload = 9,
    kEventClassLoad = 10,
    kEventFieldAccess = 20,
    kEventFieldModification = 21,
    kEventExceptionCatch = 30,
    kEventMethodEntry = 40,
    kEventMethodExit = 41,
    kEventVmInit = 90,
    kEventVmDeath = 99,
    kEventKinds = 100,
};

// The event record: the kind, then the fields of the kind.
struct JvmdiEvent {
    u32 kind;
    JRef thread;
    JRef clazz;
    VmMethod* method;
    s64 location; // bytecode index; -1 in a native method
    union {
        struct {
            JRef exception;
            JRef catch_class;
            VmMethod* catch_method;
            s64 catch_location;
        } exception; // EXCEPTION; EXCEPTION_CATCH uses exception only
        struct {
            JavaFrame* frame;
        } frame; // FRAME_POP, METHOD_ENTRY, METHOD_EXIT
        struct {
            JRef field_class;
            JRef object;
            VmField* field;
            u8 signature_type;
            u64 new_value;
        } field; // FIELD_ACCESS, FIELD_MODIFICATION
    } u;
};

using JvmdiEventHook = void (*)(ExecEnv* env, JvmdiEvent* event);

// Thread statuses and suspend status bits.
enum : s32 {
    kThreadStatusUnknown = -1,
    kThreadStatusZombie = 0,
    kThreadStatusRunning = 1,
    kThreadStatusSleeping = 2,
    kThreadStatusMonitor = 3,
    kThreadStatusWait = 4,
};
enum : u32 {
    kSuspendStatusSuspended = 1,
    kSuspendStatusBreak = 2,
};

// Class status bits.
enum : u32 {
    kClassStatusVerified = 1,
    kClassStatusPrepared = 2,
    kClassStatusInitialized = 4,
    kClassStatusError = 8,
};

// The breakpoint opcode.
constexpr u8 kBreakpointOpcode = 0xCA;

// --- Initialisation, events and breakpoints -------------------------------------------------

// Sets up the whole agent once; 0, or 110 when its tables cannot be made.
u32 initializeJDWP();
// Initialisation is done (1) or not (0); the debugger thread's exit clears it.
extern u32 jvmdi_initialised;

u32 SetEventHook(JvmdiEventHook hook);
// mode 1 enables, 0 disables; thread null for all threads.
u32 SetEventNotificationMode(u32 mode, u32 kind, JRef thread);
u32 SetBreakpoint(JRef clazz, VmMethod* method, s64 location);
u32 ClearBreakpoint(JRef clazz, VmMethod* method, s64 location);
u32 NotifyFramePop(JavaFrame* frame);
// The delivery switch: events of kinds 4, 8, 9, 10 and 30 and breakpoint reports are dropped
// while suppressed (from the start until a debugger connects).
void jvmdi_suppressEvents();
void jvmdi_resumeEvents();
bool jvmdi_eventsSuppressed();

// --- Threads --------------------------------------------------------------------------------

u32 GetThreadStatus(JRef thread, s32* status, u32* suspend_status);
u32 SuspendThread(JRef thread);
u32 SuspendThreadList(s32 count, const JRef* threads, u32* results);
u32 ResumeThread(JRef thread);
u32 ResumeThreadList(s32 count, const JRef* threads, u32* results);
u32 StopThread(JRef thread, JRef exception);
u32 InterruptThread(JRef thread);

struct JvmdiThreadInfo {
    char* name; // a heap copy (Deallocate)
    s32 priority;
    u8 is_daemon;
    JRef thread_group;
    JRef context_class_loader;
};
u32 GetThreadInfo(JRef thread, JvmdiThreadInfo* info);

// An agent thread: procedure runs on a new kernel thread of the VM's group with argument.
using JvmdiStartFunction = void (*)(void* argument);
u32 RunDebugThread(JRef thread, JvmdiStartFunction procedure, void* argument, s32 priority);

u32 GetFrameCount(JRef thread, s32* count);
u32 GetCurrentFrame(JRef thread, JavaFrame** frame);
u32 GetCallerFrame(JavaFrame* frame, JavaFrame** caller);
u32 GetFrameLocation(JavaFrame* frame, JRef* clazz, VmMethod** method, s64* location);

// --- Local variables ------------------------------------------------------------------------

u32 GetLocalObject(JavaFrame* frame, s32 slot, JRef* value);
u32 GetLocalInt(JavaFrame* frame, s32 slot, s32* value);
u32 GetLocalLong(JavaFrame* frame, s32 slot, s64* value);
u32 GetLocalFloat(JavaFrame* frame, s32 slot, float* value);
u32 GetLocalDouble(JavaFrame* frame, s32 slot, double* value);
u32 SetLocalObject(JavaFrame* frame, s32 slot, JRef value);
u32 SetLocalInt(JavaFrame* frame, s32 slot, s32 value);
u32 SetLocalLong(JavaFrame* frame, s32 slot, s64 value);
u32 SetLocalFloat(JavaFrame* frame, s32 slot, float value);
u32 SetLocalDouble(JavaFrame* frame, s32 slot, double value);

// --- Classes, methods and fields ------------------------------------------------------------

// classes: a heap array of new local references (Deallocate).
u32 GetLoadedClasses(s32* count, JRef** classes);
u32 GetClassLoaderClasses(JRef loader, s32* count, JRef** classes);
// signature: a heap copy.
u32 GetClassSignature(JRef clazz, char** signature);
u32 GetClassStatus(JRef clazz, u32* status);
u32 GetFieldName(JRef clazz, VmField* field, char** name, char** signature);
u32 GetMethodName(JRef clazz, VmMethod* method, char** name, char** signature);

struct JvmdiLineEntry {
    s64 start_location;
    s32 line;
};
u32 GetLineNumberTable(JRef clazz, VmMethod* method, s32* count, JvmdiLineEntry** table);
u32 GetMethodLocation(JRef clazz, VmMethod* method, s64* start, s64* end);

struct JvmdiMonitorInfo {
    JRef owner;
    s32 entry_count;
    s32 waiter_count;
    JRef* waiters; // a heap array
};
u32 GetMonitorInfo(volatile u32* monitor, JvmdiMonitorInfo* info);

struct JvmdiCapabilities {
    u8 can_watch_field_modification, can_watch_field_access, can_get_bytecodes,
        can_get_synthetic_attribute, can_get_owned_monitor_info,
        can_get_current_contended_monitor, can_get_monitor_info, can_suspend_resume_thread_lists;
};
u32 GetCapabilities(JvmdiCapabilities* capabilities);

u32 Allocate(s64 size, void** pointer);
u32 Deallocate(void* pointer);
