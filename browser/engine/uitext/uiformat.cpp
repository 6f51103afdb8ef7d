// The WML format-mask field type: the `format` attribute read into element codes and literals
// (anything it cannot read becomes "*M"), the element at a character, the modes allowed there,
// the key filter, whole-text validation, the displayed text with literals and password
// masking, and the limits and shift state kept in step after each change.
#include <cstring>

#include "browser/engine/uitext/uitext_internal.h"
#include "browser/framework/text/nq_text.h"

namespace {

UITextFormatData& fmt(TextData* td) {
    return td->typeData.format;
}

uint8_t letter_code(char c) {
    switch (c) {
    case 'N':
        return kCodeN;
    case 'n':
        return kCodeLowerN;
    case 'A':
        return kCodeA;
    case 'a':
        return kCodeLowerA;
    case 'X':
        return kCodeX;
    case 'x':
        return kCodeLowerX;
    case 'M':
        return kCodeM;
    case 'm':
        return kCodeLowerM;
    default:
        return 0;
    }
}

// The bytes of the well-formed UTF-8 character at p (NUL-terminated), 0 for anything else.
int32_t well_formed(const char* p) {
    auto b = [&](int32_t i) { return uint8_t(p[i]); };
    int32_t n = b(0) < 0x80         ? 1
                : (b(0) >> 5) == 6  ? 2
                : (b(0) >> 4) == 14 ? 3
                : (b(0) >> 3) == 30 ? 4
                                    : 0;
    if (!n || !b(0)) return 0;
    uint32_t v = n == 1 ? b(0) : b(0) & (0x7Fu >> n);
    for (int32_t i = 1; i < n; i++) {
        if ((b(i) & 0xC0) != 0x80) return 0; // a NUL ends the check too
        v = v << 6 | (b(i) & 0x3Fu);
    }
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    return n;
}

// The element codes and literals of a format; false for one it cannot read.
bool parse(const char* format, int32_t maxCount, uint8_t* codes, int32_t* codeCount, char* literals,
           int32_t* literalBytes, uint16_t* singles, int16_t* repeat, int32_t* uniform) {
    int32_t n = 0, lit = 0;
    int32_t count = 0;
    bool counted = false, star = false;
    *singles = 0;
    *repeat = 0;
    *uniform = -1;
    for (const char* p = format; *p;) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            if (star) return false;
            count = count * 10 + (c - '0');
            counted = true;
            // A count is at most 999 and at most the field's maximum.
            if (count > 999 || count > maxCount) return false;
            p++;
        } else if (c == '*') {
            if (counted || star) return false;
            star = true;
            p++;
        } else if (uint8_t code = letter_code(c)) {
            *uniform = *uniform == -1 ? code : (*uniform == code ? code : 0);
            codes[n++] = code;
            p++;
            if (counted || star) {
                if (*p) return false; // a counted letter ends the format
                if (counted && count < 1) return false;
                *repeat = star ? int16_t(-1) : int16_t(count);
                break;
            }
            (*singles)++;
        } else if (c == '\\') {
            if (counted || star || !p[1]) return false;
            p++;
            int32_t k = well_formed(p);
            if (k <= 0) return false; // a broken or cut character
            codes[n++] = kCodeLiteral;
            memcpy(literals + lit, p, size_t(k));
            lit += k;
            p += k;
        } else {
            return false;
        }
    }
    if (counted && !*repeat) return false; // a count with no letter
    if (star && !*repeat) return false;
    if (*singles == 0 && *repeat == 0) return false; // empty, or literals alone
    if (*uniform < 0) *uniform = 0;
    *codeCount = n;
    *literalBytes = lit;
    return true;
}

const uint8_t* codes_of(TextData* td) {
    return static_cast<const uint8_t*>(GlueMemLock(fmt(td).codes));
}
void codes_done(TextData* td) {
    GlueMemUnlock(fmt(td).codes);
}
int32_t element_count(TextData* td) {
    return fmt(td).literalOffset - 1;
}

// The literal of element index e (a literal element) into out: its bytes.
int32_t literal_of(TextData* td, const uint8_t* codes, int32_t e, char* out) {
    const char* lits = reinterpret_cast<const char*>(codes) + fmt(td).literalOffset;
    int32_t at = 0;
    for (int32_t i = 0; i < e; i++)
        if (codes[i] == kCodeLiteral) at += TVTextCharLength(lits + at);
    int32_t k = TVTextCharLength(lits + at);
    memcpy(out, lits + at, size_t(k));
    return k;
}

