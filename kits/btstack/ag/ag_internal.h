// What the audio gateway's files share.
#pragma once

#include "kits/btstack/btstack.h"

enum : u32 { AG_HEADSET = 1, AG_HANDSFREE = 2 };
enum : u16 {
    AG_UUID_HEADSET = 0x1108,
    AG_UUID_HEADSET_GATEWAY = 0x1112,
    AG_UUID_HANDSFREE = 0x111E,
    AG_UUID_HANDSFREE_GATEWAY = 0x111F,
};
// Our features: voice recognition (bit 2), in-band ring tone (bit 3), reject a call (bit 5);
// the SDP attribute holds the low five bits.
constexpr u32 AG_FEATURES = 0x2C;
constexpr u16 AG_SDP_FEATURES = 0x0C;

// The role's SDP record on its channel: the attribute list's length, 0 when it does not fit.
u32 ag_record(u32 kind, u8 channel, u8* out, u32 size);
// The RFCOMM channel of a record's protocol list as a peer's SDP server sent it; 0 when none.
u8 ag_peer_channel(const u8* list, u32 n);
