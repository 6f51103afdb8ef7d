// The boot splash's JPEG decoder (libjpeg from memory, the memory source that never refills,
// the error manager that returns) on arbitrary bytes: a result of 0, or a picture whose every
// pixel lies inside the array it was given.
#include <cstdint>
#include <cstring>

#include "ruda/grl/splash/splash.h"
#include "ruda/port/mem/heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 20) return 0;
    u8* copy = static_cast<u8*>(emalloc(u32(size)));
    if (is_error_ptr(copy)) return 0;
    memcpy(copy, data, size);
    u32 w = 0, h = 0;
    u16* px = nullptr;
    if (grl_read_jpeg(copy, u32(size), 5, 6, 5, &w, &h, &px)) {
        volatile u16 sum = 0;
        for (u64 i = 0; i < u64(w) * h; i++)
            sum = u16(sum + px[i]);
        efree(px);
    }
    efree(copy);
    return 0;
}
