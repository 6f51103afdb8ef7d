// The engine's persistent variable store over record files made from arbitrary bytes: the input
// is a list of files {table byte, number (2 bytes), length (2 bytes), bytes} written into
// "/sys/wappersist" (number 1 of table 0 is the store's index record); the records are loaded,
// the store starts on them and every entry is read in full. Then every entry is committed: when
// the commit holds, a fresh start reads every entry back as it was; when it fails, a fresh start
// still reads every entry as before the commit.
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "browser/engine/glue/tv_persist.h"
#include "browser/engine/store/store.h"
#include "browser/framework/common/nq_fs.h"
#include "tests/fuzz/nq_fuzz_core.h"

void NqAssertFailed(const char*, const char*, int32_t) {}
uint32_t DevGetMilliseconds() {
    return 0;
}

namespace {

// name and kind -> the six data segments of each entry of that name, joined with their lengths
// (a name may come twice from the files: both are kept, in any order).
std::map<std::string, std::multiset<std::string>> snapshot() {
    std::map<std::string, std::multiset<std::string>> out;
    for (StoreIndex e = StoreFirst(0); e != kStoreNone; e = StoreNext(0, e)) {
        char name[300];
        int32_t n = StoreGetName(e, name, sizeof name);
        std::string key = std::string(name, size_t(n < 300 ? n : 300)) + "/" +
                          std::to_string(StoreGetSubsystem(e));
        std::string value;
        for (int32_t s = 0; s < kStoreDataSegments; s++) {
            int32_t len = StoreGetData(e, s, nullptr, 0);
            std::string bytes(size_t(len), '\0');
            nq_fuzz::check(StoreGetData(e, s, bytes.data(), len) == len);
            nq_fuzz::check(StoreHasData(e, s) == (len > 0));
            value += std::to_string(len) + ":" + bytes;
        }
        out[key].insert(value);
    }
    return out;
}

void restart() {
    StoreShutdown();
    TVPersistLoad();
    StoreInit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    NqFsHostDropAll();
    size_t at = 0;
    for (int files = 0; files < 48 && at + 5 <= size; files++) {
        int32_t table = data[at] & 7; // 4 to 7: no table of the store
        int32_t number = data[at + 1] | data[at + 2] << 8;
        size_t length = size_t(data[at + 3] | data[at + 4] << 8);
        at += 5;
        if (length > size - at) length = size - at;
        char path[64];
        snprintf(path, sizeof path, "/sys/wappersist/data_%d_%05d", table, number % 100000);
        int32_t fd = NqFsOpen(path, kNqFsReadWrite | kNqFsCreate | 0x200);
        if (fd >= 0) {
            if (length) NqFsWrite(fd, data + at, int32_t(length));
            NqFsClose(fd);
        }
        at += length;
    }
    TVPersistLoad();
    StoreInit();
    auto before = snapshot();
    nq_fuzz::check(TVPersistFreeSpace() >= 0);
    StoreIndex first = StoreFirst(0);
    if (first != kStoreNone) StoreSetData(first, 5, "fuzz", 4);
    auto changed = snapshot();
    StoreIndex list[kStoreMaxEntries];
    int32_t n = 0;
    for (StoreIndex e = StoreFirst(0); e != kStoreNone; e = StoreNext(0, e))
        list[n++] = e;
    bool committed = n == 0 || StoreCommitMany(list, n) == 1;
    restart();
    auto after = snapshot();
    nq_fuzz::check(after == (committed ? changed : before));
    StoreShutdown();
    TVPersistFlushAll();
    NqFsHostDropAll();
    return 0;
}
