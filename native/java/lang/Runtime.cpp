// java.lang.Runtime natives (JNI convention): memory figures from the kernel's memory manager
// and memory record, garbage collection on request, tracing switches that do nothing.
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/jni/vminterface.h"
#include "native/stub_preamble.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/mem/mmgr.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

extern "C" s64 runtime_freeMemory(ExecEnv*, JniRef) {
    return s64(mmgr_free_memory());
}
NATIVE_JNI("java/lang/Runtime", "freeMemory", "()J", runtime_freeMemory);

extern "C" s64 runtime_totalMemory(ExecEnv*, JniRef) {
    s32 pages = s32(vm_stats.total_pages - vm_stats.reserved_pages);
    return s64(s32(u32(pages) * 4096u - 262144u));
}
NATIVE_JNI("java/lang/Runtime", "totalMemory", "()J", runtime_totalMemory);

extern "C" void runtime_gc(ExecEnv*, JniRef) {
    vm_requestGarbageCollection();
}
NATIVE_JNI("java/lang/Runtime", "gc", "()V", runtime_gc);

extern "C" void runtime_runFinalization(ExecEnv*, JniRef) {
    for (int i = 0; i < 5000 && gc_nativeFinalizeOutstanding(); i++)
        sleep_ticks(ticks_from_ms(1));
}
NATIVE_JNI("java/lang/Runtime", "runFinalization", "()V", runtime_runFinalization);

extern "C" void runtime_traceInstructions(ExecEnv*, JniRef, u8) {}
NATIVE_JNI("java/lang/Runtime", "traceInstructions", "(Z)V", runtime_traceInstructions);

extern "C" void runtime_traceMethodCalls(ExecEnv*, JniRef, u8 on) {
    vm_ignoreTraceRequest(on);
}
NATIVE_JNI("java/lang/Runtime", "traceMethodCalls", "(Z)V", runtime_traceMethodCalls);
