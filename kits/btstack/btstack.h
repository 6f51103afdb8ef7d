// The host stack's platform layer: memory, stack buffers, the scheduler and its timers, the BCSP
// link to the chip with a receiver per channel, HCI commands and events on channel 5, and the
// start of the stack with its ready callback. Runs on the stack thread of the port
// (bluetooth/port); other threads call in between diziv_enter and diziv_exit.
#pragma once

#include "kits/btstack/bcsp_link.h"
#include "ruda/arm/cpu.h"
#include "ruda/port/types.h"

// Memory: never null ("heap exhaustion" stops the system); a foreign pointer stops it too.
void* pmalloc(u32 n);
void pfree(void* p);
void btstack_pool_dump(); // the memory in use, on the console
u32 btstack_blocks_in_use();

// A stack buffer: a data pointer, a 16-bit length and the next buffer of its chain.
struct StackBuf {
    u32 data; // u8*
    u16 length;
    u16 capacity;
    u32 next; // StackBuf*
};
StackBuf* sb_alloc(u32 size);
void sb_free(StackBuf* chain);
u32 sb_chain_length(const StackBuf* chain);
u32 sb_copy_out(const StackBuf* chain, u32 offset, void* out, u32 n); // bytes copied
void sb_take_head(StackBuf* chain, u32 n);                            // drops n bytes in front
u32 sb_copy_in(StackBuf* buf, u32 offset, const void* in, u32 n);    // bytes copied
inline u8* sb_data(const StackBuf* b) {
    return word_ptr<u8>(b->data);
}

// Timers, run by the scheduler on the stack thread. An identifier, or 0 when all are in use.
using StackTimerFn = void (*)(u32, u32);
u32 btstack_timer_start(u64 delay_us, StackTimerFn fn, u32 a, u32 b);
void btstack_timer_cancel(u32 id);

// Scheduler steps called by the port.
void btstack_prepare_step();
void btstack_start_step();
void btstack_step();
bool btstack_work_pending();

// The stack-ready callback: a 16-bit type first; type 0 then a status byte.
enum : u16 { BTSTACK_MSG_INIT_DONE = 0, BTSTACK_MSG_LINK_UP = 3 };
using BtStackReady = void (*)(u16 type, u32 context, const u8* message);

// Start: the status 0, 3 without a callback, 8 when the transport does not start.
u32 btstack_init(BtStackReady callback, u32 context, const char* settings);
// Starts the upper layers: HCI reset and the controller's details; then type 0 with a status.
u32 btstack_start_upper();
bool btstack_running();

// BCSP channels.
using BcspReceiver = void (*)(StackBuf* chain); // the receiver owns the chain
void btstack_bcsp_register(u8 channel, BcspReceiver receiver);
// Takes the buffer (and frees it) when it returns true.
bool btstack_bcsp_send(StackBuf* buf, u8 channel, bool reliable);
void btstack_bcsp_reset();
bcsp::LinkState btstack_link_state();
const bcsp::LinkStats* btstack_link_stats();

// The HCI driver chosen by the settings' "hci:" ("bcsp" when absent, or "h4").
enum class HciDriver : u8 { Bcsp, H4 };
HciDriver btstack_driver();

// The H4 driver's side of the port's H4 receive: packets of each kind (the stack owns them),
// the error routine (a rejected byte, a failed read or buffer, with the line that found it),
// and the restart after a hardware error. Its transmit step sends one queued packet; 0 when
// none may go now.
struct H4Stats {
    u32 sent, events, acl, sco, errors, restarts;
    u32 last_error_line;
};
void btstack_h4_received(u8 kind, StackBuf* packet);
void btstack_driver_error(u32 line);
void btstack_h4_restart();
u32 btstack_h4_tx_step();
const H4Stats* btstack_h4_stats();

// HCI commands, one in flight at a time, in the order given.
using HciDone = void (*)(u8 status, const u8* ret, u32 n, u32 cookie);
constexpr u64 HCI_TIMEOUT_US = 3000000;
bool btstack_hci_command(u16 op, const u8* params, u32 n, HciDone done, u32 cookie);

// What the controller reported.
struct BtLocalInfo {
    u8 address[6]; // least significant byte first
    u16 acl_length, acl_count;
    u8 sco_length;
    u16 sco_count;
    u8 hci_version;
    u16 hci_revision, manufacturer;
    u8 ready;
};
const BtLocalInfo* btstack_local_info();

// Scan activity in slots of 0.625 ms: the controller listens for window slots every interval.
struct BtScanActivity {
    u16 interval, window;
};
constexpr BtScanActivity BT_PAGE_SCAN_DEFAULT{0x0800, 0x0012};    // 1.28 s, 11.25 ms
constexpr BtScanActivity BT_INQUIRY_SCAN_DEFAULT{0x1000, 0x0012}; // 2.56 s, 11.25 ms

