// The VM interface for the class library's natives: class queries, definition and lookup, the
// class-file and constant-pool introspection of the library's bytecode checks, privileged actions
// and the inspection of the calling Java stack; reflection and object-stream support. Every
// operation takes the caller's environment (its JNIEnv) and JNI references and answers new local
// references in the caller's current frame. Failures raise the Java exception named with each
// operation and answer null, 0, false or -1.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/jni/reflection.h"
#include "jvm/runtime/vmclass.h"

// ---- class queries (NullPointerException for a null class) ----

// The name with dots, made once and kept (interned) in the class block.
JRef vm_classGetName(ExecEnv* env, JRef clazz);
const char* vm_classGetNameUtf(ExecEnv* env, JRef clazz);
// A Class[] of the declared interfaces; Cloneable and Serializable for array classes.
JRef vm_classGetInterfaces(ExecEnv* env, JRef clazz);
JRef vm_classGetClassLoader(ExecEnv* env, JRef clazz);
bool vm_classIsInterface(ExecEnv* env, JRef clazz);
// A copy of the signers array, or null; the setter stores the array itself.
JRef vm_classGetSigners(ExecEnv* env, JRef clazz);
void vm_classSetSigners(ExecEnv* env, JRef clazz, JRef signers);
JRef vm_classGetProtectionDomain(ExecEnv* env, JRef clazz);
void vm_classSetProtectionDomain(ExecEnv* env, JRef clazz, JRef domain);
// The element class of an array class, else null.
JRef vm_classGetComponentType(ExecEnv* env, JRef clazz);
// Access flags & 0xfdf, or the inner flags of the class's own InnerClasses entry.
s32 vm_classGetModifiers(ExecEnv* env, JRef clazz);
// Access flags & 0xfdf; 1041 for primitive classes.
s32 vm_classGetRawModifiers(ExecEnv* env, JRef clazz);
// The member classes and the declaring class from the InnerClasses tables; both sides must
// agree (IncompatibleClassChangeError).
JRef vm_classGetDeclaredClasses(ExecEnv* env, JRef clazz);
JRef vm_classGetDeclaringClass(ExecEnv* env, JRef clazz);
// A new instance through the no-argument constructor, accessible to the caller at depth 2.
JRef vm_classNewInstance(ExecEnv* env, JRef clazz);
bool vm_isAssignableFrom(ExecEnv* env, JRef clazz, JRef target);

// ---- finding and defining classes ----

// A class already loaded by the boot loader (dots or slashes), or null.
JRef vm_findSystemClass(ExecEnv* env, const char* name);
// The class resolver with the loader; not found raises NoClassDefFoundError with throw_error,
// else ClassNotFoundException.
JRef vm_findClassFromLoader(ExecEnv* env, const char* name, bool initialise, JRef loader,
                            bool throw_error);
// The class resolver with the loader and protection domain of the class.
JRef vm_findClassFromCaller(ExecEnv* env, const char* name, bool initialise, JRef caller);
// vm_defineClassFromBytes (jni/reflection.h): builds, links and registers the class and tells
// the loader's addClass; null on failure.

// ---- class-file and constant-pool introspection ----

void vm_getClassCPTypes(ExecEnv* env, JRef clazz, u8* types);
s32 vm_getClassCPEntriesCount(ExecEnv* env, JRef clazz);
s32 vm_getClassFieldsCount(ExecEnv* env, JRef clazz);
s32 vm_getClassMethodsCount(ExecEnv* env, JRef clazz);
void vm_getMethodByteCode(ExecEnv* env, JRef clazz, s32 method, u8* code);
s32 vm_getMethodByteCodeLength(ExecEnv* env, JRef clazz, s32 method);
s32 vm_getMethodExceptionTableLength(ExecEnv* env, JRef clazz, s32 method);
// start, end and handler offsets and the catch-type index; nothing for an index out of range.
void vm_getMethodExceptionTableEntry(ExecEnv* env, JRef clazz, s32 method, s32 entry,
                                     s32 record[4]);
s32 vm_getMethodExceptionsCount(ExecEnv* env, JRef clazz, s32 method);
void vm_getMethodExceptionIndexes(ExecEnv* env, JRef clazz, s32 method, u16* indexes);
s32 vm_getMethodModifiers(ExecEnv* env, JRef clazz, s32 method);
s32 vm_getFieldModifiers(ExecEnv* env, JRef clazz, s32 field);
s32 vm_getMethodArgsSize(ExecEnv* env, JRef clazz, s32 method);
s32 vm_getMethodMaxStack(ExecEnv* env, JRef clazz, s32 method);
s32 vm_getMethodLocalsCount(ExecEnv* env, JRef clazz, s32 method);
bool vm_isConstructor(ExecEnv* env, JRef clazz, s32 method);
const char* vm_getMethodNameUtf(ExecEnv* env, JRef clazz, s32 method);
const char* vm_getMethodSignatureUtf(ExecEnv* env, JRef clazz, s32 method);
const char* vm_getCPClassNameUTF(ExecEnv* env, JRef clazz, s32 index);
// Member entries, resolved or not; another entry type stops the system ("NAME: illegal
// constant").
const char* JVM_GetCPFieldNameUTF(ExecEnv* env, JRef clazz, s32 index);
const char* JVM_GetCPFieldSignatureUTF(ExecEnv* env, JRef clazz, s32 index);
const char* JVM_GetCPFieldClassNameUTF(ExecEnv* env, JRef clazz, s32 index);
const char* JVM_GetCPMethodNameUTF(ExecEnv* env, JRef clazz, s32 index);
const char* JVM_GetCPMethodSignatureUTF(ExecEnv* env, JRef clazz, s32 index);
const char* JVM_GetCPMethodClassNameUTF(ExecEnv* env, JRef clazz, s32 index);
// The member's flags & 0xfff; unresolved entries look the member up in declaring (-1 absent).
s32 JVM_GetCPFieldModifiers(ExecEnv* env, JRef clazz, s32 index, JRef declaring);
s32 JVM_GetCPMethodModifiers(ExecEnv* env, JRef clazz, s32 index, JRef declaring);

