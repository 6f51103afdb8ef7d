// The OBEX services' SDP records as bytes, and the RFCOMM channel read from a peer's record.
// Plain code over the SDP data elements, shared by the Bluetooth transport and its fuzz target.
#include "bluetooth/obex/obex_rfcomm.h"
#include "kits/btstack/sdp/sdp_data.h"
#include "kits/btstack/sdp/sdp_writer.h"

namespace {

constexpr u16 kObexUuid = 0x0008, kL2capUuid = 0x0100, kRfcommUuid = 0x0003;
constexpr u16 kPublicBrowse = 0x1002;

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
    return sdp::rfcomm_channel_of(list, n);
}

u32 obex_rfcomm_record(u32 service_class, u8 channel, const u8* extra, u32 extra_length, u8* out,
                       u32 size) {
    const ClassInfo* info = nullptr;
    for (const ClassInfo& c : kClasses)
        if (c.service_class == service_class) info = &c;
    if (!info || channel < 1 || channel > 30) return 0;
    sdp::Writer w = sdp::writer(out, size);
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
    w.text(info->name);
    if (info->extra_attribute && extra_length) {
        w.uint16(info->extra_attribute);
        s = w.begin();
        for (u32 i = 0; i < extra_length; i++)
            w.uint8(extra[i]);
        w.end(s);
    }
    w.end(list);
    return w.length();
}
