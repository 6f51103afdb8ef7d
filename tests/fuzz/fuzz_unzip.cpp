// libFuzzer target: any byte string parsed as a zip archive, held in memory or as a FAT file (by
// the size's lowest bit), and every member extracted.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"
#include "ruda/sysmgr/unzip.h"
#include "tests/support/fat_ramdisk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    u8* copy = static_cast<u8*>(emalloc(u32(size ? size : 1)));
    if (is_error_ptr(copy)) return 0;
    if (size) memcpy(copy, data, size);
    ZipArchive* a;
    if (size & 1) {
        static const u16 kPath[] = {'a', '.', 'z', 'i', 'p', 0};
        FatTestFile file = {"a.zip", copy, u32(size)};
        fat_test_volume(&file, 1, 256);
        a = zipFindEND(parseZipFromFAT(kPath));
    } else {
        a = zipFindEND(parseZipFromMem(copy, u32(size)));
    }
    if (!is_error_ptr(a)) {
        for (u32 i = 0; i < a->member_count; i++) {
            s32 n;
            void* p = extractFromZip(a, i, &n);
            if (!is_error_ptr(p)) efree(p);
        }
        zipFreeArchive(a);
    }
    fat_test_volume(nullptr, 0);
    efree(copy);
    return 0;
}

// A pointer above 4 GB stored in a word: a fault of the code under test.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
