// The audio gateway's SDP records and the RFCOMM channel of a peer's headset or hands-free
// record.
#include <string.h>

#include "kits/btstack/ag/ag_internal.h"
#include "kits/btstack/sdp/sdp_data.h"

namespace {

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
    void uint8(u8 v) {
        put(0x08);
        put(v);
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
    void text(const char* t) {
        u32 n = u32(strlen(t));
        put(0x25);
        put(u8(n));
        for (u32 i = 0; i < n; i++)
            put(u8(t[i]));
    }
};

} // namespace

u32 ag_record(u32 kind, u8 channel, u8* out, u32 size) {
    if ((kind != AG_HEADSET && kind != AG_HANDSFREE) || channel < 1 || channel > 30) return 0;
    bool hf = kind == AG_HANDSFREE;
    Writer w = {out, size, 0, true};
    u32 list = w.begin();
    w.uint16(0x0001);
    u32 s = w.begin();
    w.uuid16(hf ? AG_UUID_HANDSFREE_GATEWAY : AG_UUID_HEADSET_GATEWAY);
    w.uuid16(0x1203); // generic audio
    w.end(s);
    w.uint16(0x0004);
    s = w.begin();
    u32 p = w.begin();
    w.uuid16(0x0100);
    w.end(p);
    p = w.begin();
    w.uuid16(0x0003);
    w.uint8(channel);
    w.end(p);
    w.end(s);
    w.uint16(0x0005);
    s = w.begin();
    w.uuid16(0x1002);
    w.end(s);
    w.uint16(0x0009);
    s = w.begin();
    p = w.begin();
    w.uuid16(hf ? AG_UUID_HANDSFREE : AG_UUID_HEADSET);
    w.uint16(hf ? 0x0105 : 0x0100);
    w.end(p);
    w.end(s);
    w.uint16(0x0100);
    w.text(hf ? "Handsfree Gateway" : "Headset Gateway");
    if (hf) {
        w.uint16(0x0301); // network: able to reject calls
        w.uint8(1);
        w.uint16(0x0311);
        w.uint16(AG_SDP_FEATURES);
    }
    w.end(list);
    return w.ok ? w.at : 0;
}

u8 ag_peer_channel(const u8* list, u32 n) {
    sdp::Element seq;
    if (!sdp::element_read(list, n, &seq) || seq.type != sdp::SEQ) return 0;
    u8 rfcomm[16];
    sdp::uuid_from16(0x0003, rfcomm);
    u32 at = 0;
    sdp::Attribute a;
    while (sdp::attribute_next(seq.value, seq.length, &at, &a)) {
        sdp::Element v;
        if (a.id != 0x0004 || !sdp::element_read(a.element, a.size, &v) || v.type != sdp::SEQ)
            continue;
        for (u32 i = 0; i < v.length;) {
            sdp::Element proto, uuid, ch;
            if (!sdp::element_read(v.value + i, v.length - i, &proto)) break;
            u8 u[16];
            if (proto.type == sdp::SEQ && sdp::element_read(proto.value, proto.length, &uuid) &&
                sdp::uuid_of(uuid, u) && !memcmp(u, rfcomm, 16) &&
                sdp::element_read(proto.value + uuid.header + uuid.length,
                                  proto.length - uuid.header - uuid.length, &ch) &&
                ch.type == sdp::UINT && ch.number >= 1 && ch.number <= 30)
                return u8(ch.number);
            i += proto.header + proto.length;
        }
    }
    return 0;
}
