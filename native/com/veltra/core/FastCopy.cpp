// com.veltra.core.FastCopy natives (stack convention, static): copies between arrays of one
// element width, (source, source position, destination, destination position, length), with the
// bounds checked first and overlap inside one array handled as through a temporary. The element
// types are the class library's to match; object copies check each store unless the element
// classes allow every element.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/typetest.h"
#include "native/stub_preamble.h"

namespace {

// The arrays of a copy when the range fits both, else null with the exception raised.
bool checked(const u32* p, ObjHandle** source, ObjHandle** destination) {
    *source = native_object(p[0]);
    *destination = native_object(p[2]);
    s32 from = s32(p[1]), to = s32(p[3]), length = s32(p[4]);
    if (!*source || !*destination) {
        vm_throwNullPointerException(nullptr);
        return false;
    }
    if (from < 0 || to < 0 || length < 0 ||
        u32(from) + u32(length) > handle_array_length(*source) ||
        u32(to) + u32(length) > handle_array_length(*destination)) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return false;
    }
    return true;
}

u32* copy(u32* p, u32 width) {
    ObjHandle *source, *destination;
    if (checked(p, &source, &destination))
        memmove(object_data<u8>(destination) + u64(p[3]) * width,
                object_data<u8>(source) + u64(p[1]) * width, u64(p[4]) * width);
    return p;
}

} // namespace

NATIVE_METHOD("com/veltra/core/FastCopy", "copyBytes", "([BI[BII)V", fastcopy_bytes) {
    return copy(p, 1);
}
NATIVE_METHOD("com/veltra/core/FastCopy", "copyBooleans", "([ZI[ZII)V", fastcopy_booleans) {
    return copy(p, 1);
}
NATIVE_METHOD("com/veltra/core/FastCopy", "copyChars", "([CI[CII)V", fastcopy_chars) {
    return copy(p, 2);
}
NATIVE_METHOD("com/veltra/core/FastCopy", "copyShorts", "([SI[SII)V", fastcopy_shorts) {
    return copy(p, 2);
}
NATIVE_METHOD("com/veltra/core/FastCopy", "copyInts", "([II[III)V", fastcopy_ints) {
    return copy(p, 4);
}
NATIVE_METHOD("com/veltra/core/FastCopy", "copyFloats", "([FI[FII)V", fastcopy_floats) {
    return copy(p, 4);
}
NATIVE_METHOD("com/veltra/core/FastCopy", "copyLongs", "([JI[JII)V", fastcopy_longs) {
    return copy(p, 8);
}
NATIVE_METHOD("com/veltra/core/FastCopy", "copyDoubles", "([DI[DII)V", fastcopy_doubles) {
    return copy(p, 8);
}

NATIVE_METHOD("com/veltra/core/FastCopy", "copyObjects",
              "([Ljava/lang/Object;I[Ljava/lang/Object;II)V", fastcopy_objects) {
    ObjHandle *source, *destination;
    if (!checked(p, &source, &destination)) return p;
    u32 from = p[1], to = p[3], length = p[4];
    u32* s = object_data(source) + from;
    u32* d = object_data(destination) + to;
    ObjHandle* element = array_element_class(destination);
    if (array_element_class(source) == element || element == vm_objectClass) {
        memmove(d, s, length * 4u);
        return p;
    }
    for (u32 i = 0; i < length; i++) {
        ObjHandle* e = native_object(s[i]);
        if (e && !vm_isInstanceOf(e, element)) {
            vm_throwArrayStoreException();
            return p;
        }
        d[i] = s[i];
    }
    return p;
}
