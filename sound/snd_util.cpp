// The engine's shared small routines.
#include <cstring>

#include "ruda/port/time/timeconv.h"
#include "sound/snd_util.h"

u32 snd_get32be(const void* p) {
    auto* b = static_cast<const u8*>(p);
    return u32(b[0]) << 24 | u32(b[1]) << 16 | u32(b[2]) << 8 | b[3];
}

u16 snd_get16be(const void* p) {
    auto* b = static_cast<const u8*>(p);
    return u16(b[0] << 8 | b[1]);
}

void snd_put32be(void* p, u32 v) {
    auto* b = static_cast<u8*>(p);
    b[0] = u8(v >> 24);
    b[1] = u8(v >> 16);
    b[2] = u8(v >> 8);
    b[3] = u8(v);
}

void snd_put16be(void* p, u16 v) {
    auto* b = static_cast<u8*>(p);
    b[0] = u8(v >> 8);
    b[1] = u8(v);
}

u32 snd_get32le(const void* p) {
    auto* b = static_cast<const u8*>(p);
    return u32(b[3]) << 24 | u32(b[2]) << 16 | u32(b[1]) << 8 | b[0];
}

u16 snd_get16le(const void* p) {
    auto* b = static_cast<const u8*>(p);
    return u16(b[1] << 8 | b[0]);
}

u32 snd_swap32(u32 v) {
    return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24;
}

u16 snd_swap16(u16 v) {
    return u16(v >> 8 | v << 8);
}

void snd_setBit(u8* set, u32 n) {
    if (set) set[n / 8] |= u8(1u << (n % 8));
}

void snd_clearBit(u8* set, u32 n) {
    if (set) set[n / 8] &= u8(~(1u << (n % 8)));
}

bool snd_testBit(const u8* set, u32 n) {
    return set && (set[n / 8] >> (n % 8) & 1);
}

u32 snd_microseconds() {
    return u32(time_raw_ms() * 1000);
}

// Unsigned 16.16 product from the 16-bit halves, modulo 2^32.
u32 snd_fixMul(u32 a, u32 b) {
    if (a == 0 || b == 0) return 0;
    u32 ah = a >> 16, al = a & 0xFFFF, bh = b >> 16, bl = b & 0xFFFF;
    return ((ah * bh) << 16) + ah * bl + al * bh + ((al * bl) >> 16);
}

// Unsigned 16.16 quotient: the integer part, then the fraction bit by bit by restoring
// division; the lowest fraction bit stays 0.
u32 snd_fixDiv(u32 a, u32 b) {
    if (a == 0 || b == 0) return 0;
    u32 q = (a / b) << 16;
    u64 r = a % b;
    for (int bit = 15; bit >= 1; bit--) {
        r <<= 1;
        if (r >= b) {
            r -= b;
            q |= 1u << bit;
        }
    }
    return q;
}

void snd_cToPascal(char* s) {
    u32 n = u32(strlen(s));
    if (n > 255) n = 255;
    memmove(s + 1, s, n);
    s[0] = char(n);
}

void snd_pascalToC(char* s) {
    u32 n = u8(s[0]);
    memmove(s, s + 1, n);
    s[n] = 0;
}

char* snd_strdup(const char* s) {
    if (!s) return nullptr;
    u32 n = u32(strlen(s));
    auto* d = static_cast<char*>(snd_alloc(n + 1));
    if (d) memcpy(d, s, n);
    return d;
}

void snd_stripControl(char* s) {
    char* out = s;
    for (; *s; s++)
        if (u8(*s) >= 0x20) *out++ = *s;
    *out = 0;
}

char* snd_strdupPrintable(const char* s) {
    if (!s || !*s) return nullptr;
    char* d = snd_strdup(s);
    if (d) snd_stripControl(d);
    return d;
}

char snd_lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

int snd_strcasecmp(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; a++, b++) {
        char x = snd_lower(*a), y = snd_lower(*b);
        if (x != y) return u8(y) < u8(x) ? 1 : -1;
        if (!x) return 0;
    }
}

int snd_strncasecmp(const char* a, const char* b, u32 n) {
    for (u32 i = 0; i < n; i++) {
        if (snd_lower(a[i]) != snd_lower(b[i])) return int(u8(a[i])) - int(u8(b[i]));
        if (!a[i]) return 0;
    }
    return 0;
}

s32 snd_parseDecimal(const char* s) {
    while (*s == ' ' || *s == '\t')
        s++;
    s32 v = 0;
    for (int n = 0; n < 12 && *s >= '0' && *s <= '9'; n++, s++)
        v = s32(u32(v) * 10 + u32(*s - '0'));
    return v;
}

s16 snd_ulawSample(u8 code) {
    code = u8(~code);
    int t = ((code & 0x0F) << 3) + 0x84;
    t <<= (code & 0x70) >> 4;
    return s16((code & 0x80) ? 0x84 - t : t - 0x84);
}

s16 snd_alawSample(u8 code) {
    code ^= 0x55;
    int t = (code & 0x0F) << 4;
    int seg = (code & 0x70) >> 4;
    if (seg == 0)
        t += 8;
    else if (seg == 1)
        t += 0x108;
    else
        t = (t + 0x108) << (seg - 1);
    return s16((code & 0x80) ? t : -t);
}

void snd_ulawExpand(const u8* in, s16* out, u32 count, u32 channels) {
    // The table is the standard one; built from the bit form on first use.
    static s16 table[256];
    static bool made;
    if (!made) {
        for (int i = 0; i < 256; i++)
            table[i] = snd_ulawSample(u8(i));
        made = true;
    }
    for (u32 i = 0; i < count * channels; i++)
        out[i] = table[in[i]];
}

void snd_alawExpand(const u8* in, s16* out, u32 count, u32 channels) {
    for (u32 i = 0; i < count * channels; i++)
        out[i] = snd_alawSample(in[i]);
}
