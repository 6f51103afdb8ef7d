// Sample resources: IMA ADPCM decoding and the byte order of 16-bit samples.
#include "sound/snd_sample.h"

namespace {

constexpr u32 kPacketBytes = 34;
constexpr u32 kPacketFrames = 64;

constexpr s16 kIndexStep[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr s16 kStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,
};

s32 decode(s32* predictor, s32* index, u32 code) {
    s32 step = kStep[*index];
    s32 diff = step >> 3;
    if (code & 1) diff += step >> 2;
    if (code & 2) diff += step >> 1;
    if (code & 4) diff += step;
    s32 p = (code & 8) ? *predictor - diff : *predictor + diff;
    *predictor = p < -32768 ? -32768 : p > 32767 ? 32767 : p;
    s32 i = *index + kIndexStep[code];
    *index = i < 0 ? 0 : i > 88 ? 88 : i;
    return *predictor;
}

} // namespace

bool snd_decodeIma4(const u8* data, u32 bytes, void* out, u32 bits, u32 packets, u32 channels) {
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
    if (u64(packets) * channels * kPacketBytes > bytes) return false;
    s32 predictor[2] = {0, 0};
    auto* out16 = static_cast<s16*>(out);
    auto* out8 = static_cast<u8*>(out);
    for (u32 p = 0; p < packets; p++) {
        for (u32 c = 0; c < channels; c++) {
            const u8* packet = data + (u64(p) * channels + c) * kPacketBytes;
            s32 index = packet[1] & 0x7F;
            if (index > 88) index = 88;
            for (u32 n = 0; n < kPacketFrames; n++) {
                u8 b = packet[2 + n / 2];
                s32 v = decode(&predictor[c], &index, (n & 1) ? b >> 4 : b & 0xF);
                u64 at = (u64(p) * kPacketFrames + n) * channels + c;
                if (bits == 16) out16[at] = s16(v);
                else out8[at] = u8((v >> 8) + 128);
            }
        }
    }
    return true;
}

void snd_swapSamples16(void* data, u32 frames, u32 channels) {
    auto* b = static_cast<u8*>(data);
    for (u64 i = 0, n = u64(frames) * channels; i < n; i++) {
        u8 t = b[2 * i];
        b[2 * i] = b[2 * i + 1];
        b[2 * i + 1] = t;
    }
}
