// java.lang.System natives (stack convention): the clock, array copies, the identity hash and the
// caller's class.
#include <cstring>

#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/jni/vminterface.h"
#include "native/stub_preamble.h"
#include "ruda/port/time/timeconv.h"

namespace {

// Bit 31 or bit 30 set: negative, or too large for any array.
bool out_of_range(s32 position, s32 length) {
    return (u32(position) | u32(length)) & 0xC0000000u;
}

void copy_references(ObjHandle* src, u32 from, ObjHandle* dst, u32 to, u32 n) {
    u32* s = native_fields(src) + from;
    u32* d = native_fields(dst) + to;
    ObjHandle* element = array_element_class(dst);
    bool checked =
        element != array_element_class(src) && strcmp(class_name(element), "java/lang/Object") != 0;
    if (!checked) {
        if (src == dst && to >= from) {
            for (u32 i = n; i-- > 0;)
                d[i] = s[i];
        } else {
            for (u32 i = 0; i < n; i++)
                d[i] = s[i];
        }
        return;
    }
    for (u32 i = 0; i < n; i++) {
        ObjHandle* value = native_object(s[i]);
        if (value && !vm_isInstanceOf(value, element)) {
            vm_throwArrayStoreException();
            return;
        }
        d[i] = s[i];
    }
}

} // namespace

NATIVE_METHOD("java/lang/System", "currentTimeMillis", "()J", system_currentTimeMillis) {
    return native_returnLong(p, s64(time_now_ms()));
}

NATIVE_METHOD("java/lang/System", "arraycopy", "(Ljava/lang/Object;ILjava/lang/Object;II)V",
              system_arraycopy) {
    ObjHandle* src = native_object(p[0]);
    ObjHandle* dst = native_object(p[2]);
    s32 src_pos = s32(p[1]), dst_pos = s32(p[3]), length = s32(p[4]);
    if (!src || !dst) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    if (!handle_is_array(src) || !handle_is_array(dst) || array_type(src) != array_type(dst)) {
        vm_throwArrayStoreException();
        return p;
    }
    if (out_of_range(src_pos, length) || u32(src_pos + length) > handle_array_length(src) ||
        out_of_range(dst_pos, length) || u32(dst_pos + length) > handle_array_length(dst)) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return p;
    }
    u32 type = array_type(src);
    if (type == kTypeObject) {
        copy_references(src, u32(src_pos), dst, u32(dst_pos), u32(length));
    } else {
        u32 shift = type & 3;
        memmove(native_fields<u8>(dst) + (u32(dst_pos) << shift),
                native_fields<u8>(src) + (u32(src_pos) << shift), u32(length) << shift);
    }
    return p;
}

NATIVE_METHOD("java/lang/System", "identityHashCode", "(Ljava/lang/Object;)I",
              system_identityHashCode) {
    return native_return(p, p[0]);
}

NATIVE_METHOD("java/lang/System", "getCallerClass", "()Ljava/lang/Class;", system_getCallerClass) {
    return native_returnObject(p, vm_getCallerClass(vm_currentEnv(), 1));
}
