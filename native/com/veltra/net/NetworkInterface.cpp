// com.veltra.net.NetworkInterface natives (stack convention): an interface record of the IP
// stack (slot 6) behind a Java object, with the started flag in slot 14 that lets up, open and
// set-addresses run once until down; the PPP and SLIP attachments over serial port objects of
// com.veltra.comm (the driver's record in the port object's slot 4), and the PPP link's state.
#include <cstring>

#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/ip/ppp/ppp.h"
#include "ruda/ip/slip/slip.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

enum : u32 { kName = 0, kDescription = 1, kAddress = 2, kNetmask = 3, kRecord = 6, kStarted = 14 };
constexpr u32 kPortRecord = 4;

u32* slots(u32 object) {
    ObjHandle* h = native_object(object);
    return h ? native_fields(h) : nullptr;
}

// The receiver's record while it is a live interface of the stack's table.
NetworkIf* record_of(u32* w) {
    u32 value = w[kRecord];
    if (!value) return nullptr;
    for (u32 i = 0; i < NETIF_TABLE; i++) {
        NetworkIf* ifc = netif_at(i);
        if (ifc && ptr_word(ifc) == value && ifc->magic == NETIF_MAGIC) return ifc;
    }
    return nullptr;
}

PppIf* ppp_of(u32* w) {
    NetworkIf* ifc = record_of(w);
    return ifc && ifc->kind == PPP_KIND ? reinterpret_cast<PppIf*>(ifc) : nullptr;
}

enum class PortClass { None, Serial, Gsm };

// What the port object is for the links: the UART-like classes, a GSM channel, or neither.
PortClass class_of(u32 port, PppSerialPort** record) {
    ObjHandle* h = native_object(port);
    if (!h || handle_is_array(h)) return PortClass::None;
    const char* name = class_name(instance_class(h));
    *record = word_ptr<PppSerialPort>(native_fields(h)[kPortRecord]);
    if (!*record) return PortClass::None;
    static const char* const kSerial[] = {"com/veltra/comm/UARTPort", "com/veltra/comm/NS16550Port",
                                          "com/veltra/comm/IrCOMMPort", "com/veltra/comm/DLCPort"};
    for (const char* c : kSerial)
        if (!strcmp(name, c)) return PortClass::Serial;
    if (!strcmp(name, "com/veltra/comm/MailboxPort")) return PortClass::Gsm;
    return PortClass::None;
}

void unsupported() {
    vm_throwInternalError("unsupported serial port type");
}

// The String as NUL-terminated 8-bit text on the kernel heap; null for null, and null with
// OutOfMemoryError raised when there is no room.
char* heap_text(u32 string, bool* failed) {
    *failed = false;
    ObjHandle* s = native_object(string);
    if (!s) return nullptr;
    u32 count;
    const u16* chars = vm_stringChars(s, &count);
    auto* t = static_cast<char*>(emalloc(count + 1));
    if (!t || is_error_ptr(t)) {
        *failed = true;
        vm_throwOutOfMemoryError();
        return nullptr;
    }
    for (u32 i = 0; i < count; i++)
        t[i] = char(chars[i]);
    t[count] = 0;
    return t;
}

ObjHandle* string_of(u32 text) {
    const char* t = word_ptr<const char>(text);
    return t ? vm_newStringFromBytes(t, u32(strlen(t))) : nullptr;
}

// A PPP status value, -1 until the link was opened.
u32* status(u32* p, u32 (*value)(PppIf*)) {
    PppIf* ppp = ppp_of(slots(p[0]));
    return native_return(p, ppp && ppp->running ? value(ppp) : u32(-1));
}

} // namespace

