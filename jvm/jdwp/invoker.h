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
// command_set 3 (ClassType) with command 3 InvokeMethod or 4 NewInstance, or 9
// (ObjectReference) with command 6 InvokeMethod.
void invoker_command(u8 command_set, u8 command, InStream* in, OutStream* out);
