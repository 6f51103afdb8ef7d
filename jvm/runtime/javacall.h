// Calls from native code into Java methods.
#pragma once

#include "jvm/runtime/vmclass.h"

// Calls method (found by name and signature on the receiver's class, or the class itself when
// is_static, when method is null; an instance method with a method-table slot is dispatched on
// the receiver) with args (one word per argument, the receiver not included); answers the result
// word (the low word of a long or double), 0 for void and when an exception is pending
// afterwards.
u32 vm_invokeMethod(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature,
                    VmMethod* method, bool is_static, const u32* args);
// The same with the whole 64-bit result (a long or double, or the zero-extended word).
u64 vm_invokeMethodWide(ExecEnv* env, ObjHandle* receiver, const char* name,
                        const char* signature, VmMethod* method, bool is_static, const u32* args);
