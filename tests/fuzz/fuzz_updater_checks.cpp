// libFuzzer target: any byte string as the updater reads it, as a modem image (its vector table,
// then its zip form and the vector table of the first member) and as "compat.db" (its text check,
// then the line matching against an accept list and an identity, and each half of the input as
// pattern and text of the line matcher). The heap's blocks end at an unmapped page, so a read past
// the bytes given faults.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "images/updater/ucheck.h"
#include "ruda/port/mem/heap.h"

namespace {

// A zero-terminated heap copy of the bytes (null when the heap refuses).
char* text_copy(const uint8_t* data, size_t size) {
    char* t = static_cast<char*>(emalloc(u32(size + 1)));
    if (is_error_ptr(t)) return nullptr;
    if (size) memcpy(t, data, size);
    t[size] = 0;
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    u8* image = static_cast<u8*>(emalloc(u32(size ? size : 1)));
    if (is_error_ptr(image)) return 0;
    if (size) memcpy(image, data, size);
    u32 word;
    gsmVectorTableCheck(image, u32(size), &word);
    if (gsmImageZipped(image, u32(size))) {
        s32 length = 0;
        void* member = gsmZipFirstMember(image, u32(size), &length);
        if (!is_error_ptr(member)) {
            if (length <= 0) __builtin_trap(); // a member is given only with its bytes
            gsmVectorTableCheck(member, u32(length), &word);
            efree(member);
        }
    }
    efree(image);

    if (compatTextUsable(data, u32(size))) {
        char* text = text_copy(data, size);
        if (text) {
            compatTextMatches(text, u32(size), "\n0123456789abcdef0123456789abcdef\n",
                              "0123456789abcdef0123456789abcdef");
            efree(text);
        }
    }
    size_t half = size / 2;
    char* pattern = text_copy(data, half);
    char* rest = text_copy(data + half, size - half);
    if (pattern && rest) {
        compatLineMatches(pattern, rest, s32(strlen(rest)));
        compatLineMatches(rest, pattern, s32(strlen(pattern)));
    }
    if (pattern) efree(pattern);
    if (rest) efree(rest);
    return 0;
}

// A pointer above 4 GB stored in a word: a fault of the code under test.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
