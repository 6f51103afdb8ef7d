// Record databases over any files: the input is split into the data file, the master index
// file and an index file (2-byte lengths of the first two first); the database is opened,
// every record read by position, by LUID and through the index, a record added, changed and
// deleted, a transaction committed, and the database closed and opened once more. Damage gives a fresh database, a rebuilt master
// index or a failure the caller catches; nothing runs past the files or forever, the master
// index stays in ascending LUID order, and the heap stays sound.
#include <cstdint>
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_index.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_core.h"

// No system resources: the time formatter's texts are absent.
bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

const NqDBField kFields[] = {{"name", kFieldString}, {"data", kFieldBinary}};

void start() {
    nq_fuzz::start_core();
}

void put(const char* path, const uint8_t* data, size_t size) {
    int32_t fd = NqFsOpen(path, 770);
    if (fd < 0) __builtin_trap();
    if (size && NqFsWrite(fd, data, int32_t(size)) != int32_t(size)) __builtin_trap();
    NqFsClose(fd);
}

void walk(NqDB* db) {
    int32_t count = db->getRecordCount();
    uint32_t last = 0;
    for (int32_t i = 0; i < count; i++) {
        uint32_t luid = db->master().at(i).luid;
        if (luid <= last) __builtin_trap(); // the master index lost its order
        last = luid;
        NqDBRecord* r = db->getRecordAt(i);
        if (!r) continue;
        NqAutoRefCnt release(r);
        if (r->getLUID() != luid) __builtin_trap();
        uint8_t field[32];
        for (int32_t f = 0; f < r->getNumFields(); f++) {
            int32_t length = int32_t(sizeof field), type = 0;
            r->getField(f, field, &length, &type);
        }
        if (NqDBRecord* again = db->getRecord(luid)) again->Release();
    }
}

// A transaction dropped when a store failure passes.
class TransactionGuard : public NqStackCleanup {
  public:
    explicit TransactionGuard(NqDBTransaction* t) : fT(t) {}
    ~TransactionGuard() override { NqDBTransaction::destroy(fT); }
    NqDBTransaction* fT;
};

void through_index(NqDB* db) {
    NqDBIndexCursor* c = db->getIndex(0, 0, true);
    if (!c) return;
    NqAutoRefCnt releaseC(c);
    int32_t n = 0;
    for (NqDBRecord* r = c->getRecord(); r; r = c->next()) {
        r->Release();
        if (++n > db->getRecordCount()) __builtin_trap(); // the index lists more than there are
    }
    c->find(1, "m", 1);
    c->find(3, "", 0);
}

void change(NqDB* db) {
    NqDBRecord* r = db->newRecord();
    NqAutoRefCnt releaseR(r);
    r->setString(0, "fuzzed");
    if (db->addRecord(r, false)) {
        r->setField(1, kFieldBinary, "xyz", 3);
        db->updateRecord(r, false);
        db->deleteRecord(r, false);
    }
    TransactionGuard t(db->beginTransaction());
    NqDBRecord* n = db->newRecord();
    NqAutoRefCnt releaseN(n);
    n->setString(0, "in a transaction");
    t.fT->addRecord(n);
    if (NqDBRecord* first = t.fT->getRecordAt(0)) {
        NqAutoRefCnt releaseFirst(first);
        t.fT->deleteRecord(first);
    }
    NqDBTransaction* done = t.fT;
    t.fT = nullptr; // commit consumes it
    done->commit(nullptr, false);
}

void round(bool edit) {
    NqDB* volatile db = nullptr;
    NQ_TRY(frame) {
        db = NqDB::Open("fuzz", 2, kFields, 1, kNqDBStandardCompares, kNqDBOpenCreate);
        if (db) {
            walk(db);
            through_index(db);
            if (edit) {
                change(db);
                walk(db);
                through_index(db);
            }
        }
    }
    NQ_CATCH(frame) {
        if (std::strcmp(frame.fType, kNqExceptionType) != 0) __builtin_trap();
    }
    NQ_END_TRY
    if (db) db->Release();
    NqDB::CloseIdle(edit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 4 || size > 65536) return 0;
    size_t rest = size - 4;
    size_t a = size_t(data[0]) | size_t(data[1]) << 8;
    if (a > rest) a = rest;
    size_t b = size_t(data[2]) | size_t(data[3]) << 8;
    if (b > rest - a) b = rest - a;
    put("/sys/fuzz.db", data + 4, a);
    put("/sys/fuzz-master.ind", data + 4 + a, b);
    put("/sys/fuzz-0-0.ind", data + 4 + a + b, rest - a - b);
    round(true);
    round(false);
    NqFsDelete("/sys/fuzz.db");
    NqFsDelete("/sys/fuzz-master.ind");
    NqFsDelete("/sys/fuzz.db_");
    NqFsDelete("/sys/fuzz-0-0.ind");
    if (NqDB::FindOpen("fuzz")) __builtin_trap();
    if (NqDBStore::FirstOpen()) __builtin_trap();
    if (!NqHeapCheck()) __builtin_trap();
    return 0;
}
