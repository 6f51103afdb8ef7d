// The debugger agent's switches and the hooks through which the VM reports its start, its
// threads and the end of debugged Java processes. Every hook is called only while the
// debugger-enabled byte is set, and for threads and processes only in a debuggable process.
#pragma once

#include "jvm/runtime/objhandle.h"

// Set by the agent when a debugger is to be served; the VM only reads it.
extern u8 debugger_enabled;

// The agent's copy of the JNI function table, with reporting field accessors.
u32* jdwp_wrapJniTable();
void jvmdi_notifyVmInit();
void jvmdi_notifyThreadStart(ObjHandle* thread);
void jvmdi_notifyThreadEnd(ObjHandle* thread);
void jdwp_processEnded(u32 one);
