// Java's modified UTF-8 and the VM's small text and search helpers.
#pragma once

#include "ruda/port/types.h"

// Bytes of the encoding of count chars, plus 1 for the NUL.
u32 vm_utf8Length(const u16* chars, u32 count);
// Encodes chars into buffer (always NUL-terminated; stops before a char that would not fit).
// With a null buffer and size 0 it allocates one of the exact size from the kernel heap (null
// when there is no memory). Answers the buffer.
char* vm_charsToUtf8(const u16* chars, u32 count, char* buffer, u32 size);
// One char at the cursor, advancing it; a malformed sequence gives 0x80.
u16 vm_utf8Decode(const char** cursor);
// Chars of a NUL-terminated encoded string.
u32 vm_utf8CharCount(const char* utf8);
// Decodes up to capacity chars; *count receives the string's full char count.
void vm_utf8ToChars(const char* utf8, u16* chars, u32 capacity, u32* count);

// Copies a class name into buffer (NUL-terminated, cut at size) with '/' turned into '.'.
void vm_slashesToDots(const char* name, char* buffer, u32 size);
bool vm_isAlnumAscii(u16 ch);

// Binary search of a sorted array; compare(key, element) answers below 0, 0 or above 0.
using BsearchCompare = int (*)(const void* key, const void* element);
void* vm_bsearch(const void* key, const void* base, u32 count, u32 element_size,
                 BsearchCompare compare);
