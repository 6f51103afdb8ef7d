// String storage: a uintvar length followed by that many UTF-8 octets, no terminator. Storage
// made at run time is a heap block of the machine; constant storage lies in the unit.
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/wmlsvm/vm_internal.h"

namespace {

const uint8_t kStaticEmpty[1] = {0};

} // namespace

const uint8_t* VMStorage(WmlsVM* vm, const StackElement& value) {
    if (VMType(value) != kVMTypeString) return nullptr;
    if (value.value == kVMStaticEmpty) return kStaticEmpty;
    if (!(value.flags & kVMConstStorage) || (value.flags & kVMHeapConst))
        return value.value ? HeapAt(value.value) : kStaticEmpty;
    WmlsUnit* unit = MachineUnit(vm);
    return unit ? UnitCode(unit) + value.value : kStaticEmpty;
}

StackElement VMOwnedString(WmlsVM*, const uint8_t* storage) {
    StackElement e{};
    e.type = kVMTypeString;
    if (storage == kStaticEmpty) {
        e.flags = kVMConstStorage;
        e.value = kVMStaticEmpty;
    } else {
        e.value = HeapOffset(storage);
    }
    return e;
}

int32_t VMMakeEmptyString(WmlsVM*, StackElement* out) {
    *out = StackElement{};
    out->type = kVMTypeString;
    out->flags = kVMConstStorage;
    out->value = kVMStaticEmpty;
    return kVMOk;
}

int32_t VMAllocString(WmlsVM* vm, int32_t length, uint8_t** out) {
    if (length < 0) return kVMErrHeap;
    int32_t header = UintvarEncode(uint32_t(length), nullptr, 0);
    void* p = nullptr;
    int32_t status = VMHeapAlloc(vm, header + length, &p);
    if (status != kVMOk) return status;
    UintvarEncode(uint32_t(length), static_cast<uint8_t*>(p), header);
    *out = static_cast<uint8_t*>(p);
    return kVMOk;
}

int32_t VMNewString(WmlsVM* vm, const uint8_t* bytes, int32_t length, uint8_t** out) {
    int32_t status = VMAllocString(vm, length, out);
    if (status == kVMOk && length > 0) std::memcpy(*out + VMStringHeaderSize(*out), bytes, size_t(length));
    return status;
}

int32_t VMNewCString(WmlsVM* vm, const char* text, uint8_t** out) {
    return VMNewString(vm, reinterpret_cast<const uint8_t*>(text), int32_t(std::strlen(text)), out);
}

int32_t VMConcat(WmlsVM* vm, const uint8_t* a, const uint8_t* b, uint8_t** out) {
    int32_t la = VMStringLength(a), lb = VMStringLength(b);
    int32_t status = VMAllocString(vm, la + lb, out);
    if (status != kVMOk) return status;
    uint8_t* text = *out + VMStringHeaderSize(*out);
    if (la) std::memcpy(text, VMStringText(a), size_t(la));
    if (lb) std::memcpy(text + la, VMStringText(b), size_t(lb));
    return kVMOk;
}

int32_t VMStringLength(const uint8_t* storage) {
    if (storage && !(storage[0] & 0x80)) return storage[0];
    uint32_t v = 0;
    if (!storage || UintvarDecode(&v, storage, 5) == 0) return 0;
    return int32_t(v);
}

int32_t VMStringHeaderSize(const uint8_t* storage) {
    if (storage && !(storage[0] & 0x80)) return 1;
    int32_t n = storage ? UintvarDecode(nullptr, storage, 5) : 0;
    return n ? n : 1;
}

int32_t VMStringStorageSize(const uint8_t* storage) {
    return VMStringHeaderSize(storage) + VMStringLength(storage);
}

const uint8_t* VMStringText(const uint8_t* storage) {
    return storage + VMStringHeaderSize(storage);
}

void VMStringCopyOut(const uint8_t* storage, char* buffer, int32_t size) {
    if (size <= 0) return;
    int32_t n = VMStringLength(storage);
    if (n > size - 1) n = size - 1;
    if (n > 0) std::memcpy(buffer, VMStringText(storage), size_t(n));
    buffer[n] = 0;
}

// A lead octet whose continuation octets are missing (or cut off by the end) is a character of
// its own: text made by \x escapes steps one octet at a time.
int32_t VMCharLength(const uint8_t* p, int32_t remaining) {
    if (remaining <= 0) return 1;
    uint8_t c = *p;
    int32_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 1;
    if (n > remaining) return 1;
    for (int32_t i = 1; i < n; i++)
        if ((p[i] & 0xC0) != 0x80) return 1;
    return n;
}

int32_t VMCharCount(const uint8_t* text, int32_t length) {
    int32_t count = 0;
    for (int32_t at = 0; at < length; count++) at += VMCharLength(text + at, length - at);
    return count;
}

int32_t VMStringCompare(WmlsVM*, const uint8_t* a, const uint8_t* b) {
    int32_t la = VMStringLength(a), lb = VMStringLength(b);
    const uint8_t* ta = VMStringText(a);
    const uint8_t* tb = VMStringText(b);
    int32_t i = 0, j = 0;
    while (i < la && j < lb) {
        int32_t ca = VMCharLength(ta + i, la - i), cb = VMCharLength(tb + j, lb - j);
        if (ca != cb) return ca < cb ? -1 : 1;
        int32_t c = std::memcmp(ta + i, tb + j, size_t(ca));
        if (c != 0) return c < 0 ? -1 : 1;
        i += ca;
        j += cb;
    }
    if (i < la) return 1;
    if (j < lb) return -1;
    return 0;
}
