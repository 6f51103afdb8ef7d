// libFuzzer target: tagged values read one after another from command data, as the commands
// that take values (StackFrame SetValues, the invocations' arguments) read them. The first input
// byte chooses where the data is cut; the data lies in a block of exactly its length. Each read
// is compared with a reading of the JDWP rules: a tag byte, then the value's bytes most
// significant first (object IDs 4 bytes, boolean nonzero as true, no bytes for any other tag);
// a value that does not fit is not read and moves nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "jvm/jdwp/jdwp_util.h"

namespace {

// The value's width after its tag, or 0.
u32 width_of(u8 tag) {
    static const char* const kWidths[] = {"", "BZ", "CS", "", "FIstglc[L", "", "", "", "DJ"};
    for (u32 w = 1; w < 9; w++)
        if (memchr(kWidths[w], tag, strlen(kWidths[w]))) return w;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    u32 length = u32(size - 1);
    if (data[0] < length) length = data[0] + (length - data[0]) / 2; // sometimes cut short
    u8* block = static_cast<u8*>(malloc(length ? length : 1));
    memcpy(block, data + 1, length);
    u32 position = 0;
    for (;;) {
        u32 before = position;
        u8 tag = 0x5A;
        u64 value = 0xDEADBEEFCAFEF00Dull;
        bool read = jdwp_readTaggedValue(block, length, &position, &tag, &value);
        u32 width = before < length ? width_of(block[before]) : 0;
        bool fits = before < length && length - before - 1 >= width;
        if (read != fits) abort();
        if (!read) {
            if (position != before || tag != 0x5A || value != 0xDEADBEEFCAFEF00Dull) abort();
            break;
        }
        u64 expected = 0;
        for (u32 i = 0; i < width; i++)
            expected = expected << 8 | block[before + 1 + i];
        if (block[before] == 'Z') expected = expected ? 1 : 0;
        if (tag != block[before] || value != expected || position != before + 1 + width) abort();
    }
    free(block);
    return 0;
}
