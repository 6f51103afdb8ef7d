// TinyTP: per-connection queues and credit flow control over IrLMP for the IrOBEX, IrCOMM and
// test services (LSAPs 7, 9 and 5); one SDU per frame, an initial credit of 1.
#pragma once

#include "ruda/port/types.h"

struct IrFrame;

struct TtpState {
    u8 credits_to_give; // frames the user consumed since the last credit went out
    u8 remote_credit;   // frames the peer may still send
    u8 send_credit;     // frames the peer lets us send
    u8 connected;
    u8 spare[2];
    u8 parameter;
    u8 local_lsap;
};
extern TtpState g_ttp;
constexpr u8 TTP_MAX_CREDIT = 127;

// Frame lengths count from the IrLAP address byte; the TinyTP byte sits at IRF_OPCODE in data
// frames and after the four-byte LM control header in connect frames.
u32 ttp_connect_request(u32 lsap, u32 remote, IrFrame* frame);
u32 ttp_connect_response(u32 lsap, u32 remote, IrFrame* frame);
void ttp_connect_confirm(u32 lsap);
void ttp_data_indication(u32 lsap);
void ttp_disconnect_indication(u32 lsap);
// length: user bytes after the TinyTP byte. 0 queued, 1 not connected, 2 empty, 3 too long.
u32 ttp_data_request(u32 lsap, IrFrame* frame, u32 length);
u32 ttp_disconnect_request(u32 lsap, IrFrame* frame);
s32 ttp_process(u32 lsap);
void ttp_link_closed();
void ttp_reset();
// Runs every TinyTP access point's processing (IrLAP's turn).
void ttp_process_all();
// The longest SDU one frame carries.
u32 ttp_max_sdu();

// The test service on LSAP 5.
void ttp_test_connect(u32 lsap);

struct TtpCounters {
    u32 dropped_short, dropped_ring_full, refused;
};
TtpCounters ttp_counters();
