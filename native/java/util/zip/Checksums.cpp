// java.util.zip.Adler32 and CRC32 natives (stack convention, instance methods): instance word 0
// is the running checksum, which zlib's routines carry on.
#include <zlib.h>

#include "jvm/runtime/gc.h"
#include "native/stub_preamble.h"

namespace {

using Routine = uLong (*)(uLong, const Bytef*, uInt);

void update_byte(u32* p, Routine routine) {
    u32* sum = native_fields(native_object(p[0]));
    Bytef byte = Bytef(p[1]);
    *sum = u32(routine(*sum, &byte, 1));
}

// (receiver, b, off, len): NullPointerException "data" for a null array,
// ArrayIndexOutOfBoundsException for a range outside it; word 0 is then left alone.
void update_bytes(u32* p, Routine routine) {
    u32* sum = native_fields(native_object(p[0]));
    ObjHandle* b = native_object(p[1]);
    s32 off = s32(p[2]), len = s32(p[3]);
    if (!b) {
        vm_throwNullPointerException("data");
        return;
    }
    if (off < 0 || len < 0 || off >= (1 << 30) || len >= (1 << 30) ||
        u32(off) + u32(len) > handle_array_length(b)) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return;
    }
    *sum = u32(routine(*sum, object_data<const Bytef>(b) + off, uInt(len)));
}

} // namespace

NATIVE_METHOD("java/util/zip/Adler32", "update", "(I)V", adler32_updateByte) {
    update_byte(p, adler32);
    return p;
}

NATIVE_METHOD("java/util/zip/Adler32", "update", "([BII)V", adler32_updateBytes) {
    update_bytes(p, adler32);
    return p;
}

NATIVE_METHOD("java/util/zip/CRC32", "update", "(I)V", crc32_updateByte) {
    update_byte(p, crc32);
    return p;
}

NATIVE_METHOD("java/util/zip/CRC32", "update", "([BII)V", crc32_updateBytes) {
    update_bytes(p, crc32);
    return p;
}
