// L2CAP frames as bytes: the basic header {length, channel identifier}, the signalling commands
// of the signalling channel (code, identifier, length, data) and the configuration options.
// Pure code, shared by the stack and its tests.
#pragma once

#include "ruda/port/int_types.h"

namespace l2cap {

constexpr u16 CID_SIGNALLING = 0x0001;
constexpr u16 CID_FIRST_DYNAMIC = 0x0040;
constexpr u16 MTU_DEFAULT = 672;
constexpr u16 MTU_MINIMUM = 48;
constexpr u32 HEADER = 4;
constexpr u32 COMMAND_HEADER = 4;

enum Code : u8 {
    COMMAND_REJECT = 0x01,
    CONNECTION_REQUEST = 0x02,
    CONNECTION_RESPONSE = 0x03,
    CONFIGURE_REQUEST = 0x04,
    CONFIGURE_RESPONSE = 0x05,
    DISCONNECTION_REQUEST = 0x06,
    DISCONNECTION_RESPONSE = 0x07,
    ECHO_REQUEST = 0x08,
    ECHO_RESPONSE = 0x09,
    INFORMATION_REQUEST = 0x0A,
    INFORMATION_RESPONSE = 0x0B,
};

// Connection response results and the status of a pending one.
enum : u16 {
    CONN_SUCCESS = 0,
    CONN_PENDING = 1,
    CONN_BAD_PSM = 2,
    CONN_SECURITY_BLOCK = 3,
    CONN_NO_RESOURCES = 4,
    CONN_STATUS_NONE = 0,
    CONN_STATUS_AUTHENTICATION = 1,
    CONN_STATUS_AUTHORIZATION = 2,
};
// Configuration response results.
enum : u16 { CONF_SUCCESS = 0, CONF_UNACCEPTABLE = 1, CONF_REJECTED = 2, CONF_UNKNOWN = 3 };
// Command reject reasons.
enum : u16 { REJECT_NOT_UNDERSTOOD = 0, REJECT_MTU_EXCEEDED = 1, REJECT_INVALID_CID = 2 };
constexpr u8 OPTION_MTU = 0x01;
constexpr u8 OPTION_HINT = 0x80; // an option the receiver may skip when it does not know it

inline u16 get16(const u8* p) {
    return u16(p[0] | p[1] << 8);
}
inline void put16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}

// The basic header of a whole frame: false when the bytes are shorter than the header or the
// header's length does not match what follows it.
struct Frame {
    u16 cid;
    u16 length;
    const u8* payload;
};
bool frame_decode(const u8* p, u32 n, Frame* f);
// A frame of header and payload into out; bytes written, 0 when it does not fit.
u32 frame_encode(u16 cid, const u8* payload, u32 n, u8* out, u32 capacity);

// Signalling commands, walked one at a time over a signalling frame's payload.
struct Command {
    u8 code;
    u8 id;
    u16 length;
    const u8* data;
};
// The command at *offset, which moves past it. False at the end or when the command's length
// runs past the payload (the rest of the payload is then not read).
bool command_next(const u8* payload, u32 n, u32* offset, Command* c);
// A command {code, id, length, data} into out; bytes written, 0 when it does not fit.
u32 command_encode(u8 code, u8 id, const u8* data, u32 n, u8* out, u32 capacity);

// Configuration options of a Configure Request: the MTU when one is given; unknown options that
// are not hints are listed for the reply (their type bytes, up to 8). False when an option's
// length runs past the data or an MTU option is not 2 bytes long.
struct Options {
    bool has_mtu;
    u16 mtu;
    u8 unknown[8];
    u32 unknown_count;
};
bool options_decode(const u8* p, u32 n, Options* o);

} // namespace l2cap
