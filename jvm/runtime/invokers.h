// The invokers: every call of a method goes through the one in its block, with the receiver (or
// class), the method, the address of its first argument word on the caller's operand stack (the
// receiver's word for an instance method) and the environment. A Java invoker makes the callee's
// frame current (the interpreter runs it); a native invoker calls the function, which leaves its
// result where the arguments began, and sets the caller's operand-stack top after it.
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

// The Java invokers: the callee's frame over its arguments, made current (the interpreter runs
// it); the synchronized forms enter the receiver's (or class's) monitor first.
u8 vm_invokeJavaMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env);
u8 vm_invokeSynchronizedJavaMethod(ObjHandle* receiver, VmMethod* method, u32* args,
                                   ExecEnv* env);
u8 vm_invokeJavaMethodChecked(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env);
u8 vm_invokeSynchronizedJavaMethodChecked(ObjHandle* receiver, VmMethod* method, u32* args,
                                          ExecEnv* env);
// 12288 local words or more: StackOverflowError.
u8 vm_invokeHugeFrameMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env);
