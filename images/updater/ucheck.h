// The updater's checks of what it reads: the modem image's vector table and zip form, and the
// lines of "compat.db". They touch nothing but the bytes given (and the heap for a zip member),
// so that they run the same in the image, in tests and under the fuzzer.
#pragma once

#include "ruda/port/errors/errors.h"

// The first of the eight vector-table words of a modem image that is not a forward branch
// (upper half 0xEA00), or one of these.
constexpr s32 kVectorTableOk = -1, kVectorTableShort = -2;
constexpr u32 kVectorTableWords = 8;
s32 gsmVectorTableCheck(const void* image, u32 size, u32* word);

// A zipped modem image begins with a zip local header.
constexpr u32 kZipLocalSignature = 0x04034B50u;
bool gsmImageZipped(const void* image, u32 size);
// Member 0 of the zip archive in memory, inflated into a new heap buffer of *length bytes; an
// ErrorCode when the archive cannot be read or the member is a directory or empty.
void* gsmZipFirstMember(const void* archive, u32 size, s32* length);

// true when the first line of pattern (its characters before a zero or "\n") is one whole line
// of text, looking at no more than n characters of text; an empty first line matches nothing.
bool compatLineMatches(const char* pattern, const char* text, s32 n);
// A "compat.db" that can be read as lines: 1 to 4096 bytes of text (printable characters, tab,
// carriage return and line feed), zero bytes only at its end (the writer ends it with one).
constexpr u32 kCompatDbMax = 4096;
bool compatTextUsable(const u8* data, u32 size);
// The installed user data are compatible: the file's first line is one of accept's lines, or one
// of the file's lines is id (the file is size usable bytes followed by a zero).
bool compatTextMatches(const char* text, u32 size, const char* accept, const char* id);