// The element the entered character i occupies: literals are passed, beyond the elements the
// last one.
int32_t element_of_char(TextData* td, const uint8_t* codes, int32_t i) {
    int32_t n = element_count(td), k = 0;
    for (int32_t e = 0; e < n; e++) {
        if (codes[e] == kCodeLiteral) continue;
        if (k == i) return e;
        k++;
    }
    return n - 1;
}

uint8_t code_at_char(TextData* td, int32_t i) {
    if (fmt(td).uniform) return uint8_t(fmt(td).uniform);
    const uint8_t* codes = codes_of(td);
    int32_t e = element_of_char(td, codes, i);
    uint8_t c = e >= 0 ? codes[e] : 0;
    codes_done(td);
    return c;
}

uint8_t code_at_cursor(TextData* td) {
    return code_at_char(td, ui_char_index(td, td->cursor));
}

bool is_upper(uint32_t c) {
    return TVTextMapCharCaseAlt(c) == c;
}
bool is_lower(uint32_t c) {
    return TVTextMapCharCase(c) == c;
}

// --- the type's operations ---------------------------------------------------------------------

void format_initialise(TextData* td, const char* format) {
    int32_t length = int32_t(strlen(format));
    UITextFormatData& f = fmt(td);
    memset(&f, 0, sizeof f);
    f.lastCursor = -1;
    uint8_t* codes = new uint8_t[size_t(length) + 1];
    char* lits = new char[size_t(length) + 1];
    int32_t n = 0, litBytes = 0;
    uint16_t singles;
    int16_t repeat;
    int32_t uniform;
    bool ok = parse(format, td->createMax, codes, &n, lits, &litBytes, &singles, &repeat, &uniform);
    // The counts also stay within the field's maximum.
    if (!ok || (repeat > 0 && repeat > td->createMax)) {
        n = 1;
        codes[0] = kCodeM;
        litBytes = 0;
        singles = 0;
        repeat = -1;
        uniform = kCodeM;
    }
    f.literalOffset = uint16_t(n + 1);
    f.singles = singles;
    f.repeat = repeat;
    f.uniform = uniform;
    f.codes = GlueMemAlloc(n + 1 + litBytes, 0);
    if (f.codes) {
        auto* p = static_cast<uint8_t*>(GlueMemLock(f.codes));
        memcpy(p, codes, size_t(n));
        p[n] = 0;
        memcpy(p + n + 1, lits, size_t(litBytes));
        GlueMemUnlock(f.codes);
    }
    td->numeric = 0;
    for (int32_t i = 0; i < n; i++)
        if (codes[i] == kCodeN || codes[i] == kCodeLowerN) td->numeric = 1;
    delete[] codes;
    delete[] lits;
}

void format_release(TextData* td) {
    GlueMemFree(fmt(td).codes);
    fmt(td).codes = nullptr;
}

uint32_t format_allowed(TextData* td, uint16_t modeFlags, int32_t mode) {
    if (!fmt(td).codes) return td->pFieldTypeDesc->flagWord;
    uint8_t code = code_at_cursor(td);
    uint32_t mask;
    switch (code) {
    case kCodeN:
        return (modeFlags & kModeNumericMask) == kModeNumeric ? 16 : 0;
    case kCodeLowerN:
        return mode == kModeAlpha ? 0 : 0x30;
    case kCodeA:
        mask = 0xA022;
        break;
    case kCodeLowerA:
        mask = 0xA024;
        break;
    case kCodeX:
        mask = 0xA032;
        break;
    case kCodeLowerX:
        mask = 0xA034;
        break;
    case kCodeM:
    case kCodeLowerM:
        mask = 0xA03E;
        break;
    default:
        return td->pFieldTypeDesc->flagWord;
    }
    return (modeFlags & mask) ? (mask | 0x48) : 0;
}

// A character against an element code: 0 fits, else the message of the refusal.
int32_t check_char(uint8_t code, uint32_t c) {
    switch (code) {
    case kCodeN:
        return TVTextIsDigit(c) ? 0 : kUITextMsgDigitsOnly;
    case kCodeLowerN:
        return TVTextIsAlpha(c) ? kUITextMsgDigitsOnly : 0;
    case kCodeA:
    case kCodeLowerA:
        return TVTextIsDigit(c) ? kUITextMsgNoDigits : 0;
    default:
        return 0;
    }
}

