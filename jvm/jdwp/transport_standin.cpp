// Provisional debugger thread and transport of the debugger agent, until they exist: the records
// the debug interface reads (the debuggee's group, which the debugger thread records, and its
// monitors), a packet writer without a connection, no JNI table of the agent's own and nothing to
// do at a process's end.
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/outstream.h"
#include "jvm/runtime/debugagent.h"

ThreadGroup* jdwp_debuggeeGroup;
volatile Monitor jdwp_initMonitor;
volatile Monitor jdwp_startMonitor;

s32 jdwp_sendPacket(OutPacket*) {
    return -1;
}

u32* jdwp_wrapJniTable() {
    return nullptr;
}

void jdwp_processEnded(u32) {}
