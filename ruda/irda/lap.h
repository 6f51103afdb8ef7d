// IrLAP as the rest of the stack reaches it: its state record and its entry points.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

struct IrFrame;

enum : u8 {
    IRLAP_NDM = 20,
    IRLAP_QUERY = 21,
    IRLAP_REPLY = 22,
    IRLAP_CONN = 23,
    IRLAP_NRMS = 24,
    IRLAP_SCLOSE = 25,
    IRLAP_SETUP = 26,
    IRLAP_NRMP = 27,
    IRLAP_XMIT = 28,
    IRLAP_PCLOSE = 29,
};
enum : u8 { IRLAP_SECONDARY = 0, IRLAP_PRIMARY = 1 };
constexpr u8 IRLAP_UA_FINAL = 0x73;
constexpr u16 IRLAP_DEFAULT_MAX_FRAME = 516;
constexpr u8 IRLAP_REASON_FATAL = 0xFF;

struct IrlapState {
    u8 state;
    u8 role;
    u8 link_reason;
    bool ua_sent;          // the secondary's UA with the final bit went out
    bool media_busy_watch; // record the time of every received frame
    u16 last_frame_ms;
    u16 query_start_ms, query_send_ms, query_receive_ms;
    u16 max_frame;  // longest frame the framer passes on (its length without the FCS is less)
    u32 retransmit; // IrFrame list, oldest first
    LockWord retransmit_lock;
    u32 queue[10]; // frames waiting to become I-frames
    u32 queue_write, queue_read, queue_count;
    LockWord queue_lock;
};
extern IrlapState g_irlap;

// A received frame (the framer passes every one; the receiver owns it).
void irlap_input(IrFrame* frame);
// The secondary's discovery responder: XID commands.
void irlap_xid_responder(IrFrame* frame);
// The primary's poll and discovery threads, the watchdog of both roles.
u32 irlap_poll_thread(u32 arg);
u32 irlap_discovery_thread(u32 arg);
u32 irlap_watchdog_thread(u32 arg);
// Queues a frame (IrLMP's header in place) for the link: 1 when the link is not up or the queue
// is full.
u32 irlap_data_request(IrFrame* frame);
// IrLAP as at a stack's open: disconnected at 9600 bit/s, queues emptied, a new own address.
void irlap_reset();
// Closes the link (1 normal, 3 lost, 0xFF protocol error) and reinitialises IrLAP.
void irlap_link_closed(u8 reason);
// 16-bit milliseconds for the discovery and media-busy timing.
u16 irlap_ms();
