// Registration of native methods. Each native is declared once with one of the two macros below;
// the build (tools/nativesgen) reads their uses from the sources, computes each native's key (the
// first four bytes, little-endian, of the MD5 of class name, method name and signature) and lays
// out the .nativemethods section: the keys in ascending order, then the function words in the
// same order, bit 0 set for the JNI convention. A use must begin its line and name the class,
// method and signature as plain string literals.
//
// Stack convention: the body receives P, the address of the first argument word (the receiver
// first for an instance method), writes its result from P and returns the address just past it
// (P for void, P + 1 for one word, P + 2 for long and double), also after raising an exception.
//
//     NATIVE_METHOD("java/lang/Object", "hashCode", "()I", object_hashCode) {
//         return native_return(p, p[0]);
//     }
//
// JNI convention: an ordinary function (environment, receiver or class reference, the declared
// arguments in JNI types) with C linkage, registered after its definition:
//
//     extern "C" s64 runtime_freeMemory(ExecEnv* env, JniRef self) { ... }
//     NATIVE_JNI("java/lang/Runtime", "freeMemory", "()J", runtime_freeMemory);
#ifndef _STUB_PREAMBLE_H_
#define _STUB_PREAMBLE_H_

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/vmclass.h"
#include "native/jni_conv.h"
#include "native/native_args.h"

// The VM calls a stack native as (receiver or class, method, argument words, environment) and
// takes the result where the arguments began; the function in the table adapts that call to the
// body's contract.
#define NATIVE_METHOD(class_name, method, signature, function)                                     \
    static u32* function##_body(u32* p);                                                           \
    extern "C" u8 function(ObjHandle*, VmMethod* native_method, u32* args, ExecEnv*) {             \
        u32* end = function##_body(args);                                                          \
        native_checkResult(native_method, args, end);                                              \
        return !vm_exceptionPending();                                                             \
    }                                                                                              \
    static u32* function##_body(u32* p)

// The JNI function itself is the table's entry (with bit 0 set); the macro only marks it.
#define NATIVE_JNI(class_name, method, signature, function) static_assert(true)

#endif
