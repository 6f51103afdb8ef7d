// java.lang.StringBuffer natives (stack convention): growth of the buffer, appends and the
// String made over the buffer itself. The Java methods are synchronized, so the VM serialises
// them on the buffer's monitor.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "native/java/lang/strings.h"
#include "native/stub_preamble.h"

namespace {

ObjHandle* buffer_value(const ObjHandle* buffer) {
    return native_object(native_fields(buffer)[kBufferValue]);
}
s32 capacity(const ObjHandle* buffer) {
    return s32(handle_array_length(buffer_value(buffer)));
}

// Appends n chars; answers the buffer, or null with OutOfMemoryError pending.
ObjHandle* append(ObjHandle* buffer, const u16* chars, s32 n) {
    u32* f = native_fields(buffer);
    s32 count = s32(f[kBufferCount]);
    if (count + n > capacity(buffer) && stringbuffer_expandCapacity(buffer, count + n))
        return nullptr;
    memmove(native_fields<u16>(buffer_value(buffer)) + count, chars, u32(n) * 2);
    f[kBufferCount] = u32(count + n);
    return buffer;
}

} // namespace

u32 stringbuffer_expandCapacity(ObjHandle* buffer, s32 minimum) {
    u32* f = native_fields(buffer);
    s32 grown = (capacity(buffer) + 1) * 2;
    if (minimum > grown) grown = minimum;
    ObjHandle* array = grown >= 0 ? gc_newArray(kTypeChar, u32(grown)) : nullptr;
    if (!array) {
        vm_throwOutOfMemoryError();
        return 1;
    }
    memcpy(native_fields<u16>(array), native_fields<u16>(buffer_value(buffer)),
           f[kBufferCount] * 2);
    f[kBufferValue] = ptr_word(array);
    f[kBufferShared] = 0;
    return 0;
}

NATIVE_METHOD("java/lang/StringBuffer", "ensureCapacity", "(I)V", stringbuffer_ensureCapacity) {
    ObjHandle* self = native_object(p[0]);
    s32 minimum = s32(p[1]);
    if (minimum > capacity(self)) stringbuffer_expandCapacity(self, minimum);
    return p;
}

NATIVE_METHOD("java/lang/StringBuffer", "expandCapacity", "(I)V",
              stringbuffer_expandCapacityNative) {
    stringbuffer_expandCapacity(native_object(p[0]), s32(p[1]));
    return p;
}

NATIVE_METHOD("java/lang/StringBuffer", "append", "(Ljava/lang/String;)Ljava/lang/StringBuffer;",
              stringbuffer_appendString) {
    static const u16 kNull[4] = {'n', 'u', 'l', 'l'};
    ObjHandle* self = native_object(p[0]);
    const ObjHandle* s = native_object(p[1]);
    return native_returnObject(p, s ? append(self, string_chars(s), string_count(s))
                                    : append(self, kNull, 4));
}

NATIVE_METHOD("java/lang/StringBuffer", "append", "([C)Ljava/lang/StringBuffer;",
              stringbuffer_appendChars) {
    ObjHandle* self = native_object(p[0]);
    const ObjHandle* chars = native_object(p[1]);
    if (!chars) {
        vm_throwNullPointerException(nullptr);
        return native_returnObject(p, nullptr);
    }
    return native_returnObject(
        p, append(self, native_fields<u16>(chars), s32(handle_array_length(chars))));
}

NATIVE_METHOD("java/lang/StringBuffer", "append", "(C)Ljava/lang/StringBuffer;",
              stringbuffer_appendChar) {
    u16 c = u16(p[1]);
    return native_returnObject(p, append(native_object(p[0]), &c, 1));
}

NATIVE_METHOD("java/lang/StringBuffer", "toString", "()Ljava/lang/String;", stringbuffer_toString) {
    ObjHandle* self = native_object(p[0]);
    ObjHandle* string_class = vm_findClass("java/lang/String", true, true, nullptr, true, nullptr);
    ObjHandle* s = string_class ? gc_newObject(string_class) : nullptr;
    if (!s) {
        if (string_class) vm_throwOutOfMemoryError();
        return native_returnObject(p, nullptr);
    }
    u32* f = native_fields(self);
    u32* w = native_fields(s);
    w[kStringValue] = f[kBufferValue];
    w[kStringOffset] = 0;
    w[kStringCount] = f[kBufferCount];
    f[kBufferShared] = 1;
    return native_returnObject(p, s);
}
