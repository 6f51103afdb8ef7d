// The modem's test-mode (ETM) frames on channel 2: data frames (0x02 0x14, type, payload and an
// XOR checksum, both stuffed: 0x10 and 0x02 are preceded by 0x10, then 0x02) and command frames
// (0x02 0x13 0xB7, length, 32-bit value, text with its 0, 0x02; from the modem stuffed and
// without a checksum).
#pragma once

#include "ruda/port/types.h"

constexpr u8 ETM_STX = 0x02, ETM_DLE = 0x10, ETM_DATA = 0x14, ETM_COMMAND = 0x13;
constexpr u32 ETM_MAX_PAYLOAD = 512;

// Encodes a data frame into out (room for 2 * length + 7 bytes); its length.
u32 etm_encode_frame(u8 type, const u8* payload, u32 length, u8* out);
// Encodes a command frame into out (room for strlen(text) + 11 bytes); its length.
u32 etm_encode_command(u32 value, const char* text, u8* out);

// A receiver fed one octet at a time: it synchronises on an unstuffed 0x02 followed by 0x14
// (data) or 0x13 (command) and collects the unstuffed octets up to the next unstuffed 0x02.
struct EtmDecoder {
    u8 state;
    u8 kind; // ETM_DATA or ETM_COMMAND of the frame in progress
    u8 type;
    u8 escaped;
    u32 length;  // octets stored (for data frames the checksum is the last)
    u32 dropped; // octets beyond the buffer, not stored
    u8 data[ETM_MAX_PAYLOAD + 1];
};

void etm_decoder_reset(EtmDecoder* d);
// Takes one octet; true when a frame ended with it (then kind, type, length and data describe it).
bool etm_decoder_put(EtmDecoder* d, u8 octet);
// For a finished data frame: its payload length without the checksum, the checksum read and the
// one computed.
u32 etm_frame_payload(const EtmDecoder* d, u8* read_sum, u8* computed_sum);
