// Checking a language database and reading its key table.
#include "kits/t9/t9_ldb.h"

#include "kits/t9/t9.h"

namespace {

u32 le16(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8;
}
u32 le32(const u8* p) {
    return le16(p) | le16(p + 2) << 16;
}

u16 lower(u16 c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return u16(c + 32);
    return c;
}

} // namespace

u32 t9_crc32(const u8* data, u32 size) {
    u32 crc = 0xFFFFFFFFu;
    for (u32 i = 0; i < size; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++)
            crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

u32 T9LdbCheck(const u8* base, u32 size, T9Ldb* out) {
    if (!base || size < kT9LdbHeader) return kT9StatBadLdb;
    if (base[0] != 'V' || base[1] != 'T' || base[2] != '9' || base[3] != 'L') return kT9StatBadLdb;
    if (le16(base + 4) != kT9LdbVersion || le32(base + 8) != size) return kT9StatBadLdb;
    if (le32(base + 12) != t9_crc32(base + 16, size - 16)) return kT9StatBadLdb;
    T9Ldb v = {};
    v.base = base;
    v.size = size;
    v.language = u16(le16(base + 6));
    v.words = le32(base + 16);
    u32 keys = le32(base + 20), list = le32(base + 24), list_size = le32(base + 28);
    if (keys < kT9LdbHeader || keys > size || list < keys || list > size ||
        list_size != size - list)
        return kT9StatBadLdb;
    u32 at = keys;
    for (u32 k = 0; k < kT9LdbKeys; k++) {
        if (at >= list) return kT9StatBadLdb;
        u32 n = base[at++];
        if (n > kT9LdbKeyChars || at + 2 * n > list) return kT9StatBadLdb;
        v.key_count[k] = u8(n);
        for (u32 i = 0; i < n; i++, at += 2) {
            u32 c = le16(base + at);
            if (c == 0 || c > 0xFF || lower(u16(c)) != c || v.key_of[c]) return kT9StatBadLdb;
            v.key_chars[k][i] = u16(c);
            v.key_of[c] = u8(k + 1);
        }
    }
    if (at != list) return kT9StatBadLdb;
    v.list = base + list;
    v.list_size = list_size;
    u32 words = 0;
    for (u32 p = 0; p < list_size; words++) {
        u32 n = v.list[p++];
        if (n == 0 || n > kT9MaxWord || n > list_size - p) return kT9StatBadLdb;
        for (u32 i = 0; i < n; i++)
            if (!v.key_of[v.list[p + i]]) return kT9StatBadLdb;
        p += n;
    }
    if (words != v.words) return kT9StatBadLdb;
    if (out) *out = v;
    return kT9StatNone;
}

u32 t9_key_of(const T9Ldb* ldb, u16 c) {
    c = lower(c);
    return c < 256 ? ldb->key_of[c] : 0;
}
