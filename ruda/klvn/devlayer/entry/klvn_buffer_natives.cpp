// The natives of com.veltra.svc.klvn.NativeBuffer (stack convention): copies between Java byte
// arrays and the native buffers the device layer lent, by handle. Every range is checked
// against the lent buffer and the array; a bad one copies nothing and answers false.
#include <cstring>

#include "jvm/runtime/gc.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/dev_net.h"

namespace {

// The array's bytes [offset, offset + length), or null.
u8* array_range(u32 word, s32 offset, s32 length) {
    ObjHandle* a = native_object(word);
    if (!a || !handle_is_array(a) || array_type(a) != kTypeByte) return nullptr;
    if (offset < 0 || length < 0 || u64(offset) + u64(length) > handle_array_length(a))
        return nullptr;
    return object_data<u8>(a) + offset;
}

u32 receiver_handle(u32 word) {
    ObjHandle* self = native_object(word);
    return self ? native_fields(self)[0] : 0;
}

// Copies between the receiver's buffer and the array; false for any bad range.
bool copy(u32* p, bool to_array) {
    s32 array_offset = s32(p[2]), native_offset = s32(p[3]), length = s32(p[4]);
    u8* a = array_range(p[1], array_offset, length);
    u8* n = DevNativeBufferRange(receiver_handle(p[0]), native_offset, length);
    if (!a || !n) return false;
    if (to_array)
        std::memmove(a, n, size_t(length));
    else
        std::memmove(n, a, size_t(length));
    return true;
}

} // namespace

NATIVE_METHOD("com/veltra/svc/klvn/NativeBuffer", "copyToArray", "([BIII)Z",
              klvn_native_copyToArray) {
    return native_return(p, copy(p, true));
}

NATIVE_METHOD("com/veltra/svc/klvn/NativeBuffer", "copyFromArray", "([BIII)Z",
              klvn_native_copyFromArray) {
    return native_return(p, copy(p, false));
}

NATIVE_METHOD("com/veltra/svc/klvn/NativeBuffer", "storeBytes", "(I[BII)Z",
              klvn_native_storeBytes) {
    s32 length = s32(p[3]), array_offset = s32(p[4]);
    u8* a = array_range(p[2], array_offset, length);
    u8* n = DevNativeBufferRange(p[1], 0, length);
    if (!a || !n) return native_return(p, 0);
    std::memmove(n, a, size_t(length));
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/svc/klvn/NativeBuffer", "storeAddress", "(I[BI)Z",
              klvn_native_storeAddress) {
    ObjHandle* address = native_object(p[2]);
    u8* a = address && handle_array_length(address) == 4 ? array_range(p[2], 0, 4) : nullptr;
    u8* n = DevNativeBufferRange(p[1], 0, 8);
    if (!a || !n) return native_return(p, 0);
    u32 value = p[3];
    std::memcpy(n, a, 4);
    std::memcpy(n + 4, &value, 4);
    return native_return(p, 1);
}
