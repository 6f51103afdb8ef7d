// RFCOMM: serial-port channels over L2CAP PSM 3. One multiplexer session per ACL link, data link
// connections (DLCs) to server channels 1-30 with parameter negotiation and credit-based flow,
// modem status exchange, and server channel registrations. Each DLC buffers what it receives
// (read, skip and count it) unless its owner takes the data straight from its callback. Runs on
// the stack thread; calls from other threads enter the stack's monitor themselves.
#pragma once

#include "kits/btstack/btstack.h"

enum : u8 {
    RFCOMM_INCOMING = 0,     // a peer opens handle on a registered channel: answer rfcomm_accept
    RFCOMM_CONNECTED = 1,    // an outgoing DLC is open
    RFCOMM_DISCONNECTED = 2, // the DLC is gone (status 0), or never opened (status 8)
    RFCOMM_DATA = 3,         // data and length: the bytes that arrived
    RFCOMM_SENT = 4,         // everything written went to L2CAP
    RFCOMM_MODEM = 5,        // the peer's modem status command: its V.24 signal byte in status
    RFCOMM_REGISTERED = 11,  // status 0 with the channel, or 8
};

struct RfcommMessage {
    u8 kind;
    u8 status;
    u8 channel; // the server channel
    u16 handle; // the DLC
    u16 frame_size;
    u8 address[6];
    const u8* data;
    u32 length;
};
using RfcommCallback = void (*)(const RfcommMessage* m, u32 cookie);

// Security of a server channel or a connection, as L2CAP's (l2cap.h): authorize 0x01,
// authenticate 0x02, encrypt 0x04.

// Registers a server channel (0: the stack picks a free one) for incoming DLCs; the channel goes
// into *channel_slot, then RFCOMM_REGISTERED follows. 0 when started, 8 when taken or invalid.
u32 rfcomm_register(u8 channel, u8 security, RfcommCallback cb, u32 cookie, u8* channel_slot);
u32 rfcomm_unregister(u8 channel); // 0, or 8 when not registered
// Opens a DLC to the device's server channel, making the link and the session first when
// needed; the handle goes into *handle_slot, then RFCOMM_CONNECTED or RFCOMM_DISCONNECTED.
u32 rfcomm_connect(const u8 address[6], u8 channel, u8 security, RfcommCallback cb, u32 cookie,
                   u16* handle_slot);
// Answers RFCOMM_INCOMING: accepted, the DLC opens (no further message); refused, it is gone.
u32 rfcomm_accept(u16 handle, bool accept);
// Queues a copy of the bytes for the DLC; RFCOMM_SENT follows once all queued bytes went out.
// 8 when the DLC is not open or its send queue has no room for them.
u32 rfcomm_write(u16 handle, const u8* p, u32 n);
u32 rfcomm_send_room(u16 handle); // bytes rfcomm_write takes now
// The received bytes not yet read; reading and skipping give credits back to the peer.
u32 rfcomm_available(u16 handle, u32* count);
u32 rfcomm_read(u16 handle, u8* out, u32 n, u32* got);
u32 rfcomm_skip(u16 handle, u32 n, u32* dropped);
// With direct on, received data is not buffered: RFCOMM_DATA hands it over, and the peer gets
// its credits back at once.
u32 rfcomm_set_direct(u16 handle, bool direct);
u32 rfcomm_disconnect(u16 handle); // RFCOMM_DISCONNECTED follows; 8 for no such DLC
// Answers the authorization an incoming DLC on a channel registered with authorize (0x01)
// waits for (BT_AUTHORIZE with service 1); granted, RFCOMM_INCOMING follows. 8 when none waits.
u32 rfcomm_authorize(const u8 address[6], u8 channel, bool granted);
bool rfcomm_is_open(u16 handle);
// Sends the peer a modem status command for the DLC with the V.24 signal byte (bit 1 flow
// control, 2 ready to communicate, 3 ready to receive, 6 incoming call, 7 data valid; the
// extension bit is added). 8 when the DLC is not open.
u32 rfcomm_modem_status(u16 handle, u8 signals);

struct RfcommStats {
    u32 frames_in, frames_out;
    u32 dropped; // frames whose lengths or check bytes were wrong, control messages that ran
                 // past their frame, data beyond the credits given or the frame size
};
const RfcommStats* rfcomm_stats();
