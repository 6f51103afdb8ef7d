// The initialisation sequence of the virtual machine, on the start thread of the VM group:
// names, the JNI table, the VM monitor, a temporary environment, the heap, the interpreter, the
// preallocated exceptions, the main thread and the system process, then the environment moves
// into the main Thread object.
#include "jvm/runtime/javai.h"

#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/interpreter.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"

u8 vm_debugMode;
u8 (*vm_interpreterEntry)(const u8* pc);

namespace {

constexpr const char* kSource = "jvm/runtime/javai";

bool vm_group_debuggable() {
    return vm_group && (jproc_words(vm_group)[kGroupFlags] & 1);
}

} // namespace

jint javai_initializeJavaVM() {
    ExecEnv temporary;
    memset(&temporary, 0, sizeof temporary);
    jni_initTables();
    jni_currentFunctions = jni_NativeInterface;
    if (!util_initNames()) panic(kSource, __LINE__, "out of memory");
    vm_beginBootstrap();
    if (debugger_enabled && vm_group_debuggable())
        if (u32* wrapped = jdwp_wrapJniTable()) jni_currentFunctions = wrapped;
    mon_init(&vm_vmMonitor);
    temporary.kernel_thread = ptr_word(thr_current());
    vm_current_env = ptr_word(&temporary);
    vm_exception_word = 0;
    if (!InitializeExecEnv(&temporary, 0)) panic(kSource, __LINE__, "InitializeExecEnv failed");
    vm_interpreterEntry = vm_interpret;
    gc_initialize();
    vm_debugMode = 0;
    if (!InitializeInterpreter()) panic(kSource, __LINE__, "InitializeInterpreter failed");
    vm_preallocateExceptions();
    ObjHandle* main = InitializeClassThread(&temporary);
    if (!main) panic(kSource, __LINE__, "InitializeClassThread() failed");
    // From here on the start thread is an ordinary Java thread: its environment lives in its
    // Thread object.
    ExecEnv* env = thread_env(main);
    memcpy(env, &temporary, sizeof *env);
    env->flags |= kThreadAlive;
    vm_current_env = ptr_word(env);
    thr_current()->vm_env = ptr_word(env);
    gc_initReferences();
    if (debugger_enabled) vm_debugMode = 1;
    return 0;
}
