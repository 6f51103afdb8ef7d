// Compressed resources (a method byte, the 24-bit expanded size, an LZSS stream, then an
// optional delta decoding) and the running-key scrambling of resources and texts.
#include <cstring>

#include "sound/snd_resfile.h"
#include "sound/snd_scramble_key.h"
#include "sound/snd_util.h"

namespace {

constexpr u16 kSeed = kSndScrambleSeed;

u16 next_state(u16 state, u8 stored) {
    return snd_scrambleNext(state, stored);
}

void delta8(u8* p, u32 n, u32 stride) {
    for (u32 i = stride; i < n; i++)
        p[i] = u8(p[i] + p[i - stride]);
}

void delta16(u8* p, u32 n, u32 stride) {
    u32 count = n / 2;
    for (u32 i = stride; i < count; i++) {
        s16 prev, cur;
        memcpy(&prev, p + 2 * (i - stride), 2);
        memcpy(&cur, p + 2 * i, 2);
        cur = s16(cur + prev);
        memcpy(p + 2 * i, &cur, 2);
    }
}

} // namespace

// Items after a flag byte, lowest bit first: a set bit is a literal, a clear one a big-endian
// word w copying (w >> 12) + 3 bytes from 4096 - (w & 0xFFF) bytes back. A copy from before the
// start of the output is refused.
s32 snd_lzssExpand(const u8* in, u32 length, u8* out, u32 size) {
    u32 i = 0, o = 0;
    while (i < length && o < size) {
        u8 flags = in[i++];
        for (int bit = 0; bit < 8 && i < length && o < size; bit++) {
            if (flags >> bit & 1) {
                out[o++] = in[i++];
                continue;
            }
            if (i + 2 > length) return s32(o);
            u32 w = u32(in[i]) << 8 | in[i + 1];
            i += 2;
            u32 back = 4096 - (w & 0xFFF);
            if (back > o) return -1;
            u32 n = (w >> 12) + 3;
            for (u32 k = 0; k < n && o < size; k++, o++)
                out[o] = out[o - back];
        }
    }
    return s32(o);
}

void* snd_decompress(const void* data, u32 length, bool plain_only) {
    if (!data || length < 4) return nullptr;
    auto* in = static_cast<const u8*>(data);
    u8 method = in[0];
    u32 size = u32(in[1]) << 16 | u32(in[2]) << 8 | in[3];
    // Each flag byte and eight two-byte copies give at most 144 bytes.
    u64 bound = u64(length - 4) * 9 + 18;
    if (size > kSndMaxDecompressed || size > bound) return nullptr;
    auto* out = static_cast<u8*>(snd_alloc(size));
    if (!out) return nullptr;
    if (snd_lzssExpand(in + 4, length - 4, out, size) < 0) {
        snd_free(out);
        return nullptr;
    }
    if (plain_only) return out;
    switch (method) {
    case 0: delta8(out, size, 1); break;
    case 1: delta8(out, size, 2); break;
    case 2: delta16(out, size, 1); break;
    case 3: delta16(out, size, 2); break;
    case 0xFF: break;
    default: snd_free(out); return nullptr;
    }
    return out;
}

void snd_descramble(void* buffer, u32 length) {
    auto* p = static_cast<u8*>(buffer);
    u16 state = kSeed;
    for (u32 i = 0; i < length; i++) {
        u8 c = p[i];
        p[i] = u8(c ^ (state >> 8));
        state = next_state(state, c);
    }
}

void snd_scramble(void* buffer, u32 length) {
    auto* p = static_cast<u8*>(buffer);
    u16 state = kSeed;
    for (u32 i = 0; i < length; i++) {
        u8 c = u8(p[i] ^ (state >> 8));
        p[i] = c;
        state = next_state(state, c);
    }
}

// The bytes before the one that descrambles to NUL, at most room.
u32 snd_scrambledStringLength(const char* text, u32 room) {
    if (!text) return 0;
    u16 state = kSeed;
    for (u32 i = 0; i < room; i++) {
        u8 c = u8(text[i]);
        if ((c ^ (state >> 8)) == 0) return i;
        state = next_state(state, c);
    }
    return room;
}

// Mode 0 writes the plain bytes, 1 the stored ones, any other only the terminator. out has room
// for the string and its terminator.
void snd_descrambleString(char* out, const char* text, u32 room, u32 mode) {
    u32 n = snd_scrambledStringLength(text, room);
    if (mode == 0) {
        memcpy(out, text, n);
        snd_descramble(out, n);
    } else if (mode == 1) {
        memcpy(out, text, n);
    } else {
        n = 0;
    }
    out[n] = 0;
}

char* snd_descrambleStringCopy(const char* text, u32 room) {
    if (!text) return nullptr;
    u32 n = snd_scrambledStringLength(text, room);
    auto* out = static_cast<char*>(snd_alloc(n + 1));
    if (out) snd_descrambleString(out, text, room, 0);
    return out;
}
