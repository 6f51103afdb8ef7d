// Frames of the packet multiplexer on the modem's packet channel: an address octet (DLCI << 2,
// EA bit 0 always 1, C/R bit 1), a control octet (SABM 0x2F, UA 0x63, DM 0x0F, UIH 0xEF, with
// the P/F bit 0x10) and, for data frames, the protocol 0x00 0x21 and an IP datagram. The channel
// keeps frame boundaries: no flags, length or check sequence.
#pragma once

#include "ruda/port/types.h"

constexpr u8 MUX_SABM = 0x2F, MUX_UA = 0x63, MUX_DM = 0x0F, MUX_UIH = 0xEF, MUX_PF = 0x10;
constexpr u32 MUX_MAX_DLCI = 61, MUX_HEADER = 4, MUX_MAX_FRAME = 1520;

enum MuxParse : u32 {
    MUX_OK,           // a control frame, or a data frame with its datagram
    MUX_FLOW,         // the flow-control frame (an empty UIH on DLCI 0): nothing to deliver
    MUX_SHORT,        // 0 or 1 octets, or a UIH shorter than its header: dropped and counted
    MUX_BAD_DLCI,     // a DLCI above 61
    MUX_BAD_PROTOCOL, // a UIH on DLCI 0 with data, or a protocol other than IP
    MUX_UNKNOWN,      // a control octet that is none of the four
};

struct MuxFrame {
    u8 dlci, cr, pf;
    u8 control;        // without the P/F bit
    const u8* payload; // the datagram of a UIH frame
    u32 payload_length;
};

MuxParse mux_parse(const u8* frame, u32 length, MuxFrame* out);

// C/R of a frame this side sends: commands carry 1 exactly when this side is the initiator,
// responses exactly when it is not.
inline bool mux_cr(bool command, bool initiator) {
    return command ? initiator : !initiator;
}
// A control frame (two octets) with the P/F bit given; its length.
u32 mux_build_control(u8 dlci, bool cr, u8 control, u8* out);
// A UIH frame with the IP protocol field and the datagram (room for length + 4); its length.
u32 mux_build_uih(u8 dlci, bool cr, const u8* datagram, u32 length, u8* out);
