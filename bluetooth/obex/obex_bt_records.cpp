// The OBEX services' SDP records as bytes, and the RFCOMM channel read from a peer's record.
// Plain code over the SDP data elements, shared by the Bluetooth transport and its fuzz target.
#include <cstring>

#include "bluetooth/obex/obex_rfcomm.h"
#include "kits/btstack/sdp/sdp_data.h"

namespace {

constexpr u16 kObexUuid = 0x0008, kL2capUuid = 0x0100, kRfcommUuid = 0x0003;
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
    void uint8(u8 v) {
        put(0x08);
        put(v);
    }
    void uint16(u16 v) {
        put(0x09);
        put(u8(v >> 8));
        put(u8(v));
    }
    // A sequence whose body fits 255 bytes: its header now, the length patched by end().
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

struct ClassInfo {
    u32 service_class;
    u16 uuid;
    u16 extra_attribute;
    const char* name;
};
const ClassInfo kClasses[] = {
    {1, 0x1105, 0x0303, "OBEX Object Push"},     // supported formats
    {2, 0x1106, 0, "OBEX File Transfer"},        //
    {8, 0x1104, 0x0301, "IrMC Synchronization"}, // supported data stores
};

} // namespace

// The RFCOMM channel of the protocol descriptor list in one record's attribute list; 0 when none.
u8 obex_sdp_channel(const u8* list, u32 n) {
    sdp::Element seq;
    if (!sdp::element_read(list, n, &seq) || seq.type != sdp::SEQ) return 0;
    u8 rfcomm[16];
    sdp::uuid_from16(kRfcommUuid, rfcomm);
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

u32 obex_rfcomm_record(u32 service_class, u8 channel, const u8* extra, u32 extra_length, u8* out,
                       u32 size) {
    const ClassInfo* info = nullptr;
    for (const ClassInfo& c : kClasses)
        if (c.service_class == service_class) info = &c;
    if (!info || channel < 1 || channel > 30) return 0;
    Writer w = {out, size, 0, true};
    u32 list = w.begin();
    w.uint16(0x0001); // service classes
    u32 s = w.begin();
    w.uuid16(info->uuid);
    w.end(s);
    w.uint16(0x0004); // protocols: L2CAP, RFCOMM on the channel, OBEX
    s = w.begin();
    u32 p = w.begin();
    w.uuid16(kL2capUuid);
    w.end(p);
    p = w.begin();
    w.uuid16(kRfcommUuid);
    w.uint8(channel);
    w.end(p);
    p = w.begin();
    w.uuid16(kObexUuid);
    w.end(p);
    w.end(s);
    w.uint16(0x0005); // browse group
    s = w.begin();
    w.uuid16(kPublicBrowse);
    w.end(s);
    w.uint16(0x0009); // profile and its version 1.0
    s = w.begin();
    p = w.begin();
    w.uuid16(info->uuid);
    w.uint16(0x0100);
    w.end(p);
    w.end(s);
    w.uint16(0x0100); // service name
    u32 name_length = u32(strlen(info->name));
    w.put(0x25);
    w.put(u8(name_length));
    for (u32 i = 0; i < name_length; i++)
        w.put(u8(info->name[i]));
    if (info->extra_attribute && extra_length) {
        w.uint16(info->extra_attribute);
        s = w.begin();
        for (u32 i = 0; i < extra_length; i++)
            w.uint8(extra[i]);
        w.end(s);
    }
    w.end(list);
    return w.ok ? w.at : 0;
}
