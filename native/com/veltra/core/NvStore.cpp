// com.veltra.core.NvStore natives (stack convention, static): short named values of six bytes
// in the NV configuration page. A record is 32 bytes: the page's header, a 14-byte key area
// holding the key's UTF-8 text and its NUL (0xFF after it) and the value. A record is found by
// its length and its whole key area.
#include <cstring>

#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/nv/nv_cfg.h"

namespace {

constexpr u32 kRecordLength = 32;
constexpr u32 kKeyOffset = 12;
constexpr u32 kKeyArea = 14;    // UTF-8 key and its NUL
constexpr u32 kMaxNameLength = 14; // characters
constexpr u32 kValueOffset = 26;
constexpr u32 kValueLength = 6;

struct Record {
    alignas(4) u8 bytes[kRecordLength];
    NvItem* item() { return reinterpret_cast<NvItem*>(bytes); }
    u8* value() { return bytes + kValueOffset; }
};

// Builds the record of key; false with IllegalArgumentException raised when the key is longer
// than 14 characters or its UTF-8 text does not fit the key area.
bool build(ObjHandle* key, Record* r) {
    u32 count;
    const u16* chars = vm_stringChars(key, &count);
    memset(r->bytes, 0xFF, sizeof r->bytes);
    r->item()->length = kRecordLength;
    if (count > kMaxNameLength ||
        !wstr_to_utf8(r->bytes + kKeyOffset, kKeyArea, chars, count)) {
        vm_throwIllegalArgumentException("Key longer than MAX_NAME_LENGTH");
        return false;
    }
    return true;
}

// Through the NV reader hook; the page's own reader compares the whole key area.
bool read(Record* r) {
    if (nv_read_hook == nv_cfg_read) return nv_cfg_read_key(r->item(), kKeyArea);
    return nv_read_hook(r->item());
}

} // namespace

NATIVE_METHOD("com/veltra/core/NvStore", "set", "(Ljava/lang/String;[B)V", nvstore_set) {
    ObjHandle* key = native_object(p[0]);
    ObjHandle* value = native_object(p[1]);
    if (!key) {
        vm_throwNullPointerException("key is null");
        return p;
    }
    if (!value) {
        vm_throwNullPointerException("value is null");
        return p;
    }
    u32 count;
    vm_stringChars(key, &count);
    if (count > kMaxNameLength) {
        vm_throwIllegalArgumentException("Key longer than MAX_NAME_LENGTH");
        return p;
    }
    if (handle_array_length(value) != kValueLength) {
        vm_throwIllegalArgumentException("Value length != VALUE_LENGTH");
        return p;
    }
    Record r;
    if (!build(key, &r)) return p;
    Record current = r;
    if (read(&current) && memcmp(current.value(), object_data<u8>(value), kValueLength) == 0)
        return p;
    memcpy(r.value(), object_data<u8>(value), kValueLength);
    nv_write_hook(r.item());
    return p;
}

NATIVE_METHOD("com/veltra/core/NvStore", "get", "(Ljava/lang/String;)[B", nvstore_get) {
    ObjHandle* key = native_object(p[0]);
    if (!key) {
        vm_throwNullPointerException("key is null");
        return native_returnObject(p, nullptr);
    }
    Record r;
    if (!build(key, &r) || !read(&r)) return native_returnObject(p, nullptr);
    ObjHandle* array = gc_newArray(kTypeByte, kValueLength);
    if (!array) {
        vm_throwOutOfMemoryError();
        return native_returnObject(p, nullptr);
    }
    memcpy(object_data<u8>(array), r.value(), kValueLength);
    return native_returnObject(p, array);
}
