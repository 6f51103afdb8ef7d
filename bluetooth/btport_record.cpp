// The modem service's SDP record: dial-up networking on an RFCOMM channel. Plain code over the
// data elements, host-testable.
#include <string.h>

#include "bluetooth/btport.h"

namespace {

constexpr u16 kDun = 0x1103, kGenericNetworking = 0x1201, kL2cap = 0x0100, kRfcomm = 0x0003;
constexpr u16 kPublicBrowse = 0x1002;

struct Writer {
    u8* out;
    u32 size, at;
    bool ok;
    void put(u8 b) {
        if (at < size)
            out[at++] = b;
        else
            ok = false;
    }
    void uuid16(u16 v) {
        put(0x19);
        put(u8(v >> 8));
        put(u8(v));
    }
    void uint16(u16 v) {
        put(0x09);
        put(u8(v >> 8));
        put(u8(v));
    }
    u32 begin() {
        put(0x35);
        put(0);
        return at;
    }
    void end(u32 start) {
        if (ok && at - start < 256)
            out[start - 1] = u8(at - start);
        else
            ok = false;
    }
};

} // namespace

u32 btport_dun_record(u8 channel, const char* name, u8* out, u32 size) {
    if (channel < 1 || channel > 30 || !name || !out) return 0;
    Writer w = {out, size, 0, true};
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
    w.put(0x08);
    w.put(channel);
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
    u32 n = u32(strnlen(name, 64));
    w.put(0x25);
    w.put(u8(n));
    for (u32 i = 0; i < n; i++)
        w.put(u8(name[i]));
    w.end(list);
    return w.ok ? w.at : 0;
}
