// What the T9 fuzz targets share: a small language database made in memory (English keys, a
// few words) and a request handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kits/t9/t9.h"
#include "kits/t9/t9_ldb.h"

extern "C" void word_range_fault(uptr) {
    abort();
}

namespace t9fuzz {

// The database's bytes, sealed with its size and checksum.
inline u32 make_ldb(u8* out, const char* const* words, u32 count) {
    static const char* keys[] = {".,?", "abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
    u32 at = 32;
    for (const char* k : keys) {
        out[at++] = u8(strlen(k));
        for (const char* c = k; *c; c++, at += 2)
            out[at] = u8(*c), out[at + 1] = 0;
    }
    u32 list = at;
    for (u32 i = 0; i < count; i++) {
        u32 n = u32(strlen(words[i]));
        out[at++] = u8(n);
        memcpy(out + at, words[i], n);
        at += n;
    }
    auto put16 = [&](u32 o, u32 v) { out[o] = u8(v), out[o + 1] = u8(v >> 8); };
    auto put32 = [&](u32 o, u32 v) { put16(o, v), put16(o + 2, v >> 16); };
    memcpy(out, "VT9L", 4);
    put16(4, 1);
    put16(6, 9);
    put32(8, at);
    put32(16, count);
    put32(20, 32);
    put32(24, list);
    put32(28, at - list);
    put32(12, t9_crc32(out + 16, at - 16));
    return at;
}

// The fuzz input after its first byte, copied to db of capacity bytes: its length, or 0 when
// the input is shorter than 2 bytes or longer than capacity. When the first byte's bit 0 is set
// and the copy holds at least header bytes, the input is resealed: with seal_size its length
// at 8, then the checksum at 12 of the bytes from 16 on.
inline u32 take_input(u8* db, size_t capacity, const uint8_t* data, size_t size, u32 header,
                      bool seal_size) {
    if (size < 2 || size > capacity) return 0;
    bool reseal = data[0] & 1;
    u32 n = u32(size - 1);
    memcpy(db, data + 1, n);
    if (reseal && n >= header) {
        if (seal_size) memcpy(db + 8, &n, 4);
        u32 crc = t9_crc32(db + 16, n - 16);
        memcpy(db + 12, &crc, 4);
    }
    return n;
}

inline u32 handler(T9Record* r, T9Request* q) {
    if (q->kind != 2 || q->sub_kind > 9) return 0;
    u16 list[16];
    u32 n = 0;
    T9AWKeyChars(r, q->sub_kind, 1, list, 16, &n);
    if (n) q->character = q->character == 27 ? list[0] : list[(q->character + 1) % n];
    return 0;
}

} // namespace t9fuzz
