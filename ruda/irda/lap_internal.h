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
    u32 final_ms; // the final timer's period: 475, 950 while setting up
    u8 retries, n2;
    bool disc_wanted;  // the primary sends DISC on its next turn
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
// What the primary takes from the peer's UA: false when a parameter runs past the end.
struct IrlapChoice {
    u32 rate, data_size, threshold_s, n2, turnaround_ms;
};
bool irlap_negotiate_primary(const u8* params, u32 length, IrlapChoice* chosen);
// The SNRM's parameter offer.
extern const u8 kIrlapTemplate[22];
u32 irlap_new_address();
// The next I-frame, a retransmission, or RR, with P (primary) or F (secondary).
void irlap_send_next();
bool irlap_nr_valid(u8 nr);
void irlap_acknowledge(u8 nr);
void irlap_put32(u8* p, u32 v);
// A U- or S-frame of its address and control byte.
void irlap_send_u(u8 address, u8 control);
void irlap_test_response(IrFrame* command);
void irlap_primary_input(IrFrame* frame);
// The secondary takes an SNRM in IRLAP_NDM (the caller frees the frame).
void irlap_accept_snrm(IrFrame* frame);
void irlap_secondary_input(IrFrame* frame);
void irlap_xid_reply(const u8* command);
// The primary's final timer (period in ms; 0 stops it) and its retry count.
void irlap_final_start(u32 ms);
void irlap_final_stop();
extern const u8 kIrlapDiscoveryInfo[IRLAP_DISCOVERY_INFO];
// Returns the transmit queue's frames to the pool (under its lock).
void irlap_queue_drop();
// The secondary's watchdog: (re)started by each frame on the link, stopped when it closes.
void irlap_watchdog_restart();
void irlap_watchdog_stop();
