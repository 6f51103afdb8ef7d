// Quickening: resolution of the instruction at a pc and its rewriting into a quick form.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/vmclass.h"

// Reads the opcode (the one a breakpoint replaced, when there is one) and pool index at pc under
// the code lock; null when the opcode is no longer expected (nothing pending) or with an
// exception pending. Otherwise resolves the entry with the current frame's class (its tag must
// be in mask, one bit per tag) and, for a static field or method, initialises its class; a
// static member through an interface-method entry raises InternalError "invalid static access".
void* vm_resolveMemberAt(u8* pc, u8 expected, u32* pool, u32 mask);

// The rewrites: -1 with an exception pending, 1 when the instruction changed under them (execute
// it again), 0 to go on (re-dispatch the byte now at pc; for a call whose byte did not change,
// make the call without rewriting).
s32 vm_quickenFieldAccess(u8 opcode, u8* pc, VmField* field, const VmMethod* from);
s32 vm_quickenStaticAccess(u8 opcode, u8* pc, VmField* field, const VmMethod* from);
// invokevirtual, invokespecial or invokestatic of the resolved method from frame's method; the
// proposed quick call is offered to the inliner first.
s32 vm_quickenInvoke(u8 opcode, u8* pc, VmMethod* method, JavaFrame* frame);
// A frame whose resume pc is 0 became current again after an unrewritten call: the call at its
// last pc is quickened if it can be now. Answers where the frame resumes (after the call).
u8* vm_requickenCall(JavaFrame* frame);
// A single-byte rewrite of the opcode at pc (ldc, new, anewarray, checkcast, instanceof,
// multianewarray, invokeinterface), unless it changed.
void vm_quickenSimple(u8* pc, u8 expected, u8 quick);
// invokeinterface of the resolved method: q_invokeinterface, or for a method of
// java/lang/Object an invokevirtual followed by two nops.
void vm_quickenInterfaceCall(u8* pc, VmMethod* method);
// The switch tables in native byte order (tableswitch keeps high - low in place of high), then
// the quick opcode; nothing when the opcode changed already.
void vm_quickenTableSwitch(u8* pc);
void vm_quickenLookupSwitch(u8* pc);

// The method an invokespecial of method from the frame's class calls: the superclass's override
// when vm_isSuperCall holds, else the method itself.
VmMethod* vm_superMethod(JavaFrame* frame, VmMethod* method);
// The class has ACC_SUPER and method is an inherited, non-constructor method of a superclass
// that has a method-table slot.
bool vm_isSuperCall(ObjHandle* clazz, VmMethod* method);
// IncompatibleClassChangeError "class C does not implement interface I" (names with dots).
void vm_throwNoInterface(const u8* pc, ObjHandle* clazz, ObjHandle* iface);
