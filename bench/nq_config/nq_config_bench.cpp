// Integer reads of the browser suite's configuration: 100,000 NqConfigGetInt calls over 200
// keys of the "tmp:" store (the key checked, its store found in the registry, the node found in
// the store's tree), beside the same look-ups of the same key texts in a std::map<std::string,
// int>, in one run on the simulated handset. The suite benchmark reports its time as a ratio to
// the map's ("x_map"). And 1,000 persistent NqConfigSetString of 100-byte values below
// "browser:" in one transaction, then 1,000 reads of them, beside SQLite doing the same upserts in
// one transaction and the same selects ("x_sqlite"). The suite's files live on the flash volume
// of a scratch image, SQLite's in /dev/shm; each iteration starts from no value.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_suite_flash.h"
#include "bench_support.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/prov/config/nq_config.h"
#include "sim/testing/harness.h"

namespace {

constexpr u32 kKeys = 200;
const u32 kReads = bench_scale(100000u, 2000u);
char g_keys[kKeys][32];
double g_map_ns;
volatile int32_t g_sum;

// Keys as the running browser keeps them below "tmp:": some at the top, most one level down
// in a handful of groups, a few index children.
void make_keys() {
    static const char* const kGroups[] = {"ui", "page", "net", "audio", "history"};
    for (u32 i = 0; i < kKeys; i++) {
        if (i % 10 == 0)
            snprintf(g_keys[i], sizeof g_keys[i], "tmp:value%u", i);
        else if (i % 10 == 1)
            snprintf(g_keys[i], sizeof g_keys[i], "tmp:list..%u", i);
        else
            snprintf(g_keys[i], sizeof g_keys[i], "tmp:%s.item%u", kGroups[i % 5], i);
    }
}

void BM_StdMapGetInt(benchmark::State& state) {
    std::map<std::string, int> values;
    for (u32 i = 0; i < kKeys; i++)
        values[g_keys[i]] = int(i);
    double spent = 0;
    for (auto _ : state) {
        u64 t0 = bench_now_ns();
        int32_t sum = 0;
        for (u32 r = 0; r < kReads; r++) {
            auto it = values.find(g_keys[r % kKeys]);
            if (it != values.end()) sum += it->second;
        }
        g_sum = sum;
        spent += double(bench_now_ns() - t0);
    }
    g_map_ns = spent / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kReads);
}
BENCHMARK(BM_StdMapGetInt)->Unit(benchmark::kMillisecond);

void BM_ConfigGetInt(benchmark::State& state) {
    for (u32 i = 0; i < kKeys; i++)
        if (!NqConfigSetInt(g_keys[i], int32_t(i))) state.SkipWithError("a key was not stored");
    double spent = 0;
    for (auto _ : state) {
        u64 t0 = bench_now_ns();
        int32_t sum = 0;
        for (u32 r = 0; r < kReads; r++) {
            int32_t v = 0;
            if (NqConfigGetInt(g_keys[r % kKeys], &v)) sum += v;
        }
        g_sum = sum;
        spent += double(bench_now_ns() - t0);
    }
    double per_run = spent / double(state.iterations());
    if (g_map_ns > 0) state.counters["x_map"] = per_run / g_map_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kReads);
}
BENCHMARK(BM_ConfigGetInt)->Unit(benchmark::kMillisecond);

// --- persistent strings beside SQLite ---

const int kStrings = bench_scale(1000, 100);
char g_image[] = "/dev/shm/handset-bench-nqcfg-XXXXXX";
char g_sqlite[] = "/dev/shm/handset-bench-nqcfg-sql-XXXXXX";
std::vector<std::string> g_names; // "browser:bench.kNNNN" ("kNNNN" for SQLite)
std::vector<std::string> g_values; // 100 bytes each
double g_sqlite_ns;

void make_strings() {
    uint32_t s = 4242;
    for (int i = 0; i < kStrings; i++) {
        char name[40];
        snprintf(name, sizeof name, "browser:bench.k%04d", (i * 7919) % 10000);
        g_names.push_back(name);
        std::string v(100, 'a');
        for (char& c : v) {
            s = s * 1664525u + 1013904223u;
            c = char('a' + (s >> 24) % 26);
        }
        g_values.push_back(v);
    }
}

void fail(const char* what) {
    sim::testing::fail("bench_nq_config: %s", what);
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
}

