// Stand-in for the running-checksum natives of java.util.zip.Adler32 and CRC32 (stack convention;
// instance word 0 the checksum so far) on zlib's adler32 and crc32, until the checksum natives of
// the class library take their place.
#include <zlib.h>

#include "native/stub_preamble.h"

namespace {

u32* update_byte(u32* p, uLong (*sum)(uLong, const Bytef*, uInt)) {
    u32* fields = native_fields(native_object(p[0]));
    u8 byte = u8(p[1]);
    fields[0] = u32(sum(fields[0], &byte, 1));
    return p;
}

u32* update_bytes(u32* p, uLong (*sum)(uLong, const Bytef*, uInt)) {
    ObjHandle* b = native_object(p[1]);
    s32 off = s32(p[2]), len = s32(p[3]);
    if (!b) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    u32 size = handle_array_length(b);
    if (off < 0 || len < 0 || u32(off) > size || u32(len) > size - u32(off)) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return p;
    }
    u32* fields = native_fields(native_object(p[0]));
    fields[0] = u32(sum(fields[0], native_fields<u8>(b) + off, uInt(len)));
    return p;
}

} // namespace

NATIVE_METHOD("java/util/zip/Adler32", "update", "(I)V", adler32_standin_updateByte) {
    return update_byte(p, adler32);
}
NATIVE_METHOD("java/util/zip/Adler32", "update", "([BII)V", adler32_standin_updateBytes) {
    return update_bytes(p, adler32);
}
NATIVE_METHOD("java/util/zip/CRC32", "update", "(I)V", crc32_standin_updateByte) {
    return update_byte(p, crc32);
}
NATIVE_METHOD("java/util/zip/CRC32", "update", "([BII)V", crc32_standin_updateBytes) {
    return update_bytes(p, crc32);
}
