// Stand-ins for the VM services of native/vm_services.h until the VM's threads, collector and
// class interface define them (each is weak, so the real definition takes its place):
// - the caller's class walks the running thread's frames;
// - no collection runs; a sleep is a kernel sleep; no Java thread can be started or stopped;
// - no reference is ever pending;
// - multi-dimensional arrays are built level by level from the array class's name.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "native/java/lang/object_monitor.h"
#include "native/vm_services.h"
#include "ruda/arm/thread.h"
#include "ruda/port/ticks_convert.h"
#include "ruda/port/timer.h"

#define STANDIN __attribute__((weak))

STANDIN ObjHandle* vm_getCallerClass(ExecEnv* env, s32 depth) {
    if (!env) return nullptr;
    for (JavaFrame* f = env_frame(env); f; f = word_ptr<JavaFrame>(f->previous)) {
        auto* m = word_ptr<VmMethod>(f->method);
        if (!m || m == vm_reflectInvokeMethod) continue;
        if (depth-- == 0) return word_ptr<ObjHandle>(m->clazz);
    }
    return nullptr;
}

STANDIN void vm_requestGarbageCollection() {}

STANDIN void vm_ignoreTraceRequest(u32) {}

STANDIN void vm_sleepMillis(s64 milliseconds) {
    if (milliseconds == 0) {
        thr_yield();
    } else {
        constexpr s64 kForever = 31536000000LL; // 365 days: until interrupted
        sleep_ticks(ticks_from_ms(u64(milliseconds < kForever ? milliseconds : kForever)));
    }
    ExecEnv* env = vm_currentEnv();
    if (env && (env->flags & kEnvInterrupted)) {
        env->flags &= ~kEnvInterrupted;
        vm_throwInterruptedException("operation interrupted");
    }
}

STANDIN u32 vm_startThread(ObjHandle*, s32) {
    return 1;
}

STANDIN u32 vm_stopThread(ObjHandle*, ObjHandle*) {
    return 0;
}

STANDIN Monitor vm_threadQueueMonitor;

STANDIN u32 vm_pendingReferences;

namespace {

ObjHandle* new_level(u32 count, ObjHandle* array_class, const s32* sizes) {
    const char* name = class_name(array_class);
    u32 length = u32(sizes[0]);
    const char* element_name = name + 1;
    if (element_name[0] != 'L' && element_name[0] != '[') {
        static const char kCodes[] = "ZCFDBSIJ";
        const char* at = strchr(kCodes, element_name[0]);
        ObjHandle* array = at ? gc_newArray(u32(kTypeBoolean + (at - kCodes)), length) : nullptr;
        if (!array) vm_throwOutOfMemoryError();
        return array;
    }
    ObjHandle* element;
    if (element_name[0] == 'L') {
        char buffer[256];
        u32 n = u32(strlen(element_name)) - 2;
        if (n >= sizeof buffer) {
            vm_throwInternalError("signature overflow");
            return nullptr;
        }
        memcpy(buffer, element_name + 1, n);
        buffer[n] = 0;
        element = vm_findClass(buffer, false, false, class_loader(array_class), true, nullptr);
    } else {
        element =
            vm_findClass(element_name, false, false, class_loader(array_class), true, nullptr);
    }
    if (!element) return nullptr;
    ObjHandle* array = gc_newObjectArray(element, s32(length));
    if (!array) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    if (count > 1 && element_name[0] == '[') {
        for (u32 i = 0; i < length; i++) {
            ObjHandle* sub = new_level(count - 1, element, sizes + 1);
            if (!sub) return nullptr;
            object_data(array)[i] = ptr_word(sub);
        }
    }
    return array;
}

} // namespace

STANDIN ObjHandle* vm_newMultiArrayOfClass(u32 count, ObjHandle* array_class, const s32* sizes) {
    return new_level(count, array_class, sizes);
}
