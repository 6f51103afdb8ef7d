// UTF-8 <-> UTF-16 conversions for characters below 0x10000.
#include "ruda/port/lib/utf.h"

namespace {
bool continuation(u8 b) {
    return (b & 0xC0) == 0x80;
}
constexpr u16 kBadUnit = 0x80;

// The bytes a sequence starting with lead needs.
int sequence_length(u8 lead) {
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    return 1;
}
} // namespace

int utf8_decode_char(u16* out, const u8* b) {
    u8 lead = b[0];
    int len = sequence_length(lead);
    if (len == 2 && continuation(b[1])) {
        u16 v = u16(((lead & 0x1F) << 6) | (b[1] & 0x3F));
        if (v >= 0x80) return *out = v, 2;
    } else if (len == 3 && continuation(b[1]) && continuation(b[2])) {
        u16 v = u16(((lead & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
        if (v >= 0x800) return *out = v, 3;
    }
    *out = lead < 0x80 ? lead : kBadUnit;
    return 1;
}

int utf16_encode_char(u8* out, u16 unit) {
    if (unit < 0x80) {
        out[0] = u8(unit);
        return 1;
    }
    if (unit < 0x800) {
        out[0] = u8(0xC0 | (unit >> 6));
        out[1] = u8(0x80 | (unit & 0x3F));
        return 2;
    }
    out[0] = u8(0xE0 | (unit >> 12));
    out[1] = u8(0x80 | ((unit >> 6) & 0x3F));
    out[2] = u8(0x80 | (unit & 0x3F));
    return 3;
}

int utf8_unit_length(u16 unit) {
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

u32 utf8_units_length(const u16* units, u32 count) {
    u32 n = 0;
    for (u32 i = 0; i < count; i++)
        n += u32(utf8_unit_length(units[i]));
    return n;
}

bool utf8_sequence_complete(const u8* b, u32 available) {
    if (available == 0) return false;
    int len = sequence_length(b[0]);
    for (int i = 1; i < len; i++) {
        if (u32(i) >= available) return false;
        if (!continuation(b[i])) return true; // the decoder stops here and uses one byte
    }
    return true;
}

u32 utf8_unit_count(const char* string) {
    const u8* s = reinterpret_cast<const u8*>(string);
    u32 n = 0;
    u16 unit;
    while (*s)
        s += utf8_decode_char(&unit, s), n++;
    return n;
}

u32 utf8_to_wstr(u16* out, u32 out_units, const char* string) {
    if (out_units == 0) return 0;
    const u8* s = reinterpret_cast<const u8*>(string);
    u32 n = 0;
    while (*s && n < out_units - 1)
        s += utf8_decode_char(&out[n++], s);
    out[n] = 0;
    return n;
}

bool wstr_to_utf8(u8* out, u32 out_bytes, const u16* units, u32 count) {
    u32 used = 0;
    for (u32 i = 0; i < count; i++) {
        u32 len = u32(utf8_unit_length(units[i]));
        if (out_bytes - used < len) return false;
        used += u32(utf16_encode_char(out + used, units[i]));
    }
    if (used >= out_bytes) return false;
    out[used] = 0;
    return true;
}
