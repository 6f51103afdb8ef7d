// Colour parsing over a bounded lower-case copy of the text.
#include "browser/framework/graphics/nq_color.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/text/nq_string.h"

namespace {

uint32_t channel(int32_t v) {
    return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

bool hex_colour(const char* s, int32_t length, NqColor* out) {
    int32_t d[8];
    for (int32_t i = 1; i < length; i++)
        if ((d[i - 1] = nq_xdigit_value(uint8_t(s[i]))) < 0) return false;
    if (length == 4) {
        *out = 0xFF000000u | uint32_t(d[0] * 17) << 16 | uint32_t(d[1] * 17) << 8 |
               uint32_t(d[2] * 17);
        return true;
    }
    uint32_t v = 0;
    for (int32_t i = 0; i < length - 1; i++)
        v = v << 4 | uint32_t(d[i]);
    *out = length == 7 ? 0xFF000000u | v : v;
    return true;
}

} // namespace

const char* nq_color_parse(const char* text, int32_t length, NqColor* out) {
    if (!text || length <= 0) return nullptr;
    int32_t lead = 0;
    while (lead < length && nq_isspace(uint8_t(text[lead])))
        lead++;
    int32_t L = length - lead;
    if (L <= 0 || L > 127) return nullptr;
    char s[128];
    for (int32_t i = 0; i < L; i++) {
        char c = text[lead + i];
        s[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    s[L] = 0;
    NqColor colour = 0;
    int32_t used = -1;
    if (L > 9 && s[0] == 'r' && s[1] == 'g' && s[2] == 'b' && s[3] == '(') {
        int32_t v[3];
        const char* end = NqStringParseIntList(s + 4, 3, v);
        if (end) {
            colour = 0xFF000000u | channel(v[0]) << 16 | channel(v[1]) << 8 | channel(v[2]);
        } else if ((end = NqStringParsePercentList(s + 4, 3, v, 0xFF0000)) != nullptr) {
            colour = 0xFF000000u | channel((v[0] + 0x8000) >> 16) << 16 |
                     channel((v[1] + 0x8000) >> 16) << 8 | channel((v[2] + 0x8000) >> 16);
        }
        if (end) {
            used = int32_t(end - s) + 1; // over the closing parenthesis
            if (used > L) used = L;
        }
    }
    if (used < 0 && (L == 4 || L == 7 || L == 9) && s[0] == '#') {
        if (!hex_colour(s, L, &colour)) return nullptr;
        used = L;
    }
    if (used < 0) {
        if (!nq_color_name_find(s, L, &colour)) return nullptr;
        colour |= 0xFF000000u;
        used = L;
    }
    int32_t at = lead + used;
    while (at < length && nq_isspace(uint8_t(text[at])))
        at++;
    if (out) *out = colour;
    return text + at;
}

bool NqColorParse(const char* text, int32_t length, NqColor* out) {
    if (!text) return false;
    if (length < 0) length = int32_t(nq_strlen(text));
    NqColor colour;
    const char* end = nq_color_parse(text, length, &colour);
    if (!end || end != text + length) return false;
    if (out) *out = colour;
    return true;
}
