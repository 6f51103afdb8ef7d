// What the JNI functions share: the standard table, misuse stops, references and local frames,
// the call engine and the argument pushers.
#pragma once

#include "jvm/runtime/jni/jni.h"
#include "ruda/arm/sync/mon.h"

// The standard function table (229 words) and the invocation table (7 words).
extern u32 jni_NativeInterface[jni_slot::Count];
extern u32 jni_InvokeInterface[jni_invoke_slot::Count];
// The one JavaVM record; its first word points to the invocation table.
extern JavaVM jni_javaVM;
// The table every new execution environment gets (the standard one or the debugger's).
extern u32* jni_currentFunctions;
// The table for a new environment: the current one, the standard table filled on first use.
u32* jni_functionTable();
// Fills the two tables (once).
void jni_initTables();
void jni_initInvokeInterface();

// Detected misuse: stops the system with "jni_FatalError: env=%p msg=%s".
[[noreturn]] void jni_fatal(JNIEnv* env, const char* message);

// Local references: slots of the current native frame.
jobject jni_newLocal(JNIEnv* env, ObjHandle* handle);
// The global reference area and its monitor.
extern volatile Monitor jni_globalRefMonitor;
// The frame of global references: its slots are roots of the collector.
NativeFrame* jni_globalRefFrame();

// Requests of the call engine: a kind and the result code of the terse signature.
constexpr u32 kCallVirtual = 0x100, kCallNonvirtual = 0x200, kCallStatic = 0x300;
// Terse codes (shared with the class builder): object, long, double, boolean, byte, short, char,
// int, float, void, end.
enum : u8 {
    kTerseObject = 1,
    kTerseLong = 2,
    kTerseDouble = 3,
    kTerseBoolean = 4,
    kTerseByte = 5,
    kTerseShort = 6,
    kTerseChar = 7,
    kTerseInt = 8,
    kTerseFloat = 9,
    kTerseVoid = 10,
    kTerseEnd = 11,
};

// Pushes the arguments of the terse signature on the frame's operand stack; answers the
// position of the result code.
using ArgPusher = const char* (*)(JNIEnv* env, const char* terse, JavaFrame* frame,
                                  const void* arguments);
const char* vm_pushArgsFromVaList(JNIEnv* env, const char* terse, JavaFrame* frame,
                                  const void* va_list_pointer);
const char* vm_pushArgsFromArray(JNIEnv* env, const char* terse, JavaFrame* frame,
                                 const void* jvalues);

// Calls a JNI native by this host's calling convention: env, the class reference (static) or a
// reference to the receiver's slot, then the arguments of the terse signature read from args;
// stores the result over args[0] and answers the new operand-stack top.
u32* vm_callJniNative(JNIEnv* env, void* function, u32* args, const char* terse, u32 arg_words,
                      u32* class_ref);

// The call engine: runs method for native code and fills result.
jvalue* jni_invokeMethod(jvalue* result, JNIEnv* env, jobject receiver, jmethodID method,
                         ArgPusher pusher, const void* arguments, u32 request);

// Method and field IDs by name and signature (the class is initialised first); null with
// NoSuchMethodError or NoSuchFieldError pending.
jmethodID vm_getMethodID(JNIEnv* env, jclass clazz, const char* name, const char* signature,
                         bool is_static);
jfieldID vm_getFieldID(JNIEnv* env, jclass clazz, const char* name, const char* signature,
                       bool is_static);

// The loader of the class whose method runs in the innermost frame with a method, or null.
ObjHandle* jni_callerLoader(ExecEnv* env, ObjHandle** protection_domain);
