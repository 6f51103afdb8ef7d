// Request records of the Java Bluetooth API (inquiries, service searches, L2CAP and RFCOMM
// channels and server registrations), the Java inquiry and the discovery session that fetches
// each found device's name. Records are guarded by the stack monitor (diziv_enter).
#pragma once

#include "bluetooth/btaddr.h"

struct Semaphore;
struct StackBuf;

enum : u32 {
    BTREQ_INQUIRY = 0,
    BTREQ_SEARCH = 1,
    BTREQ_L2CAP = 2,
    BTREQ_L2CAP_SERVER = 3,
    BTREQ_RFCOMM = 4,
    BTREQ_RFCOMM_SERVER = 5,
};

struct BtRequest {
    u32 next; // BtRequest, newest first
    u32 endpoint;
    s32 queue;
    s32 minus_one;
    u32 kind;
    u32 state;
    u32 status;
    u32 connect_sem, receive_sem, send_sem; // Semaphore
    u32 remote;                             // BtAddr on the kernel heap, or 0
    u8 server;
    u8 status_byte;
    u16 psm_or_channel;
    u16 handle;
    u16 cid;
    u16 in_mtu, out_mtu;
    u8 inquiry_state; // 0 stopped, 1 running, 2 paused
    u8 pad;
    u16 transaction;
    u32 access_code;
    u32 replies;
    u32 rx_chains; // BtRxNode list of received StackBuf chains, oldest first
    u32 rx_bytes;
};

// One received chain on a channel's receive queue.
struct BtRxNode {
    u32 next;  // BtRxNode
    u32 chain; // StackBuf
    u32 bytes;
};

BtRequest* btreq_create(s32 queue, u32 kind, u32 endpoint);
void btreq_remove(BtRequest* r);
BtRequest* btreq_find(s32 queue, u32 endpoint);
BtRequest* btreq_first_inquiry();
BtRequest* btreq_find_inquiry(u16 handle);
u32 btreq_count();
BtRequest* btreq_first(); // the newest record; the list goes on through next

// The L2CAP receive queue: data arriving on a channel is queued while the queue and it stay
// within 2048 bytes (a queue already above that first loses its oldest chains), else dropped;
// non-empty data wakes every reader. Takes the chain in every case.
constexpr u32 L2CAP_RX_LIMIT = 2048;
void l2cap_queue_data(BtRequest* r, StackBuf* chain);
// The first chain: up to length bytes of it, the rest of it dropped. Bytes copied.
u32 l2cap_take(BtRequest* r, u8* out, u32 length);
// Across chains until length bytes (a chain partly read keeps its rest). Bytes copied.
u32 l2cap_take_all(BtRequest* r, u8* out, u32 length);
void l2cap_drop_all(BtRequest* r);

// A stack buffer with a copy of the bytes, or (copy 0) one that points at them.
StackBuf* bt_buf_from_bytes(const u8* data, u32 length, u32 copy);
// One new buffer holding the whole chain.
StackBuf* bt_buf_flatten(const StackBuf* chain);

// Java inquiry events: found {A 0, B endpoint, C 0, D a 20-byte block {BtAddr, class, 0, 0}},
// done {A 0, B endpoint, C 0 normal end, 5 cancelled, 7 refused or failed}.
constexpr u32 BT_EV_INQUIRY_FOUND = 0x10001, BT_EV_INQUIRY_DONE = 0x10002;
constexpr u32 BT_INQUIRY_RUNNING_BIT = 2;

u32 bt_inquiry_start(s32 queue, u32 access_code, u32 endpoint);
u32 bt_inquiry_cancel(s32 queue, u32 endpoint);
u32 bt_java_flags(); // bit 1 while a Java inquiry runs
// Runs operation(first, second) with a running Java inquiry paused: cancelled at the stack
// (8 when that fails), the operation outside the stack monitor (its non-zero status returned
// at once), then the inquiry started again while its running bit is still set.
u32 bt_inquiry_pause_for(u32 (*operation)(u32, u32), u32 first, u32 second);

// Discovery session: event 7 {A 0, B endpoint, C 0, D a 20-byte block {BtAddr, class, name
// (heap copy or 0), signal strength 0x7F}} for each new device with its name, then event 9
// {B endpoint, C 3 normal end, 2 cancelled, 1 failed}.
constexpr u32 BT_EV_DEVICE = 7, BT_EV_DISCOVERY_DONE = 9;
u32 bt_discovery_start(s32 queue, u32 unknown_only, u32 class_mask, u32 endpoint);
u32 bt_discovery_cancel(s32 queue, u32 endpoint);
