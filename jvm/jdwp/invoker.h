// Method invocation for the debugger: ClassType InvokeMethod and NewInstance, ObjectReference
// InvokeMethod. The call runs on the debugger thread; the thread the debugger names lends its
// invoke request and must have been suspended by an event.
#pragma once

#include "jvm/jdwp/jvmdi.h"

struct InStream;
struct OutStream;

// An event report suspended the thread: it may be named by an invocation.
void invoker_noteEventSuspension(JRef thread);
// The thread runs again: no longer available.
void invoker_noteResumption(JRef thread);
bool invoker_isPending(JRef thread);
void invoker_detach(JRef thread);
// Records the call on the thread's invoke request (kind 1 NewInstance, 2 static method, 3
// instance method; the arguments as the debugger sent them, objects as handles): 0, or the
// error of the reply (the thread not suspended by an event, a call already pending, a bad
// method, no memory).
u32 invoker_requestInvoke(u8 kind, s32 options, JRef thread, JRef clazz, VmMethod* method,
                          JRef object, u32 count, const u64* values);
// Runs the thread's request on the calling thread when one is pending and has not begun.
void invoker_invokeIfPending(JRef thread);
// Ends the thread's request (the thread may be named again) and, unless it was detached,
// writes the return value and the exception to the reply.
void invoker_completeInvoke(JRef thread, OutStream* out);
// command_set 3 (ClassType) with command 3 InvokeMethod or 4 NewInstance, or 9
// (ObjectReference) with command 6 InvokeMethod.
void invoker_command(u8 command_set, u8 command, InStream* in, OutStream* out);
