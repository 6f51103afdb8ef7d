// Java threads: the deferral region in which asynchronous stops wait.
#pragma once

#include "jvm/runtime/execenv.h"

// Enter and leave a region in which an asynchronous stop of the thread is deferred; each answers
// whether an exception is pending in the thread.
bool vm_deferAsync(ExecEnv* env);
bool vm_allowAsync(ExecEnv* env);

// The running thread's Java process is debugged (its group's debuggable flag).
bool vm_currentProcessDebugged();
