// The modem service's SDP record: dial-up networking on an RFCOMM channel. Plain code over the
// data elements, host-testable.
#include "bluetooth/btport.h"
#include "kits/btstack/sdp/sdp_writer.h"

namespace {

constexpr u16 kDun = 0x1103, kGenericNetworking = 0x1201, kL2cap = 0x0100, kRfcomm = 0x0003;
constexpr u16 kPublicBrowse = 0x1002;
} // namespace

u32 btport_dun_record(u8 channel, const char* name, u8* out, u32 size) {
    if (channel < 1 || channel > 30 || !name || !out) return 0;
    sdp::Writer w = sdp::writer(out, size);
    u32 list = w.begin();
    w.uint16(0x0001); // service classes
    u32 s = w.begin();
    w.uuid16(kDun);
    w.uuid16(kGenericNetworking);
    w.end(s);
    w.uint16(0x0004); // protocols: L2CAP, then RFCOMM on the channel
    s = w.begin();
    u32 p = w.begin();
    w.uuid16(kL2cap);
    w.end(p);
    p = w.begin();
    w.uuid16(kRfcomm);
    w.uint8(channel);
    w.end(p);
    w.end(s);
    w.uint16(0x0005); // browse group
    s = w.begin();
    w.uuid16(kPublicBrowse);
    w.end(s);
    w.uint16(0x0009); // the profile, version 1.0
    s = w.begin();
    p = w.begin();
    w.uuid16(kDun);
    w.uint16(0x0100);
    w.end(p);
    w.end(s);
    w.uint16(0x0100); // service name
    w.text(name, 64);
    w.end(list);
    return w.length();
}
