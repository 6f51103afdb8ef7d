// The factory station's line format: bytes as two hexadecimal digits, request frames
// {0x02, command, count, data, sum} and reply frames {0x03, command, count, data, sum}, the sum
// being the low byte of the frame's other bytes added up. Built for the host too, so the frame
// reader runs under the fuzzer.
#pragma once

#include "ruda/port/types.h"

constexpr u8 AUTOTEST_REQUEST = 0x02, AUTOTEST_REPLY = 0x03;
constexpr u32 AUTOTEST_MAX_DATA = 255;

struct AutotestFrame {
    u8 command;
    u8 count;
    u8 data[AUTOTEST_MAX_DATA];
    u8 checksum; // as received
    u8 sum;      // as computed
};

// A hexadecimal digit's value in either case; any other character counts as 0.
u8 autotest_hex_value(u8 digit);
// The lower-case digit of a nibble.
u8 autotest_hex_digit(u8 nibble);

// Where the frame reader takes its bytes (already decoded from their two digits): a byte, or -1
// when the source has ended (the handset's line never ends).
using AutotestByteSource = s32 (*)(void* context);

// Skips bytes up to the start byte, then reads command, count, data and checksum.
// 1: a frame with a good sum; 0: a frame with a wrong sum (dropped); -1: the source ended first.
s32 autotest_read_frame(AutotestByteSource source, void* context, AutotestFrame* frame);

// The reply frame's bytes for command and its data (n at most AUTOTEST_MAX_DATA) into out, which
// holds n + 4 bytes; the frame's length.
u32 autotest_reply_frame(u8 command, const u8* data, u32 n, u8* out);

// The letter by which the station knows a key code; a blank for a key without one.
u8 autotest_key_letter(u32 key);

// Commands that only answer: the reply's length with its bytes in reply (at most 8), or -1 for a
// command that does something on the handset.
s32 autotest_fixed_reply(u8 command, u8* reply);
