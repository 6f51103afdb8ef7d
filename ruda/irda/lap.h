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
enum : u8 { IRLAP_LINK_DOWN = 10, IRLAP_LINK_ACCEPTING = 1, IRLAP_LINK_UP = 2 };

struct IrlapState {
    u8 state;
    u8 role;
    u8 link_reason;
    u8 link_state;         // IRLAP_LINK_DOWN, IRLAP_LINK_ACCEPTING (secondary), IRLAP_LINK_UP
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

// The primary's discovery log: slots 0 to 5 of 16 entries.
struct IrlapDevice {
    u8 address[4];
    u8 duplicate;
    u8 info[23];
    u8 info_length;
};
struct IrlapDiscovery {
    IrlapDevice entry[16];
    u32 filled; // entries holding a device (bit per entry)
    u8 slot;    // 0-5, 0xFF for the final frame
    bool new_addresses;
    bool done;
};
extern IrlapDiscovery g_discovery;

// IrLAP's user (IrLMP; a test may put its own in place).
struct IrlapUser {
    bool (*frame_check)(IrFrame* frame); // whether an I-frame's information may go up
    void (*input)(IrFrame* frame);       // takes the frame
    bool (*link_accept)();               // the secondary takes an SNRM: whether its user was idle
    void (*link_up)();
    void (*turn)(); // the link's turn to send: queued data may move
    void (*link_closing)(u8 reason);
    void (*link_closed)(u8 reason);
    void (*discovery_done)();
    void (*role_changed)(); // the primary yielded to a peer's SNRM
};
extern const IrlapUser* g_irlap_user;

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
// Primary: DISC and IRLAP_PCLOSE; secondary: the link is closed at once (reason 1), no frame.
void irlap_disconnect_request();
// Primary: 1 while the medium is busy, else discovery starts: 0.
u32 irlap_discovery_request();
// Primary: 1 while the media-busy watch is on (the link is reset), else SNRM goes out: 0.
u32 irlap_connect_request(const u8* address);
// IrLAP as at a stack's open: disconnected at 9600 bit/s, queues emptied, a new own address.
void irlap_reset();
// Closes the link (1 normal, 3 lost, 0xFF protocol error) and reinitialises IrLAP.
void irlap_link_closed(u8 reason);
// 16-bit milliseconds for the discovery and media-busy timing.
u16 irlap_ms();
