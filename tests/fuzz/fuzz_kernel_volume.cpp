// libFuzzer target: any byte string as the kernel file the updater writes into the kernel
// volume, over a flash kit of the test's own that holds the volume in memory and refuses any
// transfer outside it. A file the writer accepts must read back as its pages from sector 0 and
// its directory (N and 4 N + 20 bytes) at the directory's place; one it refuses leaves the
// volume as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "images/updater/umain.h"
#include "kits/flashkit/flashkit.h"

namespace {

constexpr u32 kVolumeBytes = DOC_PART_SIZE[1];
std::vector<u8> volume(kVolumeBytes);

} // namespace

u32 flCall(u32 function, FlIoReq* req) {
    if (req->irHandle != 0x10) return flBadDriveHandle;
    u64 start = u64(req->irLength) * 512, length = u64(req->irCount) * 512;
    switch (function) {
    case flVolumeInfo:
        word_ptr<FlVolumeInfoRecord>(req->irData)->logicalSectors = kVolumeBytes / 512;
        return flOK;
    case flAbsDelete:
    case flAbsWrite:
        if (!length || start + length > kVolumeBytes) __builtin_trap();
        if (function == flAbsDelete)
            memset(volume.data() + start, 0xFF, length);
        else
            memcpy(volume.data() + start, word_ptr<u8>(req->irData), length);
        return flOK;
    default:
        return flBadFunction;
    }
}

void showProgress(u32, const char*, s32, s32) {}
void con_progress_end() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::fill(volume.begin(), volume.end(), 0x5A);
    if (writePagingKernel(data, u32(size)) != 0) {
        for (u8 b : volume)
            if (b != 0x5A) __builtin_trap();
        return 0;
    }
    u32 n;
    memcpy(&n, data, 4);
    size_t dir = size_t(n) * 4 + 24;
    if (memcmp(volume.data() + kKernelDirectoryAt, data, dir) ||
        memcmp(volume.data(), data + dir, size - dir))
        __builtin_trap();
    return 0;
}

// A pointer above 4 GB stored in a word: a fault of the code under test.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
