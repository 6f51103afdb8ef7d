// Colour text: "#rgb", "#rrggbb", "#vv" (3-3-2), "rgb(r,g,b)" with percentages, the 140 colour
// names and bare "rrggbb".
#include "browser/engine/framework/common/nq_stdc.h"

namespace {

struct ColorName {
    const char* name;
    uint32_t value;
};

const ColorName kColorNames[] = {
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};
constexpr int32_t kColorCount = sizeof kColorNames / sizeof kColorNames[0];
static_assert(kColorCount == 140);

bool hex_run(const char* p, int32_t n, uint32_t* value) {
    uint32_t v = 0;
    for (int32_t i = 0; i < n; i++) {
        int32_t d = nq_xdigit_value(static_cast<unsigned char>(p[i]));
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *value = v;
    return true;
}

// Widens an n-bit field to 8 bits by repeating its bits.
uint32_t widen(uint32_t field, int32_t bits) {
    uint32_t out = 0;
    for (int32_t filled = 0; filled < 8; filled += bits)
        out = out << bits | field;
    return (out >> ((8 + bits - 1) / bits * bits - 8)) & 0xFF;
}

bool parse_hash(const char* text, uint32_t* value) {
    int32_t len = static_cast<int32_t>(nq_strlen(text));
    uint32_t v;
    if (len == 4 && hex_run(text + 1, 3, &v)) {
        *value = ((v >> 8) & 15) * 17 << 16 | ((v >> 4) & 15) * 17 << 8 | (v & 15) * 17;
        return true;
    }
    if (len == 7 && hex_run(text + 1, 6, &v)) {
        *value = v;
        return true;
    }
    if (len == 3 && hex_run(text + 1, 2, &v)) {
        *value = widen(v >> 5, 3) << 16 | widen((v >> 2) & 7, 3) << 8 | widen(v & 3, 2);
        return true;
    }
    return false;
}

bool parse_rgb(const char* p, uint32_t* value) {
    uint32_t out = 0;
    for (int32_t i = 0; i < 3; i++) {
        const char* end = p;
        while (*end && *end != ',')
            end++;
        if (i < 2 && !*end) return false;
        const char* q = p;
        while (q < end && nq_isspace(static_cast<unsigned char>(*q)))
            q++;
        char digits[11];
        int32_t n = 0;
        while (q + n < end && n < 10 && nq_isdigit(static_cast<unsigned char>(q[n]))) {
            digits[n] = q[n];
            n++;
        }
        if (n == 0) return false;
        digits[n] = 0;
        int32_t c = nq_strtol(digits, nullptr, 10);
        for (const char* r = q + n; r < end; r++)
            if (*r == '%') {
                c = static_cast<int32_t>(static_cast<int64_t>(c) * 255 / 100);
                break;
            }
        if (c < 0) c = 0;
        if (c > 255) c = 255;
        out = out << 8 | static_cast<uint32_t>(c);
        p = *end ? end + 1 : end;
    }
    *value = out;
    return true;
}

} // namespace

bool nq_color_name_find(const char* text, int32_t length, uint32_t* value) {
    if (!text) return false;
    if (length < 0) length = static_cast<int32_t>(nq_strlen(text));
    while (length > 0 && static_cast<unsigned char>(*text) <= 32)
        text++, length--;
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= 32)
        length--;
    if (length == 0) return false;
    int32_t i = nq_str_find(kColorNames, kColorCount, sizeof(ColorName), text, length,
                            nq_str_find_lower_key);
    if (i < 0) return false;
    if (value) *value = kColorNames[i].value;
    return true;
}

bool nq_color_find(const char* text, uint32_t* value) {
    if (!text) return false;
    uint32_t v;
    bool ok;
    if (text[0] == '#')
        ok = parse_hash(text, &v);
    else if (nq_strncmp(text, "rgb(", 4) == 0)
        ok = parse_rgb(text + 4, &v);
    else if (nq_color_name_find(text, -1, &v))
        ok = true;
    else
        ok = nq_strlen(text) == 6 && hex_run(text, 6, &v);
    if (ok && value) *value = v;
    return ok;
}
