// com.veltra.comm.IrCOMMPort and its streams (stack convention): the IrDA device layer's
// "IrCOMMPort" as a javax.comm serial port. The port exists while an IrCOMM connection is up;
// its reads never wait and its writes take what the link has frames for, so the class library
// waits between them.
#include <cstring>

#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/comm/serial_natives.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/irdrv/irdrv.h"

using namespace serialnat;

namespace {

IrPort* I(void* p) {
    return static_cast<IrPort*>(p);
}

const Driver kIr = {
    [](void* p, void* b, u32 n) { return irport_read(I(p), b, n); },
    [](void* p, const void* b, u32 n) { return irport_write(I(p), b, n); },
    [](void* p) { return irport_rx_count(I(p)); },
    [](void* p, SerialEvent* e) { return irport_get_event(I(p), e); },
    [](void* p, u32 bits, bool on) {
        if (on)
            irport_events_enable(I(p), bits);
        else
            irport_events_disable(I(p), bits);
    },
};

// The device layer's IrCOMM port when the value names it: Java cannot hand us another pointer.
IrPort* ircomm_named(u32 value) {
    IrPort* p = g_irdrv.ircomm;
    return value && p && value == ptr_word(p) ? p : nullptr;
}

IrPort* port_of(u32* p) {
    return I(open_port(p[0]));
}

u32* notify_bit(u32* p, u32 type) {
    notify(kIr, p[0], type, p[1] != 0);
    return p;
}

u32* signal(u32* p, u32 bit) {
    IrPort* r = port_of(p);
    return native_return(p, r && irport_getsignals(r, bit) ? 1u : 0u);
}

u32* set_control(u32* p, u32 bit) {
    if (IrPort* r = port_of(p)) irport_setcontrol(r, bit, p[1] ? bit : 0u);
    return p;
}

u32* line_value(u32* p, u32 (*get)(IrPort*)) {
    IrPort* r = port_of(p);
    return native_return(p, r ? get(r) : u32(-1));
}

IrPort* stream_port(u32 stream, u32 slot) {
    u32* w = slots(stream);
    return w ? word_ptr<IrPort>(w[slot]) : nullptr;
}

} // namespace

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "openNative", "(I)V", irPort_open) {
    IrPort* r = ircomm_named(p[1]);
    if (!r || !r->in_use) {
        vm_throwIllegalStateException("Irda failed to establish connection");
        return p;
    }
    u32* w = slots(p[0]);
    w[kPortRecord] = ptr_word(r);
    w[kPortClosed] = 0;
    return p;
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "closeNative", "()V", irPort_close) {
    u32* w = slots(p[0]);
    if (!w[kPortClosed] && w[kPortRecord]) irdrv_close();
    return p;
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "nameOf", "(I)Ljava/lang/String;", irPort_nameOf) {
    IrPort* r = ircomm_named(p[0]);
    u32 n = 0;
    while (r && n < sizeof r->name && r->name[n])
        n++;
    return native_returnObject(p, vm_newStringFromBytes(r ? r->name : "", n));
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "getBaudRate", "()I", irPort_getBaud) {
    return line_value(p, irport_getbaud);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "getDataBits", "()I", irPort_getDataBits) {
    return line_value(p, irport_getdatabits);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "getStopBits", "()I", irPort_getStopBits) {
    return line_value(p, irport_getstopbits);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "getParity", "()I", irPort_getParity) {
    return line_value(p, irport_getparity);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "getFlowControlMode", "()I", irPort_getFlow) {
    return line_value(p, irport_getflow);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "setFlowControlMode", "(I)V", irPort_setFlow) {
    IrPort* r = port_of(p);
    if (!r) return p;
    if (p[1] != 0 && p[1] != 3) {
        unsupported(kFlowMessage);
        return p;
    }
    irport_setflow(r, p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "setSerialPortParams", "(IIII)V", irPort_setParams) {
    IrPort* r = port_of(p);
    if (!r) return p;
    if (const char* why = irport_checkbaud(r, p[1])) unsupported(why);
    return p;
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "sendBreak", "(I)V", irPort_sendBreak) {
    if (IrPort* r = port_of(p)) irport_sendbreak(r, p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "setDTR", "(Z)V", irPort_setDTR) {
    return set_control(p, SERIAL_LINE_DTR);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "setRTS", "(Z)V", irPort_setRTS) {
    return set_control(p, SERIAL_LINE_RTS);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "isCD", "()Z", irPort_isCD) {
    return signal(p, SERIAL_LINE_CD);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "isDSR", "()Z", irPort_isDSR) {
    return signal(p, SERIAL_LINE_DSR);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "isRI", "()Z", irPort_isRI) {
    return signal(p, SERIAL_LINE_RI);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "isCTS", "()Z", irPort_isCTS) {
    return signal(p, SERIAL_LINE_CTS);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "isDTR", "()Z", irPort_isDTR) {
    return signal(p, SERIAL_LINE_DTR);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "isRTS", "()Z", irPort_isRTS) {
    return signal(p, SERIAL_LINE_RTS);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "nextEvent", "()Ljavax/comm/SerialPortEvent;",
              irPort_nextEvent) {
    return native_returnObject(p, next_event(kIr, p[0]));
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "eventsOn", "(Z)V", irPort_eventsOn) {
    events_on(kIr, p[0], p[1] != 0);
    return p;
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "notifyOnDataAvailable", "(Z)V", irPort_n1) {
    return notify_bit(p, SERIAL_DATA_AVAILABLE);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "notifyOnOutputEmpty", "(Z)V", irPort_n2) {
    return notify_bit(p, SERIAL_OUTPUT_EMPTY);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "notifyOnCTS", "(Z)V", irPort_n3) {
    return notify_bit(p, SERIAL_CTS);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "notifyOnDSR", "(Z)V", irPort_n4) {
    return notify_bit(p, SERIAL_DSR);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "notifyOnRingIndicator", "(Z)V", irPort_n5) {
    return notify_bit(p, SERIAL_RI);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "notifyOnCarrierDetect", "(Z)V", irPort_n6) {
    return notify_bit(p, SERIAL_CD);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "notifyOnOverrunError", "(Z)V", irPort_n7) {
    return notify_bit(p, SERIAL_OVERRUN);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "notifyOnParityError", "(Z)V", irPort_n8) {
    return notify_bit(p, SERIAL_PARITY);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "notifyOnFramingError", "(Z)V", irPort_n9) {
    return notify_bit(p, SERIAL_FRAMING);
}

NATIVE_METHOD("com/veltra/comm/IrCOMMPort", "notifyOnBreakInterrupt", "(Z)V", irPort_n10) {
    return notify_bit(p, SERIAL_BREAK);
}

// The input stream: exactly one byte answers a byte read, anything else -1.
NATIVE_METHOD("com/veltra/comm/IrCOMMInputStream", "readNative", "()I", irIn_read) {
    IrPort* r = stream_port(p[0], kInRecord);
    u8 b;
    return native_return(p, r && irport_read(r, &b, 1) == 1 ? u32(b) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/IrCOMMInputStream", "readNative", "([BII)I", irIn_readRange) {
    return native_return(p, u32(read_range(kIr, p[0], p[1], s32(p[2]), s32(p[3]))));
}

NATIVE_METHOD("com/veltra/comm/IrCOMMInputStream", "available", "()I", irIn_available) {
    return native_return(p, available(kIr, p[0]));
}

// The output stream: the bytes of the range the link took (0 while it has no free frame), or
// -1 with InterruptedIOException "Operation interrupted" once the connection refused them.
NATIVE_METHOD("com/veltra/comm/IrCOMMOutputStream", "writeNative", "([BII)I", irOut_write) {
    IrPort* r = stream_port(p[0], kOutRecord);
    const ObjHandle* a = native_object(p[1]);
    s32 offset = s32(p[2]), length = s32(p[3]);
    if (!a || offset < 0 || length < 0 || u32(offset) + u32(length) > handle_array_length(a)) {
        vm_throwByClassName(nullptr, "java/lang/IndexOutOfBoundsException", nullptr);
        return native_return(p, u32(-1));
    }
    u8 buffer[512];
    u32 want = u32(length) < sizeof buffer ? u32(length) : u32(sizeof buffer);
    memcpy(buffer, native_fields<u8>(a) + offset, want);
    u32 n = r ? irport_write(r, buffer, want) : IRPORT_E_INTERRUPTED;
    if (is_error(n) || n > want) {
        vm_throwInterruptedIOException("Operation interrupted");
        return native_return(p, u32(-1));
    }
    return native_return(p, n);
}
