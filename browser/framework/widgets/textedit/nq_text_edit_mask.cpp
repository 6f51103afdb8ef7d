// The format mask: reading the WML `format` language into one letter a position and a list of
// literals, the letter and literal at a position, the character test of each letter, whole-text
// validation, the input modes of a position and the maximum length.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/widgets/textedit/NqTextEditFormatters.h"

namespace {

bool mask_letter(char c) {
    return c == 'A' || c == 'a' || c == 'N' || c == 'n' || c == 'X' || c == 'x' || c == 'M' ||
           c == 'm';
}

// The class of a letter: 0 {A, X}, 1 {a, x}, 2 {N, n}, 3 {M, m}.
int32_t letter_class(char c) {
    switch (c) {
    case 'A':
    case 'X':
        return 0;
    case 'a':
    case 'x':
        return 1;
    case 'N':
    case 'n':
        return 2;
    default:
        return 3;
    }
}

// The bytes of the well-formed UTF-8 character at p (shortest form, no surrogate, at most
// U+10FFFF), 0 for anything else.
int32_t well_formed(const char* p, const char* end) {
    auto b = [&](int32_t i) { return uint8_t(p[i]); };
    int32_t n = b(0) < 0x80         ? 1
                : (b(0) >> 5) == 6  ? 2
                : (b(0) >> 4) == 14 ? 3
                : (b(0) >> 3) == 30 ? 4
                                    : 0;
    if (!n || end - p < n) return 0;
    uint32_t v = n == 1 ? b(0) : b(0) & (0x7Fu >> n);
    for (int32_t i = 1; i < n; i++) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        v = v << 6 | (b(i) & 0x3Fu);
    }
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    return n;
}

} // namespace

NqTextEditMaskFormatter::NqTextEditMaskFormatter(const char* format, int32_t limit)
    : NqTextEditFormatter(kMask_Format) {
    fParsed = Parse(format ? format : "", limit);
}

NqTextEditMaskFormatter::~NqTextEditMaskFormatter() = default;

bool NqTextEditMaskFormatter::Parse(const char* format, int32_t limit) {
    fFlags = 0;
    fPositions = 0;
    fFormatString = NqString("");
    fLiterals = NqString("");
    const char* cur = format;
    const char* end = format + strlen(format);
    bool ok = true;
    uint32_t classes = 0;
    bool literal = false;
    while (ok && cur < end) {
        char c = *cur;
        if (c >= '0' && c <= '9') {
            if (fFlags & kStarRepeat_FormatterFlag) {
                NqAssertFailed("!(fFlags & NqToU8(kStarRepeat_FormatterFlag))", __FILE__, __LINE__);
                ok = false;
                break;
            }
            // At most three digits are read: a longer count is refused before it can overflow.
            int32_t count = 0, digits = 0;
            while (cur < end && *cur >= '0' && *cur <= '9' && digits <= 3) {
                count = count * 10 + (*cur - '0');
                cur++;
                digits++;
            }
            if (count < 1 || count > kMaxCount || (limit > 0 && count > limit) ||
                (cur < end && *cur >= '0' && *cur <= '9') || cur >= end || !mask_letter(*cur)) {
                ok = false;
                break;
            }
            for (int32_t i = 0; i < count; i++)
                fFormatString.appendAsciiChar(*cur);
            classes |= 1u << letter_class(*cur);
            cur++;
        } else if (c == '*') {
            if ((fFlags & kStarRepeat_FormatterFlag) || cur + 1 >= end || !mask_letter(cur[1])) {
                ok = false;
                break;
            }
            if (cur + 2 < end) {
                NqAssertFailed("*(cur+1) == '\\0'", __FILE__, __LINE__);
                ok = false;
                break;
            }
            fFlags |= kStarRepeat_FormatterFlag;
            fFormatString.appendAsciiChar(cur[1]);
            classes |= 1u << letter_class(cur[1]);
            cur += 2;
        } else if (mask_letter(c)) {
            fFormatString.appendAsciiChar(c);
            classes |= 1u << letter_class(c);
            cur++;
        } else if (c == kLiteral) {
            cur++;
            if (cur >= end) {
                ok = false; // a backslash at the end
                break;
            }
            // The literal is one whole character: a broken or cut sequence is refused.
            const char* next = cur + well_formed(cur, end);
            if (next <= cur) {
                ok = false;
                break;
            }
            fFormatString.appendAsciiChar(kLiteral);
            fLiterals.appendBytes(cur, int32_t(next - cur));
            literal = true;
            cur = next;
        } else {
            ok = false;
            break;
        }
    }
    if (!ok) {
        fFormatString = NqString("M");
        fLiterals = NqString("");
        fFlags = kStarRepeat_FormatterFlag;
        fPositions = 0;
        return false;
    }
    int32_t classCount = 0;
    for (int32_t i = 0; i < 4; i++)
        classCount += (classes >> i) & 1;
    if (classCount > 1 || literal) fFlags |= kFixed_FormatterFlag;
    if (classes & 4) fFlags |= kNumeric_FormatterFlag;
    fPositions = fFormatString.length() - ((fFlags & kStarRepeat_FormatterFlag) ? 1 : 0);
    return true;
}

