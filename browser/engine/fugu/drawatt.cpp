// Drawing attributes (see drawatt.h).
#include "browser/engine/fugu/drawatt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/fugu/disptext.h"
#include "browser/framework/core/nq_assert.h"

namespace {

constexpr const char* kFile = "src/tovaro/src/fugu/drawatt";

int16_t sat16(int64_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

bool letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The items of a value split at any of `seps`, each as [from, to).
template <typename F>
void each_item(const char* v, const char* seps, F f) {
    const char* p = v;
    while (*p) {
        while (*p && strchr(seps, *p)) p++;
        const char* s = p;
        while (*p && !strchr(seps, *p)) p++;
        if (p > s && f(s, int32_t(p - s))) return;
    }
}

bool item_is(const char* s, int32_t n, const char* word) {
    return int32_t(strlen(word)) == n && !strncasecmp(s, word, size_t(n));
}

struct Cache {
    bool valid;
    uint32_t font, flags;
    int16_t width, height, third;
};
Cache g_capA, g_descentB, g_capC;
uint32_t g_fourthKey;

void cached(Cache* c, const char* letter, const TextAttr* style, int16_t* w, int16_t* h, int16_t* t) {
    uint32_t font = style ? style->font : 0, flags = style ? style->flags : 0;
    if (!c->valid || c->font != font || c->flags != flags) {
        int16_t width = 0, ascent = 0, descent = 0;
        DispTextMeasure(letter, 1, style, &width, &ascent, &descent);
        *c = Cache{true, font, flags, width, int16_t(ascent + descent), ascent};
    }
    if (w) *w = c->width;
    if (h) *h = c->height;
    if (t) *t = c->third;
}

} // namespace

int16_t FontFamilySize(const char* family, int32_t step) {
    if (!family) {
        NqAssertFailed("family", kFile, 60);
        return 10;
    }
    int32_t count = 0;
    const FontFamily* table = TVDrawGetDefaultFont(&count);
    for (int32_t i = 0; table && i < count; i++)
        if (!strcasecmp(table[i].name, family)) return sat16(int32_t(table[i].baseSize) + step);
    NqAssertFailed("Family NOT found", kFile, 68);
    return 10;
}

int32_t DrawAttRound100(uint32_t d) {
    return int32_t(((d + 64) >> 7) + ((d + 256) >> 9) + ((d + 2048) >> 12));
}

int16_t DrawAttParseLength(const char* text, int16_t reference, const DrawAttContext* context,
                           int32_t type, int32_t* percentOut, int16_t def, int32_t* validOut) {
    int32_t validStore = 1;
    int32_t* valid = validOut ? validOut : &validStore;
    *valid = 1;
    if (!text) return def;
    const char* family = context && context->family ? context->family : nullptr;
    if (!family) {
        int32_t count = 0;
        const FontFamily* table = TVDrawGetDefaultFont(&count);
        family = table && count > 0 ? table[0].name : "";
    }
    const int32_t parent = context ? context->parentSize : 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') p++;
    if (type == kLengthBorder) {
        if (!strcasecmp(p, "thin")) return 1;
        if (!strcasecmp(p, "medium")) return 2;
        if (!strcasecmp(p, "thick")) return 3;
    }
    if (type == kLengthFontElement) {
        if (p[0] >= '1' && p[0] <= '7' && !p[1]) return FontFamilySize(family, p[0] - '0' - 3);
        char* end;
        long n = strtol(p, &end, 10);
        if (end == p) return def;
        return sat16(parent + (n > 100 ? 100 : n < -100 ? -100 : n));
    }
    if (type == kLengthFontSize) {
        static const char* const kSizes[] = {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"};
        for (int32_t i = 0; i < 7; i++)
            if (!strcasecmp(p, kSizes[i])) return FontFamilySize(family, i - 3);
        if (!strcasecmp(p, "normal")) return FontFamilySize(family, 0);
        if (!strcasecmp(p, "smaller")) return sat16(parent - 1);
        if (!strcasecmp(p, "larger")) return sat16(parent + 1);
    }
    // The number: at most 10 integer digits, at most two of fraction.
    if (*p == '+') p++;
    uint64_t n = 0;
    int32_t digits = 0;
    while (digit(*p) && digits < 10) n = n * 10 + uint64_t(*p++ - '0'), digits++;
    if (!digits) *valid = 0;
    int32_t f = 0;
    bool fraction = false;
    if (*p == '.') {
        p++;
        if (digit(*p)) {
            fraction = true;
            f = (*p++ - '0') * 10;
            if (digit(*p)) f += *p++ - '0';
        }
        if (f) *valid = 1;
    }
    if (!digits && !fraction) return def;
    while (digit(*p)) p++;
    const char* unit = p;
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    if (type == kLengthInteger) return sat16(int64_t(n));
    const int64_t ni = int64_t(n);
    int64_t value;
    auto r = [](int64_t d) { return int64_t(DrawAttRound100(uint32_t(d < 0 ? 0 : d > 0x7FFFFFFF ? 0x7FFFFFFF : d))); };
    if (!strcasecmp(unit, "%")) {
        if (percentOut) *percentOut = 1;
        int64_t base = type == kLengthFontSize ? parent : reference;
        value = r(ni * base);
    } else if (!strcasecmp(unit, "px")) {
        return sat16(ni); // pixels drop the fraction and keep 0
    } else if (!strcasecmp(unit, "pc")) {
        value = 12 * ni + r(12 * f);
    } else if (!strcasecmp(unit, "in")) {
        value = 72 * ni + r(72 * f);
    } else if (!strcasecmp(unit, "em")) {
        value = ni * parent + r(int64_t(f) * parent);
    } else if (!strcasecmp(unit, "ex")) {
        int64_t half = parent / 2;
        value = ni * half + r(f * half);
    } else if (!strcasecmp(unit, "mm")) {
        value = 2 * ni + r(83 * ni + 2 * f);
    } else if (!strcasecmp(unit, "cm")) {
        value = 28 * ni + r(34 * ni + 28 * f);
    } else if (!strcasecmp(unit, "pt")) {
        value = ni + f / 100;
    } else if (type == kLengthLineHeight) {
        value = ni * reference + r(int64_t(f) * reference);
    } else {
        value = ni;
    }
    if (type == kLengthFontSize) return sat16(value ? value : parent);
    if (value < 0) return 0;
    if (value == 0 && (ni || f)) return 1;
    return sat16(value);
}

bool DrawAttFontWeight(const char* v, TextAttr* style) {
    if (!v) return false;
    static const char* const kBold[] = {"bold", "bolder", "500", "600", "700", "800", "900"};
    static const char* const kLight[] = {"normal", "lighter", "100", "200", "300", "400"};
    for (const char* b : kBold)
        if (!strcasecmp(v, b)) return style->font |= kAttrBold, true;
    for (const char* l : kLight)
        if (!strcasecmp(v, l)) return style->font &= ~kAttrBold, true;
    return false;
}

bool DrawAttFontStyle(const char* v, TextAttr* style) {
    if (!v) return false;
    if (!strcasecmp(v, "italic")) {
        style->font |= kAttrItalic;
        style->flags &= ~kStyleOblique;
    } else if (!strcasecmp(v, "oblique")) {
        style->flags |= kStyleOblique;
        style->font &= ~kAttrItalic;
    } else if (!strcasecmp(v, "normal")) {
        style->font &= ~kAttrItalic;
        style->flags &= ~kStyleOblique;
    } else {
        return false;
    }
    return true;
}

bool DrawAttTextDecoration(const char* v, TextAttr* style, int32_t* blink) {
    if (!v) return false;
    bool any = false;
    each_item(v, ", ", [&](const char* s, int32_t n) {
        if (n >= 5 && !strncasecmp(s, "under", 5)) style->font |= kAttrUnderline, any = true;
        else if (n >= 4 && !strncasecmp(s, "over", 4)) style->flags |= kStyleOverline, any = true;
        else if (n >= 4 && !strncasecmp(s, "line", 4)) style->flags |= kStyleLineThrough, any = true;
        else if (item_is(s, n, "blink")) { if (blink) *blink = 1; style->flags |= kStyleBlink; any = true; }
        else if (item_is(s, n, "none")) {
            style->font &= ~kAttrUnderline;
            style->flags &= ~(kStyleOverline | kStyleLineThrough | kStyleBlink);
            if (blink) *blink = 0;
            any = true;
        }
        return false;
    });
    return any;
}

const FontFamily* DrawAttFontFamily(const char* v) {
    if (!v) return nullptr;
    int32_t count = 0;
    const FontFamily* table = TVDrawGetDefaultFont(&count);
    const FontFamily* found = nullptr;
    each_item(v, ",", [&](const char* s, int32_t n) {
        while (n > 0 && (*s == ' ' || *s == '"' || *s == '\'')) s++, n--;
        while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '"' || s[n - 1] == '\'')) n--;
        for (int32_t i = 0; table && i < count; i++)
            if (item_is(s, n, table[i].name)) return found = &table[i], true;
        return false;
    });
    return found;
}

