// The natives of com.veltra.jproc (stack convention): stopping a whole process, running a
// class's main as a process's first work, and a debuggable process's debugger agent.
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/javacall.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sched/group.h"

NATIVE_METHOD("com/veltra/jproc/JProc", "stop0", "()I", jproc_stop0) {
    return native_return(p, u32(vm_stopProcess(native_object(p[0]))));
}

// Runs the class's static main with the arguments; what it throws stays pending for the caller.
NATIVE_METHOD("com/veltra/jproc/JProcThread", "execmain", "(Ljava/lang/Class;[Ljava/lang/String;)V",
              jprocthread_execmain) {
    ObjHandle* clazz = native_object(p[0]);
    if (!clazz) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    vm_callStaticMethod(vm_currentEnv(), clazz, "main", "([Ljava/lang/String;)V", native_object(p[1]));
    return p;
}

// The first thread of a process made with debugger options (its group is debuggable) starts the
// process's debugger thread and waits as the options say; other processes go on at once.
NATIVE_METHOD("com/veltra/jproc/JProcThread", "startDebugger", "()V", jprocthread_startDebugger) {
    ThreadGroup* group = group_current();
    if (group != vm_group && (jproc_words(group)[kGroupFlags] & 1)) {
        jdwp_startDebuggerThread(group);
        jdwp_debuggeeStarted(vm_currentEnv(), group);
    }
    return p;
}
