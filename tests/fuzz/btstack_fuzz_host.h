// The Bluetooth host stack on the host, for its fuzz targets: the port's clock, UART and thread
// (a virtual clock, the H4 line into a buffer, the scheduler stepped by the target) under a model
// of the controller and a remote device. The controller answers the stack's commands, makes and
// ends links, hands out ACL buffers and checks what the stack sends on the line: whole commands
// one at a time, ACL packets within the buffer size and count for links that are up, frames
// whose packets join. The remote's L2CAP answers signalling (connections, configuration,
// disconnection, echo) and passes the data of its channels to the target.
#pragma once

#include <cstdint>

#include "kits/btstack/btstack.h"

namespace btfuzz {

constexpr u8 kLocal[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
constexpr u8 kRemote[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

struct Controller {
    u16 acl_length = 64; // the ACL buffer size and count it reports
    u16 acl_count = 4;
    bool answer = true;   // every command answered at once (else the target answers)
    u8 auth_status = 0;   // of Authentication Complete
    u8 connect_status = 0; // of the Connection Complete after Create Connection
    bool give_credits = true; // Number of Completed Packets after each step
};
extern Controller controller;

// What the stack's link handler was told last (BT_LINK_UP ...), and the PIN and key requests
// answered: a key request with no key, a PIN request with "0000".
struct LinkLog {
    u32 ups, downs, auths, pins, keys, authorizes;
    u8 last_authorize_service;
    u16 last_authorize_channel;
};
extern LinkLog links;
// Called for BT_AUTHORIZE (null: refused).
using AuthorizeFn = void (*)(const BtLinkEvent* e);
void set_authorize(AuthorizeFn fn);

// Every link event the stack's link handler gets (after the answers above).
using LinkFn = void (*)(const BtLinkEvent* e);
void set_link_observer(LinkFn fn);

// Commands the stack sends go to the target first when it sets this; true when it answered.
using CommandFn = bool (*)(u16 op, const u8* params, u32 n);
void set_command_hook(CommandFn fn);

// The command the stack waits on an answer for, 0 when none.
u16 pending_command();

// Starts the stack over the H4 driver with its controller details read.
void start();
// Runs the scheduler and the models until nothing more moves.
void step();
// Time passes; timers that are due fire.
void advance(u64 us);
u64 now();
// A controller event (code and parameters), an ACL packet with its header fields as given.
void event(u8 code, const u8* params, u32 n);
void event_raw(const u8* bytes, u32 n); // an event packet of any bytes
void acl_packet(u16 handle, u8 pb, const u8* data, u32 n);
// An ACL packet of any bytes (its header included).
void acl_raw(const u8* bytes, u32 n);
// An L2CAP frame from the remote cut into ACL packets of piece bytes (0: the controller's size).
void send_frame(u16 handle, const u8* frame, u32 n, u32 piece = 0);
// The remote pages the stack: its link is taken. The handle, or 0 when the stack refused it.
u16 link_in(const u8 address[6] = kRemote);
void link_down(u16 handle, u8 reason = 0x13);
// The handle of the link up to the address (0: none).
u16 link_of(const u8 address[6] = kRemote);
// Ends the run: links go down, every timer runs out, the stack is reset; then no block of the
// stack may be left (the target traps otherwise).
void finish();

// --- The remote's L2CAP --------------------------------------------------------------------
// Channels by index; cids of the remote side from 0x0040 on.
constexpr u32 kChannels = 8;
struct Channel {
    bool used, open;
    bool outgoing; // the remote opened it
    u16 handle, psm;
    u16 remote_cid, stack_cid;
    u16 stack_mtu; // what the stack takes (its Configure Request)
    bool ours_done, theirs_done;
    u8 result; // the stack's Connection Response result for one the remote opened
};
extern Channel channels[kChannels];
// PSMs the remote serves (the stack's outgoing channels are accepted on these).
void remote_listen(u16 psm);
// The remote opens a channel to the PSM; its index (the channel opens as the steps run).
s32 remote_connect(u16 handle, u16 psm);
void remote_disconnect(u32 index);
// Sends a payload on an open channel (cut into packets of piece bytes); false when not open.
bool remote_send(u32 index, const u8* p, u32 n, u32 piece = 0);
// Data of an open channel from the stack.
using DataFn = void (*)(u32 index, const u8* p, u32 n);
void set_data_sink(DataFn fn);
// Whole frames the stack sent that are not the remote's channels' data: the payload of a
// signalling frame (before the remote answers it), or a frame for another channel.
using FrameFn = void (*)(u16 handle, const u8* p, u32 n);
void set_frame_sink(FrameFn fn);
// The remote's MTU it announces in its Configure Request (0: none, the default 672).
extern u16 remote_mtu;

// A reading of the input, a byte at a time (0 when it ran out).
struct Input {
    const u8* p;
    u32 n;
    u8 byte() {
        if (!n) return 0;
        n--;
        return *p++;
    }
    u16 u16le() {
        u8 a = byte();
        return u16(a | byte() << 8);
    }
    bool more() const { return n != 0; }
    // Up to max bytes of the input: its count first.
    u32 bytes(u8* out, u32 max) {
        u32 k = byte();
        if (k > max) k = max;
        if (k > n) k = n;
        for (u32 i = 0; i < k; i++)
            out[i] = byte();
        return k;
    }
};

} // namespace btfuzz