int32_t format_key_filter(TextData* td, const UITextEvent* e, int32_t* message) {
    fmt(td).lastCursor = td->cursor;
    if (e->kind == kUITextKeyEvent) {
        if (e->value == kUITextKeySelect && fmt(td).uniform == kCodeN) return -1;
        if (e->value == kUITextKeyClear && !fmt(td).uniform) {
            // Only the last character may go: positions must not shift under the literals.
            int32_t bytes = 0;
            const char* t = ui_text(td);
            int32_t length = int32_t(strlen(t));
            ui_text_done(td);
            if (td->cursor < length) ui_char_at(td, td->cursor, &bytes);
            if (td->cursor < length && td->cursor + bytes < length) {
                *message = kUITextMsgDeleteAtEnd;
                return 2;
            }
        }
        return 0;
    }
    if (e->kind != kUITextCharEvent || !fmt(td).codes) return 0;
    uint32_t c = uint32_t(e->value);
    uint8_t code = code_at_cursor(td);
    if (int32_t m = check_char(code, c)) {
        *message = m;
        return 2;
    }
    uint32_t converted = c;
    if (code == kCodeA || code == kCodeX) converted = TVTextMapCharCaseAlt(c);
    if (code == kCodeLowerA || code == kCodeLowerX) converted = TVTextMapCharCase(c);
    if (converted != c) {
        GluePostEvent(kUITextPostChar, int32_t(converted), 0);
        return 1;
    }
    return 0;
}

bool format_validate(TextData* td, const char* utf8) {
    if (!fmt(td).codes) return true;
    const uint8_t* codes = codes_of(td);
    int32_t n = element_count(td);
    int32_t e = element_of_char(td, codes, ui_char_index(td, td->cursor));
    int32_t repeated = 0, literals = 0, chars = 0;
    bool ok = true;
    for (const char* p = utf8; *p && ok;) {
        int32_t k = TVTextCharLength(p);
        const char* q = p;
        uint32_t c = uint32_t(NqUTF8ToUnichar(&q));
        if (e >= n) {
            ok = false;
            break;
        }
        uint8_t code = codes[e];
        bool last = e == n - 1 && fmt(td).repeat;
        if (code == kCodeLiteral) {
            char lit[4];
            int32_t lk = literal_of(td, codes, e, lit);
            ok = lk == k && !memcmp(lit, p, size_t(k));
            literals++;
        } else {
            switch (code) {
            case kCodeN:
                ok = TVTextIsDigit(c);
                break;
            case kCodeLowerN:
                ok = !TVTextIsAlpha(c);
                break;
            case kCodeA:
                ok = !TVTextIsDigit(c) && is_upper(c);
                break;
            case kCodeLowerA:
                ok = !TVTextIsDigit(c) && is_lower(c);
                break;
            case kCodeX:
                ok = is_upper(c);
                break;
            case kCodeLowerX:
                ok = is_lower(c);
                break;
            default:
                break;
            }
        }
        chars++;
        p += k > 0 ? k : 1;
        if (last) {
            repeated++;
            if (fmt(td).repeat > 0 && repeated > fmt(td).repeat) ok = false;
        } else {
            e++;
        }
    }
    codes_done(td);
    return ok && chars - literals + td->count <= td->maxChars;
}

