// Stack traces of Throwables: recorded from the running thread's frames as pairs of method block
// and pc offset (an int[] in the Throwable's word 0, their count in word 1), and their text.
#pragma once

#include "jvm/runtime/vmclass.h"

// Records the running thread's frames in the exception, leaving out the frames of its own
// constructors; without memory the trace stays empty.
void vm_fillInStackTrace(ObjHandle* exception);
// The source line of the pc offset in the method, or -1.
s32 vm_lineNumberForPc(const VmMethod* method, u32 pc);
// "class.method(File.java:line)" into [buffer, end - 1), NUL-terminated; the terminator's
// address.
char* vm_formatStackFrame(u32 pc, const VmMethod* method, char* buffer, char* end);
// The trace as the Java platform prints it: "name: message", one "\tat " line per frame, then
// the causes; each line goes to write.
void vm_writeStackTrace(ObjHandle* exception, void (*write)(const char* text, u32 length));
