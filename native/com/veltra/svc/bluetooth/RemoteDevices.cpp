// The remote device, pairing and security natives of com.veltra.svc.bluetooth.BCC (stack
// convention): remote names, the paired-device store, links, pairing and PIN answers, and the
// authorization of services.
#include <string.h>

#include "bluetooth/bt_link.h"
#include "bluetooth/bt_request.h"
#include "bluetooth/btreq.h"
#include "bluetooth/btstore.h"
#include "bluetooth/profile.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/svc/bluetooth/bt_natives.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"

using namespace btnat;

namespace {

constexpr u32 kMaxStored = 32;
constexpr u32 kMaxPin = 16;

u32 remote_name_op(u32 addr_word, u32 out_word) {
    return bt_remote_name(word_ptr<BtAddr>(addr_word), word_ptr<char>(out_word));
}

u32* int_result(u32* p, u32 value) {
    return native_return(p, value);
}

} // namespace

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getRemoteName",
              "([BI)Lcom/veltra/svc/bluetooth/result/StringRes;", bcc_getRemoteName) {
    BtAddr a;
    if (!address_arg(p[1], &a))
        return native_returnObject(p, string_result(p[0], kFailed, nullptr));
    bool ask = p[2] != 0;
    BtDeviceRecord* rec = btstore_find(&a);
    if (rec && !ask) {
        const char* stored = btrec_name(rec);
        ObjHandle* name = stored ? vm_newStringFromUtf8(stored) : nullptr;
        efree(rec);
        return native_returnObject(p, string_result(p[0], 0, name));
    }
    if (rec) efree(rec);
    u32 status = kFailed;
    ObjHandle* name = nullptr;
    char text[260];
    if (!ask) {
        btname_lock();
        BtNameEntry* e = btname_find(&a);
        if (e && e->name) {
            strncpy(text, word_ptr<const char>(e->name), 248);
            text[248] = 0;
            status = 0;
        }
        btname_unlock();
        if (status == 0) name = vm_newStringFromUtf8(text);
    }
    if (status != 0) {
        status = bt_inquiry_pause_for(remote_name_op, ptr_word(&a), ptr_word(text));
        if (status == 0) name = vm_newStringFromUtf8(text);
    }
    return native_returnObject(p, string_result(p[0], status, name));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "listStoredDevices",
              "()Lcom/veltra/svc/bluetooth/result/ArrayRes;", bcc_listStored) {
    BtAddr addrs[kMaxStored];
    u32 n = btstore_list(addrs, kMaxStored);
    ObjHandle* cls = vm_findClass(kArrayResClass, true, true, nullptr, true, nullptr);
    ObjHandle* string_class = vm_findClass("java/lang/String", true, true, nullptr, true, nullptr);
    ObjHandle* res = cls ? gc_newObject(cls) : nullptr;
    ObjHandle* array = res && string_class ? gc_newObjectArray(string_class, s32(n)) : nullptr;
    for (u32 i = 0; array && i < n; i++) {
        ObjHandle* text = address_text(&addrs[i]);
        if (!text)
            array = nullptr;
        else
            object_data<u32>(array)[i] = ptr_word(text);
    }
    if (!array) {
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
        return native_returnObject(p, nullptr);
    }
    native_fields(res)[kArrayResArrayWord] = ptr_word(array);
    return native_returnObject(p, res);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getStoredFlag",
              "([B)Lcom/veltra/svc/bluetooth/BluetoothResult;", bcc_getStoredFlag) {
    BtAddr a;
    BtDeviceRecord* rec = address_arg(p[1], &a) ? btstore_find(&a) : nullptr;
    u32 flag = rec ? rec->flags & 1 : 0;
    if (rec) efree(rec);
    return native_returnObject(p, result(p[0], rec ? 0 : kFailed, flag));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getLinkState",
              "([B)Lcom/veltra/svc/bluetooth/BluetoothResult;", bcc_getLinkState) {
    BtAddr a;
    s32 s = address_arg(p[1], &a) ? bt_link_state(&a) : -1;
    return native_returnObject(p, result(p[0], s < 0 ? kFailed : 0, s < 0 ? 0 : u32(s)));
}

NATIVE_METHOD(
    "com/veltra/svc/bluetooth/BCC", "isChannelAuthorized",
    "(II[BLcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
    bcc_isChannelAuthorized) {
    BtAddr a;
    u32 value = 0;
    u32 st = address_arg(p[3], &a) ? bt_channel_authorized(s32(p[1]), p[4], p[2], &a, &value)
                                   : kNoRecord;
    return native_returnObject(p, result(p[0], st, st == 0 ? value : 0));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getLinkFlag",
              "([B)Lcom/veltra/svc/bluetooth/BluetoothResult;", bcc_getLinkFlag) {
    BtAddr a;
    u32 value = 0;
    u32 st = address_arg(p[1], &a) ? bt_link_paired_flag(&a, &value) : kFailed;
    return native_returnObject(p, result(p[0], st, value));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "authenticateLink",
              "([B)Lcom/veltra/svc/bluetooth/BluetoothResult;", bcc_authenticateLink) {
    BtAddr a;
    u32 st = address_arg(p[1], &a) ? bt_authenticate_link(&a) : kNoRecord;
    return native_returnObject(p, result(p[0], st));
}

