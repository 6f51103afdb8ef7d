// Provisional Java debugger agent, until the agent exists: its switches stay off unless a test
// turns them on, each hook only counts what it was told, and breakpoints are a small table of
// records {pc, opcode} set through jvmdi_standinSetBreakpoint.
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"

u8 debugger_enabled;
s8 debugger_step_flags[3];

struct JvmdiStandinEvents {
    u32 method_entries, frame_pops, single_steps, exceptions, catches, field_accesses,
        field_modifications, requests;
    u32 last_pc, last_object, last_field;
    u64 last_value;
};
JvmdiStandinEvents jvmdi_standinEvents;

namespace {

struct Breakpoint {
    const u8* pc;
    u8 opcode;
};
Breakpoint breakpoints[16];

Breakpoint* find(const u8* pc) {
    for (Breakpoint& b : breakpoints)
        if (b.pc == pc) return &b;
    return nullptr;
}

} // namespace

// Puts a breakpoint over the instruction at pc; false when the table is full.
bool jvmdi_standinSetBreakpoint(u8* pc) {
    Breakpoint* b = find(pc);
    if (!b) b = find(nullptr);
    if (!b) return false;
    if (b->pc != pc) *b = {pc, *pc};
    *pc = 0xca;
    return true;
}

u8 jvmdi_originalOpcode(const u8* pc, u32) {
    if (Breakpoint* b = find(pc)) return b->opcode;
    vm_throwInternalError("Phantom breakpoint");
    return 0;
}

void jvmdi_setOriginalOpcode(const u8* pc, u8 opcode) {
    if (Breakpoint* b = find(pc))
        b->opcode = opcode;
    else
        vm_throwInternalError("Phantom breakpoint");
}

void jvmdi_notifyMethodEntry() {
    jvmdi_standinEvents.method_entries++;
}
void jvmdi_notifyFramePop() {
    jvmdi_standinEvents.frame_pops++;
}
void jvmdi_notifySingleStep(const u8* pc) {
    jvmdi_standinEvents.single_steps++;
    jvmdi_standinEvents.last_pc = ptr_word(pc);
}
void jvmdi_notifyException(const u8* pc, ObjHandle* exception) {
    jvmdi_standinEvents.exceptions++;
    jvmdi_standinEvents.last_pc = ptr_word(pc);
    jvmdi_standinEvents.last_object = ptr_word(exception);
}
void jvmdi_notifyExceptionCatch(const u8* pc, ObjHandle* exception) {
    jvmdi_standinEvents.catches++;
    jvmdi_standinEvents.last_pc = ptr_word(pc);
    jvmdi_standinEvents.last_object = ptr_word(exception);
}
void jvmdi_notifyFieldAccess(ObjHandle* object, VmField* field) {
    jvmdi_standinEvents.field_accesses++;
    jvmdi_standinEvents.last_object = ptr_word(object);
    jvmdi_standinEvents.last_field = ptr_word(field);
}
void jvmdi_notifyFieldModification(ObjHandle* object, VmField* field, u64 value) {
    jvmdi_standinEvents.field_modifications++;
    jvmdi_standinEvents.last_object = ptr_word(object);
    jvmdi_standinEvents.last_field = ptr_word(field);
    jvmdi_standinEvents.last_value = value;
}
void jdwp_threadControlLock() {}
void jdwp_handlePendingRequest() {
    jvmdi_standinEvents.requests++;
    // The request is handled: the thread goes on.
    if (ExecEnv* env = vm_currentEnv()) env->flags &= ~kEnvDebuggerRequest;
}
void jdwp_threadControlUnlock() {}

u32* jdwp_wrapJniTable() {
    return nullptr;
}
void jvmdi_notifyVmInit() {}
void jvmdi_notifyThreadStart(ObjHandle*) {}
void jvmdi_notifyThreadEnd(ObjHandle*) {}
void jdwp_processEnded(u32) {}
