// com.veltra.svc.obex.ObexTransports (stack convention, static natives): the USB and IrDA OBEX
// service threads over their ports. A port is named by its handle, which must be the device
// layer's own port: Java cannot hand us another pointer.
#include "bluetooth/obex/obex_serial.h"
#include "native/stub_preamble.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/port/irdrv/irdrv.h"

namespace {

UsbSerialPort* usb_named(u32 handle) {
    UsbSerialPort* port = usbobex_port();
    return handle && port && handle == ptr_word(port) ? port : nullptr;
}

} // namespace

NATIVE_METHOD("com/veltra/svc/obex/ObexTransports", "usbPrepare", "()V", obexUsbPrepare) {
    obex_serial_prepare(&obex_usb);
    return p;
}

NATIVE_METHOD("com/veltra/svc/obex/ObexTransports", "usbStart", "(I)V", obexUsbStart) {
    if (UsbSerialPort* port = usb_named(p[0])) obex_usb_start(port); // once a thread runs: nothing
    return p;
}

NATIVE_METHOD("com/veltra/svc/obex/ObexTransports", "usbStop", "(I)V", obexUsbStop) {
    if (UsbSerialPort* port = usb_named(p[0])) obex_usb_stop(port); // no thread: nothing
    return p;
}

NATIVE_METHOD("com/veltra/svc/obex/ObexTransports", "irdaPrepare", "()V", obexIrdaPrepare) {
    obex_serial_prepare(&obex_irda);
    return p;
}

// The IrOBEX port the handle names is taken from the IrDA driver for the thread.
NATIVE_METHOD("com/veltra/svc/obex/ObexTransports", "irdaStart", "(I)V", obexIrdaStart) {
    if (obex_irda_running()) return p;
    IrPort* port = irdrv_open_obex();
    if (port && p[0] == ptr_word(port))
        obex_irda_start(port);
    else if (port)
        irdrv_release_obex();
    return p;
}

NATIVE_METHOD("com/veltra/svc/obex/ObexTransports", "irdaStop", "(I)V", obexIrdaStop) {
    obex_irda_stop(nullptr);
    return p;
}
