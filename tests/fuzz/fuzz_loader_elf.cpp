// libFuzzer target: any bytes as an ELF boot image. The program-header walk must stay inside
// the bytes given, and what it accepts must have every loadable segment with file bytes inside
// the file and in SDRAM outside the boot buffer, its program headers in the page's room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "images/loader/boot_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-sized copy, so that a read past it is caught.
    std::vector<u8> image(data, data + size);
    const ElfBootLimits limits{0x10000000u, 0x14000000u, 0x12000000u, 0x12400000u, 4096 - 0x11C};
    ElfBootInfo info{};
    if (elfBootCheck(image.data(), u32(image.size()), limits, &info) != nullptr) return 0;
    bool wide = image[4] == 2;
    u32 entsize = wide ? 56 : 32;
    u64 phoff = 0;
    memcpy(&phoff, image.data() + (wide ? 32 : 28), wide ? 8 : 4);
    if (u64(info.phnum) * entsize > limits.header_room) abort();
    if (phoff + u64(info.phnum) * entsize > size) abort();
    for (u32 i = 0; i < info.phnum; i++) {
        const u8* ph = image.data() + phoff + u64(i) * entsize;
        u32 type;
        memcpy(&type, ph, 4);
        u64 offset = 0, paddr = 0, filesz = 0;
        memcpy(&offset, ph + (wide ? 8 : 4), wide ? 8 : 4);
        memcpy(&paddr, ph + (wide ? 24 : 12), wide ? 8 : 4);
        memcpy(&filesz, ph + (wide ? 32 : 16), wide ? 8 : 4);
        if (type != 1 || filesz == 0) continue;
        if (offset + filesz > size || offset + filesz < offset) abort();
        if (paddr < limits.sdram_lo || paddr + filesz > limits.sdram_hi) abort();
        if (paddr < limits.buffer_hi && limits.buffer_lo < paddr + filesz) abort();
    }
    return 0;
}
