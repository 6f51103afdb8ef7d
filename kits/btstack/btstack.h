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

// Scan modes: bit 0 inquiry scan, bit 2 page scan, as the service passes them.
u32 btstack_set_scan(u32 page_mode, u32 inquiry_mode, u32 iac_lap);

// Audio gateway: the preparation and the registration of a role (0x1C argument, 0x1F, 0x20,
// 0x1A tags, ended by tag 0) with the callback that gets the role's indications. The stack has
// no audio-gateway profile yet: registration is refused with 8.
using AgCallback = void (*)(const u8* message);
u32 btstack_ag_prepare(u32 value);
u32 btstack_ag_register(u32 kind, AgCallback callback, const u32* tags);
