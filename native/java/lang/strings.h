// The String and StringBuffer helpers that natives of several classes share. A String's instance
// words: 0 its char[] value, 1 the offset of its first char, 2 its count, 3 its cached hash; a
// StringBuffer's: 0 its char[] buffer (whose length is the capacity), 1 the count in use, 2 the
// shared flag (a String was made over the current buffer).
#pragma once

#include "jvm/runtime/objhandle.h"
#include "native/native_args.h"

enum : u32 { kStringValue = 0, kStringOffset = 1, kStringCount = 2, kStringHash = 3 };
enum : u32 { kBufferValue = 0, kBufferCount = 1, kBufferShared = 2 };

inline u16* string_chars(const ObjHandle* s) {
    const u32* f = native_fields(s);
    return native_fields<u16>(native_object(f[kStringValue])) + f[kStringOffset];
}
inline s32 string_count(const ObjHandle* s) {
    return s32(native_fields(s)[kStringCount]);
}

// Whether n chars of a and b match pairwise ignoring case: equal, equal in upper case, or equal
// as the lower case of their upper case.
bool string_regionEqualsIgnoreCase(const u16* a, const u16* b, s32 n);
// The index of str in receiver at or after from_index (a null str raises NullPointerException
// and answers -1).
s32 string_indexOfString(const ObjHandle* receiver, const ObjHandle* str, s32 from_index);
// Grows the buffer to (capacity + 1) * 2 chars, or minimum when that is larger; clears the shared
// flag. Answers 0, or 1 with OutOfMemoryError raised (the buffer unchanged).
u32 stringbuffer_expandCapacity(ObjHandle* buffer, s32 minimum);
