// The invokers that native binding installs in a method block.
#pragma once

#include "jvm/runtime/vmclass.h"

u8 vm_invokeNativeMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env);
u8 vm_invokeSynchronizedNativeMethod(ObjHandle* receiver, VmMethod* method, u32* args,
                                     ExecEnv* env);
u8 vm_invokeJNIMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env);
u8 vm_invokeSynchronizedJNIMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env);
// The specialised JNI invoker for a terse signature, or null.
VmInvoker vm_lookupJNIInvoker(const char* terse_signature);

// Chooses the method's invoker (native binding, abstract, huge frame, plain or synchronized Java
// method) and stores it in the method block.
void vm_setInvoker(VmMethod* method);
// The invoker of abstract and stub methods: AbstractMethodError, or IllegalAccessError for a stub
// that stands for a non-public method ("+" name).
u8 vm_invokeAbstractMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env);
