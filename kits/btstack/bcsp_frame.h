// BCSP packets on the serial line: SLIP framing, the 4-byte packet header with its checksum and
// the optional CRC after the payload. Pure byte work, shared by the stack and anything that
// speaks BCSP.
#pragma once

#include "ruda/port/int_types.h"

namespace bcsp {

constexpr u8 SLIP_END = 0xC0, SLIP_ESC = 0xDB, SLIP_ESC_END = 0xDC, SLIP_ESC_ESC = 0xDD;
constexpr u32 MAX_PAYLOAD = 4095;                 // the header's 12-bit length
constexpr u32 MAX_PACKET = 4 + MAX_PAYLOAD + 2;   // header, payload, CRC
constexpr u32 MAX_FRAME = 2 + 2 * MAX_PACKET;     // every byte escaped, both delimiters

// Channels (the header's protocol identifier).
enum Channel : u8 {
    CH_ACK = 0,    // ack-only packets
    CH_LINK = 1,   // link establishment
    CH_BCCMD = 2,  // chip commands
    CH_HQ = 3,
    CH_DM = 4,
    CH_HCI = 5,    // HCI commands and events
    CH_ACL = 6,
    CH_SCO = 7,
};

struct Header {
    u8 seq;       // 0-7, reliable packets only
    u8 ack;       // 0-7: the next sequence number the sender expects
    bool crc;     // a CRC follows the payload
    bool reliable;
    u8 channel;   // 0-15
    u16 length;   // payload bytes, 0-4095
};

u8 header_checksum(const u8* h); // over the first three header bytes
void header_pack(const Header& h, u8* out);
// False when the checksum does not match.
bool header_unpack(const u8* in, Header* h);

// The packet CRC: CCITT polynomial x^16 + x^12 + x^5 + 1 from 0xFFFF, bits taken least
// significant first; the register is bit-reversed and sent high byte first.
u16 crc_update(u16 crc, const u8* p, u32 n);
u16 packet_crc(const u8* p, u32 n);

// Header, payload and (when h.crc) CRC as one SLIP frame into out; bytes written, 0 when it does
// not fit or the length field is not the payload's.
u32 frame_encode(const Header& h, const u8* payload, u8* out, u32 capacity);

// What the receiver made of a finished frame.
enum class RxResult : u8 { None, Packet, BadHeader, BadLength, BadCrc, BadEscape, TooLong };

// The receiving side: bytes in, checked packets out.
struct Deframer {
    u8 buf[MAX_PACKET];
    u32 len;
    bool in_frame;
    bool escape;
    bool broken; // bad escape or overflow: the rest of this frame is dropped
    RxResult broken_as;
    // The packet of the last RxResult::Packet.
    Header header;
    const u8* payload;
    u32 counts[7]; // by RxResult
};

void deframer_reset(Deframer* d);
// One byte in; RxResult::None until a frame ends. Every non-None result is counted.
RxResult deframer_byte(Deframer* d, u8 byte);

} // namespace bcsp
