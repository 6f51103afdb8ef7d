// com.veltra.comm.MailboxPort and its streams (stack convention): the modem's GSM serial ports
// "mailbox01".."mailbox03" as javax.comm serial ports. A channel has no lines and no events: its
// next event is null at once and its notify natives change nothing.
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/comm/serial_natives.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/omap/3.2/gsm-omap/gsm_port.h"

using namespace serialnat;

namespace {

GsmPort* G(void* p) {
    return static_cast<GsmPort*>(p);
}

// Bytes of the channel not yet handed out: its staging buffer and the channel's receive ring.
u32 waiting(void* p) {
    GsmPort* g = G(p);
    return g->end_pos - g->read_pos + gsm_chan_rxcount(g->channel);
}

const Driver kGsm = {
    [](void* p, void* b, u32 n) { return gsmport_read(G(p), b, n); },
    [](void* p, const void* b, u32 n) { return gsmport_write(G(p), b, n); },
    waiting,
    nullptr,
    [](void* p, u32 bits, bool on) {
        if (on)
            gsmport_events_enable(G(p), bits);
        else
            gsmport_events_disable(G(p), bits);
    },
};

GsmPort* gsm_named(u32 value) {
    for (u32 i = 0; i < GSM_PORTS; i++)
        if (gsmport_at(i) && ptr_word(gsmport_at(i)) == value) return gsmport_at(i);
    return nullptr;
}

u32* notify_bit(u32* p, u32 type) {
    notify(kGsm, p[0], type, p[1] != 0);
    return p;
}

} // namespace

NATIVE_METHOD("com/veltra/comm/MailboxPort", "openNative", "(I)V", mailboxPort_open) {
    GsmPort* g = gsm_named(p[1]);
    if (!g) {
        vm_throwIllegalArgumentException("no such port");
        return p;
    }
    gsmport_open(g);
    u32* w = slots(p[0]);
    w[kPortRecord] = ptr_word(g);
    w[kPortClosed] = 0;
    return p;
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "closeNative", "()V", mailboxPort_close) {
    u32* w = slots(p[0]);
    if (GsmPort* g = word_ptr<GsmPort>(w[kPortRecord]); g && g->open) gsmport_close(g);
    w[kPortClosed] = 1;
    return p;
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "nameOf", "(I)Ljava/lang/String;",
              mailboxPort_nameOf) {
    GsmPort* g = gsm_named(p[0]);
    const char* name = g ? gsmport_name(g) : "";
    u32 n = 0;
    while (n < sizeof g->name && name[n])
        n++;
    return native_returnObject(p, vm_newStringFromBytes(name, n));
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "nextEvent", "()Ljavax/comm/SerialPortEvent;",
              mailboxPort_nextEvent) {
    return native_returnObject(p, next_event(kGsm, p[0]));
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "eventsOn", "(Z)V", mailboxPort_eventsOn) {
    events_on(kGsm, p[0], p[1] != 0);
    return p;
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "notifyOnDataAvailable", "(Z)V", mailboxPort_n1) {
    return notify_bit(p, SERIAL_DATA_AVAILABLE);
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "notifyOnOutputEmpty", "(Z)V", mailboxPort_n2) {
    return notify_bit(p, SERIAL_OUTPUT_EMPTY);
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "notifyOnCTS", "(Z)V", mailboxPort_n3) {
    return notify_bit(p, SERIAL_CTS);
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "notifyOnDSR", "(Z)V", mailboxPort_n4) {
    return notify_bit(p, SERIAL_DSR);
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "notifyOnRingIndicator", "(Z)V", mailboxPort_n5) {
    return notify_bit(p, SERIAL_RI);
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "notifyOnCarrierDetect", "(Z)V", mailboxPort_n6) {
    return notify_bit(p, SERIAL_CD);
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "notifyOnOverrunError", "(Z)V", mailboxPort_n7) {
    return notify_bit(p, SERIAL_OVERRUN);
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "notifyOnParityError", "(Z)V", mailboxPort_n8) {
    return notify_bit(p, SERIAL_PARITY);
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "notifyOnFramingError", "(Z)V", mailboxPort_n9) {
    return notify_bit(p, SERIAL_FRAMING);
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "notifyOnBreakInterrupt", "(Z)V", mailboxPort_n10) {
    return notify_bit(p, SERIAL_BREAK);
}

NATIVE_METHOD("com/veltra/comm/MailboxPort", "lines", "()V", mailboxPort_lines) {
    gsmport_lines(0);
    return p;
}

NATIVE_METHOD("com/veltra/comm/MailboxInputStream", "read", "()I", mailboxIn_read) {
    return native_return(p, read_byte(kGsm, p[0]));
}

NATIVE_METHOD("com/veltra/comm/MailboxInputStream", "read", "([B)I", mailboxIn_readArray) {
    return native_return(p, u32(read_array(kGsm, p[0], p[1])));
}

NATIVE_METHOD("com/veltra/comm/MailboxInputStream", "read", "([BII)I", mailboxIn_readRange) {
    return native_return(p, u32(read_range(kGsm, p[0], p[1], s32(p[2]), s32(p[3]))));
}

NATIVE_METHOD("com/veltra/comm/MailboxInputStream", "available", "()I", mailboxIn_available) {
    return native_return(p, available(kGsm, p[0]));
}

NATIVE_METHOD("com/veltra/comm/MailboxOutputStream", "write", "(I)V", mailboxOut_write) {
    write_byte(kGsm, p[0], u8(p[1]));
    return p;
}

NATIVE_METHOD("com/veltra/comm/MailboxOutputStream", "write", "([B)V", mailboxOut_writeArray) {
    write_array(kGsm, p[0], p[1]);
    return p;
}

NATIVE_METHOD("com/veltra/comm/MailboxOutputStream", "write", "([BII)V", mailboxOut_writeRange) {
    write_range(kGsm, p[0], p[1], s32(p[2]), s32(p[3]));
    return p;
}