// Scan modes as the service passes them: page_mode 4 page scan on, inquiry_mode 1 inquiry scan
// on, 0 off. A given activity is written before the modes (for the inquiry scan with the access
// code iac_lap); a null one leaves that scan's parameters as they are.
u32 btstack_set_scan(u32 page_mode, const BtScanActivity* page, u32 inquiry_mode,
                     const BtScanActivity* inquiry, u32 iac_lap);

// Call tags: (tag, value) pairs ended by tag 0.
enum : u32 {
    BT_TAG_END = 0,
    BT_TAG_INQUIRY_LENGTH = 0x22, // in 1.28 s units, 1 to 0x30 [8]
    BT_TAG_INQUIRY_MAX = 0x23,    // responses before the inquiry ends, 0 for no limit [0]
    BT_TAG_ACCESS_CODE = 0x24,    // the inquiry access code [0x9E8B33]
};

// Inquiry: one message a response (kind 1), then the end (kind 3, ok 1 when it ran its time or
// found its number; ok 0 when the controller refused or failed it). A cancelled inquiry ends
// without a message. One inquiry at a time.
enum : u16 { BT_INQUIRY_FOUND = 1, BT_INQUIRY_DONE = 3 };
struct BtInquiryMessage {
    u16 kind;
    u8 ok;
    u8 page_scan_repetition;
    u16 handle;
    u16 clock_offset;
    u8 address[6]; // least significant byte first
    u32 cod;
};
using BtInquiryCallback = void (*)(const BtInquiryMessage* m, u32 cookie);
// 0 with the inquiry's handle in the slot; 8 when one runs or the command queue is full.
u32 btstack_inquiry_start(BtInquiryCallback callback, u32 cookie, u16* handle_slot,
                          const u32* tags);
u32 btstack_inquiry_cancel(u16 handle); // 0, or 8 when no inquiry of that handle runs
bool btstack_inquiry_running();

// Requests answered by a confirm: the request's confirm identifier, its status (0 success) and
// its result. The callback runs on the stack thread; the confirm lives for the call only.
enum : u16 {
    BT_CONFIRM_LOCAL_NAME = 0x0C56,
    BT_CONFIRM_SET_LOCAL_NAME = 0x0C55,
    BT_CONFIRM_LOCAL_ADDRESS = 0x100E,
    BT_CONFIRM_REMOTE_NAME = 0x0434,
    BT_CONFIRM_SET_CLASS = 0x0C65,
    BT_CONFIRM_CLASS = 0x0C64,
    BT_CONFIRM_TEST_ENABLE = 0x1808,
    BT_CONFIRM_TEST_SETTING = 0x0C4B,
    BT_CONFIRM_TEST_FILTER = 0x0C4D,
};
struct BtConfirm {
    u16 id;
    u8 status;
    u8 address[6];   // local address, remote name: the device
    u32 value;       // class of device
    const char* text; // names, terminated, at most 248 bytes
};
using BtConfirmCallback = void (*)(u16 type, u32 context, const BtConfirm* c); // type 0
// 0 when the request was queued (its confirm follows), else 8.
u32 btstack_get_local_name(BtConfirmCallback cb, u32 context);
u32 btstack_set_local_name(const char* name, BtConfirmCallback cb, u32 context);
u32 btstack_get_local_address(BtConfirmCallback cb, u32 context);
u32 btstack_get_class(BtConfirmCallback cb, u32 context);
u32 btstack_set_class(u32 cod, BtConfirmCallback cb, u32 context);
// The device-under-test mode: the controller's test mode on; the setting writes authentication
// (a) and encryption (b) as the test wants them; the filter is the connection set-up event
// filter {type, condition, auto-accept value}.
u32 btstack_test_enable(BtConfirmCallback cb, u32 context);
u32 btstack_test_setting(u32 a, u32 b, BtConfirmCallback cb, u32 context);
u32 btstack_test_filter(u32 type, u32 condition, u32 value, BtConfirmCallback cb, u32 context);
// The clock offset from an inquiry response (bit 15 set when it is valid) speeds the page up.
u32 btstack_remote_name(const u8 address[6], u16 clock_offset, BtConfirmCallback cb,
                        u32 context);

