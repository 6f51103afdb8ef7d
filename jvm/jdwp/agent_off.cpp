// The VM's side of the debugger agent when the agent is compiled out: nothing is ever reported
// and no breakpoint exists.
#include "jvm/runtime/debugagent.h"
#include "jvm/jdwp/transport.h"
#include "jvm/runtime/exceptions.h"

s8 debugger_step_flags[3];

u32* jdwp_wrapJniTable() {
    return nullptr;
}
void jvmdi_notifyVmInit() {}
void jvmdi_notifyVmDeath() {}
void jvmdi_notifyThreadStart(ObjHandle*) {}
void jvmdi_notifyThreadEnd(ObjHandle*) {}
void jdwp_processEnded(ThreadGroup*) {}
void jdwp_startDebuggerThread(ThreadGroup*) {}
void jdwp_debuggeeStarted(ExecEnv*, ThreadGroup*) {}
void jvmdi_notifyMethodEntry(const VmMethod*) {}
void jvmdi_notifyFramePop(const VmMethod*) {}
u8 jvmdi_originalOpcode(const u8* pc, u32) {
    if (*pc != 0xca) return *pc;
    vm_throwInternalError("Phantom breakpoint");
    return 0xFF;
}
void jvmdi_setOriginalOpcode(const u8*, u8) {
    vm_throwInternalError("Phantom breakpoint");
}
void jvmdi_notifySingleStep(const u8*) {}
void jvmdi_notifyException(const u8*, ObjHandle*) {}
void jvmdi_notifyExceptionCatch(const u8*, ObjHandle*) {}
void jvmdi_notifyFieldAccess(ObjHandle*, VmField*) {}
void jvmdi_notifyFieldModification(ObjHandle*, VmField*, u64) {}
void jvmdi_notifyClassLoad(ObjHandle*) {}
void jvmdi_notifyClassPrepare(ObjHandle*) {}
void jvmdi_notifyClassUnload(ObjHandle*) {}
void jdwp_threadControlLock() {}
void jdwp_handlePendingRequest() {}
void jdwp_threadControlUnlock() {}
// Without the agent no option names a port, so a launcher forwards no debugger connection.
void jdwp_parseOption(const char*, s32*, s32*) {}
