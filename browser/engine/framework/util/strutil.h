// The engine's string routines and its printf-style formatter StrVFormat, which knows the
// engine's own conversions: %m (the text of a memory handle), %B and %M (hex dumps of a byte
// range and of a handle), %r (16.16 fixed point) and %n.
#pragma once

#include <cstdarg>
#include <cstdint>

struct NqMID;

// Bounded copies and lengths. StrCopyBounded copies at most n characters of src; when src does
// not end within them the last one becomes a NUL. StrCatBounded appends src after the text in a
// buffer of size bytes as far as it fits (no NUL when cut).
char* StrCopyBounded(char* dst, const char* src, int32_t n);
int32_t StrLenBounded(const char* s, int32_t size);
char* StrCatBounded(char* buffer, const char* src, int32_t size);
void StrToUpper(char* s); // ASCII letters, in place
void StrToLower(char* s);
int32_t StrSign(int32_t comparison); // -1, 0 or 1
// Reads the decimal digits at *cursor, advancing it past them, and returns their value.
uint32_t StrParseDecimal(const char** cursor);
bool StrIsAlnum(int32_t c);   // ASCII letter or digit
bool StrIsVisible(int32_t c); // 32 to 126
// 0 when s begins with prefix, ASCII case ignored; else non-zero.
int32_t StrStartsWithNoCase(const char* s, const char* prefix);
// The first place of pattern in s, ASCII case ignored; null for a null or empty pattern.
const char* StrFindNoCase(const char* s, const char* pattern);
// Steps the cursor over a text of tokens separated by delimiter: past the empty tokens there,
// then past the next non-empty token and its delimiter. Gives that token (not cut) and its
// length; null, length 0 and the cursor on the NUL when only empty tokens remain. A NUL
// delimiter or a null cursor gives null.
const char* StrSkipEmptyTokens(const char** cursor, char delimiter, int32_t* length);
// Decodes the hex digit pairs of length characters into buffer: the byte count, or -1 when the
// text is longer than twice the buffer size (nothing written) or holds a non-hex character (the
// byte being decoded is stored as far as it got). A lone last digit is a byte of its own.
int32_t StrHexDecode(const char* text, int32_t length, uint8_t* buffer, int32_t size);
// Writes n bytes as lower-case hex pairs (2n characters, no NUL).
void StrHexEncode(const uint8_t* bytes, int32_t n, char* out);
NqMID* StrNewEmptyMID(); // a one-byte handle holding ""

// --- the formatter --------------------------------------------------------------------------

enum : uint32_t {
    kStrFormatMidArg = 1,  // "%m" takes a memory handle
    kPrintfNullBufOK = 2,  // a null buffer only counts
    kStrFormatNoNul = 4,   // no NUL is stored
    kStrFormatMidCStr = 8, // "%m" takes a C string, like "%s"
};
// The argument kinds the formatter asks its fetcher for.
enum StrFormatArgType : int32_t {
    kStrArgChar = 0,
    kStrArgInt = 1,
    kStrArgLong = 3,
    kStrArgString = 5, // a C string or other data pointer
    kStrArgHandle = 6, // a memory handle
    kStrArgPointer = 7,
    kStrArgFixed = 8, // a 16.16 fixed-point number
};
// Gives the next argument of the kind asked; state is the fetcher's own (a va_list* for
// StrFormatFetchArg, a word cursor for StrVFormatMID). Integer kinds come sign-extended.
using StrFormatFetchProc = uint64_t (*)(int32_t type, void* state);
// Called when the buffer is full with the count characters it holds: true empties the buffer
// and formatting goes on from its start; false (or no callback) ends the formatting.
using StrFormatFlushProc = bool (*)(void* context, const char* buffer, int32_t count);

// Formats into buffer, which holds at most size - 1 characters (size < 0: no limit); returns
// the number of characters produced. Options: the kStrFormat* bits above; without
// kPrintfNullBufOK a null buffer is an assertion (and nothing is formatted).
int32_t StrVFormat(char* buffer, int32_t size, const char* format, uint32_t options,
                   StrFormatFetchProc fetch, void* state, StrFormatFlushProc flush, void* context);
// The fetcher of variable argument lists; state is a va_list*.
uint64_t StrFormatFetchArg(int32_t type, void* state);
// Unbounded formatting into a buffer (options 1: "%m" takes a handle).
int32_t StrVFormatTo(char* buffer, const char* format, va_list args);
int32_t StrFormatTo(char* buffer, const char* format, ...);
// Formatting into a buffer of size bytes (options 3).
int32_t StrVFormatN(char* buffer, int32_t size, const char* format, va_list args);
int32_t StrFormat(char* buffer, int32_t size, const char* format, ...);
// Formats with the 32-bit argument words into a new handle of the length + 1 bytes (fatal
// severity), stored through out; returns the length. Each conversion takes one word: its low
// byte for %c, the word for integers, C strings and handles, 0 for %p, %n and %r.
int32_t StrVFormatMID(NqMID** out, const char* format, const uint32_t* words);
