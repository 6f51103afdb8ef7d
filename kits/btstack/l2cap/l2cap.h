// L2CAP channels over the ACL links: PSM registrations, outgoing and incoming connections with
// their configuration (the MTU each side takes), data frames up to the MTUs, disconnection, and
// the signalling channel's echo and information requests. Runs on the stack thread; calls from
// other threads enter the stack's monitor themselves. Messages reach a channel's callback on the
// stack thread.
#pragma once

#include "kits/btstack/btstack.h"

enum : u8 {
    L2CAP_REGISTERED = 0,   // status 0 with the psm, or 8
    L2CAP_INCOMING = 1,     // a configured incoming channel: cid, address, MTUs
    L2CAP_CONNECTED = 2,    // an outgoing channel: result 0 with the MTUs, or the failure
    L2CAP_DISCONNECTED = 3, // cid: the channel is gone
    L2CAP_DATA = 4,         // cid, data: the payload of one frame (the callback owns the chain)
    L2CAP_SENT = 5,         // cid, status 0 when the frame went to the controller, else 8
};

// The result codes of L2CAP_CONNECTED: the peer's answer or what stopped the channel.
enum : u16 {
    L2CAP_OK = 0,
    L2CAP_FAILED = 1,         // the link went, or the peer refused without a reason
    L2CAP_BAD_PARAMETERS = 2, // the configuration was not agreed
    L2CAP_TIMEOUT = 5,        // no answer, or no link could be made
    L2CAP_BAD_PSM = 8,        // nobody listens on the PSM
    L2CAP_SECURITY_BLOCK = 9, // refused for security, or the authentication failed
    L2CAP_NO_RESOURCES = 10,
};

// Security asked of a link before a channel runs on it.
enum : u8 {
    L2CAP_AUTHORIZE = 0x01,
    L2CAP_AUTHENTICATE = 0x02,
    L2CAP_ENCRYPT = 0x04, // taken as authentication: the controller keeps encryption itself
};

struct L2capMessage {
    u8 kind;
    u8 status;
    u16 psm;
    u16 cid;    // the local channel identifier
    u16 handle; // the ACL link
    u16 result;
    u16 in_mtu, out_mtu; // the largest payload this side takes, the peer takes
    u8 address[6];
    StackBuf* data;
};
using L2capCallback = void (*)(const L2capMessage* m, u32 cookie);

// Registers a PSM (0: the stack picks a free dynamic one) for incoming channels; the MTU this
// side takes on them (0: the default 672). L2CAP_REGISTERED follows on the stack thread; the psm
// goes into *psm_slot first when it is given. 0 when started, 8 when the PSM is taken or invalid.
u32 l2cap_register(u16 psm, u16 in_mtu, u8 security, L2capCallback cb, u32 cookie, u16* psm_slot);
u32 l2cap_unregister(u16 psm); // 0, or 8 when not registered
// Opens a channel to a PSM of the device, making the ACL link first when there is none. The
// local channel identifier goes into *cid_slot; L2CAP_CONNECTED follows. 0 or 8.
u32 l2cap_connect(const u8 address[6], u16 psm, u16 in_mtu, u8 security, L2capCallback cb,
                  u32 cookie, u16* cid_slot);
// Sends one frame's payload on an open channel (at most its out_mtu bytes); takes the chain
// when it returns 0; L2CAP_SENT follows. 8 when the channel is not open or the data too long.
u32 l2cap_send(u16 cid, StackBuf* data);
u32 l2cap_send_bytes(u16 cid, const u8* p, u32 n); // the same from a copy of the bytes
// Closes a channel; L2CAP_DISCONNECTED follows. 8 for no such channel.
u32 l2cap_disconnect(u16 cid);
// Answers the authorization that an incoming channel on the PSM with L2CAP_AUTHORIZE waits for
// (the link handler's BT_AUTHORIZE names the address and PSM). 8 when no such channel waits.
u32 l2cap_authorize(const u8 address[6], u16 psm, bool granted);
bool l2cap_channel_info(u16 cid, L2capMessage* out); // psm, handle, MTUs, address

struct L2capStats {
    u32 frames_in, frames_out;
    u32 dropped_signalling; // commands whose lengths ran past the frame, bad option lists
    u32 dropped_data;       // frames for no channel, or longer than the channel takes
    u32 rejected;           // commands answered with a Command Reject
    u32 echoes;
};
const L2capStats* l2cap_stats();
