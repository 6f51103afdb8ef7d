// IrLAP's link record and the routines its files share.
#pragma once

#include "ruda/port/types.h"

struct IrFrame;

constexpr u32 IRLAP_QUEUE = 10;
constexpr u32 IRLAP_DISCOVERY_INFO = 12; // hints 0x92 0x24, character set, "Veltra OS"

struct IrlapLink {
    u32 own_addr;
    u8 peer_addr[4];
    u8 conn_addr; // shifted left by one, bit 0 free for C/R
    u8 vs, vr, nr, ns;
    bool remote_busy;
    u8 last_slot, reply_slot;
    bool replied;
    u32 threshold_s;
    u32 dropped;       // frames too short for what they claim
    u32 retransmitted; // I-frames sent again
};
extern IrlapLink g_link;

// The UA's parameters chosen from a peer's SNRM offer.
struct IrlapParams {
    u8 bytes[24];
    u32 length;
    u32 rate, data_size, threshold_s;
};
// false when the offer runs past its end or a parameter's length is wrong.
bool irlap_negotiate_secondary(const u8* offer, u32 length, IrlapParams* chosen);
u32 irlap_new_address();
void irlap_send_next();
// Returns the transmit queue's frames to the pool (under its lock).
void irlap_queue_drop();
// The secondary's watchdog: (re)started by each frame on the link, stopped when it closes.
void irlap_watchdog_restart();
void irlap_watchdog_stop();
