// Sample resources: the "snd " formats and their headers, IMA ADPCM decoding and the byte order
// of 16-bit samples. Every size a header gives is checked against the resource before data is
// read from it.
#include "sound/snd_sample.h"

#include "kits/sound/snd.h"
#include "sound/snd_util.h"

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

namespace {

constexpr u32 code4(const char* c) {
    return u32(u8(c[0])) << 24 | u32(u8(c[1])) << 16 | u32(u8(c[2])) << 8 | u8(c[3]);
}

constexpr u8 kConverted = 0xC5; // the flag of 16-bit data already in the host's order

// 16-bit data converted once: the flag byte at `flag` records it.
void convert_once(u8* flag, void* data, u32 frames, u32 channels) {
    if (*flag == kConverted) return;
    snd_swapSamples16(data, frames, channels);
    *flag = kConverted;
}

bool fits(u64 at, u64 bytes, u32 length) {
    return at <= length && bytes <= length - at;
}

// The loop stays only when 0 <= start <= end <= frames.
void set_loop(SndSampleInfo* info, u32 start, u32 end) {
    bool keep = start <= end && end <= info->frames;
    info->loop_start = keep ? start : 0;
    info->loop_end = keep ? end : 0;
}

// Standard, extended and compressed headers (formats 1 and 2) at `h`.
void* sound_header(u8* r, u32 length, u32 at, SndSampleInfo* info) {
    if (!fits(at, 22, length)) return nullptr;
    u8* h = r + at;
    u8 encode = h[20];
    u32 rate = snd_get32be(h + 8);
    if (rate) info->rate = rate;
    info->root_key = h[21];
    if (encode == 0) {
        info->bits = 8;
        info->channels = 1;
        info->frames = info->bytes = snd_get32be(h + 4);
        if (!fits(at + 22, info->bytes, length)) return nullptr;
        set_loop(info, snd_get32be(h + 12), snd_get32be(h + 16));
        info->owner = r;
        return h + 22;
    }
    if ((encode != 0xFF && encode != 0xFE) || !fits(at, 64, length)) return nullptr;
    u32 channels = snd_get32be(h + 4), frames = snd_get32be(h + 22);
    u32 bits = encode == 0xFF ? snd_get16be(h + 48) : snd_get16be(h + 62);
    if (channels != 1 && channels != 2) return nullptr;
    info->channels = u16(channels);
    info->frames = frames;
    u8* data = h + 64;
    u32 room = length - (at + 64);
    if (encode == 0xFF) {
        if (bits != 8 && bits != 16) return nullptr;
        u64 bytes = u64(frames) * channels * bits / 8;
        if (bytes > room) return nullptr;
        info->bits = u8(bits);
        info->bytes = u32(bytes);
        set_loop(info, snd_get32be(h + 12), snd_get32be(h + 16));
        if (bits == 16) convert_once(h + 50, data, frames, channels);
        info->owner = r;
        return data;
    }
    s16 id = s16(snd_get16be(h + 56));
    u32 format = snd_get32be(h + 40);
    if (id == 3 || id == 4) return nullptr; // "mac3" and "mac6"
    bool decoded = id == -1 && (format == code4("alaw") || format == code4("ulaw") ||
                                format == code4("ima4"));
    if (!decoded) { // the data as it stands
        if (bits != 8 && bits != 16) return nullptr;
        u64 bytes = u64(frames) * channels * bits / 8;
        if (bytes > room) return nullptr;
        info->bits = u8(bits);
        info->bytes = u32(bytes);
        info->codec = format;
        set_loop(info, snd_get32be(h + 12), snd_get32be(h + 16));
        info->owner = r;
        return data;
    }
    u64 out_frames = frames, out_bytes = 0;
    u32 out_bits = 16;
    if (format == code4("ima4")) {
        out_frames = u64(frames) * 64;
        if (snd_get32be(h + 44) & 0x80000000u) out_bits = 8;
        if (u64(frames) * channels * 34 > room) return nullptr;
    } else if (u64(frames) * channels > room) {
        return nullptr;
    }
    out_bytes = out_frames * channels * out_bits / 8;
    if (out_bytes >= 0x80000000u) return nullptr;
    void* out = snd_alloc(u32(out_bytes));
    if (!out) return nullptr;
    if (format == code4("ima4")) snd_decodeIma4(data, room, out, out_bits, frames, channels);
    else if (format == code4("alaw")) snd_alawExpand(data, static_cast<s16*>(out), frames, channels);
    else snd_ulawExpand(data, static_cast<s16*>(out), frames, channels);
    info->frames = u32(out_frames);
    info->bits = u8(out_bits);
    info->bytes = u32(out_bytes);
    info->codec = code4("none");
    set_loop(info, snd_get32be(h + 12), snd_get32be(h + 16));
    info->owner = out;
    return out;
}

// The engine's own header (format 3) at `at`.
void* engine_header(u8* r, u32 length, u32 at, SndSampleInfo* info) {
    if (!fits(at, 124, length)) return nullptr;
    u8* h = r + at;
    u32 codec = snd_get32be(h);
    u32 rate = snd_get32be(h + 4);
    u32 frames = snd_get32be(h + 8), bytes = snd_get32be(h + 12);
    u32 channels = snd_get16be(h + 26), bits = snd_get16be(h + 28);
    if (codec != code4("none") && codec != code4("ima4") && codec != code4("alaw") &&
        codec != code4("ulaw"))
        return nullptr;
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return nullptr;
    if (!fits(at + 124, bytes, length)) return nullptr;
    if (codec == code4("none") && u64(frames) * channels * bits / 8 > bytes) return nullptr;
    if (rate) info->rate = rate;
    info->codec = codec;
    info->frames = frames;
    info->bytes = bytes;
    info->channels = u16(channels);
    info->bits = u8(bits);
    info->root_key = u8(snd_get16be(h + 24));
    set_loop(info, snd_get32be(h + 16), snd_get32be(h + 20));
    u8* data = h + 124;
    if (codec == code4("none") && bits == 16) convert_once(h + 30, data, frames, channels);
    info->owner = r;
    return data;
}

} // namespace

void* snd_parseSample(u8* r, u32 length, SndSampleInfo* info) {
    *info = SndSampleInfo{kSndDefaultSampleRate, 0, 0, 0, 0, 8, 1, 60, code4("none"), nullptr};
    if (!r || length < 2) return nullptr;
    u32 at;
    switch (snd_get16be(r)) {
    case 1: { // data formats of 6 bytes, then commands of 8 bytes, then the header
        if (!fits(2, 2, length)) return nullptr;
        u32 commands = 4 + u32(snd_get16be(r + 2)) * 6;
        if (!fits(commands, 2, length)) return nullptr;
        at = commands + 2 + u32(snd_get16be(r + commands)) * 8;
        return sound_header(r, length, at, info);
    }
    case 2: { // a reference count, then commands of 8 bytes, then the header
        if (!fits(4, 2, length)) return nullptr;
        at = 6 + u32(snd_get16be(r + 4)) * 8;
        return sound_header(r, length, at, info);
    }
    case 3: return engine_header(r, length, 2, info);
    default: return nullptr;
    }
}
