// The agent's toolkit: the fatal-error report, JNI local frames, the well-known class and method
// references, tags of values and their decoding from command data, system properties, agent
// threads, allocation, the debug monitors and small string operations.
#pragma once

#include "jvm/jdwp/jvmdi.h"
#include "ruda/arm/sync/mon.h"

// Stops the system: "JDWP \"FILE\" (DATE), line N: MESSAGE[, error code = C (NAME)]".
[[noreturn]] void jdwp_fatal(const char* file, const char* date, u32 line, const char* message,
                             u32 error);
#define JDWP_FATAL(message, error) jdwp_fatal(__FILE__, __DATE__, __LINE__, (message), (error))
// The name of a JDWP error code ("Unknown" for others).
const char* jdwp_errorName(u32 error);
// The text jdwp_fatal prints, into buffer (500 bytes); its length.
u32 jdwp_fatalText(char* buffer, u32 size, const char* file, const char* date, u32 line,
                   const char* message, u32 error);

// Pushes a JNI local frame of n references, keeping a pending exception across it; failure is
// fatal. jdwp_popFrame pops it.
void jdwp_localFrame(ExecEnv* env, u32 n);
void jdwp_popFrame(ExecEnv* env);

// The well-known references (jdwp_utilInit).
struct JdwpWellKnown {
    JRef class_class, thread_class, thread_group_class, class_loader_class, string_class,
        system_class;
    VmMethod *thread_init, *thread_current, *thread_set_daemon, *system_get_property;
};
extern JdwpWellKnown jdwp_wellKnown;
void jdwp_utilInit();

// 's', 't', 'g', 'l', 'c', '[' or 'L' for the object (null: 'L').
u8 jdwp_specificTag(ObjHandle* object);
bool jdwp_isObjectTag(u8 tag);
// 1 class, 2 interface, 3 array.
u8 jdwp_refTypeTag(ObjHandle* clazz);
// Reads one tagged value at *position of data (length bytes) and advances the position; false
// when the data ends before the value (nothing is read then).
bool jdwp_readTaggedValue(const u8* data, u32 length, u32* position, u8* tag, u64* value);
// The object is an instance of the class (a well-known reference).
bool jdwp_isInstanceOf(ObjHandle* object, JRef clazz);

// A heap copy of the property's value in UTF-8, or null (absent, or the call raised).
char* jdwp_getProperty(const char* name);

// Creates a Thread named name and runs procedure on it as an agent thread at priority 10.
u32 jdwp_spawnThread(const char* name, JvmdiStartFunction procedure, void* argument);

// Kernel heap blocks; null on failure.
void* jdwp_alloc(u32 n);
void* jdwp_allocZeroed(u32 n);
void* jdwp_realloc(void* block, u32 n);
void jdwp_free(void* block);
char* jdwp_strdup(const char* text);
// For tests: how many of the next allocations fail.
extern u32 jdwp_failAllocations;

// The agent's locks are kernel monitors used only through these.
void debugMonitorEnter(volatile Monitor* m);
void debugMonitorExit(volatile Monitor* m);
void debugMonitorWait(volatile Monitor* m);
void debugMonitorTimedWait(volatile Monitor* m, s32 millis);
void debugMonitorNotify(volatile Monitor* m);
void debugMonitorNotifyAll(volatile Monitor* m);

// "NAME" from a character array (the first 90 characters cut to 8 bits), in one static buffer.
const char* jdwp_quotedName(ObjHandle* characters);
// Drops the leading 'L', turns '/' into '.' and ends at ';' (in place).
void jdwp_classNameFromSignature(char* signature);

// The agent's own view of a thread: its environment, or null when the reference holds no
// Thread with one.
ExecEnv* jdwp_threadEnv(JRef thread);
// The reference holds a live handle of the handle space whose object is an instance of clazz.
bool jdwp_isObjectOf(JRef object, JRef clazz);
// The reference holds a class object.
bool jdwp_isClassObject(JRef clazz);
// Method and field blocks: the address is that of a method (field) of a live class.
bool jdwp_isMethod(const VmMethod* method);
bool jdwp_isField(const VmField* field);
// The frame is a frame of a live thread's Java stack.
bool jdwp_isFrame(const JavaFrame* frame);
