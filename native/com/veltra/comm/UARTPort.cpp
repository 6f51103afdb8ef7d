// com.veltra.comm.UARTPort and its streams (stack convention): the board's UARTs "BTUART" and
// "COM2" as javax.comm serial ports over the UART driver's calls.
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/comm/serial_natives.h"
#include "ruda/omap/uart-omap/uart.h"

using namespace serialnat;

namespace {

UartPort* U(void* p) {
    return static_cast<UartPort*>(p);
}

const Driver kUart = {
    [](void* p, void* b, u32 n) { return uart_read(U(p), b, n); },
    [](void* p, const void* b, u32 n) { return uart_write(U(p), b, n); },
    [](void* p) { return uart_rxcount(U(p)); },
    [](void* p, SerialEvent* e) { return uart_get_event(U(p), e); },
    [](void* p, u32 bits, bool on) {
        if (on)
            uart_events_enable(U(p), bits);
        else
            uart_events_disable(U(p), bits);
    },
};

// The port record of the port object, or null with "Port Closed" raised.
UartPort* port_of(u32* p) {
    return U(open_port(p[0]));
}

// The record a Java int names when it is one of the board's UART ports.
UartPort* uart_named(u32 value) {
    for (u32 i = 0; i < UART_PORTS; i++)
        if (uart_port(i) && ptr_word(uart_port(i)) == value) return uart_port(i);
    return nullptr;
}

u32* line(u32* p, u32 mask) {
    UartPort* u = port_of(p);
    return native_return(p, u ? (uart_get_lines(u, mask) ? 1 : 0) : 1);
}

u32* notify_bit(u32* p, u32 type) {
    notify(kUart, p[0], type, p[1] != 0);
    return p;
}

} // namespace