// ACL links and pairing. The link handler (one, the service's) gets the link events; the
// message lives for the call only.
enum : u8 {
    BT_LINK_UP = 0,
    BT_LINK_DOWN = 1,
    BT_LINK_KEY_REQUEST = 4,  // answer with btstack_link_key_reply
    BT_PIN_REQUEST = 5,       // answer with btstack_pin_reply
    BT_AUTHORIZE = 6,
    BT_LINK_KEY_CREATED = 7,  // key
    BT_AUTH_COMPLETE = 8,     // result 1 success, 0 failure
};
struct BtLinkEvent {
    u8 code;
    u8 result;
    u8 address[6];
    u8 key[16];
    u16 handle;
    u8 reason; // the controller's status or disconnection reason
    // BT_AUTHORIZE: the service asked for (0 an L2CAP PSM, 1 an RFCOMM server channel).
    u8 service;
    u16 channel;
};
using BtLinkHandler = void (*)(const BtLinkEvent* e);
void btstack_set_link_handler(BtLinkHandler handler);
// Link modes to the mode handler: code 3 active, 4 hold, 5 sniff, 6 park.
enum : u8 { BT_MODE_ACTIVE = 3, BT_MODE_HOLD = 4, BT_MODE_SNIFF = 5, BT_MODE_PARK = 6 };
void btstack_set_mode_handler(BtLinkHandler handler);
// Authenticates the device, making the link first when there is none; the result comes as
// BT_AUTH_COMPLETE (or, when no link could be made, BT_AUTH_COMPLETE with result 0 and no
// link event before it). 0 when started, 8 when not possible now.
u32 btstack_authenticate(const u8 address[6]);
u32 btstack_pin_reply(const u8 address[6], const u8* pin, u32 length); // length 0: refuse
u32 btstack_link_key_reply(const u8 address[6], const u8* key);        // null: none stored
u32 btstack_disconnect(const u8 address[6]); // 8 without a link; BT_LINK_DOWN follows
// The handle of the link to the address, or -1; with up, only a link that is up.
s32 btstack_link_handle(const u8 address[6], bool up);

// Makes an ACL link to the address without authenticating it (BT_LINK_UP follows, or nothing
// when no link could be made). 0 when started or the link is up already, 8 when not possible.
u32 btstack_link_connect(const u8 address[6]);

// ACL data: whole L2CAP frames (basic header included) for a link, cut into packets of the
// controller's buffer size and sent while the controller has free buffers. done(cookie, true)
// once the frame's last packet went to the transport, false when the link went first. Takes the
// frame when it returns true (false: the queue is full or the frame empty).
using AclSent = void (*)(u32 cookie, bool ok);
bool btstack_acl_send(u16 handle, StackBuf* frame, AclSent done, u32 cookie);
u32 btstack_acl_queued(); // frames not sent whole yet
struct AclStats {
    u32 sent_packets, received_packets, frames_in;
    u32 dropped; // packets that did not fit a frame, and frames too long to join
};
const AclStats* btstack_acl_stats();

// Audio gateway: the headset (kind 1) and hands-free (kind 2) roles, each on an RFCOMM server
// channel with its SDP record, one service-level connection at a time. Registration takes the
// 0x1C argument, 0x1F, 0x20, 0x1A tags (ended by tag 0) and the callback that gets the role's
// indications: {kind, four bytes, three pad bytes, address word, text word}, the address an
// AgAddress, the text NUL-terminated (both for the call only). Operations return a status
// byte, 0 when accepted; their ends come as indications (headset: 1 registered, 3 connected, 4
// audio released, 5 request done, 6 disconnected, 7 button, 8/9 speaker/microphone gain, 10
// outgoing connection result in the third byte; hands-free: 7 registered, 1 connected, 2 audio
// released, 3 disconnected, 4/5 gains, 6 dial (second byte 1 number, 2 memory, 3 redial), 9
// outgoing connection result in the fifth byte, 10 request done, 11 answer, 12 hang-up, 13
// audio connected, 14 DTMF, 15 call hold, 16 voice recognition, each value in the second byte).
struct AgAddress {
    u32 lap;
    u8 uap, zero;
    u16 nap;
};
using AgCallback = void (*)(const u8* message);
u32 btstack_ag_prepare(u32 value);
u32 btstack_ag_register(u32 kind, AgCallback callback, const u32* tags);
u32 btstack_ag_connect(u32 kind, const AgAddress* address); // an SDP search, then the DLC
u32 btstack_ag_role_start(u32 kind);    // incoming connections accepted from now
u32 btstack_ag_request(u32 kind, u32 which); // 0 audio connection, 1 in-band ring tone
u32 btstack_ag_disconnect(u32 kind);
u32 btstack_ag_release(u32 kind);       // the audio connection
u32 btstack_ag_ring(u32 kind, bool start, u16 a, u16 b);
u32 btstack_ag_indicator(u32 indicator, u32 value); // +CIEV (hands-free)
u32 btstack_ag_speaker_gain(u32 kind, u32 gain);     // +VGS
u32 btstack_ag_caller_id(const char* number, u32 n); // RING and +CLIP (hands-free)
u32 btstack_ag_call_waiting(const char* number, u32 n); // +CCWA (hands-free)
// The gateway's RFCOMM input for a connection of the role (tests and the fuzz target).
void btstack_ag_input(const u8* p, u32 n);
struct AgStats {
    u32 lines, errors, overlong;
};
const AgStats* btstack_ag_stats();
