// com.veltra.net.PacketInterface natives (stack convention): IP over a channel of the modem's
// packet multiplexer. Each passes its arguments to one operation of the multiplexer and gives
// its result as a boolean or an int; none raises. Instance word 0 is the active flag, word 1
// the NetworkIf that pktNative_attach made, which is used only while it is a live interface.
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/ip/netif.h"
#include "ruda/omap/3.2/gsm-mux/pktio.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kActive = 0, kNetif = 1;
constexpr u32 kPacketKind = 16;

u32* words(u32* p) {
    ObjHandle* self = native_object(p[0]);
    return self ? native_fields(self) : nullptr;
}

// The interface the Java int names, when it is one of the table's live interfaces.
NetworkIf* live_interface(u32 value) {
    if (!value) return nullptr;
    for (u32 i = 0; i < NETIF_TABLE; i++) {
        NetworkIf* ifc = netif_at(i);
        if (ifc && ptr_word(ifc) == value && ifc->magic == NETIF_MAGIC) return ifc;
    }
    return nullptr;
}

} // namespace

NATIVE_METHOD("com/veltra/net/PacketInterface", "pktNative_start", "()Z", pktNative_start) {
    return native_return(p, pktio_start() ? 1 : 0);
}

NATIVE_METHOD("com/veltra/net/PacketInterface", "pktNative_isPresent", "()Z", pktNative_isPresent) {
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/net/PacketInterface", "pktNative_openChannel", "(I)Z",
              pktNative_openChannel) {
    return native_return(p, pktio_open(p[1]) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/net/PacketInterface", "pktNative_ifUp", "(IIII)Z", pktNative_ifUp) {
    if (u32* w = words(p)) w[kActive] = 1;
    pktio_activate(p[1], p[2], p[3], p[4]);
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/net/PacketInterface", "pktNative_ifDown", "(I)Z", pktNative_ifDown) {
    if (u32* w = words(p)) w[kActive] = 0;
    return native_return(p, pktio_deactivate(p[1]) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/net/PacketInterface", "pktNative_attach", "(Ljava/lang/String;)I",
              pktNative_attach) {
    ObjHandle* name = native_object(p[1]);
    if (!name) return native_return(p, 0);
    u32 count;
    const u16* chars = vm_stringChars(name, &count);
    auto* text = static_cast<char*>(emalloc(count + 1));
    if (!text || is_error_ptr(text)) return native_return(p, 0);
    for (u32 i = 0; i < count; i++)
        text[i] = chars[i] < 0x80 ? char(chars[i]) : '?';
    text[count] = 0;
    NetworkIf* ifc = pktio_attach(text, kPacketKind);
    if (!ifc) {
        efree(text);
        return native_return(p, 0);
    }
    return native_return(p, ptr_word(ifc));
}

NATIVE_METHOD("com/veltra/net/PacketInterface", "pktNative_bind", "(I)Z", pktNative_bind) {
    u32* w = words(p);
    NetworkIf* ifc = w ? live_interface(w[kNetif]) : nullptr;
    if (!ifc) return native_return(p, 0);
    pktio_bind(ifc, p[1]);
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/net/PacketInterface", "pktNative_detach", "(I)Z", pktNative_detach) {
    pktio_close(p[1]);
    return native_return(p, 1);
}
