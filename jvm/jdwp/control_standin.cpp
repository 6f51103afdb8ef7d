// Provisional thread control, step control and event handler of the debugger agent, until they
// exist: the thread-control monitor on which a thread suspended by the debugger waits until it is
// resumed, and initialisations that have nothing to set up yet. Agent threads are accepted
// without a list.
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/jthread.h"

volatile Monitor jdwp_threadControlMonitor;

void threadControl_initialize() {
    mon_init(&jdwp_threadControlMonitor);
}

void jdwp_threadControlLock() {
    debugMonitorEnter(&jdwp_threadControlMonitor);
}

void jdwp_threadControlUnlock() {
    debugMonitorExit(&jdwp_threadControlMonitor);
}

// The caller holds the thread-control monitor: waits there while the thread is suspended.
void jdwp_handlePendingRequest() {
    ExecEnv* env = vm_currentEnv();
    while (env && (env->flags & kEnvDebuggerRequest))
        debugMonitorWait(&jdwp_threadControlMonitor);
}

void threadControl_selfSuspend() {
    jdwp_threadControlLock();
    jdwp_handlePendingRequest();
    jdwp_threadControlUnlock();
}

u32 threadControl_addAgentThread(JRef) {
    return 0;
}

void stepControl_initialize() {}

void eventHandler_initialize(u32) {}