bool DrawAttBorderStyle(const char* v, int32_t* hidden, int32_t* style) {
    if (!v) return false;
    static const char* const kSolid[] = {"solid", "double", "groove", "inset", "outset", "ridge"};
    for (const char* s : kSolid)
        if (!strcasecmp(v, s)) return *hidden = 0, *style = 1, true;
    if (!strcasecmp(v, "hidden") || !strcasecmp(v, "none")) return *hidden = 1, true;
    if (!strcasecmp(v, "dotted")) return *hidden = 0, *style = 2, true;
    if (!strcasecmp(v, "dashed")) return *hidden = 0, *style = 3, true;
    return false;
}

int32_t DrawAttParsePercent(const char* text) {
    if (!text) return 0;
    const char* pct = strchr(text, '%');
    if (!pct) return 0;
    char number[16];
    size_t n = size_t(pct - text) < sizeof number - 1 ? size_t(pct - text) : sizeof number - 1;
    memcpy(number, text, n);
    number[n] = 0;
    long v = strtol(number, nullptr, 10);
    return v < 0 || v > 100 ? 0 : int32_t(v);
}

bool DrawAttHasPercent(const char* text) {
    return text && strchr(text, '%');
}

int32_t DrawAttPercentOffset(int32_t percent, int32_t imageSize, int32_t boxSize) {
    return boxSize * percent / 100 - imageSize * percent / 100;
}

