// Sockets, name resolution and datagrams of the suite through the Java connection manager. The
// suite's memory is lent for the length of one call; what comes back is checked against what
// was lent and asked for.
#include <cstring>

#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "ruda/klvn/devlayer/entry/dev_java_calls.h"

using devjava::clean;
using devjava::LocalFrame;

namespace {

u32 u16_of(int32_t v) {
    return u32(v) & 0xFFFF;
}

// A buffer lent for one call, returned when it ends.
struct Loan {
    uint32_t handle;
    Loan(const void* data, int32_t size)
        : handle(size >= 0 ? DevNativeBufferLend(const_cast<void*>(data), uint32_t(size)) : 0) {}
    ~Loan() {
        if (handle) DevNativeBufferReturn(handle);
    }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
};

} // namespace

int16_t DevSocketTCPOpen(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    ObjHandle* cm = DevGetConnectionManager();
    if (!cm) return -1;
    u32 r = vm_callMethod(nullptr, cm, "socketTCPOpen", "(IIIII)S", u16_of(a), u16_of(b), u16_of(c),
                          u16_of(d), u16_of(e));
    return clean() ? int16_t(r) : int16_t(-1);
}

void DevSocketClose(int16_t handle, int32_t flag) {
    if (ObjHandle* cm = DevGetConnectionManager())
        vm_callMethod(nullptr, cm, "socketClose", "(SZ)V", s32(handle), flag == 1);
    clean();
}

int32_t DevSocketRead(int16_t handle, void* buffer, int32_t length) {
    ObjHandle* cm = DevGetConnectionManager();
    if (!cm || length < 0 || (length && !buffer)) return -1;
    Loan loan(buffer, length);
    if (!loan.handle) return -1;
    s32 n =
        s32(vm_callMethod(nullptr, cm, "socketRead", "(SII)I", s32(handle), loan.handle, length));
    if (!clean() || n > length) return -1;
    return n;
}

int32_t DevSocketWrite(int16_t handle, const void* buffer, int32_t length) {
    ObjHandle* cm = DevGetConnectionManager();
    if (!cm || length < 0 || (length && !buffer)) return -1;
    Loan loan(buffer, length);
    if (!loan.handle) return -1;
    s32 n =
        s32(vm_callMethod(nullptr, cm, "socketWrite", "(SII)I", s32(handle), loan.handle, length));
    if (!clean() || n > length) return -1;
    return n;
}

uint8_t DevDnsGetAddressesByName(const char* name, int32_t kind, int32_t* id, uint32_t* addresses,
                                 uint8_t* count) {
    ObjHandle* cm = DevGetConnectionManager();
    if (!cm || !name || !count) return 0;
    u32 capacity = addresses ? *count : 0;
    LocalFrame f(6);
    ObjHandle* text = f.string(name);
    ObjHandle* ids = f.ints(1);
    ObjHandle* found = capacity ? f.ints(capacity) : nullptr;
    ObjHandle* room = f.bytes(&capacity, 1);
    if (!text || !ids || !room || (capacity && !found)) return 0;
    s32 status =
        s32(vm_callMethod(nullptr, cm, "getAddressesByName", "(Ljava/lang/String;B[I[I[B)I", text,
                          s32(int8_t(kind)), ids, found, room));
    if (!clean()) return 0;
    switch (status) {
    case 3: {
        // The answer's count is taken only as far as the caller's room and the array go.
        u32 n = object_data<u8>(room)[0];
        if (n > capacity) n = capacity;
        for (u32 i = 0; i < n; i++)
            addresses[i] = object_data<u32>(found)[i];
        *count = uint8_t(n);
        return 3;
    }
    case 2:
        if (id) *id = s32(object_data<u32>(ids)[0]);
        return 2;
    case 1:
        return 1;
    default:
        return 0;
    }
}

void DevDnsCancelResolve(int32_t id) {
    if (ObjHandle* cm = DevGetConnectionManager())
        vm_callMethod(nullptr, cm, "dnsCancelResolve", "(I)V", id);
    clean();
}

int32_t DevSendPDU(int32_t a, int32_t b, int32_t c, const uint8_t destination[4], int32_t port,
                   const void* data, int32_t length) {
    ObjHandle* cm = DevGetConnectionManager();
    if (!cm || !destination || length < 0 || (length && !data)) return -1;
    LocalFrame f(4);
    ObjHandle* to = f.bytes(destination, 4);
    ObjHandle* bytes = f.bytes(data, u32(length));
    if (!to || !bytes) return -1;
    u32 sent = vm_callMethod(nullptr, cm, "sendPDU", "(III[BI[B)Z", u16_of(a), u16_of(b), u16_of(c),
                             to, port, bytes);
    return clean() && sent ? 0 : -1;
}

int32_t DevReceivePDU(int32_t a, int32_t b, int32_t c, uint8_t source[4], uint32_t* sourceValue,
                      void* data, int32_t* length) {
    ObjHandle* cm = DevGetConnectionManager();
    if (!cm || !length || *length < 0 || (*length && !data)) return -1;
    int32_t capacity = *length;
    uint8_t record[8] = {};
    Loan into(data, capacity), from(record, sizeof record);
    if (!into.handle || !from.handle) return -1;
    s32 n = s32(vm_callMethod(nullptr, cm, "receivePDU", "(IIIIII)I", u16_of(a), u16_of(b),
                              u16_of(c), into.handle, capacity, from.handle));
    if (!clean() || n < 0 || n > capacity) return -1;
    *length = n;
    if (source) std::memcpy(source, record, 4);
    if (sourceValue) std::memcpy(sourceValue, record + 4, 4);
    return 0;
}
