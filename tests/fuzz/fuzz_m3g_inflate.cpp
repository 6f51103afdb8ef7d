// The 3D engine's inflate service over any bytes: a limit and a buffer size from the first four
// bytes, the rest written in pieces whose sizes the input chooses.
#include <cstdint>
#include <vector>

#include "kits/m3g/m3g.h"
#include "nlib/swerve2/swerveglue.h"

// An address above 4 GB in a word is a fault of the engine.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    m3g_start(swerveglue_services());
    u32 limit = u32(data[0] | data[1] << 8) * 4;
    u32 capacity = u32(data[2] | data[3] << 8) * 4;
    u32 piece = data[4] ? data[4] : 1;
    std::vector<u8> out(capacity + 1);
    M3gInflateSink sink{out.data(), capacity, 0, 0, false};
    void* handle = nullptr;
    if (!swerveglue_inflateCreate(kM3gInflateTag, &sink, limit, &handle)) {
        swerveglue_inflateClose(&handle);
        return 0;
    }
    for (size_t at = 5; at < size; at += piece) {
        u32 n = u32(size - at < piece ? size - at : piece);
        if (!swerveglue_inflateWrite(data + at, n, handle)) break;
    }
    if (sink.length > limit || sink.length > capacity) __builtin_trap();
    swerveglue_inflateClose(&handle);
    if (handle) __builtin_trap();
    return 0;
}