uint32_t DrawAttPaletteColor(int32_t index) {
    switch (index) {
    case 0: return 0;
    case 1: return 0xC0C0C0;
    case 2: return 0xE8E8E8;
    case 3: return 0xFFFFFF;
    default: return 0xFF9B00;
    }
}

uint32_t DrawAttBackgroundPosition(const char* v, const DrawAttContext* context, uint32_t* boxFlags) {
    if (!v) return 0;
    char a[32] = "", b[32] = "";
    const char* sp = strchr(v, ' ');
    size_t na = sp ? size_t(sp - v) : strlen(v);
    if (na >= sizeof a) na = sizeof a - 1;
    memcpy(a, v, na);
    a[na] = 0;
    if (sp) {
        while (*sp == ' ') sp++;
        snprintf(b, sizeof b, "%s", sp);
    }
    auto numberish = [](const char* w) { return digit(w[0]) || w[0] == '-'; };
    if (b[0] && !((letter(a[0]) && letter(b[0])) || (numberish(a) && numberish(b)))) return 0;
    auto pack = [](int32_t x, int32_t y) { return uint32_t(uint16_t(y)) << 16 | uint16_t(x); };
    if (letter(a[0])) {
        *boxFlags |= 0x60;
        auto is = [&](const char* w, const char* k) { return !strcasecmp(w, k); };
        auto pair = [&](const char* k1, const char* k2) {
            return (is(a, k1) && is(b, k2)) || (is(a, k2) && is(b, k1));
        };
        auto alone = [&](const char* k) { return (is(a, k) && !b[0]) || pair(k, "center"); };
        if (alone("center")) return pack(50, 50);
        if (alone("top")) return pack(50, 0);
        if (alone("right")) return pack(100, 50);
        if (alone("left")) return pack(0, 50);
        if (alone("bottom")) return pack(50, 100);
        if (pair("top", "left")) return pack(0, 0);
        if (pair("bottom", "left")) return pack(0, 100);
        if (pair("right", "top")) return pack(100, 0);
        if (pair("right", "bottom")) return pack(100, 100);
        return pack(0, 0);
    }
    auto word = [&](const char* w, uint32_t flag) -> int32_t {
        if (DrawAttHasPercent(w)) {
            *boxFlags |= flag;
            return DrawAttParsePercent(w);
        }
        bool negative = w[0] == '-';
        int32_t n = DrawAttParseLength(negative ? w + 1 : w, 0, context, kLengthPlain, nullptr, 0, nullptr);
        return negative ? -n : n;
    };
    int32_t x = word(a, 0x20);
    int32_t y;
    if (b[0]) {
        y = word(b, 0x40);
    } else {
        y = 50;
        *boxFlags |= 0x40;
    }
    return pack(x, y);
}

