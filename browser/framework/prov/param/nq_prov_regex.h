// The parameter maps' regular expressions: POSIX extended expressions of the C library
// (regcomp with REG_EXTENDED, regexec with match offsets). Patterns come from maps, which are
// outside input, so a guard refuses before compiling what could grow without bound: a pattern
// of kNqProvRegexMaxPattern bytes or more, a back-reference, or repetition counts whose product
// passes kNqProvRegexMaxRepeat.
#pragma once

#include <cstdint>

constexpr int32_t kNqProvRegexMaxPattern = 256;
constexpr int32_t kNqProvRegexMaxRepeat = 1024;

// Whether the guard admits the pattern.
bool NqProvRegexAdmitted(const char* pattern);

// Matches text against pattern. whole: the match must start at the first byte and end at the
// last. captures (room for count entries, may be nil): for groups 1..count the start and end
// offsets, -1 for a group that did not take part. Answers 1 match, 0 no match, -1 refused
// (guard or compile failure).
struct NqProvRegexSpan {
    int32_t start, end;
};
int32_t NqProvRegexMatch(const char* pattern, const char* text, int32_t length, bool whole,
                         NqProvRegexSpan* captures, int32_t count);

// The length of the literal start of a pattern: the bytes before its first unescaped
// metacharacter of "[.*+?({|^$", unescaped into out (room for size bytes with its NUL).
// Answers -1 when the whole pattern is literal (out then holds it all).
int32_t NqProvRegexLiteral(const char* pattern, char* out, int32_t size);
