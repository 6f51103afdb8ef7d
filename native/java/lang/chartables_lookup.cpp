// Case mapping, digits and the looked-up values over the generated character tables.
#include "native/java/lang/chartables.h"

namespace {

const CharCaseException* find_case(const CharCaseException* table, u32 count, u16 ch) {
    u32 low = 0, high = count;
    while (low < high) {
        u32 mid = (low + high) / 2;
        if (table[mid].ch == ch) return &table[mid];
        if (table[mid].ch < ch)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

const CharValueException* find_value(const CharValueException* table, u32 count, u16 ch) {
    for (u32 i = 0; i < count; i++)
        if (table[i].ch == ch) return &table[i];
    return nullptr;
}

s32 case_offset(u32 properties) {
    s32 field = s32(char_caseField(properties));
    return field >= 0x100 ? field - 0x200 : field;
}

} // namespace

u16 char_toUpperCase(u16 ch) {
    u32 p = char_properties(ch);
    if (!(p & kCharHasUpper)) return ch;
    if (char_caseField(p) == kCharCaseLookedUp) {
        const CharCaseException* e = find_case(char_upperExceptions, char_upperExceptionCount, ch);
        return e ? e->mapping : ch;
    }
    return u16(ch - case_offset(p));
}

u16 char_toLowerCase(u16 ch) {
    u32 p = char_properties(ch);
    if (!(p & kCharHasLower)) return ch;
    if (char_caseField(p) == kCharCaseLookedUp) {
        const CharCaseException* e = find_case(char_lowerExceptions, char_lowerExceptionCount, ch);
        return e ? e->mapping : ch;
    }
    return u16(ch + case_offset(p));
}

u16 char_toUpperCaseEx(u16 ch) {
    u32 p = char_properties(ch);
    if (!(p & kCharHasUpper)) return ch;
    if (char_caseField(p) == kCharCaseLookedUp) {
        const CharCaseException* e = find_case(char_upperExceptions, char_upperExceptionCount, ch);
        return e && e->single ? e->mapping : 0xFFFF;
    }
    return u16(ch - case_offset(p));
}

u16 char_toTitleCase(u16 ch) {
    u32 p = char_properties(ch);
    if (p & kCharTitleForm) {
        if (!(p & kCharHasUpper)) return u16(ch + 1);
        if (!(p & kCharHasLower)) return u16(ch - 1);
        return ch;
    }
    return (p & kCharHasUpper) ? char_toUpperCase(ch) : ch;
}

s32 char_digit(u16 ch, s32 radix) {
    if (radix < 2 || radix > 36) return -1;
    u32 p = char_properties(ch);
    s32 value = s32((ch + ((p >> 5) & 0x1F)) & 0x1F);
    if ((p & 0x1F) == 9) {
        // a decimal digit
    } else if (char_numericKind(p) == 3) {
        value += 10;
    } else {
        return -1;
    }
    return value < radix ? value : -1;
}

s32 char_numericValue(u16 ch) {
    u32 p = char_properties(ch);
    s32 value = s32((ch + ((p >> 5) & 0x1F)) & 0x1F);
    switch (char_numericKind(p)) {
    case 1:
        return value;
    case 3:
        return value + 10;
    case 2: {
        const CharValueException* e =
            find_value(char_numericExceptions, char_numericExceptionCount, ch);
        return e ? e->value : -2;
    }
    default:
        return -1;
    }
}

s32 char_directionality(u16 ch) {
    u32 bidi = (char_properties(ch) >> 27) & 0xF;
    if (bidi != kCharBidiLookedUp) return s32(bidi);
    const CharValueException* e =
        find_value(char_directionalityExceptions, char_directionalityExceptionCount, ch);
    return e ? e->value : -1;
}
