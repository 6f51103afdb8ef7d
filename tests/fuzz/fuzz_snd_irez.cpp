// libFuzzer target: any bytes as a sound resource file give lookups that find nothing or data
// inside the file, bank texts that stay terminated, and no block left behind at close.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/fs/ffs/ffs.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"
#include "tests/support/host_kernel.h"

// No flash here: every open fails.
FfsFile* ffs_open_w(u32, const u16*, u32, const char*) {
    return word_ptr<FfsFile>(kFfsErrNoEntry);
}
u32 ffs_size(FfsFile*) {
    return kFfsErrNotOpen;
}
u32 fs_read(void*, u32, u32, FfsFile*) {
    return kFfsErrNotOpen;
}
ErrorCode ffs_seek(FfsFile*, s32, u32) {
    return kFfsErrNotOpen;
}
ErrorCode ffs_close(FfsFile*) {
    return 0;
}
u64 time_raw_ms() {
    return 0;
}

namespace {

void check_block(void* data, u32 length, u32 size) {
    if (!data) return;
    if (length > size || snd_blockSize(data) < length) abort();
    // Compressed and scrambled forms are expanded as the engine would.
    void* plain = snd_decompress(data, length, false);
    snd_free(plain);
    snd_descramble(data, length);
    snd_free(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > (1u << 20)) return 0;
    long before = host_kernel::live_blocks();
    void* image = snd_alloc(u32(size ? size : 1));
    if (!image) return 0;
    memcpy(image, bytes, size);
    SndResFile* f = snd_openMemoryResourceFile(image, u32(size));
    if (!f) {
        snd_free(image);
        if (host_kernel::live_blocks() != before) abort();
        return 0;
    }
    // The types and ids that the file's first entries name, and some fixed ones.
    u32 types[4] = {snd_type("INST"), snd_type("csnd"), 0, 0};
    s32 ids[3] = {0, 1, 0};
    if (size >= 24) {
        types[2] = snd_get32be(bytes + 16);
        ids[2] = s32(snd_get32be(bytes + 20));
    }
    if (size >= 16 && u64(snd_get32be(bytes + 12)) + 8 <= size)
        types[3] = snd_get32be(bytes + snd_get32be(bytes + 12) + 4);
    for (u32 type : types) {
        for (s32 id : ids) {
            u32 length = 0;
            check_block(snd_getResource(type, id, &length), length, u32(size));
            char name[256];
            snd_getResourceName(type, id, name);
            if (strlen(name) > 255) abort();
        }
        for (u32 index = 0; index < 3; index++) {
            u32 length = 0;
            s32 id;
            u8 name[256];
            check_block(snd_getIndexedResource(type, index, &id, name, &length), length, u32(size));
        }
    }
    static SndBankInfo info;
    snd_getBankInfo(&info);
    if (strnlen(info.name, 4096) > 4095 || strnlen(info.text, 4096) > 4095) abort();
    u16 version[3];
    snd_getBankVersion(version);
    snd_closeResourceFile(f);
    if (snd_resourceFileCount() != 0 || host_kernel::live_blocks() != before) abort();
    return 0;
}

// A pointer above 4 GB stored in a word: a fault of the code under test.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
