// Calls from native code into Java, the local references of native frames, the method and field
// lookups behind JNI, the argument pushers and multi-dimensional arrays.
#pragma once

#include <cstdarg>

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/vmclass.h"

// A call pushes a local frame, the receiver (instance calls) and the arguments, and runs the
// interpreter on four bytes of transient code that invoke the method without dispatch. The
// method is the block given, or without one the method of that name and signature found from the
// class (static calls) or the receiver's class (java/lang/Object's for an array; "<init>" only
// in the class itself); none raises NoSuchMethodError with the name. The result is the method's
// 32-bit result word, 0 for void, on failure and when an exception is pending afterwards; a
// call made while an exception is pending does nothing and answers 0.
//
// The arguments by the signature: from a va_list B C I S Z as ints, L and [ as ObjHandle*, J as
// a 64-bit integer, D and F as doubles (F is pushed as a float); from a word array one word per
// argument word (two for J and D, low word first). Another signature character raises
// InternalError "Invalid method signature:%s\n".
u32 vm_invokeMethod(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature,
                    VmMethod* method, bool is_static, va_list args);
u32 vm_invokeMethod(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature,
                    VmMethod* method, bool is_static, const u32* args);
inline u32 vm_invokeMethod(ExecEnv* env, ObjHandle* receiver, const char* name,
                           const char* signature, VmMethod* method, bool is_static,
                           decltype(nullptr)) {
    return vm_invokeMethod(env, receiver, name, signature, method, is_static,
                           static_cast<const u32*>(nullptr));
}
// The same with the whole 64-bit result of a long or double (or the zero-extended word).
u64 vm_invokeMethodWide(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature,
                        VmMethod* method, bool is_static, const u32* args);
u32 vm_invokeMethodWithBlock(ExecEnv* env, ObjHandle* receiver, const char* name,
                             const char* signature, VmMethod* method, bool is_static, ...);
u32 vm_callMethod(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature, ...);
u32 vm_callStaticMethod(ExecEnv* env, ObjHandle* clazz, const char* name, const char* signature,
                        ...);

// Creates and constructs an object: the class given, or the one named (slash form) as seen by
// the calling method's class loader; a constructor whose signature begins with the argument
// part (e.g. "(Ljava/lang/Throwable;)") followed by V. env may be null (the running thread) or
// kSkipAccessChecks. Null with an exception pending on failure.
ExecEnv* const kSkipAccessChecks = reinterpret_cast<ExecEnv*>(~uptr(0));
ObjHandle* vm_newInstanceByName(ExecEnv* env, ObjHandle* clazz, const char* class_name,
                                const char* argument_part, ...);

// A local frame: a method-less native frame above the current frame's operand stack (above its
// whole operand area when it runs a Java method), made current; null with StackOverflowError
// pending when capacity words would not fit.
NativeFrame* vm_pushLocalFrame(ExecEnv* env, u32 capacity);
// Makes the previous frame current; answers a local reference there to result (null for null).
u32* vm_popLocalFrame(ExecEnv* env, ObjHandle* result);
// A local reference (the address of a slot holding the handle) in the current frame of env (null:
// the running thread's), which must be a native frame; null for null, and with
// StackOverflowError pending when the stack area has no room.
u32* vm_newLocalRef(ExecEnv* env, ObjHandle* handle);
void vm_deleteLocalRef(NativeFrame* frame, u32* reference);

// The method or field with the interned name and signature in the class, then (when searching)
// its superclasses and the classes of its interface table; null when none (jni/jnicall.cpp).
VmMethod* vm_findMethod(ObjHandle* clazz, const char* name, const char* signature,
                        bool search_superclasses);
VmField* vm_lookupField(ObjHandle* clazz, const char* name, const char* signature,
                        bool search_interfaces);

// For a class with a class loader, calls the loader's addClass "(Ljava/lang/Class;)V"; answers
// the class, or null when that raised.
ObjHandle* vm_addClassToLoader(ExecEnv* env, ObjHandle* clazz);

// Calls fn (class name, class, argument, previous result) for every entry of the loaded-class
// table, bucket by bucket; a non-zero result ends the current bucket's chain and is passed on.
// Answers the last result.
using VmLoadedClassVisitor = u32 (*)(const char* name, ObjHandle* clazz, void* argument,
                                     u32 previous);
u32 vm_forEachLoadedClass(VmLoadedClassVisitor fn, void* argument);
// The same for the entries whose initiating loader is loader (null: the boot loader).
u32 vm_forEachClassOfLoader(ObjHandle* loader, VmLoadedClassVisitor fn, void* argument);

// Multi-dimensional arrays: depth levels of object arrays of the given element classes (a null
// class at the last level: a primitive array of type), of the given sizes; null with
// NegativeArraySizeException or OutOfMemoryError pending. The form from an array class is shared
// by the interpreter and java.lang.reflect.Array.
ObjHandle* vm_newMultiArray(u32 depth, ObjHandle* const* classes, const s32* sizes, u32 type);
ObjHandle* vm_newMultiArrayOfClass(u32 depth, ObjHandle* array_class, const s32* sizes);