void NqTextEditMaskFormatter::SetOptions(uint32_t options) {
    if (options & 4)
        fEmptyRule = (options & 8) ? 1 : -1;
    else
        fEmptyRule = 0;
    fFlags &= uint8_t(~(kOption1_FormatterFlag | kOption0_FormatterFlag));
    if (options & 2)
        fFlags |= kOption1_FormatterFlag;
    else if (options & 1)
        fFlags |= kOption0_FormatterFlag;
}

char NqTextEditMaskFormatter::LetterAt(int32_t position) const {
    int32_t length = fFormatString.length();
    if (position < 0) return 0;
    if (position < length) return fFormatString.text()[position];
    if ((fFlags & kStarRepeat_FormatterFlag) && length > 0) return fFormatString.text()[length - 1];
    return 0;
}

int32_t NqTextEditMaskFormatter::LiteralAt(int32_t position, char* out) const {
    if (!IsLiteral(position)) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < position; i++)
        n += fFormatString.text()[i] == kLiteral;
    const char* at = fLiterals.text();
    const char* end = at + fLiterals.length();
    for (int32_t i = 0; i < n && at < end; i++) {
        NqUnichar c;
        if (!NqUTF8Next(&at, end, &c)) return 0;
    }
    const char* next = at;
    NqUnichar c;
    if (!NqUTF8Next(&next, end, &c)) return 0;
    int32_t bytes = int32_t(next - at);
    if (bytes > 4) return 0;
    if (out) memcpy(out, at, size_t(bytes));
    return bytes;
}

bool NqTextEditMaskFormatter::InStarTail(int32_t index) const {
    return (fFlags & kStarRepeat_FormatterFlag) && index >= fFormatString.length() - 1;
}

bool NqTextEditMaskFormatter::Accepts(int32_t position, const char* utf8, int32_t bytes,
                                      char* converted, int32_t* convertedBytes,
                                      bool testOnly) const {
    if (!utf8 || bytes <= 0) return false;
    NqUnichar c;
    const char* at = utf8;
    if (!NqUTF8Next(&at, utf8 + bytes, &c) || at != utf8 + bytes) return false;
    char letter = LetterAt(position);
    NqUnichar out = c;
    bool ok;
    switch (letter) {
    case 0:
        return false;
    case kLiteral: {
        char lit[4];
        int32_t n = LiteralAt(position, lit);
        ok = n == bytes && !memcmp(lit, utf8, size_t(n));
        break;
    }
    case 'N':
        ok = NqUnicharIsDigit(c);
        break;
    case 'n':
        ok = !NqUnicharIsAlpha(c);
        break;
    case 'A':
    case 'a':
    case 'X':
    case 'x': {
        bool upper = letter == 'A' || letter == 'X';
        ok = !((letter == 'A' || letter == 'a') && NqUnicharIsDigit(c));
        out = upper ? NqUnicharToUpper(c) : NqUnicharToLower(c);
        if (ok && testOnly && out != c) ok = false;
        break;
    }
    default:
        ok = true;
        break;
    }
    if (ok && converted) {
        int32_t n = out == c ? bytes : NqUnicharToUTF8(out, converted);
        if (out == c) memcpy(converted, utf8, size_t(bytes));
        if (convertedBytes) *convertedBytes = n;
    }
    return ok;
}

bool NqTextEditMaskFormatter::Validate(const char* text, int32_t bytes, bool partial) {
    if (!text) text = "", bytes = 0;
    const char* at = text;
    const char* end = text + bytes;
    int32_t count = 0;
    while (at < end) {
        const char* start = at;
        NqUnichar c;
        if (!NqUTF8Next(&at, end, &c) || at <= start) return false;
        if (!Accepts(count, start, int32_t(at - start), nullptr, nullptr, true)) return false;
        count++;
    }
    if (partial) return true;
    bool star = fFlags & kStarRepeat_FormatterFlag;
    if (fEmptyRule == 1) return true;
    if (fEmptyRule == -1 && count == 0) return fPositions == 0 && !star;
    if (count > fPositions) return star;
    return true;
}

bool NqTextEditMaskFormatter::MaxChars(int32_t* count) {
    if (count) *count = (fFlags & kStarRepeat_FormatterFlag) ? -1 : fFormatString.length();
    return true;
}

bool NqTextEditMaskFormatter::ModesAt(NqTextEditView*, int32_t position, uint32_t* modes,
                                      bool* upper, bool* editable) {
    uint32_t m = 0;
    bool up = false;
    switch (LetterAt(position)) {
    case 'A':
        m = 25, up = true;
        break;
    case 'a':
        m = 26;
        break;
    case 'N':
        m = 4;
        break;
    case 'n':
        m = 20;
        break;
    case 'X':
        m = 29, up = true;
        break;
    case 'x':
        m = 30;
        break;
    case 'M':
        m = 31, up = true;
        break;
    case 'm':
        m = 31;
        break;
    default:
        break;
    }
    if (modes) *modes = m;
    if (upper) *upper = up;
    if (editable) *editable = m != 0;
    return true;
}
