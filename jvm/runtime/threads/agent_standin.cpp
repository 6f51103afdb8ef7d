// Until the debugger agent exists: it is never enabled, and its hooks do nothing.
#include "jvm/runtime/agent.h"

u8 debugger_enabled;

u32* jdwp_wrapJniTable() {
    return nullptr;
}
void jvmdi_notifyVmInit() {}
void jvmdi_notifyThreadStart(ObjHandle*) {}
void jvmdi_notifyThreadEnd(ObjHandle*) {}
void jdwp_processEnded(u32) {}
