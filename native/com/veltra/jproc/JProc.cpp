// The natives of com.veltra.jproc (stack convention): stopping a whole process, and running a
// class's main as a process's first work.
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/javacall.h"
#include "native/stub_preamble.h"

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