void DrawAttWhiteSpace(const char* mode, const char* whiteSpace, bool paragraph, uint8_t* remembered,
                       uint32_t* noWrap) {
    if (mode && !strcasecmp(mode, "nowrap")) *noWrap = 1;
    else if (mode && !strcasecmp(mode, "wrap")) *noWrap = 0;
    if (paragraph && remembered) {
        if (mode && (!strcasecmp(mode, "nowrap") || !strcasecmp(mode, "wrap")))
            *remembered = !strcasecmp(mode, "nowrap") ? 1 : 2;
        else if (!mode && *remembered)
            *noWrap = *remembered == 1 ? 1 : 0;
    }
    if (whiteSpace && !strcasecmp(whiteSpace, "normal")) *noWrap = 0;
    else if (whiteSpace && !strcasecmp(whiteSpace, "nowrap")) *noWrap = 1;
}

void DrawAttFitBoxSpacing(int16_t lineLeft, int16_t lineRight, int16_t viewHeight, BoxSpacing* b,
                          int16_t* contentWidth, int16_t extra, int16_t perSide, int32_t fixed,
                          int16_t* second) {
    const int32_t available = int32_t(lineRight) - lineLeft - extra - 2 * perSide;
    int16_t* edges[6] = {&b->marginLeft, &b->borderLeft, &b->paddingLeft,
                         &b->paddingRight, &b->borderRight, &b->marginRight};
    int32_t content = *contentWidth;
    if (!fixed) {
        int32_t count = 0;
        for (int16_t* e : edges) count += *e != 0;
        if (available < count) {
            int16_t* all[12] = {&b->marginTop, &b->marginBottom, &b->marginLeft, &b->marginRight,
                                &b->paddingTop, &b->paddingBottom, &b->paddingLeft, &b->paddingRight,
                                &b->borderTop, &b->borderBottom, &b->borderLeft, &b->borderRight};
            for (int16_t* e : all) *e = *e ? 1 : 0;
            int32_t w = int32_t(lineRight) - lineLeft - count - 2 * perSide;
            *contentWidth = sat16(w < 0 ? 0 : w); // never a negative width
            return;
        }
        content -= extra;
        if (content < 0) content = 0;
        *contentWidth = sat16(content);
    }
    int32_t sum = content;
    for (int16_t* e : edges) sum += *e;
    if (sum == 0 || sum <= available) return;
    const int32_t avail = available < 0 ? 0 : available;
    const int64_t ratio = (int64_t(avail) << 16) / sum;
    int16_t before[6];
    for (int32_t i = 0; i < 6; i++) before[i] = *edges[i];
    auto scale = [&](int32_t v) { return int32_t((ratio * v) >> 16); };
    int32_t others = 0;
    for (int32_t i = 0; i < 5; i++) {
        if (*edges[i]) *edges[i] = sat16(scale(*edges[i]));
        others += *edges[i];
    }
    content = scale(content);
    others += content;
    b->marginRight = sat16(before[5] ? avail - others : 0);
    if (b->marginRight < 0) b->marginRight = 0;
    if (!fixed) content += extra;
    // Every edge that was non-zero and became 0 takes 1 pixel from its larger neighbour.
    auto give = [&](int16_t* edge, int16_t was, int16_t* from1, bool cond1, int16_t* from2, int16_t* from3) {
        if (!was || *edge) return;
        if (cond1 && *from1 > 0) { (*from1)--; *edge = 1; return; }
        if (*from2 > 0) { (*from2)--; *edge = 1; return; }
        if (from3 && *from3 > 0) { (*from3)--; *edge = 1; }
    };
    int16_t contentW = sat16(content);
    // Left side, then right: margin, padding, border.
    give(&b->marginLeft, before[0], &b->borderLeft, b->paddingLeft < b->borderLeft, &b->paddingLeft, nullptr);
    give(&b->paddingLeft, before[2], &b->borderLeft, b->marginLeft < b->borderLeft, &b->marginLeft, nullptr);
    give(&b->borderLeft, before[1], &b->paddingLeft, b->marginLeft < b->paddingLeft, &b->marginLeft, &contentW);
    give(&b->marginRight, before[5], &b->borderRight, b->paddingRight < b->borderRight, &b->paddingRight, nullptr);
    give(&b->paddingRight, before[3], &b->borderRight, b->marginRight < b->borderRight, &b->marginRight, nullptr);
    give(&b->borderRight, before[4], &b->paddingRight, b->marginRight < b->paddingRight, &b->marginRight, &contentW);
    *contentWidth = contentW;
    // The vertical widths by the same ratio.
    int16_t* vertical[6] = {&b->marginTop, &b->marginBottom, &b->borderTop, &b->borderBottom,
                            &b->paddingTop, &b->paddingBottom};
    for (int32_t i = 0; i < 6; i++) {
        int16_t* e = vertical[i];
        if (!*e) continue;
        int32_t v = scale(*e);
        if (v < 1) v = 1;
        if (i >= 2 && viewHeight > 0 && v > viewHeight) v = viewHeight;
        *e = sat16(v);
    }
    if (fixed && second) {
        int16_t old = *second;
        int32_t v = scale(*second);
        *second = sat16(v == 0 ? (old < 2 ? old : 2) : v);
    }
}

