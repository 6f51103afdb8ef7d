// IrLMP: twelve fixed service access points multiplexed over the one IrLAP connection, with
// their LM-PDUs, the link's discovery and connection for a client, and IrLAP's upcalls.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

struct IrFrame;
struct TtpState;

constexpr u32 LMP_LSAPS = 12;
constexpr u32 LMP_RING = 10;

// LsapEntry::state.
enum : u8 {
    LSAP_FREE_DOWN = 5,
    LSAP_FREE_UP = 6,
    LSAP_CONNECT_REQUESTED = 7,
    LSAP_CONNECT_INDICATED = 8,
    LSAP_CONNECTED = 9,
};
// LsapEntry::kind bits.
enum : u8 { LSAP_IAS = 0, LSAP_PLAIN = 1, LSAP_TTP = 2, LSAP_IRCOMM = 4 };
// IrLMP's own state.
enum : u8 { LMP_IDLE = 1, LMP_LINK_CONNECTING = 2, LMP_DISCOVERING = 3, LMP_CONNECTED = 4 };
// LM control opcodes.
enum : u8 { LM_CONNECT = 0x01, LM_CONNECT_CONFIRM = 0x81, LM_DISCONNECT = 0x02, LM_ACCESS = 0x03 };

// Results: 0 success, 1 refused or busy, 2 not connected, 3 wrong state, 4 role changed or link
// refused, 5 already connected or IAS timeout, 64 timeout, 128 interrupted; callers OR 0x10,
// 0x20, 0x40 or 0x80 to say which step failed.
enum : u32 { LMP_TIMEOUT = 64, LMP_INTERRUPTED = 128 };

using LsapHandler = void (*)(u32 lsap);
using LsapUserData = void (*)(u32 lsap, IrFrame* frame);

// A ring of frames with its lock word (TinyTP's queues).
struct FrameRing {
    u32 frame[LMP_RING]; // IrFrame
    u32 write, read;
    LockWord lock;
};

struct LsapEntry {
    u8 reason; // the link's closing reason, for the user's disconnect handler
    u8 remote; // remote LSAP selector, 0xFF none
    u8 spare;
    u8 state;
    u32 header; // the LM header of the frame being handed to the user
    u32 frame;  // IrFrame: that frame
    u8 kind;
    LsapHandler data_ind, connect_ind, connect_conf, disconnect_ind;
    LsapUserData user_data_ind;
    LsapHandler user_disconnect_ind;
    TtpState* ttp;
    FrameRing tx, rx;
    u32 writer_sem; // Semaphore of a writer waiting for room in tx
    u16 spare16;
    bool busy; // set by the user while it cannot take more data
    u32 ircomm;
};
extern LsapEntry g_lsap[LMP_LSAPS];

struct LmpState {
    u8 state;
    bool duplicates_retried;
    u32 result; // the discovery log once a discovery published one, else 0
    u8 peer[4]; // the selected peer's address
    u32 ias_reply[5];
    u32 ias_write, ias_read, ias_count;
    LockWord ias_lock;
    u32 dropped; // frames too short for what they claim, or for a selector that does not exist
};
extern LmpState g_lmp;

// The handlers the port layer gives the access points it serves (IrOBEX on 7, IrCOMM on 9,
// the shared user-disconnect handler on 5, 7 and 9).
struct IrdaPortHandlers {
    LsapHandler obex_connect_ind, obex_connect_conf;
    LsapUserData obex_data, ircomm_data;
    LsapHandler user_disconnect;
};
void lmp_set_port_handlers(const IrdaPortHandlers* handlers);

void lmp_init();
void lmp_register_services();
bool lmp_link_ready();
u32 lmp_connect_request(u32 lsap, u32 remote, IrFrame* frame);
u32 lmp_connect_response(u32 lsap, u32 remote, IrFrame* frame);
u32 lmp_disconnect_request(u32 lsap, u8 reason, IrFrame* frame);
// frame->length counts its bytes from the IrLAP address; the data follows the LM header.
u32 lmp_data_request(u32 lsap, IrFrame* frame);
u32 lmp_discovery_request();
u32 lmp_link_connect();
void lmp_link_disconnect();
void lmp_discovery_done();

// Upcalls from IrLAP. lmp_frame_check: whether a received I-frame's information may be
// delivered (the receiver still owns it); lmp_input: delivery (it takes the frame).
bool lmp_frame_check(IrFrame* frame);
void lmp_input(IrFrame* frame);
// The secondary accepts an SNRM: whether IrLMP was idle (it is then connected).
bool lmp_link_accept();
// The link came up, or IrLAP holds the turn (TinyTP moves its queues).
void lmp_link_up();
void lmp_turn();
// The link is closing: TinyTP's users are told (before IrLAP forgets the link), then every layer
// above IrLAP starts again.
void lmp_link_closing(u8 reason);
void lmp_link_closed(u8 reason);
