// What the OBEX natives share: their failure value and the text conversions they make.
#pragma once

#include "jvm/runtime/objhandle.h"
#include "ruda/port/types.h"

namespace obexnat {

constexpr u32 kFailed = 0x07ffffff;
// The longest name, path or type a client operation passes, in bytes without the NUL.
constexpr u32 kTextLimit = 254;

// A kernel-heap copy of a String as modified UTF-8 (whole characters) or as 8-bit characters;
// null for a null or empty String, one over kTextLimit bytes, or no memory. Freed with efree.
char* utf8_copy(u32 string);
// The whole String as modified UTF-8 on the kernel heap (null for a null String or no memory).
char* utf8_whole(u32 string);
char* bytes_copy(u32 string);

} // namespace obexnat
