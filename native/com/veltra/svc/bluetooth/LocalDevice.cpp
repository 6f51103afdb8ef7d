// The local device and discovery natives of com.veltra.svc.bluetooth.BCC (stack convention):
// start-up, the handset's name, address, class of device and scan modes, Java inquiries and
// device discoveries, and the diagnostic hooks.
#include "bluetooth/bt_console.h"
#include "bluetooth/bt_link.h"
#include "bluetooth/bt_request.h"
#include "bluetooth/bt_sdp.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/btport.h"
#include "bluetooth/btreq.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/svc/bluetooth/bt_natives.h"
#include "native/stub_preamble.h"

using namespace btnat;

namespace {

constexpr u32 kGeneralAccess = 0x9E8B33;
constexpr u32 kMaxName = 248;

// The Java access mode as the service's discoverable mode.
s32 discoverable_mode(u32 access) {
    if (access == 0) return 2;
    if (access == kGeneralAccess) return 1;
    return 255;
}

} // namespace

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "initBluetooth", "()I", bcc_initBluetooth) {
    return native_return(p, bt_init_system());
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "startSerialProfiles", "()I", bcc_startSerial) {
    bt_start_serial_profiles();
    return native_return(p, 0);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "btNoOp", "(I)I", bcc_btNoOp) {
    return native_return(p, bt_noop());
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "disconnectAllLinks", "()I", bcc_disconnectAll) {
    bt_disconnect_all();
    return native_return(p, 0);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "setScanModes", "(II)I", bcc_setScanModes) {
    return native_return(p, bt_set_modes(s32(p[1]), s32(p[2])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "setLocalName", "(Ljava/lang/String;)I",
              bcc_setLocalName) {
    ObjHandle* s = native_object(p[1]);
    u32 count = 0;
    if (!s || !vm_stringChars(s, &count) || count == 0) return native_return(p, 0);
    // Modified UTF-8 of up to 248 bytes: a char takes at most three.
    char name[kMaxName + 4];
    if (!vm_stringToUtf8(s, name, kMaxName + 1)) return native_return(p, kIntFailure);
    return native_return(p, bt_set_local_name(name));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "setLocalDeviceClass", "(I)I", bcc_setClass) {
    return native_return(p, bt_set_device_class(p[1]));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "btZero", "()I", bcc_btZero) {
    return native_return(p, 0);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getLocalName",
              "()Lcom/veltra/svc/bluetooth/result/StringRes;", bcc_getLocalName) {
    char name[260];
    u32 st = bt_get_local_name(name);
    ObjHandle* text = st == 0 ? vm_newStringFromUtf8(name) : nullptr;
    return native_returnObject(p, string_result(p[0], st == 0 ? 0 : kFailed, text));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getLocalAddress",
              "()Lcom/veltra/svc/bluetooth/result/StringRes;", bcc_getLocalAddress) {
    char text[16];
    u32 st = bt_get_local_address(text);
    ObjHandle* s = st == 0 ? vm_newStringFromBytes(text, 12) : nullptr;
    return native_returnObject(p, string_result(p[0], st, s));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getLocalDeviceClass",
              "()Lcom/veltra/svc/bluetooth/result/ObjectRes;", bcc_getLocalClass) {
    u32 cod = 0;
    u32 st = bt_get_device_class(&cod);
    ObjHandle* c = st == 0 ? device_class(cod) : nullptr;
    return native_returnObject(p, object_result(p[0], st, 0, c));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "setDiscoverable",
              "(I)Lcom/veltra/svc/bluetooth/BluetoothResult;", bcc_setDiscoverable) {
    return native_returnObject(p, result(p[0], bt_set_modes(-1, discoverable_mode(p[1]))));
}

NATIVE_METHOD(
    "com/veltra/svc/bluetooth/BCC", "startInquiry",
    "(IILcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
    bcc_startInquiry) {
    return native_returnObject(p, result(p[0], bt_inquiry_start(s32(p[1]), p[2], p[3])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "cancelInquiry",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;)Lcom/veltra/svc/bluetooth/BluetoothResult;",
              bcc_cancelInquiry) {
    return native_returnObject(p, result(p[0], bt_inquiry_cancel(s32(p[1]), p[2])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "startDeviceDiscovery",
              "(IILcom/veltra/svc/bluetooth/USChAsyncEP;I)I", bcc_startDiscovery) {
    return native_return(p, bt_discovery_start(s32(p[1]), p[2] & 0xFF, p[4], p[3]));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "cancelDeviceDiscovery",
              "(ILcom/veltra/svc/bluetooth/USChAsyncEP;)I", bcc_cancelDiscovery) {
    return native_return(p, bt_discovery_cancel(s32(p[1]), p[2]));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "getLocalServiceName", "(I)Ljava/lang/String;",
              bcc_getLocalServiceName) {
    char name[256];
    if (bt_service_name(p[1], name) != 0) return native_returnObject(p, nullptr);
    u32 n = 0;
    while (name[n])
        n++;
    return native_returnObject(p, vm_newStringFromBytes(name, n));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "profileFlag", "(I)I", bcc_profileFlag) {
    static const u8 kFlags[6] = {1, 1, 0, 0, 1, 1};
    s32 i = s32(p[1]);
    return native_return(p, i >= 0 && i < 6 ? kFlags[i] : u32(-1));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "newRemoteDevice",
              "(Ljava/lang/String;)Ljavax/bluetooth/RemoteDevice;", bcc_newRemoteDevice) {
    return native_returnObject(p, remote_device_of_text(native_object(p[0])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "dumpBluetoothState", "()V", bcc_dumpState) {
    bt_dump_state(0);
    return p;
}

NATIVE_METHOD("com/veltra/svc/bluetooth/BCC", "stackProfiling", "(I)V", bcc_stackProfiling) {
    sched_dump_profiling(char(p[1]));
    return p;
}
