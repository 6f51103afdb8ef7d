// java/lang/String objects made from native text and read back. The VM reads a String as
// instance word 0 (its char array), word 1 (the offset of its first char), word 2 (its count)
// and word 3 (its cached hash, 0 while not computed).
// Every allocation failure raises OutOfMemoryError and answers null.
#pragma once

#include "jvm/runtime/objhandle.h"

// A String of the count UTF-16 chars (a new char array, offset and hash 0); null with
// OutOfMemoryError pending when it cannot be had.
ObjHandle* vm_newStringFromChars(const u16* chars, u32 count);
// The String's cached hash, computed (31 h + c over its chars, from 0) and stored when it is 0.
s32 string_hashCode(ObjHandle* string);
// A String of count chars: each byte widened (zero-extended) up to the first NUL, the rest 0; a
// null bytes pointer gives the empty String.
ObjHandle* vm_newStringFromBytes(const char* bytes, u32 count);
// The String's hash code as String.hashCode computes it (s[0]*31^(n-1) + ... + s[n-1]).
u32 vm_stringHash(const ObjHandle* string);
// A String from NUL-terminated modified UTF-8 (null: the empty String).
ObjHandle* vm_newStringFromUtf8(const char* utf8);
// At most size - 1 chars cut to 8 bits, and a NUL (a null String gives ""); answers buffer.
char* vm_stringToBytes(const ObjHandle* string, char* buffer, u32 size);
// The same into a kernel-heap buffer of count + 1 bytes, freed by the caller with efree.
char* vm_stringToNewBytes(const ObjHandle* string);
// The modified UTF-8 form into buffer of size bytes (always NUL-terminated when size > 0).
char* vm_stringToUtf8(const ObjHandle* string, char* buffer, u32 size);

// The chars of a String, bounded by its char array whatever its words say: *count receives the
// number of readable chars. Null (and a count of 0) for a null String or one without an array.
const u16* vm_stringChars(const ObjHandle* string, u32* count);
