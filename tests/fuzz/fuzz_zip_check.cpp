// libFuzzer target: any byte string as a zip archive the updater is to install, through the
// whole-archive check. What the check passes must extract member by member without an error,
// under names that stay inside the volume.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ruda/port/mem/heap.h"
#include "ruda/sysmgr/ffs_tools.h"
#include "ruda/sysmgr/unzip.h"

namespace {

// A name that a volume could hold: not empty, relative, no NUL and no ".." component.
bool inside(const char* name, u32 length) {
    if (length == 0 || name[0] == '/') return false;
    u32 start = 0;
    for (u32 i = 0; i <= length; i++) {
        if (i < length && name[i] == 0) return false;
        if (i == length || name[i] == '/') {
            if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return false;
            start = i + 1;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    u8* copy = static_cast<u8*>(emalloc(u32(size ? size : 1)));
    if (is_error_ptr(copy)) return 0;
    if (size) memcpy(copy, data, size);
    ZipArchive* a = zipFindEND(parseZipFromMem(copy, u32(size)));
    if (!is_error_ptr(a)) {
        if (zipCheckArchive(a) == 0) {
            for (u32 i = 0; i < a->member_count; i++) {
                u32 length;
                const char* name = zipMemberName(a, i, &length);
                if (!inside(name, length)) __builtin_trap();
                s32 n;
                void* p = extractFromZip(a, i, &n);
                if (is_error_ptr(p)) __builtin_trap();
                if (p) efree(p);
            }
        }
        zipFreeArchive(a);
    }
    efree(copy);
    return 0;
}

// A pointer above 4 GB stored in a word: a fault of the code under test.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
