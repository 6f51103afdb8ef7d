// java.lang.Object natives (stack convention): class, identity hash, cloning, and waiting on and
// notifying the kernel monitor in the word before each object's data.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/utf8.h"
#include "native/java/lang/object_monitor.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sync/mon.h"

namespace {

constexpr s64 kUnlimitedMs = s64(1) << 31;

// Raises the exception of a failed notify: only the caller not owning the monitor fails one.
void check_notify(u32 result) {
    if (result) vm_throwIllegalMonitorStateException("current thread not owner");
}

ObjHandle* clone_instance(ObjHandle* self) {
    ObjHandle* clazz = instance_class(self);
    ObjHandle* cloneable = vm_findClass("java/lang/Cloneable", false, true, nullptr, true, nullptr);
    if (!cloneable) return nullptr;
    if (!vm_isAssignable(clazz, cloneable)) {
        char name[256];
        vm_slashesToDots(class_name(clazz), name, sizeof name);
        vm_throwCloneNotSupportedException(name);
        return nullptr;
    }
    ObjHandle* copy = gc_newObject(clazz);
    if (!copy) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    memcpy(native_fields(copy), native_fields(self), class_of_handle(clazz)->instance_size);
    return copy;
}

ObjHandle* clone_array(ObjHandle* self) {
    u32 type = array_type(self), length = handle_array_length(self);
    ObjHandle* copy = gc_newArray(type, length);
    if (!copy) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    // A reference array's element class lies in the word after its last element.
    u32 bytes = type == kTypeObject ? (length + 1) * 4 : length << (type & 3);
    memcpy(native_fields(copy), native_fields(self), bytes);
    return copy;
}

} // namespace

void object_monitorWait(u32* monitor, s32 timeout_ms) {
    vm_countStat(nullptr, kStatWaits);
    u32 result = mon_wait(monitor, timeout_ms);
    if (!result) return;
    if (((result >> 20) & 0xF) == 9) {
        vm_throwIllegalMonitorStateException("current thread not owner");
        return;
    }
    if (ExecEnv* env = vm_currentEnv()) env->flags &= ~kEnvInterrupted;
    vm_throwInterruptedException("operation interrupted");
}

NATIVE_METHOD("java/lang/Object", "getClass", "()Ljava/lang/Class;", object_getClass) {
    return native_returnObject(p, getClass(native_object(p[0])));
}

NATIVE_METHOD("java/lang/Object", "hashCode", "()I", object_hashCode) {
    return native_return(p, p[0]);
}

NATIVE_METHOD("java/lang/Object", "clone", "()Ljava/lang/Object;", object_clone) {
    ObjHandle* self = native_object(p[0]);
    return native_returnObject(p, handle_is_array(self) ? clone_array(self) : clone_instance(self));
}

NATIVE_METHOD("java/lang/Object", "notify", "()V", object_notify) {
    check_notify(mon_notify(object_monitor(native_object(p[0])), 0));
    return p;
}

NATIVE_METHOD("java/lang/Object", "notifyAll", "()V", object_notifyAll) {
    check_notify(mon_notify(object_monitor(native_object(p[0])), 1));
    return p;
}

NATIVE_METHOD("java/lang/Object", "wait", "()V", object_wait) {
    object_monitorWait(object_monitor(native_object(p[0])), -1);
    return p;
}

NATIVE_METHOD("java/lang/Object", "wait", "(J)V", object_waitMillis) {
    s64 timeout = native_long(p + 1);
    if (timeout < 0) {
        vm_throwIllegalArgumentException("timeout value is negative");
        return p;
    }
    s32 ms = timeout == 0 || timeout >= kUnlimitedMs ? -1 : s32(timeout);
    object_monitorWait(object_monitor(native_object(p[0])), ms);
    return p;
}

NATIVE_METHOD("java/lang/Object", "wait", "(JI)V", object_waitNanos) {
    s64 timeout = native_long(p + 1);
    s32 nanos = s32(p[3]);
    if (timeout < 0) {
        vm_throwIllegalArgumentException("timeout value is negative");
        return p;
    }
    if (nanos < 0 || nanos > 999999) {
        vm_throwIllegalArgumentException("nanosecond timeout value out of range");
        return p;
    }
    if (nanos >= 500000 || (timeout == 0 && nanos != 0)) timeout++;
    s32 ms = timeout == 0 || timeout >= kUnlimitedMs ? -1 : s32(timeout);
    object_monitorWait(object_monitor(native_object(p[0])), ms);
    return p;
}
