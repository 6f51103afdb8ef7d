// List marker numbering and the list-style reader of drawables.
#include "browser/engine/fugu/drawlist.h"

#include <cstring>
#include <strings.h>

int32_t FormatRoman(char* buffer, int32_t n, int32_t lower) {
    int32_t len = 0;
    if (n <= 0) {
        buffer[len++] = ' ';
        buffer[len] = 0;
        return len;
    }
    const char* letters = lower ? "mdclxvi" : "MDCLXVI";
    for (int32_t i = 0; i < n / 1000; i++)
        buffer[len++] = letters[0];
    // Hundreds, tens and units, each with its one, five and ten letters.
    static const int32_t kPowers[] = {100, 10, 1};
    for (int32_t p = 0; p < 3; p++) {
        char one = letters[2 + 2 * p], five = letters[1 + 2 * p], ten = letters[2 * p];
        int32_t digit = n / kPowers[p] % 10;
        if (digit == 9) {
            buffer[len++] = one;
            buffer[len++] = ten;
        } else if (digit == 4) {
            buffer[len++] = one;
            buffer[len++] = five;
        } else {
            if (digit >= 5) buffer[len++] = five;
            for (int32_t i = 0; i < digit % 5; i++)
                buffer[len++] = one;
        }
    }
    buffer[len] = 0;
    return len;
}

int32_t FormatAlpha(char* buffer, int32_t n, char base) {
    int32_t len = 0;
    if (n <= 0) {
        buffer[len++] = ' ';
        buffer[len] = 0;
        return len;
    }
    uint32_t v = uint32_t(n);
    while (v > 26) {
        buffer[len++] = char(base + (v - 1) % 26);
        v = (v - 1) / 26;
    }
    buffer[len++] = char(base + v - 1);
    for (int32_t i = 0; i < len / 2; i++) {
        char t = buffer[i];
        buffer[i] = buffer[len - 1 - i];
        buffer[len - 1 - i] = t;
    }
    buffer[len] = 0;
    return len;
}

int32_t ListStyleKind(const char* value, int32_t fallback, int32_t parentKind, uint16_t* glyph,
                      int32_t* present, int32_t* inherited) {
    uint16_t g = 0;
    int32_t kind;
    if (present) *present = value != nullptr;
    if (inherited) *inherited = 0;
    if (!value) {
        kind = fallback ? fallback : 1;
    } else {
        // The single letters and the bare words compare exactly, the others without case.
        static const struct {
            const char* name;
            bool exact;
            int32_t kind;
            uint16_t glyph;
        } kValues[] = {
            {"a", true, 4, 0},           {"alpha", true, 4, 0},      {"lower-alpha", false, 4, 0},
            {"lower-latin", false, 4, 0}, {"A", true, 5, 0},          {"ALPHA", true, 5, 0},
            {"upper-alpha", false, 5, 0}, {"upper-latin", false, 5, 0}, {"i", true, 2, 0},
            {"roman", true, 2, 0},       {"lower-roman", false, 2, 0}, {"I", true, 3, 0},
            {"ROMAN", true, 3, 0},       {"upper-roman", false, 3, 0}, {"1", true, 1, 0},
            {"decimal", false, 1, 0},    {"western-decimal", false, 1, 0},
            {"disc", false, 6, 24},      {"circle", false, 6, 23},   {"square", false, 6, 18},
            {"none", false, 6, 173},
        };
        kind = 0;
        for (const auto& v : kValues) {
            if (v.exact ? strcmp(value, v.name) != 0 : strcasecmp(value, v.name) != 0) continue;
            kind = v.kind;
            g = v.glyph;
            break;
        }
        if (!kind && !strcasecmp(value, "inherit")) {
            kind = parentKind;
            if (inherited) *inherited = 1;
        } else if (!kind) {
            kind = fallback == 6 ? 6 : 1;
            if (kind == 6) g = 24;
        }
    }
    if (glyph) *glyph = kind == 6 ? g : 0;
    return kind;
}

int32_t CssNumberOf(const char* property, const char* value, int32_t* present) {
    if (present) *present = value != nullptr;
    bool marquee = property && !strcmp(property, "-wap-marquee-loop");
    bool loop = property && !strcmp(property, "loop");
    if (!value) return marquee ? 1 : 0;
    if (loop && (!strcmp(value, "0") || !strcasecmp(value, "infinite"))) return 0;
    if (marquee) {
        if (!strcmp(value, "0")) return 0;
        if (!strcasecmp(value, "infinite")) return -1;
    }
    // A decimal integer (sign, digits; the rest ignored), saturated at 32 bits.
    const char* p = value;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        if (n > 0x7FFFFFFF) n = 0x80000000LL;
    }
    if (negative) n = -n;
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    if (marquee && n < 1) return 1;
    return int32_t(n);
}

int32_t InputSize(int32_t size, const char* type) {
    if (size == 0 && type && !strcmp(type, "spin")) return 1;
    return size;
}

int32_t DrawableLineCount(const Drawable* d) {
    if (!d || (d->type != 10 && d->type != 49)) return 0; // highlights and marquees only
    return d->lineCount;
}
