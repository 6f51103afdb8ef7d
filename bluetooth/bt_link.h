// Links to remote devices and pairing: the stack's link events turned into events for Java,
// link records and the power level; pairing, PIN replies, disconnection and link queries.
#pragma once

#include "bluetooth/btaddr.h"

struct BtProfileRecord;
struct BtLinkEvent;

enum : u32 { PROFILE_PAIR_WAIT = 1, PROFILE_PAIR_SESSION = 2 };
// Events on queue 0 with an address block (D): 1 link up, 2 link down, 3 PIN requested;
// 5 pairing done {B endpoint, C 0 paired or 8} to a pairing session's queue.
constexpr u32 BT_EV_LINK_UP = 1, BT_EV_LINK_DOWN = 2, BT_EV_PIN_REQUEST = 3, BT_EV_PAIRED = 5,
              BT_EV_SERVICE_GONE = 6;
constexpr u32 BT_LINK_PIN_REQUESTED = 1, BT_LINK_PAIRED = 2; // link-record flags

// Authorization: a service asks whether the device may use it (event 4 on queue 0 {C the node's
// identifier, D a 16-byte block {address, channel word, service word}}, unless the store marks
// the device trusted: then it is granted at once). The answer by node identifier: 0, or 8 when
// there is no link record, no such node or no request of it waits.
constexpr u32 BT_EV_AUTHORIZE = 4;
constexpr u32 BT_STORE_TRUSTED = 1; // device-store flag
void bt_authorize_event(const BtLinkEvent* e, const BtAddr* a); // under the profile lock
u32 bt_reply_authorization(const BtAddr* addr, s32 node, u32 accept);

void bt_link_event(const BtLinkEvent* e);
// Link modes 3-6: the link record's state 1 (active), 4 (hold), 2 (sniff), 3 (park).
void bt_link_mode_event(const BtLinkEvent* e);
u32 bt_pair(const BtAddr* addr); // 0 paired, 8 not, 0x7FFFFFFF without a record
u32 bt_reply_pin(const BtAddr* addr, const u8* pin, u32 length); // 0, or 8 with nothing asked
u32 bt_disconnect_link(BtProfileRecord* link);
u32 bt_disconnect_all();
u32 bt_connection_state(const BtAddr* addr);
s32 bt_link_state(const BtAddr* addr);
s32 bt_link_handle(const BtAddr* addr);

// The PIN answer of a pairing session: event 5 then goes to the queue with the endpoint in B.
// 0; 8 when the session record could not be made, nothing was asked or the PIN is too long
// (then nothing changes). An empty PIN refuses the request.
u32 bt_reply_pin_session(s32 queue, u32 endpoint, const BtAddr* addr, const u8* pin, u32 length);
// Authenticates the existing link to the device and waits: 0, 0x7FFFFFFE without a link
// record, 0x7FFFFFFD when it failed or the wait was interrupted.
u32 bt_authenticate_link(const BtAddr* addr);
// Subscribers of a link's service node get event 6 when the link goes down. 0 or 0x7FFFFFFF;
// removing from a device without a link record is 0.
u32 bt_node_subscribe(const BtAddr* addr, s32 node, s32 queue, u32 endpoint);
u32 bt_node_unsubscribe(const BtAddr* addr, s32 node, s32 queue, u32 endpoint);
// The authorization of the channel of the request (queue, endpoint): 0 with its flag (0 when
// no node asked for it), or 0x7FFFFFFE for no record, no link record or another channel kind.
u32 bt_channel_authorized(s32 queue, u32 endpoint, u32 channel_kind, const BtAddr* addr, u32* value);
// The local record that serves the service node's channel, or 0xFFFF.
u32 bt_node_service_record(const BtAddr* addr, s32 node);
u32 bt_link_paired_flag(const BtAddr* addr, u32* value); // 0 with 2 or 0, or 8 without a record
void bt_dump_state(u32 what); // a diagnostic hook without effect
