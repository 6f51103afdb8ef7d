// The service discovery natives of com.veltra.svc.bluetooth.BCC (stack convention): searches
// of a device's records (reported on the caller's queue), attribute requests by handle, and the
// handset's own service records.
#include <string.h>

#include "bluetooth/bt_sdp.h"
#include "native/com/veltra/svc/bluetooth/bt_natives.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"

using namespace btnat;

namespace {

constexpr u32 kMaxIds = 32, kMaxUuids = 12;
constexpr u32 kMaxRecord = 2048;

// The identifiers of a Java int array into ids; false for null or too many.
bool ids_arg(u32 word, u32* ids, u32* count) {
    u32 n = 0;
    u32* a = int_array(word, &n);
    if (!a || n > kMaxIds) return false;
    memcpy(ids, a, 4 * n);
    *count = n;
    return true;
}

// A copy of a Java byte array on the kernel heap (the caller frees it); null for null, an
// empty or too long array, or no memory.
u8* record_arg(u32 word, u32* n) {
    u8* b = byte_array(word, n);
    if (!b || *n == 0 || *n > kMaxRecord) return nullptr;
    auto* copy = static_cast<u8*>(emalloc(*n));
    if (!copy || is_error_ptr(copy)) return nullptr;
    memcpy(copy, b, *n);
    return copy;
}

} // namespace

NATIVE_METHOD(
    "com/veltra/svc/bluetooth/BCC", "searchServices",
    "(I[I[B[BLcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
    bcc_searchServices) {
    u32 ids[kMaxIds], id_count = 0, n = 0, transaction = 0;
    u8 uuids[16 * kMaxUuids];
    BtAddr a;
    u8* u = byte_array(p[3], &n);
    u32 st = kFailed;
    if (ids_arg(p[2], ids, &id_count) && u && n % 16 == 0 && n && n / 16 <= kMaxUuids &&
        address_arg(p[4], &a)) {
        memcpy(uuids, u, n);
        st = bt_search_start(s32(p[1]), p[5], ids, id_count, uuids, n / 16, &a, &transaction);
    }
    return native_returnObject(p, result(p[0], st, st == 0 ? transaction : 0));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "cancelServiceSearch",
              "(II)Lcom/veltra/svc/bluetooth/BluetoothResult;", bcc_cancelSearch) {
    return native_returnObject(p, result(p[0], bt_search_cancel(s32(p[1]), p[2])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getServiceAttributes",
              "(I[I[B)Lcom/veltra/svc/bluetooth/result/ArrayRes;", bcc_getAttributes) {
    u32 ids[kMaxIds], id_count = 0;
    BtAddr a;
    u8* reply = nullptr;
    u32 length = 0;
    u32 st = kFailed;
    if (ids_arg(p[2], ids, &id_count) && address_arg(p[3], &a))
        st = bt_service_attributes(p[1], ids, id_count, &a, &reply, &length);
    ObjHandle* bytes = nullptr;
    if (reply) {
        bytes = new_bytes(reply, length);
        efree(reply);
    }
    return native_returnObject(p, array_result(p[0], st, bytes));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "addServiceRecord",
              "(I[B)Lcom/veltra/svc/bluetooth/BluetoothResult;", bcc_addRecord) {
    u32 n = 0, handle = 0, st = kFailed;
    if (u8* record = record_arg(p[2], &n)) {
        st = bt_add_service_record(p[1], record, n, &handle);
        efree(record);
    }
    return native_returnObject(p, result(p[0], st, st == 0 ? handle : 0));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "updateServiceRecord",
              "(II[B)Lcom/veltra/svc/bluetooth/BluetoothResult;", bcc_updateRecord) {
    u32 n = 0, st = kFailed;
    if (u8* record = record_arg(p[3], &n)) {
        st = bt_update_service_record(p[1], p[2], record, n);
        efree(record);
    }
    return native_returnObject(p, result(p[0], st, st == 0 ? p[2] : 0));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "removeServiceRecord",
              "(II)Lcom/veltra/svc/bluetooth/BluetoothResult;", bcc_removeRecord) {
    return native_returnObject(p, result(p[0], bt_remove_service_record(p[2])));
}
