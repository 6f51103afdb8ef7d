// Sample resources and their decoding (the sample cache and instruments come with the rest of
// the instrument loader).
#pragma once

#include "ruda/port/types.h"

// Decodes IMA ADPCM ("ima4"): per channel, packets of 34 bytes (a 16-bit big-endian header
// whose low 7 bits are the step index, then 64 four-bit codes, low nibble first), the channels'
// packets alternating. `packets` is the number of packets per channel, so `out` receives
// packets x 64 frames of `channels` interleaved samples: 16-bit, or with bits 8 the predictor's
// high byte offset by 128. False, and nothing written, when the packets need more than
// `bytes`, or for a channel count other than 1 or 2 or a width other than 8 or 16.
bool snd_decodeIma4(const u8* data, u32 bytes, void* out, u32 bits, u32 packets, u32 channels);

// Converts frames x channels 16-bit big-endian samples to the host's order in place.
void snd_swapSamples16(void* data, u32 frames, u32 channels);
