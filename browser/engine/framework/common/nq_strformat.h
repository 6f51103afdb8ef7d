// The engine's printf-style formatter: conversions into a staging buffer that a flush procedure
// empties whenever it is full.
#pragma once

#include <cstdarg>
#include <cstdint>

enum : uint32_t {
    kStrFormatMidArg = 1, // "%m" takes a memory handle
    kStrFormatNoNul = 4,  // no NUL is stored
    kStrFormatMidCStr = 8 // "%m" takes a C string
};
enum StrFormatArgKind : int32_t {
    kStrArgInt,
    kStrArgUInt,
    kStrArgLong,
    kStrArgULong,
    kStrArgChar,
    kStrArgPtr,
};

using StrFormatFetchProc = uint64_t (*)(int32_t kind, va_list* args);
// Takes count characters of buffer; false ends the formatting.
using StrFormatFlushProc = bool (*)(void* context, const char* buffer, int32_t count);

uint64_t StrFormatFetchArg(int32_t kind, va_list* args);
// Returns the number of characters formatted. The buffer holds size - 1 characters.
int32_t StrVFormat(char* buffer, int32_t size, const char* format, uint32_t options, va_list args,
                   StrFormatFetchProc fetch, StrFormatFlushProc flush, void* context);