NATIVE_METHOD("com/veltra/comm/UARTPort", "openNative", "(I)V", uartPort_open) {
    UartPort* u = uart_named(p[1]);
    if (!u) {
        vm_throwIllegalArgumentException("no such port");
        return p;
    }
    UartPort* opened = uart_open(u);
    slots(p[0])[kPortRecord] = ptr_word(opened);
    if (!opened) vm_throwIllegalStateException("Port Closed");
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "closeNative", "()V", uartPort_close) {
    u32* w = slots(p[0]);
    if (!w[kPortClosed] && w[kPortRecord]) uart_close(word_ptr<UartPort>(w[kPortRecord]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "nameOf", "(I)Ljava/lang/String;", uartPort_nameOf) {
    UartPort* u = uart_named(p[0]);
    const char* name = u ? u->name : "";
    u32 n = 0;
    while (n < sizeof u->name && name[n])
        n++;
    return native_returnObject(p, vm_newStringFromBytes(name, n));
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "enableReceiveTimeout", "(I)V", uartPort_enableTimeout) {
    UartPort* u = port_of(p);
    if (!u) return p;
    if (s32(p[1]) < 0) {
        unsupported("Invalid timeout");
        return p;
    }
    uart_settimeout(u, s32(p[1]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "disableReceiveTimeout", "()V", uartPort_disableTimeout) {
    if (UartPort* u = port_of(p)) uart_settimeout(u, -1);
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "getReceiveTimeout", "()I", uartPort_getTimeout) {
    UartPort* u = port_of(p);
    return native_return(p, u ? u32(uart_gettimeout(u)) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "getBaudRate", "()I", uartPort_getBaud) {
    UartPort* u = port_of(p);
    return native_return(p, u ? uart_getbaud(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "getDataBits", "()I", uartPort_getDataBits) {
    UartPort* u = port_of(p);
    return native_return(p, u ? uart_getdatabits(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "getStopBits", "()I", uartPort_getStopBits) {
    UartPort* u = port_of(p);
    return native_return(p, u ? uart_getstopbits(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "getParity", "()I", uartPort_getParity) {
    UartPort* u = port_of(p);
    return native_return(p, u ? uart_getparity(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "setFlowControlMode", "(I)V", uartPort_setFlow) {
    UartPort* u = port_of(p);
    if (!u) return p;
    if (p[1] != 0 && p[1] != 3) {
        unsupported(kFlowMessage);
        return p;
    }
    uart_setflow(u, p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "getFlowControlMode", "()I", uartPort_getFlow) {
    UartPort* u = port_of(p);
    return native_return(p, u ? uart_getflow(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "sendBreak", "(I)V", uartPort_sendBreak) {
    if (UartPort* u = port_of(p)) uart_sendbreak(u, p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "setSerialPortParams", "(IIII)V", uartPort_setParams) {
    UartPort* u = port_of(p);
    if (!u) return p;
    if (const char* why = uart_configure(u, p[1], p[2], p[3], p[4])) unsupported(why);
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "setDTR", "(Z)V", uartPort_setDTR) {
    if (UartPort* u = port_of(p))
        uart_set_lines(u, SERIAL_LINE_DTR, p[1] ? u32(SERIAL_LINE_DTR) : 0u);
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "setRTS", "(Z)V", uartPort_setRTS) {
    if (UartPort* u = port_of(p))
        uart_set_lines(u, SERIAL_LINE_RTS, p[1] ? u32(SERIAL_LINE_RTS) : 0u);
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "isCD", "()Z", uartPort_isCD) {
    return line(p, SERIAL_LINE_CD);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "isDSR", "()Z", uartPort_isDSR) {
    return line(p, SERIAL_LINE_DSR);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "isRI", "()Z", uartPort_isRI) {
    return line(p, SERIAL_LINE_RI);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "isRTS", "()Z", uartPort_isRTS) {
    return line(p, SERIAL_LINE_RTS);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "isDTR", "()Z", uartPort_isDTR) {
    return line(p, SERIAL_LINE_DTR);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "isCTS", "()Z", uartPort_isCTS) {
    return line(p, SERIAL_LINE_CTS);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "nextEvent", "()Ljavax/comm/SerialPortEvent;",
              uartPort_nextEvent) {
    return native_returnObject(p, next_event(kUart, p[0]));
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "eventsOn", "(Z)V", uartPort_eventsOn) {
    events_on(kUart, p[0], p[1] != 0);
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "notifyOnDataAvailable", "(Z)V", uartPort_n1) {
    return notify_bit(p, SERIAL_DATA_AVAILABLE);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "notifyOnOutputEmpty", "(Z)V", uartPort_n2) {
    return notify_bit(p, SERIAL_OUTPUT_EMPTY);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "notifyOnCTS", "(Z)V", uartPort_n3) {
    return notify_bit(p, SERIAL_CTS);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "notifyOnDSR", "(Z)V", uartPort_n4) {
    return notify_bit(p, SERIAL_DSR);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "notifyOnRingIndicator", "(Z)V", uartPort_n5) {
    return notify_bit(p, SERIAL_RI);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "notifyOnCarrierDetect", "(Z)V", uartPort_n6) {
    return notify_bit(p, SERIAL_CD);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "notifyOnOverrunError", "(Z)V", uartPort_n7) {
    return notify_bit(p, SERIAL_OVERRUN);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "notifyOnParityError", "(Z)V", uartPort_n8) {
    return notify_bit(p, SERIAL_PARITY);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "notifyOnFramingError", "(Z)V", uartPort_n9) {
    return notify_bit(p, SERIAL_FRAMING);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "notifyOnBreakInterrupt", "(Z)V", uartPort_n10) {
    return notify_bit(p, SERIAL_BREAK);
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "bytesSent", "()I", uartPort_bytesSent) {
    UartPort* u = port_of(p);
    return native_return(p, u ? uart_take_tx_count(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/UARTPort", "bytesReceived", "()I", uartPort_bytesReceived) {
    UartPort* u = port_of(p);
    return native_return(p, u ? uart_take_rx_count(u) : u32(-1));
}

NATIVE_METHOD("com/veltra/comm/UARTInputStream", "read", "()I", uartIn_read) {
    return native_return(p, read_byte(kUart, p[0]));
}

NATIVE_METHOD("com/veltra/comm/UARTInputStream", "read", "([B)I", uartIn_readArray) {
    return native_return(p, u32(read_array(kUart, p[0], p[1])));
}

NATIVE_METHOD("com/veltra/comm/UARTInputStream", "read", "([BII)I", uartIn_readRange) {
    return native_return(p, u32(read_range(kUart, p[0], p[1], s32(p[2]), s32(p[3]))));
}

NATIVE_METHOD("com/veltra/comm/UARTInputStream", "skip", "(J)J", uartIn_skip) {
    return native_returnLong(p, skip(kUart, p[0], native_long(p + 1)));
}

NATIVE_METHOD("com/veltra/comm/UARTInputStream", "available", "()I", uartIn_available) {
    return native_return(p, available(kUart, p[0]));
}

NATIVE_METHOD("com/veltra/comm/UARTOutputStream", "write", "(I)V", uartOut_write) {
    write_byte(kUart, p[0], u8(p[1]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTOutputStream", "write", "([B)V", uartOut_writeArray) {
    write_array(kUart, p[0], p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTOutputStream", "write", "([BII)V", uartOut_writeRange) {
    write_range(kUart, p[0], p[1], s32(p[2]), s32(p[3]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/UARTOutputStream", "flush", "()V", uartOut_flush) {
    u32* w = slots(p[0]);
    if (!w[kOutRecord])
        vm_throwIOException("port not open");
    else
        uart_drain(word_ptr<UartPort>(w[kOutRecord]));
    return p;
}
