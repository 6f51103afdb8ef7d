// The Java API's L2CAP and RFCOMM channel records: opening a client or a server registration,
// the stack callbacks that turn channel messages into record changes, connecting with a wait on
// the record's connection semaphore, and closing. Records are guarded by the stack monitor
// (diziv_enter); every wait leaves it and finds its record again afterwards.
#pragma once

#include "bluetooth/btreq.h"

// The stack's security options from the Java flags: authenticate 0x02, encrypt 0x04,
// authorize 0x01 (the master bit has no stack option).
u8 bt_security_options(u32 java_flags);

// A client record (PSM 0xFFFF until it connects) or a server registration that waits for the
// stack's PSM; null when the record or the registration could not be made or the wait ended.
BtRequest* l2cap_open(s32 queue, u32 endpoint, bool server, u32 flags, u32 in_mtu, u32 out_mtu,
                      u32 psm);
u32 l2cap_close(BtRequest* r); // 0, or 8 when the stack refused
// The connection reason of a failed connect from the stack's result code.
u32 bt_l2cap_reason(u32 code);
struct BtL2capResult {
    u32 status; // 0, 0xcc01 (no record or not started), 0xcc02 (refused: reason)
    u32 reason;
    u16 out_mtu, in_mtu;
};
// Connects a client record for (queue, endpoint) to the device's PSM and waits.
BtL2capResult bt_l2cap_connect(s32 queue, u32 endpoint, u32 psm, u32 flags, u32 in_mtu, u32 out_mtu,
                               const BtAddr* address);
// Waits for an incoming channel on the server of (queue, server endpoint) as a new record for
// (queue, endpoint); 0 with its remote address, or 8.
u32 bt_l2cap_accept(s32 queue, u32 endpoint, u32 server_endpoint, BtAddr* remote);

BtRequest* rfcomm_open(s32 queue, u32 endpoint, bool server, u32 flags, u32 channel);
u32 rfcomm_close(BtRequest* r);
u32 bt_rfcomm_connect(s32 queue, u32 endpoint, u32 channel, u32 flags, const BtAddr* address);
u32 bt_rfcomm_accept(s32 queue, u32 endpoint, u32 server_endpoint, BtAddr* remote);

// Shared by both kinds (the monitor held): waits on the record's connection semaphore outside
// the monitor and finds the record again (null when it went or the wait was interrupted); and
// accepting on a server of server_kind as a new record of kind (0 with the remote address, or 8).
BtRequest* bt_channel_wait_connect(BtRequest* r, s32 queue, u32 endpoint);
u32 bt_channel_accept(s32 queue, u32 endpoint, u32 server_endpoint, u32 server_kind, u32 kind,
                      BtAddr* remote);

// Channel I/O of the record for (queue, endpoint), which must be connected (state 4): -2 when
// there is none or a wait was interrupted, -3 when no stack buffer could be had or the stack
// refused. Sends wait until the stack took the data; reads on an empty channel wait for data.
constexpr s32 BT_IO_NO_CHANNEL = -2, BT_IO_REFUSED = -3;
s32 bt_l2cap_send(s32 queue, u32 endpoint, const u8* data, u32 n);
// The first queued packet: up to n bytes of it into out (the rest of it is lost).
s32 bt_l2cap_receive(s32 queue, u32 endpoint, u8* out, u32 n);
s32 bt_l2cap_ready(s32 queue, u32 endpoint); // 1 data queued, 0 none
s32 bt_l2cap_mtu(s32 queue, u32 endpoint, bool outbound);
s32 bt_rfcomm_send(s32 queue, u32 endpoint, const u8* data, u32 n);
s32 bt_rfcomm_receive(s32 queue, u32 endpoint, u8* out, u32 n); // waits while nothing is buffered
s32 bt_rfcomm_buffered(s32 queue, u32 endpoint);
s32 bt_rfcomm_drop(s32 queue, u32 endpoint, u32 n); // bytes dropped
s32 bt_rfcomm_check(s32 queue, u32 endpoint);       // 0 open, else -2
// Closing the channel of (queue, endpoint): 0 (also with no record), or 8 when the stack
// refused to disconnect it (the record stays).
u32 bt_channel_close(s32 queue, u32 endpoint);
// Closing a server registration with the channels accepted on it: 0 (also with no record), or
// 0x7FFFFFFF when it is not a server or a channel could not be disconnected (it stays registered).
u32 bt_server_close(s32 queue, u32 endpoint);
bool bt_channel_exists(s32 queue, u32 endpoint);
