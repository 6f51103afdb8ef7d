// What JNI asks of the VM interface for classes and reflection: class definition from bytes and
// the conversions between member blocks and java/lang/reflect objects.
#pragma once

#include "jvm/runtime/jni/jni.h"

// Defines, links and registers a class from bytes; a local reference, or null with an exception
// pending.
jclass vm_defineClassFromBytes(JNIEnv* env, const char* name, jobject loader, const jbyte* bytes,
                               jsize length, jobject protection_domain);
// New Field, Method and Constructor objects for member blocks; null with an exception pending.
ObjHandle* vm_newReflectField(VmField* field);
ObjHandle* vm_newReflectMethod(VmMethod* method);
ObjHandle* vm_newReflectConstructor(VmMethod* method);
// The member block a reflection object stands for, or null.
VmField* vm_fieldFromReflect(ObjHandle* field);
VmMethod* vm_methodFromReflect(ObjHandle* method);
