// Fuzz target for the print engine: any format into a buffer of any size (held in its own heap
// block, so a write past it is caught), with arguments that are valid for every conversion.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/port/errors/errors.h"
#include "ruda/port/print/print.h"

namespace {
// Valid both as an 8-bit and as a UTF-16 string.
const char16_t kText[] = u"ab\u00e9\u0001";
const void* const A = kText;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fmt_errcode_install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    int buffer_size = data[0];
    char* format = static_cast<char*>(malloc(size));
    memcpy(format, data + 1, size - 1);
    format[size - 1] = 0;
    // Each conversion and each '*' takes at most one argument; 40 are passed.
    int uses = 0;
    for (const char* p = format; *p; p++)
        uses += (*p == '%' || *p == '*');
    if (uses <= 36) {
        char* out = static_cast<char*>(malloc(buffer_size ? size_t(buffer_size) : 1));
        int n = ksnprintf(out, buffer_size, format, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,
                          A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A);
        if (n < 0 || (buffer_size && n >= buffer_size) || (!buffer_size && n != 0)) abort();
        if (buffer_size && strlen(out) > size_t(n)) abort();
        free(out);
    }
    free(format);
    return 0;
}
