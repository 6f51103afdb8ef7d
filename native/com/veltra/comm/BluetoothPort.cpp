// com.veltra.comm.BluetoothPort and its streams (stack convention): the Bluetooth modem port as
// a javax.comm serial port over the Bluetooth serial port's calls. The port exists while a
// remote device is connected to the modem service ("BluetoothDUNPort" "OSAdd").
#include "bluetooth/btport.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/comm/serial_natives.h"
#include "ruda/omap/uart-omap/uart.h"

using namespace serialnat;

namespace {

static_assert(BTPORT_CTS == SERIAL_LINE_CTS && BTPORT_DSR == SERIAL_LINE_DSR &&
              BTPORT_RI == SERIAL_LINE_RI && BTPORT_CD == SERIAL_LINE_CD &&
              BTPORT_DTR == SERIAL_LINE_DTR && BTPORT_RTS == SERIAL_LINE_RTS);

BluetoothPort* B(void* p) {
    return static_cast<BluetoothPort*>(p);
}

// A read or write that fails with the link gone or the wait interrupted: the family's codes.
u32 family_result(u32 r) {
    return r == BTPORT_E_INTERRUPTED ? UART_E_INTERRUPTED : r;
}

const Driver kBt = {
    [](void* p, void* b, u32 n) { return family_result(btport_read(B(p), b, n)); },
    [](void* p, const void* b, u32 n) { return family_result(btport_write(B(p), b, n)); },
    [](void* p) { return btport_available(B(p)); },
    [](void* p, SerialEvent* e) { return btport_get_event(B(p), e); },
    [](void* p, u32 bits, bool on) {
        if (on)
            btport_events_enable(B(p), bits);
        else
            btport_events_disable(B(p), bits);
    },
};

// The port record of the port object, or null with "Port Closed" raised.
BluetoothPort* port_of(u32* p) {
    return B(open_port(p[0]));
}

// The modem port when the Java int names it: Java cannot hand us another pointer.
BluetoothPort* btport_named(u32 value) {
    BluetoothPort* m = btport_modem();
    return m && value == ptr_word(m) ? m : nullptr;
}

u32* line(u32* p, u32 mask) {
    BluetoothPort* u = port_of(p);
    return native_return(p, u && (btport_getsignals(u) & mask) ? 1u : 0u);
}

u32* notify_bit(u32* p, u32 type) {
    notify(kBt, p[0], type, p[1] != 0);
    return p;
}

} // namespace

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "openNative", "(I)V", btPort_open) {
    BluetoothPort* u = btport_named(p[1]);
    if (!u) {
        vm_throwIllegalArgumentException("no such port");
        return p;
    }
    btport_open(u);
    u32* w = slots(p[0]);
    w[kPortRecord] = ptr_word(u);
    w[kPortClosed] = 0;
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "closeNative", "()V", btPort_close) {
    u32* w = slots(p[0]);
    if (!w[kPortClosed] && w[kPortRecord]) btport_close(word_ptr<BluetoothPort>(w[kPortRecord]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "nameOf", "(I)Ljava/lang/String;", btPort_nameOf) {
    BluetoothPort* u = btport_named(p[0]);
    const char* name = u ? btport_name(u) : "";
    u32 n = 0;
    while (n < sizeof u->name && name[n])
        n++;
    return native_returnObject(p, vm_newStringFromBytes(name, n));
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "enableReceiveTimeout", "(I)V",
              btPort_enableTimeout) {
    BluetoothPort* u = port_of(p);
    if (!u) return p;
    if (s32(p[1]) < 0) {
        unsupported("Invalid timeout");
        return p;
    }
    btport_set_timeout(u, s32(p[1]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "disableReceiveTimeout", "()V",
              btPort_disableTimeout) {
    if (BluetoothPort* u = port_of(p)) btport_set_timeout(u, -1);
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "getReceiveTimeout", "()I", btPort_getTimeout) {
    BluetoothPort* u = port_of(p);
    return native_return(p, u ? u32(btport_gettimeout(u)) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "getBaudRate", "()I", btPort_getBaud) {
    BluetoothPort* u = port_of(p);
    return native_return(p, u ? btport_getbaud(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "getDataBits", "()I", btPort_getDataBits) {
    BluetoothPort* u = port_of(p);
    return native_return(p, u ? btport_getdatabits(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "getStopBits", "()I", btPort_getStopBits) {
    BluetoothPort* u = port_of(p);
    return native_return(p, u ? btport_getstopbits(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "getParity", "()I", btPort_getParity) {
    BluetoothPort* u = port_of(p);
    return native_return(p, u ? btport_getparity(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "setFlowControlMode", "(I)V", btPort_setFlow) {
    BluetoothPort* u = port_of(p);
    if (!u) return p;
    if (p[1] != 0 && p[1] != 3) {
        unsupported(kFlowMessage);
        return p;
    }
    btport_setflow(u, u8(p[1]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "getFlowControlMode", "()I", btPort_getFlow) {
    BluetoothPort* u = port_of(p);
    return native_return(p, u ? btport_getflow(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "sendBreak", "(I)V", btPort_sendBreak) {
    if (BluetoothPort* u = port_of(p)) btport_break(u);
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "setSerialPortParams", "(IIII)V", btPort_setParams) {
    BluetoothPort* u = port_of(p);
    if (!u) return p;
    btport_setparams(u, p[1], p[2], p[3], p[4]);
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "setDTR", "(Z)V", btPort_setDTR) {
    if (BluetoothPort* u = port_of(p)) btport_setsignals(u, BTPORT_DTR, p[1] ? BTPORT_DTR : 0u);
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "setRTS", "(Z)V", btPort_setRTS) {
    if (BluetoothPort* u = port_of(p)) btport_setsignals(u, BTPORT_RTS, p[1] ? BTPORT_RTS : 0u);
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "isCD", "()Z", btPort_isCD) {
    return line(p, SERIAL_LINE_CD);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "isDSR", "()Z", btPort_isDSR) {
    return line(p, SERIAL_LINE_DSR);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "isRI", "()Z", btPort_isRI) {
    return line(p, SERIAL_LINE_RI);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "isRTS", "()Z", btPort_isRTS) {
    return line(p, SERIAL_LINE_RTS);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "isDTR", "()Z", btPort_isDTR) {
    return line(p, SERIAL_LINE_DTR);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "isCTS", "()Z", btPort_isCTS) {
    return line(p, SERIAL_LINE_CTS);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "nextEvent", "()Ljavax/comm/SerialPortEvent;",
              btPort_nextEvent) {
    return native_returnObject(p, next_event(kBt, p[0]));
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "eventsOn", "(Z)V", btPort_eventsOn) {
    events_on(kBt, p[0], p[1] != 0);
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "notifyOnDataAvailable", "(Z)V", btPort_n1) {
    return notify_bit(p, SERIAL_DATA_AVAILABLE);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "notifyOnOutputEmpty", "(Z)V", btPort_n2) {
    return notify_bit(p, SERIAL_OUTPUT_EMPTY);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "notifyOnCTS", "(Z)V", btPort_n3) {
    return notify_bit(p, SERIAL_CTS);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "notifyOnDSR", "(Z)V", btPort_n4) {
    return notify_bit(p, SERIAL_DSR);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "notifyOnRingIndicator", "(Z)V", btPort_n5) {
    return notify_bit(p, SERIAL_RI);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "notifyOnCarrierDetect", "(Z)V", btPort_n6) {
    return notify_bit(p, SERIAL_CD);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "notifyOnOverrunError", "(Z)V", btPort_n7) {
    return notify_bit(p, SERIAL_OVERRUN);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "notifyOnParityError", "(Z)V", btPort_n8) {
    return notify_bit(p, SERIAL_PARITY);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "notifyOnFramingError", "(Z)V", btPort_n9) {
    return notify_bit(p, SERIAL_FRAMING);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "notifyOnBreakInterrupt", "(Z)V", btPort_n10) {
    return notify_bit(p, SERIAL_BREAK);
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "bytesSent", "()I", btPort_bytesSent) {
    BluetoothPort* u = port_of(p);
    return native_return(p, u ? btport_sent_count(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/BluetoothPort", "bytesReceived", "()I", btPort_bytesReceived) {
    BluetoothPort* u = port_of(p);
    return native_return(p, u ? btport_received_count(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/BluetoothInputStream", "read", "()I", btIn_read) {
    return native_return(p, read_byte(kBt, p[0]));
}

NATIVE_METHOD("com/veltra/comm/BluetoothInputStream", "read", "([B)I", btIn_readArray) {
    return native_return(p, u32(read_array(kBt, p[0], p[1])));
}

NATIVE_METHOD("com/veltra/comm/BluetoothInputStream", "read", "([BII)I", btIn_readRange) {
    return native_return(p, u32(read_range(kBt, p[0], p[1], s32(p[2]), s32(p[3]))));
}

NATIVE_METHOD("com/veltra/comm/BluetoothInputStream", "skip", "(J)J", btIn_skip) {
    return native_returnLong(p, skip(kBt, p[0], native_long(p + 1)));
}

NATIVE_METHOD("com/veltra/comm/BluetoothInputStream", "available", "()I", btIn_available) {
    return native_return(p, available(kBt, p[0]));
}

NATIVE_METHOD("com/veltra/comm/BluetoothOutputStream", "write", "(I)V", btOut_write) {
    write_byte(kBt, p[0], u8(p[1]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothOutputStream", "write", "([B)V", btOut_writeArray) {
    write_array(kBt, p[0], p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothOutputStream", "write", "([BII)V", btOut_writeRange) {
    write_range(kBt, p[0], p[1], s32(p[2]), s32(p[3]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/BluetoothOutputStream", "flush", "()V", btOut_flush) {
    u32* w = slots(p[0]);
    if (!w[kOutRecord])
        vm_throwIOException("port not open");
    else
        btport_flush(word_ptr<BluetoothPort>(w[kOutRecord]));
    return p;
}
