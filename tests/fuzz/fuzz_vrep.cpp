// libFuzzer target: any byte string read as a class archive of the repository (a zip or jar, or
// the packed class archive, by its first word): indexed, and members read by path, the first
// input byte choosing which; never a crash or a read outside the archive.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jvm/veltra/vrep.h"
#include "ruda/port/heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    u8 paths = data[0];
    u8* copy = static_cast<u8*>(emalloc(u32(size)));
    if (is_error_ptr(copy)) return 0;
    memcpy(copy, data + 1, size - 1);
    static const u16 kName[] = {'f', 0};
    VrepArchive* a = vrep_newArchive(kName, &vrep_archive_ops[kVrepBuiltIn - 1], copy);
    if (!is_error_ptr(a)) {
        a->size = u32(size - 1);
        a->ops->open(a);
        static const char* const kPaths[] = {"A.class", "a/B.class", "java/lang/Object.class",
                                             "t/Inl.class", "", "x"};
        for (u32 i = 0; i < 6; i++) {
            if (!(paths & (1u << i))) continue;
            u8 digest[16];
            if (vrep_digestPath(kPaths[i], u32(strlen(kPaths[i])), digest) != 0) continue;
            VrepMember m{};
            if (vrep_readMember(a, digest, &m) == 0) efree(m.buffer);
        }
        // Every member the index holds, by its own key.
        for (u32 i = 0; a->entries && i < a->entry_count; i++) {
            u8 digest[16] = {};
            memcpy(digest, a->entries[i].key, 12);
            VrepMember m{};
            if (vrep_readMember(a, digest, &m) == 0) efree(m.buffer);
        }
        vrep_freeArchive(a);
    }
    efree(copy);
    return 0;
}

// A pointer above 4 GB stored in a word: a fault of the code under test.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
