// The audio gateway's SDP records and the RFCOMM channel of a peer's headset or hands-free
// record.
#include "kits/btstack/ag/ag_internal.h"
#include "kits/btstack/sdp/sdp_data.h"
#include "kits/btstack/sdp/sdp_writer.h"

u32 ag_record(u32 kind, u8 channel, u8* out, u32 size) {
    if ((kind != AG_HEADSET && kind != AG_HANDSFREE) || channel < 1 || channel > 30) return 0;
    bool hf = kind == AG_HANDSFREE;
    sdp::Writer w = sdp::writer(out, size);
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
    return w.length();
}

u8 ag_peer_channel(const u8* list, u32 n) {
    return sdp::rfcomm_channel_of(list, n);
}
