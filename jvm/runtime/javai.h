// Creation of the virtual machine: the invocation entry points and the initialisation sequence.
#pragma once

#include "jvm/runtime/jni/jni.h"

// 0 with the JavaVM record and the calling thread's environment stored; -5 when the VM exists
// already (outputs untouched); -1 when initialisation fails (outputs null).
jint jni_CreateJavaVM(JavaVM** vm, JNIEnv** env);
// Always 0: a count of 0 before creation, else 1 and the record in buffer[0] (length > 0).
jint jni_GetCreatedJavaVMs(JavaVM** buffer, jsize length, jsize* count);
// The initialisation sequence; 0, every failure inside it stops the system.
jint javai_initializeJavaVM();

// Cleared early in initialisation, set at its end when the debugger is enabled.
extern u8 vm_debugMode;
// The interpreter loop, for calls from native code into Java.
extern u8 (*vm_interpreterEntry)(const u8* pc);

// The set-up steps that other parts of the VM own. InitializeInterpreter: the code, link and
// class-table locks free, the boot loader's monitor, then vm_initGlobalRefFrame; false when that
// failed.
bool InitializeInterpreter();
bool vm_initGlobalRefFrame();
void gc_initialize();
void gc_initReferences();
