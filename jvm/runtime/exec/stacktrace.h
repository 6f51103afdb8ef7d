// Stack traces of Throwables: recorded from a thread's frames into the Throwable's word 0 (an
// int[] of program counters) and word 1 (an Object[] holding each frame's class, or the
// preformatted "\tat " line of a class initialiser), innermost first, and their text.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/vmclass.h"

// Records the frames of env's thread in the exception: from the innermost frame (past a native
// Throwable.fillInStackTrace and the constructors making the exception) outwards, stopping above
// a Java process's entry frame (JProcThread.execmain). Without memory for the arrays the
// exception keeps its previous trace; answers the exception, or null when a class initialiser's
// line could not be made.
ObjHandle* stacktrace_fill(ObjHandle* exception, ExecEnv* env);
// stacktrace_fill on the running thread.
void vm_fillInStackTrace(ObjHandle* exception);
// Records another thread's stack without stopping it: null for a null thread, the exception
// unchanged for a thread that is not alive.
ObjHandle* vm_fillInStackTraceOfThread(ObjHandle* exception, ObjHandle* thread);
// The method of the class whose code holds the program counter (a native method's code address
// equals it), or null.
VmMethod* vm_methodOfPc(ObjHandle* clazz, u32 pc);
// The source line of the pc offset in the method, or -1.
s32 vm_lineNumberForPc(const VmMethod* method, u32 pc);
// "class.method(File.java:line)" into [buffer, end - 1), NUL-terminated; the terminator's
// address.
char* vm_formatStackFrame(u32 pc, const VmMethod* method, char* buffer, char* end);
// The trace as the Java platform prints it: "name: message", one "\tat " line per frame, then
// the causes; each line goes to write.
void vm_writeStackTrace(ObjHandle* exception, void (*write)(const char* text, u32 length));
