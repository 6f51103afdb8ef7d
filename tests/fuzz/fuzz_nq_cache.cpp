// The HTTP cache over any "/sys/cache" file: the file is opened (or recreated), every entry's
// key and segments are read, an entry is added and flushed, and the cache is opened again. The
// added entry reads back whole from the reopened file when the cache made that file anew (the
// block store's own links are its to check: a store with damaged record links may take a
// record that its next open does not list), no walk passes the table, and the heap stays
// sound. An input whose first byte is odd is a list of patches (16-bit offset, byte)
// applied to a file the cache wrote with three entries; otherwise it is the file itself.
#include <cstdint>
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_core.h"

// The quota values are not read here.
bool NqConfigGetInt(const char*, int32_t*) {
    return false;
}

namespace {

const char kPath[] = "/sys/cache";
constexpr uint8_t kSizes[] = {16, 0, 0, 72, 0, 0};

void start() {
    nq_fuzz::start_core();
}

} // namespace

// A cache file written by the cache itself, with three entries.
void write_valid_file() {
    NqCache cache("cache", 6, kSizes, 128);
    static const char* const kUrls[] = {"http://a/", "http://b/x", "http://c/yy"};
    for (int32_t i = 0; i < 3; i++) {
        size_t n = strlen(kUrls[i]) + 1;
        NqMID* k = NqMidAlloc(int32_t(n), 4);
        memcpy(NqMidLock(k), kUrls[i], n);
        NqMidUnlock(k);
        NqCache::Entry* e = cache.newEntry(k);
        char small[16] = "sixteen bytes..";
        char meta[72] = "meta";
        cache.writeSegment(e, 0, small, 16);
        cache.writeSegment(e, 1, "bodies", 4 + i);
        cache.writeSegment(e, 3, meta, 72);
        cache.flushEntry(e);
    }
}

void patch_file(const uint8_t* patches, size_t size) {
    static uint8_t file[16384];
    int32_t fd = NqFsOpen(kPath, 0);
    int32_t n = fd >= 0 ? NqFsRead(fd, file, sizeof file) : 0;
    if (fd >= 0) NqFsClose(fd);
    constexpr int32_t kRecords = 2 * 512; // past block 0 and the free map's block
    if (n <= kRecords) return;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        uint32_t at = kRecords + (uint32_t(patches[i]) | uint32_t(patches[i + 1]) << 8) %
                                     uint32_t(n - kRecords);
        file[at] = patches[i + 2];
    }
    NqFsDelete(kPath);
    fd = NqFsOpen(kPath, 770);
    NqFsWrite(fd, file, n);
    NqFsClose(fd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    NqFsDelete(kPath);
    if (size && (data[0] & 1)) {
        write_valid_file();
        patch_file(data + 1, size - 1);
    } else {
        int32_t fd = NqFsOpen(kPath, 770);
        if (fd < 0) __builtin_trap();
        if (size && NqFsWrite(fd, data, int32_t(size)) != int32_t(size)) __builtin_trap();
        NqFsClose(fd);
    }
    const char url[] = "http://fuzz.example/added";
    const char body[] = "the added body";
    bool flushed = false;
    {
        NqCache cache("cache", 6, kSizes, 128);
        bool fresh = cache.recreated();
        int32_t walked = 0;
        for (NqCache::Entry* e = cache.first(); e; e = cache.next(e)) {
            if (++walked > cache.tableSize()) __builtin_trap();
            char key[64];
            cache.getKey(e, key, sizeof key);
            for (int32_t seg = 0; seg < 6; seg++) {
                uint8_t buf[128];
                int32_t n = cache.readSegment(e, seg, buf, sizeof buf);
                if (n < 0) __builtin_trap();
            }
            cache.getStoredSize(e);
        }
        NqMID* k = NqMidAlloc(sizeof url, 4);
        memcpy(NqMidLock(k), url, sizeof url);
        NqMidUnlock(k);
        NqCache::Entry* e = cache.newEntry(k);
        if (!e) {
            // Only a table of 128 stored entries is full; its MakeRoom frees the home entry.
            if (cache.count() != cache.tableSize()) __builtin_trap();
        } else {
            cache.writeSegment(e, 1, body, sizeof body);
            flushed = cache.flushEntry(e) && fresh;
            if (fresh && !flushed) __builtin_trap();
        }
    }
    if (flushed) {
        NqCache cache("cache", 6, kSizes, 128);
        NqCache::Entry* e = cache.find(url);
        if (!e) __builtin_trap();
        char buf[64];
        if (cache.readSegment(e, 1, buf, sizeof buf) != int32_t(sizeof body) ||
            memcmp(buf, body, sizeof body) != 0)
            __builtin_trap();
    }
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
