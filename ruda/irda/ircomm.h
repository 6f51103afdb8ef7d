// IrCOMM: a serial cable over TinyTP on LSAP 9, the handset as the DCE: its control-parameter
// codec, the connection handlers and the line signals it reports.
#pragma once

#include "ruda/port/types.h"

struct IrFrame;

constexpr u32 IRCOMM_LSAP = 9;
enum : u8 { IRCOMM_IDLE = 10, IRCOMM_CONNECTING = 11, IRCOMM_CONNECTED = 13 };
struct IrcommInstance {
    u8 state;
};
extern IrcommInstance g_ircomm;

enum : u8 {
    IRCOMM_SERVICE_TYPE = 0x00,
    IRCOMM_PORT_TYPE = 0x01,
    IRCOMM_DATA_RATE = 0x10,
    IRCOMM_DATA_FORMAT = 0x11,
    IRCOMM_FLOW_CONTROL = 0x12,
    IRCOMM_XON_XOFF = 0x13,
    IRCOMM_ENQ_ACK = 0x14,
    IRCOMM_LINE_STATUS = 0x15,
    IRCOMM_BREAK = 0x16,
    IRCOMM_DTE = 0x20,
    IRCOMM_DCE = 0x21,
    IRCOMM_POLL = 0x22,
};
// ircomm_ctrl_param's operations.
enum : u32 { IRCOMM_START = 20, IRCOMM_ADD = 21, IRCOMM_FINISH = 22, IRCOMM_RESET = 23 };
constexpr u32 IRCOMM_CONNECT_LAYOUT = 0x80;

struct IrcommParam {
    u32 rate;     // data rate
    u16 pair;     // character pairs
    u16 position; // in the control area; 1 is the first parameter byte
    u8 pi;
    u8 value;
};

// The control area of a data frame starts at the clen byte (data[5]).
constexpr u32 IRCOMM_CLEN = 5;
u32 ircomm_ctrl_param(u32 op, IrFrame* frame, IrcommParam* param);
// area: the clen byte, then the parameters; room: bytes the area may use after clen.
u32 ircomm_put_param(u8 pi, u8* area, u32 room, IrcommParam* param);
// length: the bytes readable from area (clen included).
u32 ircomm_get_param(const u8* area, u32 length, IrcommParam* param);
u32 ircomm_data_req(u32 lsap, IrFrame* frame, u32 length);
void ircomm_send_param(u8 pi, u32 size, u32 value);
void ircomm_reset();
void ircomm_connect_indication(u32 lsap);
void ircomm_connect_confirm(u32 lsap);

// What the control area says to the port: its line fields, changed in place, and what follows.
struct IrcommLine {
    u32 flow_mode; // 0 none, 3 hardware
    u32 tx_hold;   // writers wait while set
    u32 signals;   // 0x10 peer DTR (carrier), 0x08 peer RTS
    bool carrier_changed, rts_changed, release_writers, poll;
};
// Applies a received frame's control parameters (the frame's length counts from the IrLAP
// address) and returns the control length, so the user data starts at data[6 + clen]; a control
// length past the frame's end gives the frame's whole rest, and no user data.
u32 ircomm_ctrl_input(const IrFrame* frame, IrcommLine* line);
// The answer to a poll: the control area of 23 bytes, sent on LSAP 9.
void ircomm_send_poll_answer();
// Line signals from the port, as DCE line settings and break.
void ircomm_set_control(u32 mask, u32 value);
void ircomm_send_break(u32 ms);
