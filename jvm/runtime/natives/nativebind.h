// Binding native methods to the functions of the native table by their 32-bit key.
#pragma once

#include "jvm/runtime/vmclass.h"
#include "ruda/arm/sync/lock.h"

// The MD5 digest of class name, method name and signature concatenated (the first four bytes,
// little-endian, are the native's key). False, with OutOfMemoryError pending, when a long
// concatenation found no memory.
bool vm_nativeKey(u8 digest[16], const char* class_name, const char* method, const char* signature);
// The native function of a method of a boot class, or null (for a class with a class loader the
// flag is cleared); on a hit *jni_flag is kNativeIsJni for a JNI native, else 0.
void* vm_lookupNativeOfMethod(const VmMethod* method, u32* jni_flag);
// At link time: a stack-convention native gets its function and invoker, and the method block
// comes back with bit 0 set; a JNI native or a miss comes back unchanged (bound on first call).
u32 vm_bindNativeAtLink(VmMethod* method);
// The invoker of every unbound native: binds it and calls its new invoker; on a miss raises
// UnsatisfiedLinkError and answers false.
u8 vm_bindNative(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env);

// Serialises the binding of method blocks.
extern LockWord vm_linkLock;
