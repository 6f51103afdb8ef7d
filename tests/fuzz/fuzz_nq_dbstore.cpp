// The block store over any file: the input is the store's file; it is opened (and repaired when
// its header says the free map is stale), every record and the global record are read, a record
// is appended and deleted again, and the store is closed and opened once more. Damage gives nil
// or a failure the caller catches; nothing runs past the file or forever, and the heap stays
// sound.
#include <cstdint>
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

const char kPath[] = "/sys/fuzz.db";

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

void walk(NqDBStore* s) {
    int32_t count = s->countRecords();
    int32_t n = 0;
    for (uint16_t r = s->firstRecord(); r; r = s->nextRecord(r)) {
        if (++n > count) __builtin_trap(); // the bounded count and the walk disagree
        int32_t size = 0;
        uint8_t* data = s->readRecordAlloc(r, &size);
        if (size != s->getRecordSize(r)) __builtin_trap();
        NqFree(data);
        uint8_t part[16];
        if (s->readRecord(r, part, sizeof part, size / 2) > int32_t(sizeof part)) __builtin_trap();
    }
    uint8_t g[64];
    s->readGlobalRecord(g, sizeof g, 0);
    s->readGlobalData(g, 0, 4);
    if (s->freeSpace() < 0 || s->freeSpace() > s->blockCount() * s->blockSize() * 2)
        __builtin_trap();
}

// Opens, walks, changes and closes: the store's failures end the round.
void round(bool change) {
    NqDBStore* volatile store = nullptr;
    NQ_TRY(frame) {
        store = NqDBStore::Open(kPath);
        if (store) {
            walk(store);
            if (change) {
                NqDBPiece p{"fuzzed record of some length", 28};
                uint16_t r = store->appendRecord(&p, 1, false);
                if (r) store->deleteRecord(r, false);
                walk(store);
            }
        }
    }
    NQ_CATCH(frame) {
        if (std::strcmp(frame.fType, kNqExceptionType) != 0) __builtin_trap();
    }
    NQ_END_TRY
    NqDBStore::Close(store);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size > 65536) return 0;
    int32_t fd = NqFsOpen(kPath, 770);
    if (fd < 0) __builtin_trap();
    if (size && NqFsWrite(fd, data, int32_t(size)) != int32_t(size)) __builtin_trap();
    NqFsClose(fd);
    round(true);
    round(false);
    NqFsDelete(kPath);
    if (NqDBStore::FirstOpen()) __builtin_trap();
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
