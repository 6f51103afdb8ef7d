// The bytecode interpreter.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/vmclass.h"

// Runs the running thread's current frame from pc until that frame returns (true, no exception
// pending) or is left by an exception (false, the exception pending). Calls of Java methods do
// not recurse: their frames are run by the same loop.
u8 vm_interpret(const u8* pc);

// The handler address in the frame's method for the pending exception thrown at pc, or null
// (the search may leave a resolution error pending in place of the exception).
u8* vm_findExceptionHandler(JavaFrame* frame, const u8* pc);

// The method a invokespecial of method from the frame's class calls: the superclass's override
// when the class has ACC_SUPER and method is an inherited, non-private, non-constructor method.
VmMethod* vm_superMethod(JavaFrame* frame, VmMethod* method);

// Quickening of the switches: the table after the opcode in native byte order (tableswitch keeps
// high - low in place of high), then the quick opcode; nothing when the opcode changed already.
void vm_quickenTableSwitch(u8* pc);
void vm_quickenLookupSwitch(u8* pc);