// The stack has no encryption command: switching it on asks for authentication, which the
// link then carries; switching it off is refused.
NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "setLinkEncryption",
              "(I[B)Lcom/veltra/svc/bluetooth/BluetoothResult;", bcc_setLinkEncryption) {
    BtAddr a;
    u32 st = !address_arg(p[2], &a) ? kNoRecord : p[1] ? bt_authenticate_link(&a) : kStackError;
    return native_returnObject(p, result(p[0], st));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "subscribeServiceNode",
              "([BIILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_subscribeNode) {
    BtAddr a;
    if (!address_arg(p[1], &a)) return int_result(p, kIntFailure);
    return int_result(p, bt_node_subscribe(&a, s32(p[2]), s32(p[3]), p[4]));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "unsubscribeServiceNode",
              "([BIILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_unsubscribeNode) {
    BtAddr a;
    if (!address_arg(p[1], &a)) return int_result(p, kIntFailure);
    return int_result(p, bt_node_unsubscribe(&a, s32(p[2]), s32(p[3]), p[4]));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "pairDevice", "([B)I", bcc_pairDevice) {
    BtAddr a;
    if (!address_arg(p[1], &a)) return int_result(p, kIntFailure);
    return int_result(p, bt_pair(&a) == 0 ? 0 : kIntFailure);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "replyPin",
              "(ILjava/lang/String;[BLcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_replyPin) {
    BtAddr a;
    if (!address_arg(p[3], &a)) return int_result(p, kFailed);
    ObjHandle* pin = native_object(p[2]);
    u32 count = 0;
    if (pin) vm_stringChars(pin, &count);
    if (count > kMaxPin) return int_result(p, kFailed);
    char bytes[kMaxPin + 1];
    if (pin) vm_stringToBytes(pin, bytes, sizeof bytes);
    return int_result(
        p, bt_reply_pin_session(s32(p[1]), p[4], &a, reinterpret_cast<const u8*>(bytes), count));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "replyAuthorization", "([BII)I", bcc_replyAuth) {
    BtAddr a;
    if (!address_arg(p[1], &a)) return int_result(p, kFailed);
    return int_result(p, bt_reply_authorization(&a, s32(p[2]), p[3]) == 0 ? 0 : kFailed);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "deleteStoredDevice", "([B)I", bcc_deleteStored) {
    BtAddr a;
    return int_result(p, address_arg(p[1], &a) && btstore_delete(&a) ? 0 : kIntFailure);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getStoredDeviceClass", "([B)I", bcc_storedClass) {
    BtAddr a;
    BtDeviceRecord* rec = address_arg(p[1], &a) ? btstore_find(&a) : nullptr;
    u32 cod = rec ? rec->cod : u32(-1);
    if (rec) efree(rec);
    return int_result(p, cod);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getStoredValues", "([B)[S", bcc_storedValues) {
    BtAddr a;
    BtDeviceRecord* rec = address_arg(p[1], &a) ? btstore_find(&a) : nullptr;
    if (!rec) return native_returnObject(p, nullptr);
    u32 n = rec->value_count;
    ObjHandle* array = gc_newArray(kTypeShort, n);
    if (array) {
        memcpy(object_data<u8>(array), reinterpret_cast<const u8*>(rec + 1) + rec->name_length,
               2 * n);
    } else if (!vm_exceptionPending()) {
        vm_throwOutOfMemoryError();
    }
    efree(rec);
    return native_returnObject(p, array);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "setStoredName", "([BLjava/lang/String;)I",
              bcc_setStoredName) {
    BtAddr a;
    if (!address_arg(p[1], &a)) return int_result(p, kIntFailure);
    ObjHandle* s = native_object(p[2]);
    auto* name = static_cast<char*>(emalloc(BTREC_MAX_NAME));
    if (!name || is_error_ptr(name)) return int_result(p, kIntFailure);
    name[0] = 0;
    bool ok = !s || vm_stringToUtf8(s, name, BTREC_MAX_NAME);
    ok = ok && btstore_set_name(&a, name);
    efree(name);
    return int_result(p, ok ? 0 : kIntFailure);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "setStoredFlag", "([BI)I", bcc_setStoredFlag) {
    BtAddr a;
    if (!address_arg(p[1], &a)) return int_result(p, kIntFailure);
    return int_result(p, btstore_set_flags(&a, 1, p[2] != 0) ? 0 : kIntFailure);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getRequestServiceRecord", "([BI)I",
              bcc_requestServiceRecord) {
    BtAddr a;
    return int_result(p, address_arg(p[1], &a) ? bt_node_service_record(&a, s32(p[2])) : 0xFFFF);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getConnectionState", "([B)I", bcc_connState) {
    BtAddr a;
    return int_result(p, address_arg(p[1], &a) ? bt_connection_state(&a) : 0);
}
