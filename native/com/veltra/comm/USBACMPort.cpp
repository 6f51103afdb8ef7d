// com.veltra.comm.USBACMPort and its streams (stack convention): the USB ACM function's port
// "usbacm" as a javax.comm serial port. It has no line settings (fixed answers on the Java
// side) and no modem lines of its own; reads never wait, so the class library waits for data
// between them.
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/comm/serial_natives.h"
#include "ruda/omap/usb/serial/usbserial.h"

using namespace serialnat;

namespace {

UsbSerialPort* A(void* p) {
    return static_cast<UsbSerialPort*>(p);
}

const Driver kAcm = {
    [](void* p, void* b, u32 n) { return usbacm_read(A(p), b, n); },
    [](void* p, const void* b, u32 n) { return usbacm_write(A(p), b, n); },
    [](void* p) { return usbacm_rxcount(A(p)); },
    [](void* p, SerialEvent* e) { return usbacm_get_event(A(p), e); },
    [](void* p, u32 bits, bool on) {
        if (on)
            usbacm_events_enable(A(p), bits);
        else
            usbacm_events_disable(A(p), bits);
    },
};

UsbSerialPort* acm_named(u32 value) {
    return value && value == ptr_word(usbacm_port()) ? usbacm_port() : nullptr;
}

u32* notify_bit(u32* p, u32 type) {
    notify(kAcm, p[0], type, p[1] != 0);
    return p;
}

UsbSerialPort* port_of(u32* p) {
    return A(open_port(p[0]));
}

} // namespace

NATIVE_METHOD("com/veltra/comm/USBACMPort", "openNative", "(I)V", acmPort_open) {
    UsbSerialPort* a = acm_named(p[1]);
    if (!a) {
        vm_throwIllegalArgumentException("no such port");
        return p;
    }
    usbacm_open(a);
    slots(p[0])[kPortRecord] = ptr_word(a);
    return p;
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "closeNative", "()V", acmPort_close) {
    u32* w = slots(p[0]);
    if (!w[kPortClosed] && w[kPortRecord]) usbacm_close(word_ptr<UsbSerialPort>(w[kPortRecord]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "nameOf", "(I)Ljava/lang/String;", acmPort_nameOf) {
    UsbSerialPort* a = acm_named(p[0]);
    const char* name = a ? a->name : "";
    u32 n = 0;
    while (n < sizeof a->name && name[n])
        n++;
    return native_returnObject(p, vm_newStringFromBytes(name, n));
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "setSerialPortParams", "(IIII)V", acmPort_setParams) {
    port_of(p); // any value is taken: the host sets the line
    return p;
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "setFlowControlMode", "(I)V", acmPort_setFlow) {
    port_of(p);
    return p;
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "nextEvent", "()Ljavax/comm/SerialPortEvent;",
              acmPort_nextEvent) {
    return native_returnObject(p, next_event(kAcm, p[0]));
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "eventsOn", "(Z)V", acmPort_eventsOn) {
    events_on(kAcm, p[0], p[1] != 0);
    return p;
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "notifyOnDataAvailable", "(Z)V", acmPort_n1) {
    return notify_bit(p, SERIAL_DATA_AVAILABLE);
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "notifyOnOutputEmpty", "(Z)V", acmPort_n2) {
    return notify_bit(p, SERIAL_OUTPUT_EMPTY);
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "notifyOnCTS", "(Z)V", acmPort_n3) {
    return notify_bit(p, SERIAL_CTS);
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "notifyOnDSR", "(Z)V", acmPort_n4) {
    return notify_bit(p, SERIAL_DSR);
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "notifyOnRingIndicator", "(Z)V", acmPort_n5) {
    return notify_bit(p, SERIAL_RI);
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "notifyOnCarrierDetect", "(Z)V", acmPort_n6) {
    return notify_bit(p, SERIAL_CD);
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "notifyOnOverrunError", "(Z)V", acmPort_n7) {
    return notify_bit(p, SERIAL_OVERRUN);
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "notifyOnParityError", "(Z)V", acmPort_n8) {
    return notify_bit(p, SERIAL_PARITY);
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "notifyOnFramingError", "(Z)V", acmPort_n9) {
    return notify_bit(p, SERIAL_FRAMING);
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "notifyOnBreakInterrupt", "(Z)V", acmPort_n10) {
    return notify_bit(p, SERIAL_BREAK);
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "bytesSent", "()I", acmPort_bytesSent) {
    UsbSerialPort* a = port_of(p);
    return native_return(p, a ? usbacm_tx_total(a) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/USBACMPort", "bytesReceived", "()I", acmPort_bytesReceived) {
    UsbSerialPort* a = port_of(p);
    return native_return(p, a ? usbacm_rx_total(a) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/USBACMInputStream", "readNative", "()I", acmIn_read) {
    return native_return(p, read_byte(kAcm, p[0]));
}

NATIVE_METHOD("com/veltra/comm/USBACMInputStream", "readNative", "([BII)I", acmIn_readRange) {
    return native_return(p, u32(read_range(kAcm, p[0], p[1], s32(p[2]), s32(p[3]))));
}

NATIVE_METHOD("com/veltra/comm/USBACMInputStream", "available", "()I", acmIn_available) {
    return native_return(p, available(kAcm, p[0]));
}

NATIVE_METHOD("com/veltra/comm/USBACMOutputStream", "write", "(I)V", acmOut_write) {
    write_byte(kAcm, p[0], u8(p[1]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/USBACMOutputStream", "write", "([B)V", acmOut_writeArray) {
    write_array(kAcm, p[0], p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/comm/USBACMOutputStream", "write", "([BII)V", acmOut_writeRange) {
    write_range(kAcm, p[0], p[1], s32(p[2]), s32(p[3]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/USBACMOutputStream", "flush", "()V", acmOut_flush) {
    return p; // every write is queued to the host at once
}