NATIVE_METHOD("com/veltra/net/NetworkInterface", "refresh", "()V", netif_refresh) {
    u32* w = slots(p[0]);
    NetworkIf* ifc = record_of(w);
    if (!ifc) return p;
    w[kName] = ptr_word(string_of(ifc->name));
    w = slots(p[0]);
    w[kDescription] = ptr_word(string_of(ifc->description));
    w = slots(p[0]);
    w[kAddress] = ifc->address;
    w[kNetmask] = ifc->netmask;
    return p;
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "getDnsServers", "()[I", netif_getDns) {
    NetworkIf* ifc = record_of(slots(p[0]));
    u32 dns[2] = {ifc ? ifc->dns1 : 0, ifc ? ifc->dns2 : 0};
    u32 n = dns[0] ? (dns[1] ? 2 : 1) : 0;
    ObjHandle* a = gc_newArray(10, n);
    if (!a) {
        vm_throwOutOfMemoryError();
        return native_returnObject(p, nullptr);
    }
    for (u32 i = 0; i < n; i++)
        native_fields(a)[i] = dns[i];
    return native_returnObject(p, a);
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "setDnsServers", "([I)V", netif_setDns) {
    const ObjHandle* a = native_object(p[1]);
    if (!a) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    NetworkIf* ifc = record_of(slots(p[0]));
    if (!ifc) return p;
    ifc->dns1 = ifc->dns2 = 0;
    u32 n = handle_array_length(a);
    if (n > 0) ifc->dns1 = native_fields(a)[0];
    if (n > 1) ifc->dns2 = native_fields(a)[1];
    return p;
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "up", "()I", netif_upNative) {
    u32* w = slots(p[0]);
    if (w[kStarted]) return native_return(p, u32(-1));
    w[kStarted] = 1;
    NetworkIf* ifc = record_of(w);
    if (!ifc || !ifc->open_op) return native_return(p, 0);
    return native_return(p, word_fn<u32(u32)>(ifc->open_op)(ptr_word(ifc)));
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "down", "()I", netif_down) {
    u32* w = slots(p[0]);
    if (!w[kStarted]) return native_return(p, u32(-1));
    w[kStarted] = 0;
    NetworkIf* ifc = record_of(w);
    if (!ifc || !ifc->close_op) return native_return(p, 0);
    return native_return(p, word_fn<u32(u32)>(ifc->close_op)(ptr_word(ifc)));
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "control", "(II)I", netif_control) {
    NetworkIf* ifc = record_of(slots(p[0]));
    if (!ifc || !ifc->control_op) return native_return(p, 0);
    return native_return(p, word_fn<u32(NetworkIf*, u32, u32)>(ifc->control_op)(ifc, p[1], p[2]));
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "packetsReceived", "()I", netif_packetsIn) {
    NetworkIf* ifc = record_of(slots(p[0]));
    return native_return(p, ifc ? ifc->packets_in : 0);
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "bytesReceived", "()I", netif_bytesIn) {
    NetworkIf* ifc = record_of(slots(p[0]));
    return native_return(p, ifc ? ifc->bytes_in : 0);
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "packetsSent", "()I", netif_packetsOut) {
    NetworkIf* ifc = record_of(slots(p[0]));
    return native_return(p, ifc ? ifc->packets_out : 0);
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "bytesSent", "()I", netif_bytesOut) {
    NetworkIf* ifc = record_of(slots(p[0]));
    return native_return(p, ifc ? ifc->bytes_out : 0);
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "setAddresses", "(III)I", netif_setAddresses) {
    u32* w = slots(p[0]);
    if (w[kStarted]) return native_return(p, 0);
    w[kStarted] = 1;
    NetworkIf* ifc = record_of(w);
    if (!ifc || ifc->close_op != fn_word(slip_detach)) return native_return(p, u32(-1));
    // A serial (SLIP) interface comes up with the address; netmask and gateway go in after.
    u32 r = netif_up(reinterpret_cast<SlipIf*>(ifc), p[1], 0, 0);
    ifc->netmask = p[2];
    ifc->gateway = p[3];
    return native_return(p, r);
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "attachPPP", "(Ljava/lang/Object;)I",
              netif_attachPPP) {
    PppSerialPort* port = nullptr;
    PortClass c = class_of(p[0], &port);
    if (c == PortClass::None) {
        unsupported();
        return native_return(p, 0);
    }
    if (c == PortClass::Gsm) kprintf("PPP_attach: set uart= %lx \n", (unsigned long)ptr_word(port));
    return native_return(p, ptr_word(ppp_attach(port)));
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "detachPPP", "(I)V", netif_detachPPP) {
    for (u32 i = 0; i < NETIF_TABLE; i++) {
        NetworkIf* ifc = netif_at(i);
        if (ifc && ptr_word(ifc) == p[0] && ifc->kind == PPP_KIND) {
            ppp_detach(reinterpret_cast<PppIf*>(ifc));
            break;
        }
    }
    return p;
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "attachPPPLate", "(Ljava/lang/String;I)I",
              netif_attachPPPLate) {
    bool failed;
    char* name = heap_text(p[0], &failed);
    if (failed) return native_return(p, 0);
    // The interface keeps the name for its life.
    return native_return(p, ptr_word(ppp_late_attach(name ? name : "ppp", p[1])));
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "setPort", "(Ljava/lang/Object;)V",
              netif_setPort) {
    PppSerialPort* port = nullptr;
    if (class_of(p[1], &port) == PortClass::None) {
        unsupported();
        return p;
    }
    if (PppIf* ppp = ppp_of(slots(p[0]))) ppp->port = ptr_word(port);
    return p;
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "openPPP",
              "(IIIILjava/lang/String;Ljava/lang/String;)I", netif_openPPP) {
    u32* w = slots(p[0]);
    if (w[kStarted]) return native_return(p, 0);
    PppIf* ppp = ppp_of(w);
    if (!ppp) return native_return(p, 0);
    bool failed;
    char* user = heap_text(p[5], &failed);
    if (failed) return native_return(p, 0);
    char* secret = heap_text(p[6], &failed);
    if (failed) {
        if (user) efree(user);
        return native_return(p, 0);
    }
    slots(p[0])[kStarted] = 1;
    u32 r = pppopen(ppp, p[1], p[2], p[3], p[4], user, secret);
    // The link keeps its own copies: the secret does not stay on the heap after the call.
    if (secret) {
        memset(secret, 0, strlen(secret));
        efree(secret);
    }
    if (user) efree(user);
    return native_return(p, r);
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "attachSLIP", "(Ljava/lang/Object;)I",
              netif_attachSLIP) {
    PppSerialPort* port = nullptr;
    if (class_of(p[0], &port) != PortClass::Serial) {
        unsupported();
        return native_return(p, 0);
    }
    return native_return(p, ptr_word(slip_attach(port)));
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "pppLocalAddress", "()I", netif_pppLocal) {
    return status(p, [](PppIf* f) { return f->base.address; });
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "pppPeerAddress", "()I", netif_pppPeer) {
    return status(p, [](PppIf* f) { return f->peer_address; });
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "lcpState", "()I", netif_lcpState) {
    return status(p, [](PppIf* f) { return u32(f->lcp.state); });
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "ipcpState", "()I", netif_ipcpState) {
    return status(p, [](PppIf* f) { return u32(f->ipcp.state); });
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "linkMtu", "()I", netif_linkMtu) {
    return status(p, [](PppIf* f) { return u32(f->mtu); });
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "openMru", "()I", netif_openMru) {
    return status(p, [](PppIf* f) { return u32(f->mru); });
}

NATIVE_METHOD("com/veltra/net/NetworkInterface", "pppPhase", "()I", netif_pppPhase) {
    return status(p, [](PppIf* f) { return f->phase; });
}

// The records of the stack's live interfaces, in table order.
NATIVE_METHOD("com/veltra/net/NetworkInterface", "records", "()[I", netif_records) {
    u32 live[NETIF_TABLE];
    u32 n = 0;
    for (u32 i = 0; i < NETIF_TABLE; i++) {
        NetworkIf* ifc = netif_at(i);
        if (ifc && ifc->magic == NETIF_MAGIC) live[n++] = ptr_word(ifc);
    }
    ObjHandle* a = gc_newArray(10, n);
    if (!a) {
        vm_throwOutOfMemoryError();
        return native_returnObject(p, nullptr);
    }
    for (u32 i = 0; i < n; i++)
        native_fields(a)[i] = live[i];
    return native_returnObject(p, a);
}
