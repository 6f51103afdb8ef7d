// libFuzzer target: any byte string as a class archive (zip or the packed form) held in memory,
// indexed, then every member the index names read whole, and a few paths looked up by digest.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "jvm/veltra/vrep.h"
#include "ruda/port/mem/heap.h"

namespace {

void read_by_key(VrepArchive* a, const u8* key, u32 length) {
    u8 digest[16] = {};
    memcpy(digest, key, length);
    VrepMember m = {};
    lock_acquire(&a->lock);
    ErrorCode rc = vrep_readMember(a, digest, &m);
    lock_release(&a->lock);
    if (rc == 0) {
        if (m.length) (void)static_cast<volatile u8*>(m.buffer)[m.length - 1];
        efree(m.buffer);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    u8* copy = static_cast<u8*>(emalloc(u32(size ? size : 1)));
    if (is_error_ptr(copy)) return 0;
    if (size) memcpy(copy, data, size);
    static const u16 kName[] = {'f', 'u', 'z', 'z', 0};
    VrepArchive* a = vrep_newArchive(kName, &vrep_archive_ops[kVrepBuiltIn - 1], copy);
    if (!is_error_ptr(a)) {
        a->size = u32(size);
        a->ops->open(a);
        if (vrep_loadIndex(a) == 0) {
            if (a->entries) {
                for (u32 i = 0; i < a->entry_count && i < 64; i++)
                    read_by_key(a, a->entries[i].key, 12);
            } else {
                for (u32 i = 0; i < a->index_count && i < 64; i++)
                    read_by_key(a, static_cast<const u8*>(a->index) + 8 * i, 8);
            }
        }
        for (const char* path : {"a.class", "java/lang/Object.class", "META-INF/MANIFEST.MF"}) {
            u8 digest[16];
            if (vrep_digestPath(path, u32(strlen(path)), digest) != 0) continue;
            VrepMember m = {};
            lock_acquire(&a->lock);
            ErrorCode rc = vrep_readMember(a, digest, &m);
            lock_release(&a->lock);
            if (rc == 0) efree(m.buffer);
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
