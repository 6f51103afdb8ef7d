// java.lang.Character natives (stack convention, static): classification and case mapping of a
// UTF-16 code unit over the generated Unicode 3.0 tables. The char argument is the low 16 bits
// of its word.
#include "native/java/lang/chartables.h"
#include "native/stub_preamble.h"

namespace {

u16 arg_char(const u32* p) {
    return u16(p[0]);
}
u32 category(const u32* p) {
    return char_type(arg_char(p));
}
u32 identifier_class(const u32* p) {
    return char_identifierClass(char_properties(arg_char(p)));
}
u32* answer(u32* p, bool value) {
    return native_return(p, value ? 1 : 0);
}
bool is_letter(u32 type) {
    return type >= 1 && type <= 5;
}

} // namespace

NATIVE_METHOD("java/lang/Character", "isLowerCase", "(C)Z", character_isLowerCase) {
    return answer(p, category(p) == 2);
}
NATIVE_METHOD("java/lang/Character", "isUpperCase", "(C)Z", character_isUpperCase) {
    return answer(p, category(p) == 1);
}
NATIVE_METHOD("java/lang/Character", "isTitleCase", "(C)Z", character_isTitleCase) {
    return answer(p, category(p) == 3);
}
NATIVE_METHOD("java/lang/Character", "isDigit", "(C)Z", character_isDigit) {
    return answer(p, category(p) == 9);
}
NATIVE_METHOD("java/lang/Character", "isDefined", "(C)Z", character_isDefined) {
    return answer(p, category(p) != 0);
}
NATIVE_METHOD("java/lang/Character", "isLetter", "(C)Z", character_isLetter) {
    return answer(p, is_letter(category(p)));
}
NATIVE_METHOD("java/lang/Character", "isLetterOrDigit", "(C)Z", character_isLetterOrDigit) {
    u32 type = category(p);
    return answer(p, is_letter(type) || type == 9);
}
NATIVE_METHOD("java/lang/Character", "isJavaIdentifierStart", "(C)Z",
              character_isJavaIdentifierStart) {
    return answer(p, identifier_class(p) >= 5);
}
NATIVE_METHOD("java/lang/Character", "isJavaIdentifierPart", "(C)Z",
              character_isJavaIdentifierPart) {
    return answer(p, identifier_class(p) & 3);
}
NATIVE_METHOD("java/lang/Character", "isUnicodeIdentifierStart", "(C)Z",
              character_isUnicodeIdentifierStart) {
    return answer(p, identifier_class(p) == 7);
}
NATIVE_METHOD("java/lang/Character", "isUnicodeIdentifierPart", "(C)Z",
              character_isUnicodeIdentifierPart) {
    return answer(p, identifier_class(p) & 1);
}
NATIVE_METHOD("java/lang/Character", "isIdentifierIgnorable", "(C)Z",
              character_isIdentifierIgnorable) {
    return answer(p, identifier_class(p) == 1);
}
NATIVE_METHOD("java/lang/Character", "toLowerCase", "(C)C", character_toLowerCase) {
    return native_return(p, char_toLowerCase(arg_char(p)));
}
NATIVE_METHOD("java/lang/Character", "toUpperCase", "(C)C", character_toUpperCase) {
    return native_return(p, char_toUpperCase(arg_char(p)));
}
NATIVE_METHOD("java/lang/Character", "toTitleCase", "(C)C", character_toTitleCase) {
    return native_return(p, char_toTitleCase(arg_char(p)));
}
NATIVE_METHOD("java/lang/Character", "digit", "(CI)I", character_digit) {
    return native_return(p, u32(char_digit(arg_char(p), s32(p[1]))));
}
NATIVE_METHOD("java/lang/Character", "getNumericValue", "(C)I", character_getNumericValue) {
    return native_return(p, u32(char_numericValue(arg_char(p))));
}
NATIVE_METHOD("java/lang/Character", "isSpace", "(C)Z", character_isSpace) {
    u16 c = arg_char(p);
    return answer(p, c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20);
}
NATIVE_METHOD("java/lang/Character", "isSpaceChar", "(C)Z", character_isSpaceChar) {
    u32 type = category(p);
    return answer(p, type >= 12 && type <= 14);
}
NATIVE_METHOD("java/lang/Character", "isWhitespace", "(C)Z", character_isWhitespace) {
    return answer(p, identifier_class(p) == 4);
}
NATIVE_METHOD("java/lang/Character", "isISOControl", "(C)Z", character_isISOControl) {
    u16 c = arg_char(p);
    return answer(p, c <= 0x1F || (c >= 0x7F && c <= 0x9F));
}
NATIVE_METHOD("java/lang/Character", "getType", "(C)I", character_getType) {
    return native_return(p, category(p));
}
NATIVE_METHOD("java/lang/Character", "forDigit", "(II)C", character_forDigit) {
    s32 digit = s32(p[0]), radix = s32(p[1]);
    if (radix < 2 || radix > 36 || digit < 0 || digit >= radix) return native_return(p, 0);
    return native_return(p, u32(digit < 10 ? '0' + digit : 'a' + digit - 10));
}
NATIVE_METHOD("java/lang/Character", "getDirectionality", "(C)B", character_getDirectionality) {
    return native_return(p, u32(char_directionality(arg_char(p))));
}
NATIVE_METHOD("java/lang/Character", "isMirrored", "(C)Z", character_isMirrored) {
    return answer(p, char_properties(arg_char(p)) >> 31);
}
NATIVE_METHOD("java/lang/Character", "toUpperCaseEx", "(C)C", character_toUpperCaseEx) {
    return native_return(p, char_toUpperCaseEx(arg_char(p)));
}
