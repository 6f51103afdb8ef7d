// The provisional runtime's one addition to the interfaces it stands in for: until the
// interpreter exists, tests may run methods that have bytecode through a function of their own.
#pragma once

#include "jvm/runtime/vmclass.h"

// Called for a method with bytecode: receiver (or class) handle, method, argument words (the
// receiver not included); the result word goes to *result, a failure leaves an exception pending.
using StandinJavaRunner = void (*)(ObjHandle* receiver, VmMethod* method, const u32* args,
                                   u32* result);
void standin_setJavaRunner(StandinJavaRunner runner);