int32_t format_display(TextData* td, char* out, int32_t size, int32_t* cursor) {
    const char* t = ui_text(td);
    int32_t length = int32_t(strlen(t));
    bool hasLiterals = false;
    const uint8_t* codes = fmt(td).codes ? codes_of(td) : nullptr;
    int32_t n = codes ? element_count(td) : 0;
    for (int32_t e = 0; e < n; e++)
        hasLiterals = hasLiterals || codes[e] == kCodeLiteral;
    bool mask = td->password && td->mode >= 0 && (kUITextModes[td->mode].flags & kModePassword);
    int32_t written = 0, shownCursor = -1;
    auto put = [&](const char* bytes, int32_t k) {
        if (written + k > size - 1) return false;
        memcpy(out + written, bytes, size_t(k));
        written += k;
        return true;
    };
    if (!hasLiterals && !mask) {
        put(t, length < size - 1 ? length : size - 1);
        shownCursor = td->cursor;
    } else {
        int32_t at = 0, e = 0;
        bool room = true;
        while (room) {
            // Literals stand before the next entered character (and after the last one).
            while (e < n && codes[e] == kCodeLiteral && room) {
                char lit[4];
                int32_t k = literal_of(td, codes, e, lit);
                if (at == 0 && length == 0) break;
                room = put(lit, k);
                e++;
            }
            if (at == td->cursor) shownCursor = written;
            if (at >= length || !room) break;
            int32_t k = TVTextCharLength(t + at);
            if (k <= 0) k = 1;
            bool composing = td->cyclePending && at + k == td->cursor;
            room = mask && !composing ? put("*", 1) : put(t + at, k);
            at += k;
            if (e < n && !(e == n - 1 && fmt(td).repeat)) e++;
        }
        if (shownCursor < 0) shownCursor = written;
    }
    if (codes) codes_done(td);
    ui_text_done(td);
    out[written] = 0;
    if (cursor) *cursor = shownCursor;
    return written;
}

int32_t format_set_text(TextData* td, const char* utf8, char* out, int32_t size) {
    // The literal positions of a formatted text are taken out.
    int32_t written = 0;
    const uint8_t* codes = fmt(td).codes ? codes_of(td) : nullptr;
    int32_t n = codes ? element_count(td) : 0;
    int32_t e = 0;
    for (const char* p = utf8; *p;) {
        int32_t k = TVTextCharLength(p);
        if (k <= 0) k = 1;
        bool literal = false;
        if (e < n && codes[e] == kCodeLiteral) {
            char lit[4];
            int32_t lk = literal_of(td, codes, e, lit);
            literal = lk == k && !memcmp(lit, p, size_t(k));
        }
        if (!literal && written + k <= size - 1) {
            memcpy(out + written, p, size_t(k));
            written += k;
        }
        if (e < n && !(e == n - 1 && fmt(td).repeat)) e++;
        p += k;
    }
    if (codes) codes_done(td);
    out[written] = 0;
    return written;
}

void format_changed(TextData* td) {
    UITextFormatData& f = fmt(td);
    uint8_t code = code_at_cursor(td);
    if (code == kCodeA || code == kCodeX) {
        if (td->shift == 0) td->shift = 1;
    } else if (code == kCodeM || code == kCodeLowerM) {
        if (td->cursor != f.lastCursor && !(td->flags & kUITextNoAutoCaps) && td->shift != 2) {
            bool on = false;
            if (td->flags & kUITextCapsAnywhere) {
                on = true;
            } else if (td->cursor == 0) {
                on = code == kCodeM;
            } else {
                const char* t = ui_text(td);
                const char* at = t + td->cursor;
                const char* prev = TVTextPrevChar(t, at);
                if (*prev == ' ') {
                    if (td->flags & kUITextCapsAfterSpace) {
                        on = true;
                    } else {
                        const char* before = prev > t ? TVTextPrevChar(t, prev) : nullptr;
                        if (before && *before == ' ' && before > t)
                            before = TVTextPrevChar(t, before);
                        on = before && (*before == '.' || *before == '?' || *before == '!');
                    }
                }
                ui_text_done(td);
            }
            td->shift = on ? 1 : 0;
        }
    } else if (td->shift != 2) {
        td->shift = 0;
    }
    if (td->count > 0)
        td->acceptable = td->count >= f.singles;
    else
        td->acceptable = td->emptyRule == 1 || (td->emptyRule == 2 && f.singles == 0);
    int32_t max = f.repeat < 0 ? td->createMax : f.singles + f.repeat;
    td->maxChars = int16_t(max > kUITextMaxChars ? kUITextMaxChars : max);
    td->full = td->count >= td->maxChars;
    if (!td->overwriteChosen) td->insert = f.uniform && !td->full ? 1 : 0;
}

bool format_describe(TextData* td) {
    return fmt(td).uniform != kCodeN;
}

} // namespace

const FieldTypeDesc kUITextFormatTypeDesc = {
    kUITextFormatType,
    0,
    0xB77E,
    format_allowed,
    format_validate,
    format_key_filter,
    format_display,
    format_set_text,
    format_changed,
    format_describe,
    format_initialise,
    format_release,
};