// ---- privileges and the stack ----

// Runs the action's own run() "()Ljava/lang/Object;" with the caller's frame privileged; a
// checked exception arrives wrapped in java/security/PrivilegedActionException.
JRef vm_doPrivileged(ExecEnv* env, JRef caller_class, JRef action, JRef context);
JRef vm_getStackAccessControlContext(ExecEnv* env);
JRef vm_getInheritedAccessControlContext(ExecEnv* env);
// The frame at depth from frame outwards, counting frames that run a method other than
// Method.invoke; null when the stack ends first.
JavaFrame* vm_getCallerFrame(JavaFrame* frame, s32 depth);
ObjHandle* vm_getCallerClass(ExecEnv* env, s32 depth);
JRef vm_getCallerClassRef(ExecEnv* env, s32 depth);
JRef vm_currentClassLoader(ExecEnv* env);
JRef vm_currentLoadedClass(ExecEnv* env);
JRef vm_getClassContext(ExecEnv* env);
s32 vm_classDepth(ExecEnv* env, JRef name);
s32 vm_classLoaderDepth(ExecEnv* env);
JRef vm_latestUserDefinedLoader(ExecEnv* env);
// The collector's rate-limited collection.
void vm_requestGarbageCollection();
void vm_ignoreTraceRequest(u32 flag);
// For the class library's verifier support.
JRef vm_verifierIdentity(ExecEnv* env, JRef object);
bool vm_verifierSamePackage(ExecEnv* env, JRef class1, JRef class2);

// The record of a running privileged action (one per vm_doPrivileged, on its native stack).
struct PrivilegedRecord {
    u32 frame;    // JavaFrame of the caller of vm_doPrivileged
    u32 clazz;    // the class of that frame's method
    u32 previous; // PrivilegedRecord
    u32 context;  // AccessControlContext given, or 0
};

// ---- reflection ----

// Reflection objects for member blocks and back (vm_newReflectField, vm_newReflectMethod,
// vm_newReflectConstructor, vm_fieldFromReflect, vm_methodFromReflect): jni/reflection.h.
// kind 0: public (inherited included), 1: declared.
JRef vm_classGetFields(ExecEnv* env, JRef clazz, s32 kind);
JRef vm_classGetMethods(ExecEnv* env, JRef clazz, s32 kind);
JRef vm_classGetConstructors(ExecEnv* env, JRef clazz, s32 kind);
JRef vm_classGetField(ExecEnv* env, JRef clazz, JRef name, s32 kind);
JRef vm_classGetMethod(ExecEnv* env, JRef clazz, JRef name, JRef parameter_types, s32 kind);
JRef vm_classGetConstructor(ExecEnv* env, JRef clazz, JRef parameter_types, s32 kind);
JRef vm_reflectFieldGet(ExecEnv* env, JRef field, JRef object);
void vm_reflectFieldSet(ExecEnv* env, JRef field, JRef object, JRef value);
// The value (two words for long and double, low first) widened to the wanted type code.
u64 vm_reflectFieldGetPrimitive(ExecEnv* env, JRef field, JRef object, u32 wanted);
void vm_reflectFieldSetPrimitive(ExecEnv* env, JRef field, JRef object, u32 type, u64 value);
JRef vm_reflectInvoke(ExecEnv* env, JRef method, JRef receiver, JRef arguments);
JRef vm_reflectNewInstance(ExecEnv* env, JRef constructor, JRef arguments);
JRef vm_newArrayOfClass(ExecEnv* env, JRef element_class, s32 length);
// An instance of clazz whose no-argument constructor of constructor_class runs.
JRef vm_allocNewObject(ExecEnv* env, JRef clazz, JRef constructor_class);
JRef vm_allocNewArray(ExecEnv* env, JRef array_class, s32 length);
// The class of the field signature at *position (advanced past it), found with the loader and
// protection domain of context; null with an exception pending.
ObjHandle* vm_classFromSignature(const char** position, ObjHandle* context);

// Widening of a primitive value between type codes (kTypeBoolean .. kTypeLong); false when the
// language allows no widening from one to the other.
bool vm_widenPrimitive(u32 from, u64 value, u32 to, u64* result);
