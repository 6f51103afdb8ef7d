// The TFTP client's protocol: the read request with its options, the acknowledgement, and the
// judgement of every datagram that arrives during a transfer. It touches nothing but the bytes
// and the state given, so that it runs the same in the image, in host tests and under the fuzzer.
// The sockets, the waiting and the time-outs are tftp.cpp's.
#pragma once

#include "ruda/port/types.h"

constexpr u16 kTftpPort = 69;
constexpr u16 kTftpRrq = 1, kTftpData = 3, kTftpAck = 4, kTftpError = 5, kTftpOack = 6;
constexpr u32 kTftpFirstBlockSize = 512, kTftpBlockSize = 1428;
// A data datagram of the negotiated size: opcode, block number and 1428 bytes.
constexpr u32 kTftpDatagram = kTftpBlockSize + 4;
constexpr s32 kTftpFirstTimeoutMs = 5000, kTftpTimeoutMs = 1000, kTftpGiveUpMs = 25000;
constexpr u32 kTftpRequestRoom = 512;

// Error codes of the transfer.
constexpr u32 kTftpServerError = 0x80720000u; // the server's error packet (its text returned)
constexpr u32 kTftpBadReply = 0x80a00000u;    // an unknown opcode, no "tsize" in the reply
constexpr u32 kTftpNoInterface = 0x80a30000u;
constexpr u32 kTftpBlockTooLong = 0x80a40000u;
constexpr u32 kTftpTimedOut = 0x80a80000u;
constexpr u32 kTftpNoAddress = 0x80aa0000u;

// One transfer's state (the socket is the client's).
struct TftpState {
    s32 last_block;  // -1 before any reply, 0 after the option acknowledgement, else the last
                     // data block taken (16 bits: it wraps to 0 after 65535)
    u32 block_size;  // 512 until the options are acknowledged
    s32 timeout_ms;  // the receive time-out
    u8 request[kTftpRequestRoom];
    u32 request_length;
};

// The read request for name ("octet", "blksize" 1428, "timeout" 1, "tsize" 0) into the state,
// which starts over; false when the name is empty, holds a zero or does not fit.
bool tftpBuildRequest(TftpState* st, const char* name);
// The 4-byte acknowledgement of block.
void tftpBuildAck(u8 out[4], u16 block);

enum TftpVerdict : u32 {
    kTftpIgnore,     // not for this transfer (a duplicate, a block out of order, a second OACK)
    kTftpGotData,    // a data block: payload copied, acknowledge *ack
    kTftpGotOptions, // the first option acknowledgement: its text copied, acknowledge block 0
    kTftpFailed,     // *error: the transfer ends (a text for the caller's buffer when there is one)
};
struct TftpReply {
    TftpVerdict verdict;
    u32 length;  // the bytes copied into the caller's buffer
    u16 ack;     // the block to acknowledge
    u32 error;   // with kTftpFailed
    bool ack_first; // with kTftpFailed: acknowledge before closing (a block too long)
};
// Judges one datagram of n bytes from the server and copies what it carries into buffer (room
// bytes; error texts are cut to fit and end with a zero). A data block is taken only when it is
// the next one: block 1 first, then each one after the last (the 16-bit number wraps).
TftpReply tftpJudge(TftpState* st, const u8* datagram, u32 n, u8* buffer, u32 room);

// The value of option name in an option acknowledgement's text (name, 0, value, 0, ...): true and
// *value when it is there as a decimal number that fits 32 bits.
bool tftpOptionValue(const u8* options, u32 n, const char* name, u32* value);

// The server named by a boot file name "tftp:a.b.c.d/..." (the text up to the next "/" a dotted
// quad): true and *address; false for any other name, which leaves the default in force.
bool tftpBootFileServer(const char* boot_file, u32 length, u32* address);
