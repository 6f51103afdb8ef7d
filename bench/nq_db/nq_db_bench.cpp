// The suite's storage beside SQLite, the same work on both in one run on the simulated handset:
// 2,000 records of 40-400 bytes appended to a block store and read back, beside the same
// records inserted into an SQLite table in one transaction and selected back; and 2,000 adds
// to a record database in one transaction followed by 2,000 look-ups through an index on the
// key, beside the same in SQLite with an index on that column. The suite's files live on the
// flash volume of a scratch image, SQLite's in /dev/shm. Each iteration starts from no file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_suite_flash.h"
#include "tests/support/kernel_boot.h"
#include "bench_report.h"
#include "bench_support.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_index.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/klvn/devlayer/dev_files.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/devices.h"
#include "sim/testing/harness.h"

namespace {

const int kRecords = bench_scale(2000, 200);
constexpr u32 kVolume = 1;
char g_image[] = "/dev/shm/handset-bench-nqdb-XXXXXX";
char g_sqlite[] = "/dev/shm/handset-bench-nqdb-sql-XXXXXX";
std::vector<std::string> g_records; // 40 to 400 bytes each
std::vector<std::string> g_keys;    // distinct keys of the database records

void make_records() {
    uint32_t s = 12345;
    for (int i = 0; i < kRecords; i++) {
        s = s * 1664525u + 1013904223u;
        std::string r(size_t(40 + s % 361), '\0');
        for (size_t k = 0; k < r.size(); k++) r[k] = char('a' + (s >> 8) % 26 + int(k % 3));
        g_records.push_back(r);
        char key[16];
        snprintf(key, sizeof key, "k%07u", (s >> 4) % 10000000u * 0 + uint32_t(i) * 7919u % 10000000u);
        g_keys.push_back(key);
    }
}

void fail(const char* what) {
    sim::testing::fail("bench_nq_db: %s", what);
}

// --- the block store beside an SQLite table ---

void BM_StoreAppendReadBack(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        NqFsDelete("/sys/bench.db");
        NqDBStore* s = NqDBStore::Create("/sys/bench.db", 128);
        if (!s) fail("store");
        for (const std::string& r : g_records) {
            NqDBPiece p{r.data(), int32_t(r.size())};
            if (!s->appendRecord(&p, 1, false)) fail("append");
        }
        s->commit();
        bytes = 0;
        for (uint16_t n = s->firstRecord(); n; n = s->nextRecord(n)) {
            int32_t size = 0;
            uint8_t* data = s->readRecordAlloc(n, &size);
            bytes += size_t(size);
            NqFree(data);
        }
        NqDBStore::Close(s);
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_StoreAppendReadBack)->Unit(benchmark::kMillisecond);

sqlite3* open_sqlite() {
    unlink(g_sqlite);
    sqlite3* db = nullptr;
    if (sqlite3_open(g_sqlite, &db) != SQLITE_OK) fail("sqlite open");
    return db;
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
}

void BM_SqliteAppendReadBack(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        sqlite3* db = open_sqlite();
        exec(db, "CREATE TABLE r (id INTEGER PRIMARY KEY, data BLOB)");
        exec(db, "BEGIN");
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO r (data) VALUES (?)", -1, &ins, nullptr);
        for (const std::string& r : g_records) {
            sqlite3_bind_blob(ins, 1, r.data(), int(r.size()), SQLITE_STATIC);
            if (sqlite3_step(ins) != SQLITE_DONE) fail("insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec(db, "COMMIT");
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(db, "SELECT data FROM r ORDER BY id", -1, &sel, nullptr);
        bytes = 0;
        while (sqlite3_step(sel) == SQLITE_ROW) bytes += size_t(sqlite3_column_bytes(sel, 0));
        sqlite3_finalize(sel);
        sqlite3_close(db);
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_SqliteAppendReadBack)->Unit(benchmark::kMillisecond);

// --- a record database with an index beside an SQLite table with an index ---

const NqDBField kFields[] = {{"key", kFieldString}, {"data", kFieldBinary}};

void BM_DBAddsThenIndexLookups(benchmark::State& state) {
    int32_t found = 0;
    for (auto _ : state) {
        NqDB::Delete("bench");
        NqDB* db = NqDB::Open("bench", 2, kFields, 4, kNqDBStandardCompares, kNqDBOpenCreate);
        if (!db) fail("database");
        NqDBIndexCursor* c = db->getIndex(0, 0, false);
        NqDBTransaction* t = db->beginTransaction();
        for (int i = 0; i < kRecords; i++) {
            NqDBRecord* r = db->newRecord();
            r->setString(0, g_keys[size_t(i)].c_str());
            r->setField(1, kFieldBinary, g_records[size_t(i)].data(), int32_t(g_records[size_t(i)].size()));
            t->addRecord(r);
            r->Release();
        }
        if (!t->commit(nullptr, true)) fail("commit");
        found = 0;
        for (const std::string& k : g_keys)
            found += c->find(0, k.c_str(), int32_t(k.size()));
        c->Release();
        db->Release();
        NqDB::CloseIdle(false);
    }
    if (found != kRecords) fail("look-ups");
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_DBAddsThenIndexLookups)->Unit(benchmark::kMillisecond);

void BM_SqliteAddsThenIndexLookups(benchmark::State& state) {
    int found = 0;
    for (auto _ : state) {
        sqlite3* db = open_sqlite();
        exec(db, "CREATE TABLE r (id INTEGER PRIMARY KEY, key TEXT, data BLOB)");
        exec(db, "CREATE INDEX rk ON r (key)");
        exec(db, "BEGIN");
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO r (key, data) VALUES (?, ?)", -1, &ins, nullptr);
        for (int i = 0; i < kRecords; i++) {
            sqlite3_bind_text(ins, 1, g_keys[size_t(i)].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_blob(ins, 2, g_records[size_t(i)].data(), int(g_records[size_t(i)].size()),
                              SQLITE_STATIC);
            if (sqlite3_step(ins) != SQLITE_DONE) fail("insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec(db, "COMMIT");
        exec(db, "BEGIN");
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM r WHERE key = ?", -1, &sel, nullptr);
        found = 0;
        for (const std::string& k : g_keys) {
            sqlite3_bind_text(sel, 1, k.c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(sel) == SQLITE_ROW) found += sqlite3_column_int(sel, 0);
            sqlite3_reset(sel);
        }
        sqlite3_finalize(sel);
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
    if (found != kRecords) fail("sqlite look-ups");
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_SqliteAddsThenIndexLookups)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_db [benchmark options]\n"
                   "2,000 records of 40-400 bytes appended to the suite's block store and read\n"
                   "back, and 2,000 adds to a record database in one transaction followed by\n"
                   "2,000 index look-ups, each beside the same work in SQLite.\n"))
        return 0;
    make_records();
    int fd = mkstemp(g_image);
    int sq = mkstemp(g_sqlite);
    if (fd < 0 || sq < 0 || ftruncate(fd, 64 << 20) != 0) {
        std::perror("bench_nq_db: scratch files in /dev/shm");
        if (fd >= 0) unlink(g_image);
        if (sq >= 0) unlink(g_sqlite);
        return 1;
    }
    close(fd);
    close(sq);
    std::string image = g_image;
    int rc = bench_in_kernel(argc, argv, [image] {
        if (!bench_suite_flash_volume(image.c_str(), kVolume)) fail("cannot prepare volume 1");
        NqHeapConfigure(2048, 512);
        NqInitObject::InitToLevel(1001);
        NqExceptions_Init();
        NqMemoryManager_Init();
    });
    unlink(g_image);
    unlink(g_sqlite);
    return rc;
}
