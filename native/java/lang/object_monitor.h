// Waiting on an object's kernel monitor, shared by the Object natives and the natives of other
// classes that wait.
#pragma once

#include "jvm/runtime/execenv.h" // kEnvInterrupted, the Java interrupted flag

// Waits on the monitor word for timeout_ms milliseconds, -1 without limit. A caller that does
// not own the monitor gets IllegalMonitorStateException "current thread not owner"; an
// interrupted wait clears the running thread's interrupted flag and raises InterruptedException
// "operation interrupted".
void object_monitorWait(u32* monitor, s32 timeout_ms);