void DrawAttCapMetrics(const TextAttr* style, int16_t* width, int16_t* height, int16_t* third) {
    cached(&g_capA, "W", style, width, height, third);
}

void DrawAttDescentMetrics(const TextAttr* style, int16_t* width, int16_t* height, int16_t* third) {
    cached(&g_descentB, "y", style, width, height, third);
}

void DrawAttCapMetrics2(const TextAttr* style, int16_t* width, int16_t* height, int16_t* third) {
    cached(&g_capC, "W", style, width, height, third);
}

void DrawAttResetCaches() {
    g_capA.valid = g_descentB.valid = g_capC.valid = false;
    g_fourthKey = 0;
}

namespace {

// A colour value without its surrounding white space: 1 a colour, 0 not one, -1 "transparent".
int32_t read_color(const char* value, uint32_t* out) {
    while (*value == ' ' || *value == '\t' || *value == '\n' || *value == '\r') value++;
    size_t n = strlen(value);
    while (n && (value[n - 1] == ' ' || value[n - 1] == '\t' || value[n - 1] == '\n' ||
                 value[n - 1] == '\r'))
        n--;
    if (n == 11 && !strncasecmp(value, "transparent", 11)) return -1;
    char v[64];
    if (n >= sizeof v) return 0;
    memcpy(v, value, n);
    v[n] = 0;
    uint32_t c;
    if (!nq_color_find(v, &c)) return 0;
    *out = c & 0xFFFFFF;
    return 1;
}

} // namespace

int32_t DrawAttColor(const char* value, int32_t* found, uint32_t* out) {
    if (found) *found = value ? 1 : 0;
    if (!value) return 0;
    uint32_t c = 0;
    if (read_color(value, &c) != 1) return 0;
    if (out) *out = c;
    return 1;
}

int32_t DrawAttColorOrDefault(const char* value, uint32_t def, uint32_t* out) {
    uint32_t c = def;
    int32_t r = value ? read_color(value, &c) : 0;
    if (out) *out = r == 1 ? c : def;
    return r == -1 ? 0 : 1;
}
