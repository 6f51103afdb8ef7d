// RFCOMM frames as bytes: the address (DLCI, C/R), the control field with its P/F bit, the
// length of one or two bytes, the credit byte of credit-based flow, the information and the frame
// check sequence; and the multiplexer control messages carried on DLCI 0. Pure code, shared by
// the stack and its tests.
#pragma once

#include "ruda/port/int_types.h"

namespace rfcomm {

enum Control : u8 { SABM = 0x2F, UA = 0x63, DM = 0x0F, DISC = 0x43, UIH = 0xEF };
constexpr u8 PF = 0x10;
constexpr u32 MAX_HEADER = 5; // address, control, two length bytes, credits
constexpr u32 MAX_INFO = 32767;

// Multiplexer control message types (the type byte without its C/R and EA bits, shifted).
enum Mcc : u8 {
    MCC_PN = 0x20,  // parameter negotiation
    MCC_MSC = 0x38, // modem status
    MCC_RPN = 0x24, // remote port negotiation
    MCC_RLS = 0x14, // remote line status
    MCC_TEST = 0x08,
    MCC_FCON = 0x28,
    MCC_FCOFF = 0x18,
    MCC_NSC = 0x04, // not supported
};

// The frame check sequence of the bytes (address and control for UIH, with the length for the
// other frames).
u8 fcs(const u8* p, u32 n);
bool fcs_check(const u8* p, u32 n, u8 fcs_byte);

struct Frame {
    u8 dlci;
    bool cr;
    u8 control; // without P/F
    bool pf;
    bool has_credits; // a UIH with P/F on a data DLC carries a credit byte
    u8 credits;
    const u8* info;
    u32 length;
};
enum class Decode : u8 { Ok, Short, BadLength, BadFcs, BadAddress };
Decode frame_decode(const u8* p, u32 n, Frame* f);
// A frame into out; credits < 0 for none (a UIH with credits has P/F set). Bytes written, 0 when
// it does not fit.
u32 frame_encode(u8 dlci, bool cr, u8 control, bool pf, s32 credits, const u8* info, u32 n, u8* out,
                 u32 capacity);

struct Message {
    u8 type; // one of Mcc
    bool cr; // a command
    const u8* value;
    u32 length;
};
// One control message of a DLCI 0 UIH frame's information; false when its length runs past.
bool message_decode(const u8* p, u32 n, Message* m);
u32 message_encode(u8 type, bool cr, const u8* value, u32 n, u8* out, u32 capacity);

struct Negotiation {
    u8 dlci;
    u8 flow; // 0xF0 asks for credit-based flow, 0xE0 agrees to it
    u8 priority;
    u16 frame_size;
    u8 credits; // the initial credits (the window field)
};
constexpr u32 PN_LENGTH = 8;
bool pn_decode(const u8* p, u32 n, Negotiation* out);
void pn_encode(const Negotiation& pn, u8 out[PN_LENGTH]);

} // namespace rfcomm
