// What the virtual machine calls of the Java debugger agent (jvm/jdwp): its switches and hooks.
// Every hook runs on the thread concerned and is called only while debugger_enabled is set and
// (but for class unloading, which the collector reports) the running thread's Java process is
// debugged (vm_currentProcessDebugged). Built without the agent (HANDSET_DEBUG_AGENT 0) the
// switch is the constant 0 and the hooks do nothing.
#pragma once

#include "jvm/runtime/vmclass.h"

#ifndef HANDSET_DEBUG_AGENT
#define HANDSET_DEBUG_AGENT 1
#endif

#if HANDSET_DEBUG_AGENT
// Set by the agent once it is initialised; the VM only reads it.
extern u8 debugger_enabled;
#else
constexpr u8 debugger_enabled = 0;
#endif
// [0] single stepping on (positive), [1] field-modification watches, [2] field-access watches.
extern s8 debugger_step_flags[3];

// The agent's copy of the JNI function table, with reporting field accessors. The start of the
// VM, of its threads and the end of debugged Java processes are reported for threads and
// processes only in a debuggable process.
u32* jdwp_wrapJniTable();
void jvmdi_notifyVmInit();
// The VM ends with the debugged program (a launcher whose program is the VM's whole life):
// VM_DEATH to a connected debugger, on the program's thread.
void jvmdi_notifyVmDeath();
void jvmdi_notifyThreadStart(ObjHandle* thread);
void jvmdi_notifyThreadEnd(ObjHandle* thread);
// The Java process of the group ended (a debuggable one).
struct ThreadGroup;
void jdwp_processEnded(ThreadGroup* group);
// A debuggable process's first thread, right after its finalizer thread started: the debugger
// thread of the process, then the wait its options ask for.
struct ExecEnv;
void jdwp_startDebuggerThread(ThreadGroup* group);
void jdwp_debuggeeStarted(ExecEnv* env, ThreadGroup* group);

// The running method (the current frame's) was entered, or is left; a native method (which has
// no frame of its own) is named by the native invokers.
void jvmdi_notifyMethodEntry(const VmMethod* native_method = nullptr);
void jvmdi_notifyFramePop(const VmMethod* native_method = nullptr);
// The opcode a breakpoint replaced at pc; with report set the breakpoint is reported first (the
// thread may be suspended inside). Without a breakpoint record InternalError "Phantom
// breakpoint" is raised (and 0xFF answered).
u8 jvmdi_originalOpcode(const u8* pc, u32 report);
// Records the new underlying opcode of a breakpoint whose instruction was rewritten.
void jvmdi_setOriginalOpcode(const u8* pc, u8 opcode);
void jvmdi_notifySingleStep(const u8* pc);
void jvmdi_notifyException(const u8* pc, ObjHandle* exception);
void jvmdi_notifyExceptionCatch(const u8* pc, ObjHandle* exception);
void jvmdi_notifyFieldAccess(ObjHandle* object, VmField* field);
void jvmdi_notifyFieldModification(ObjHandle* object, VmField* field, u64 value);
// A class was defined, linked (its fields laid out), or is unloaded by the collector.
void jvmdi_notifyClassLoad(ObjHandle* clazz);
void jvmdi_notifyClassPrepare(ObjHandle* clazz);
void jvmdi_notifyClassUnload(ObjHandle* clazz);
// The three calls around a thread's pending debugger request (ExecEnv flag 0x8000).
void jdwp_threadControlLock();
void jdwp_handlePendingRequest();
void jdwp_threadControlUnlock();
