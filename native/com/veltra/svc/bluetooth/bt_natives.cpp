// The Bluetooth natives' shared results, objects and argument readers.
#include "native/com/veltra/svc/bluetooth/bt_natives.h"

#include <string.h>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/vmclass.h"

namespace btnat {

namespace {

ObjHandle* array_of(u32 word, u32 type) {
    ObjHandle* h = word_ptr<ObjHandle>(word);
    if (!h || !handle_is_array(h) || array_type(h) != type) return nullptr;
    return h;
}

} // namespace

bool address_arg(u32 word, BtAddr* out) {
    u32 n = 0;
    u8* b = byte_array(word, &n);
    if (!b || n < 6) return false;
    bt_addr_from_bytes(out, b);
    return true;
}

u8* byte_array(u32 word, u32* length) {
    ObjHandle* h = array_of(word, kTypeByte);
    if (!h) return nullptr;
    *length = handle_array_length(h);
    return object_data<u8>(h);
}

u32* int_array(u32 word, u32* length) {
    ObjHandle* h = array_of(word, kTypeInt);
    if (!h) return nullptr;
    *length = handle_array_length(h);
    return object_data<u32>(h);
}

ObjHandle* new_bytes(const u8* data, u32 n) {
    ObjHandle* a = gc_newArray(kTypeByte, n);
    if (!a) {
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
        return nullptr;
    }
    if (n) memcpy(object_data<u8>(a), data, n);
    return a;
}

ObjHandle* result(u32 bcc, u32 status, u32 value) {
    return vm_newInstanceByName(nullptr, nullptr, "com/veltra/svc/bluetooth/BluetoothResult",
                                "(Lcom/veltra/svc/bluetooth/BCC;II)", word_ptr<ObjHandle>(bcc),
                                status, value);
}

ObjHandle* string_result(u32 bcc, u32 status, ObjHandle* text) {
    return vm_newInstanceByName(nullptr, nullptr, "com/veltra/svc/bluetooth/result/StringRes",
                                "(Lcom/veltra/svc/bluetooth/BCC;ILjava/lang/String;)",
                                word_ptr<ObjHandle>(bcc), status, text);
}

ObjHandle* object_result(u32 bcc, u32 status, u32 value, ObjHandle* object) {
    return vm_newInstanceByName(nullptr, nullptr, "com/veltra/svc/bluetooth/result/ObjectRes",
                                "(Lcom/veltra/svc/bluetooth/BCC;IILjava/lang/Object;)",
                                word_ptr<ObjHandle>(bcc), status, value, object);
}

ObjHandle* array_result(u32 bcc, u32 status, ObjHandle* bytes) {
    return vm_newInstanceByName(nullptr, nullptr, kArrayResClass,
                                "(Lcom/veltra/svc/bluetooth/BCC;I[B)", word_ptr<ObjHandle>(bcc),
                                status, bytes);
}

ObjHandle* l2cap_result(u32 bcc, u32 status, u32 reason, u32 out_mtu, u32 in_mtu,
                        ObjHandle* device) {
    if (!device)
        return vm_newInstanceByName(nullptr, nullptr, "com/veltra/svc/bluetooth/result/L2CAPRes",
                                    "(Lcom/veltra/svc/bluetooth/BCC;IIII)",
                                    word_ptr<ObjHandle>(bcc), status, reason, out_mtu, in_mtu);
    return vm_newInstanceByName(
        nullptr, nullptr, "com/veltra/svc/bluetooth/result/L2CAPRes",
        "(Lcom/veltra/svc/bluetooth/BCC;IIIILjavax/bluetooth/RemoteDevice;)",
        word_ptr<ObjHandle>(bcc), status, reason, out_mtu, in_mtu, device);
}

ObjHandle* address_text(const BtAddr* a) {
    u32 words[2];
    memcpy(words, a, sizeof words);
    char text[13];
    bt_addr_to_text(words[0], words[1], text);
    return vm_newStringFromBytes(text, 12);
}

ObjHandle* remote_device_of_text(ObjHandle* text) {
    if (!text) return nullptr;
    return vm_newInstanceByName(kSkipAccessChecks, nullptr, "javax/bluetooth/RemoteDevice",
                                "(Ljava/lang/String;)", text);
}

ObjHandle* remote_device(const BtAddr* a) {
    return remote_device_of_text(address_text(a));
}

ObjHandle* device_class(u32 cod) {
    return vm_newInstanceByName(nullptr, nullptr, "javax/bluetooth/DeviceClass", "(I)", cod);
}

} // namespace btnat
