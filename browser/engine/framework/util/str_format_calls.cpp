// The formatter's entry points: argument fetchers for variable argument lists and for argument
// words, bounded and unbounded formatting into buffers, and formatting into a new handle.
#include "browser/engine/framework/util/strutil.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

// The argument words of StrVFormatMID, one per conversion.
uint64_t fetch_word(int32_t type, void* state) {
    const uint32_t** cursor = static_cast<const uint32_t**>(state);
    uint32_t word = *(*cursor)++;
    switch (type) {
    case kStrArgChar:
        return word & 0xFF;
    case kStrArgPointer:
    case kStrArgFixed:
        return 0;
    case kStrArgInt:
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(word)));
    default:
        return word;
    }
}

} // namespace

uint64_t StrFormatFetchArg(int32_t type, void* state) {
    va_list* args = static_cast<va_list*>(state);
    switch (type) {
    case kStrArgLong:
        return static_cast<uint64_t>(va_arg(*args, long));
    case kStrArgString:
    case kStrArgHandle:
    case kStrArgPointer:
        return reinterpret_cast<uintptr_t>(va_arg(*args, void*));
    default: // characters, ints and fixed-point numbers come as ints
        return static_cast<uint64_t>(static_cast<int64_t>(va_arg(*args, int)));
    }
}

int32_t StrVFormatTo(char* buffer, const char* format, va_list args) {
    va_list ap;
    va_copy(ap, args);
    int32_t n =
        StrVFormat(buffer, -1, format, kStrFormatMidArg, StrFormatFetchArg, &ap, nullptr, nullptr);
    va_end(ap);
    return n;
}

int32_t StrFormatTo(char* buffer, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int32_t n = StrVFormatTo(buffer, format, ap);
    va_end(ap);
    return n;
}

int32_t StrVFormatN(char* buffer, int32_t size, const char* format, va_list args) {
    va_list ap;
    va_copy(ap, args);
    int32_t n = StrVFormat(buffer, size, format, kStrFormatMidArg | kPrintfNullBufOK,
                           StrFormatFetchArg, &ap, nullptr, nullptr);
    va_end(ap);
    return n;
}

int32_t StrFormat(char* buffer, int32_t size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int32_t n = StrVFormatN(buffer, size, format, ap);
    va_end(ap);
    return n;
}

int32_t StrVFormatMID(NqMID** out, const char* format, const uint32_t* words) {
    if (!NQ_CHECK(out != nullptr && format != nullptr)) return 0;
    const uint32_t* cursor = words;
    int32_t length = StrVFormat(nullptr, -1, format, kStrFormatMidArg | kPrintfNullBufOK,
                                fetch_word, &cursor, nullptr, nullptr);
    NqMID* mid = NqMidNew(length + 1);
    char* text = static_cast<char*>(NqMidLock(mid));
    cursor = words;
    StrVFormat(text, -1, format, kStrFormatMidArg | kPrintfNullBufOK, fetch_word, &cursor, nullptr,
               nullptr);
    NqMidUnlock(mid);
    *out = mid;
    return length;
}
