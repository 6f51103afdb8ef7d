// com.veltra.os.UsbMode natives (stack convention): the USB device port's function set, the
// Ethernet address its network function uses and whether a host is connected. Instance word 6
// is the network function's interface record.
#include <cstring>

#include "native/stub_preamble.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/usb.h"

namespace {

constexpr u32 kRecordWord = 6;
constexpr u32 kNetworkMode = 3;
constexpr u32 kAddressLength = 6;

EtherIf* record_of(u32 receiver) {
    return word_ptr<EtherIf>(native_fields(native_object(receiver))[kRecordWord]);
}

} // namespace

NATIVE_METHOD("com/veltra/os/UsbMode", "networkRecord", "()I", usbmode_networkRecord) {
    return native_return(p, ptr_word(&usb_eth.ifc));
}

NATIVE_METHOD("com/veltra/os/UsbMode", "setMode", "(I)V", usbmode_setMode) {
    if (p[1] != kNetworkMode) {
        vm_throwIllegalArgumentException("mode");
        return p;
    }
    usb_set_mode(record_of(p[0]), kNetworkMode);
    return p;
}

// An array shorter than the address (or none) is refused before anything is read.
NATIVE_METHOD("com/veltra/os/UsbMode", "setEthernetAddress", "([B)V", usbmode_setEthernetAddress) {
    ObjHandle* address = native_object(p[1]);
    if (!address) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    if (handle_array_length(address) != kAddressLength) {
        vm_throwIllegalArgumentException("address");
        return p;
    }
    EtherIf* record = record_of(p[0]);
    if (record) memcpy(record->own_hw, object_data<u8>(address), kAddressLength);
    return p;
}

NATIVE_METHOD("com/veltra/os/UsbMode", "isConnected", "()Z", usbmode_isConnected) {
    return native_return(p, usb_drv.connected ? 1 : 0);
}
