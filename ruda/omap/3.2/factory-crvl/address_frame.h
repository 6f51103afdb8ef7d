// The address station's frames on the USB console port: {0xF0, command, length (2 bytes, high
// first), data, 0xF1}, the data a text of at most 511 bytes. Built for the host too, so the
// reader runs under the fuzzer.
#pragma once

#include "ruda/port/types.h"

constexpr u8 ADDRESS_START = 0xF0, ADDRESS_END = 0xF1;
constexpr u32 ADDRESS_BUFFER = 512;

struct AddressFrame {
    u8 command;
    u32 length;
    char data[ADDRESS_BUFFER]; // blanks, the data, a zero after it
};

enum AddressFrameResult : s32 {
    ADDRESS_FRAME_FAILED = -1, // a read failed: the frame is abandoned
    ADDRESS_FRAME_BAD_END = 0, // the end byte was not 0xF1: dropped without an answer
    ADDRESS_FRAME_OK = 1,
    ADDRESS_FRAME_TOO_LONG = 2, // a complete frame whose data would not fit: read and refused
};

// Where the reader takes its bytes: 1 and the byte, or 0 when the read failed.
using AddressByteSource = u32 (*)(void* context, u8* byte);

// Skips bytes up to the start byte and reads one frame.
s32 address_read_frame(AddressByteSource source, void* context, AddressFrame* frame);

// The 'B' command's text as a number, most significant digit first, ':' skipped: true, or false
// (and out untouched) when the text holds anything else or no digit at all.
bool address_parse_bdaddr(const char* text, u32 length, u64* out);
