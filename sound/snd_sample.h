// Sample resources and their decoding (the sample cache and instruments come with the rest of
// the instrument loader).
#pragma once

#include "ruda/port/types.h"

// What a sample resource holds: rate 16.16 Hz, frames, bytes, loop (frames), bits, channels,
// root key, the codec's four characters, and the block that owns the data (the resource
// itself, or a block of its own for decoded data, to be freed with the data).
struct SndSampleInfo {
    u32 rate;
    u32 frames;
    u32 bytes;
    u32 loop_start;
    u32 loop_end;
    u8 bits;
    u16 channels;
    u8 root_key;
    u32 codec;
    void* owner;
};

constexpr u32 kSndDefaultSampleRate = 0x56EE8BA3; // 22254.54 Hz

// Parses a "snd " resource of `length` bytes (formats 1, 2 and 3; standard, extended,
// compressed and engine headers) -> the sample data, or null when the resource is no sample,
// its header asks for more data than it holds, or a decoded copy cannot be had. 16-bit data in
// the resource is converted to the host's order once (a flag in the header records it).
void* snd_parseSample(u8* resource, u32 length, SndSampleInfo* info);

// Decodes IMA ADPCM ("ima4"): per channel, packets of 34 bytes (a 16-bit big-endian header
// whose low 7 bits are the step index, then 64 four-bit codes, low nibble first), the channels'
// packets alternating. `packets` is the number of packets per channel, so `out` receives
// packets x 64 frames of `channels` interleaved samples: 16-bit, or with bits 8 the predictor's
// high byte offset by 128. False, and nothing written, when the packets need more than
// `bytes`, or for a channel count other than 1 or 2 or a width other than 8 or 16.
bool snd_decodeIma4(const u8* data, u32 bytes, void* out, u32 bits, u32 packets, u32 channels);

// Converts frames x channels 16-bit big-endian samples to the host's order in place.
void snd_swapSamples16(void* data, u32 frames, u32 channels);