void BM_SqliteUpsertsThenSelects(benchmark::State& state) {
    size_t bytes = 0;
    double spent = 0;
    for (auto _ : state) {
        u64 t0 = bench_now_ns();
        unlink(g_sqlite);
        sqlite3* db = nullptr;
        if (sqlite3_open(g_sqlite, &db) != SQLITE_OK) fail("sqlite open");
        exec(db, "CREATE TABLE config (key TEXT PRIMARY KEY, value TEXT)");
        exec(db, "BEGIN");
        sqlite3_stmt* up = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO config (key, value) VALUES (?, ?) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, &up, nullptr);
        for (int i = 0; i < kStrings; i++) {
            const char* key = g_names[size_t(i)].c_str() + 8; // without "browser:"
            sqlite3_bind_text(up, 1, key, -1, SQLITE_STATIC);
            sqlite3_bind_text(up, 2, g_values[size_t(i)].c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(up) != SQLITE_DONE) fail("upsert");
            sqlite3_reset(up);
        }
        sqlite3_finalize(up);
        exec(db, "COMMIT");
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM config WHERE key = ?", -1, &sel, nullptr);
        bytes = 0;
        for (int i = 0; i < kStrings; i++) {
            sqlite3_bind_text(sel, 1, g_names[size_t(i)].c_str() + 8, -1, SQLITE_STATIC);
            if (sqlite3_step(sel) == SQLITE_ROW) bytes += size_t(sqlite3_column_bytes(sel, 0));
            sqlite3_reset(sel);
        }
        sqlite3_finalize(sel);
        sqlite3_close(db);
        spent += double(bench_now_ns() - t0);
    }
    if (bytes != size_t(kStrings) * 100) fail("sqlite selects");
    g_sqlite_ns = spent / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kStrings);
}
BENCHMARK(BM_SqliteUpsertsThenSelects)->Unit(benchmark::kMillisecond);

void BM_ConfigPersistentSetsThenReads(benchmark::State& state) {
    size_t bytes = 0;
    double spent = 0;
    for (auto _ : state) {
        u64 t0 = bench_now_ns();
        NqConfigDelete("browser:bench");
        NqConfigTransaction* t = NqConfigTxnOpen();
        if (!t) fail("transaction");
        for (int i = 0; i < kStrings; i++)
            if (!NqConfigTxnSetString(t, g_names[size_t(i)].c_str(), g_values[size_t(i)].c_str()))
                fail("set");
        if (!NqConfigTxnCommit(t)) fail("commit");
        bytes = 0;
        char buffer[128];
        for (int i = 0; i < kStrings; i++) {
            int32_t length = int32_t(sizeof buffer);
            if (NqConfigGetStringBuf(g_names[size_t(i)].c_str(), buffer, &length))
                bytes += size_t(length) - 1;
        }
        spent += double(bench_now_ns() - t0);
    }
    if (bytes != size_t(kStrings) * 100) fail("reads");
    double per_run = spent / double(state.iterations());
    if (g_sqlite_ns > 0) state.counters["x_sqlite"] = per_run / g_sqlite_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kStrings);
}
BENCHMARK(BM_ConfigPersistentSetsThenReads)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(
            argc, argv,
            "usage: bench_nq_config [benchmark options]\n"
            "Reads 200 integer keys of the browser suite's \"tmp:\" configuration store\n"
            "100,000 times through NqConfigGetInt, beside the same look-ups of the same key\n"
            "texts in a std::map<std::string, int>; x_map is the suite's time over the\n"
            "map's. Then 1,000 persistent 100-byte strings set in one transaction and read\n"
            "back, beside SQLite's upserts in one transaction and selects; x_sqlite is the\n"
            "suite's time over SQLite's.\n"))
        return 0;
    make_keys();
    make_strings();
    int fd = mkstemp(g_image);
    int sq = mkstemp(g_sqlite);
    if (fd < 0 || sq < 0 || ftruncate(fd, 64 << 20) != 0) {
        std::perror("bench_nq_config: scratch files in /dev/shm");
        if (fd >= 0) unlink(g_image);
        if (sq >= 0) unlink(g_sqlite);
        return 1;
    }
    close(fd);
    close(sq);
    std::string image = g_image;
    int rc = bench_in_kernel(
        argc, argv,
        [image] {
            if (!bench_suite_flash_volume(image.c_str(), 1)) fail("cannot prepare volume 1");
            NqHeapConfigure(2048, 512);
            NqInitObject::InitToLevel(1001);
            NqExceptions_Init();
            NqMemoryManager_Init();
            NqSetCurrAppCtx(0);
            NqEvent_Start();
            NqConfigAdminStart();
        },
        600,
        [] {
            NqConfigAdminStop();
            NqEvent_Stop();
        });
    unlink(g_image);
    unlink(g_sqlite);
    return rc;
}
