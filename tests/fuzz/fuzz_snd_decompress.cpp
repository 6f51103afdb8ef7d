// libFuzzer target: any bytes as compressed resource data expand to a block of the size the
// header names or to nothing; scrambled texts are read only inside their room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sound/snd_resfile.h"
#include "sound/snd_util.h"
#include "tests/support/host_kernel.h"

u64 time_raw_ms() {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > (1u << 20)) return 0;
    long before = host_kernel::live_blocks();
    // In a block of its own size, so that a read past the data is caught.
    auto* data = static_cast<u8*>(malloc(size ? size : 1));
    if (size) memcpy(data, bytes, size);
    for (bool plain : {false, true}) {
        void* out = snd_decompress(data, u32(size), plain);
        if (out) {
            u32 expected = size >= 4 ? u32(data[1]) << 16 | u32(data[2]) << 8 | data[3] : 0;
            if (snd_blockSize(out) != expected) abort();
            snd_free(out);
        }
    }
    u32 n = snd_scrambledStringLength(reinterpret_cast<const char*>(data), u32(size));
    if (n > size) abort();
    char* text = snd_descrambleStringCopy(reinterpret_cast<const char*>(data), u32(size));
    if (text && strlen(text) > n) abort();
    snd_free(text);
    snd_descramble(data, u32(size));
    free(data);
    if (host_kernel::live_blocks() != before) abort();
    return 0;
}

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
