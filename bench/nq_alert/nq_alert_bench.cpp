// Alerts beside SQLite, the same work on both in one run on the simulated handset: 1,000 alerts
// of four levels posted one by one (each stored at once, as posting does) and then listed by
// priority, beside the same rows inserted one by one into an SQLite table with an index on the
// priority and selected in that order, as python3's sqlite3 module would do them. The suite's
// files live on the flash volume of a scratch image, SQLite's in /dev/shm. Each iteration starts
// from no file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_kernel.h"
#include "bench_report.h"
#include "bench_suite.h"
#include "bench_suite_flash.h"
#include "bench_support.h"
#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/alert/nq_alert_impl.h"
#include "browser/framework/alert/nq_alert_list.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/storage/db/nq_db.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/klvn/devlayer/dev_files.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/devices.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

namespace {

const int kAlerts = bench_scale(1000, 100);
constexpr u32 kVolume = 1;
char g_image[] = "/dev/shm/handset-bench-nqalert-XXXXXX";
char g_sqlite[] = "/dev/shm/handset-bench-nqalert-sql-XXXXXX";
double g_sqlite_ns;

void fail(const char* what) {
    sim::testing::fail("bench_nq_alert: %s", what);
}

std::string title(int i) {
    char t[32];
    snprintf(t, sizeof t, "alert %d", i);
    return t;
}

void BM_SqliteInsertSelect(benchmark::State& state) {
    int listed = 0;
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        unlink(g_sqlite);
        sqlite3* db = nullptr;
        if (sqlite3_open(g_sqlite, &db) != SQLITE_OK) fail("sqlite open");
        auto exec = [&](const char* sql) {
            if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
        };
        exec("CREATE TABLE alerts (id INTEGER PRIMARY KEY, title TEXT, text TEXT, prio INTEGER, "
             "notify INTEGER, type TEXT, source TEXT)");
        exec("CREATE INDEX alerts_prio ON alerts (prio DESC)");
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO alerts (title, text, prio, notify, type, source) "
                               "VALUES (?, ?, ?, 0, 'X', 'bench')", -1, &ins, nullptr);
        for (int i = 0; i < kAlerts; i++) {
            std::string t = title(i);
            sqlite3_bind_text(ins, 1, t.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, t.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 3, 1 + i % 4);
            if (sqlite3_step(ins) != SQLITE_DONE) fail("insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, type, prio, title FROM alerts ORDER BY prio DESC", -1,
                           &sel, nullptr);
        listed = 0;
        while (sqlite3_step(sel) == SQLITE_ROW) listed++;
        sqlite3_finalize(sel);
        sqlite3_close(db);
        spent += double(bench_now_ns() - t0);
    }
    if (listed != kAlerts) fail("sqlite select");
    g_sqlite_ns = spent / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * kAlerts);
}
BENCHMARK(BM_SqliteInsertSelect)->Unit(benchmark::kMillisecond);

void BM_AlertPostAndList(benchmark::State& state) {
    int listed = 0;
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        NqDB::Delete("alerts");
        NqAlertList::Init();
        for (int i = 0; i < kAlerts; i++) {
            std::string t = title(i);
            NqAlertImpl* a = NqAlertCreate(t.c_str(), t.c_str(), "X", 1 + i % 4, "bench");
            if (!a || !NqAlertPost(a)) fail("post");
            NqAlertRelease(a);
        }
        listed = 0;
        NqAlertIterator walk(kNqAlertFieldPrio, kNqAlertIterAll);
        while (NqAlertImpl* a = walk.next()) {
            listed++;
            a->Release();
        }
        NqAlertList::Terminate();
        NqDB::CloseIdle(false);
        spent += double(bench_now_ns() - t0);
    }
    if (listed != kAlerts) fail("list");
    double per = spent / double(state.iterations());
    if (g_sqlite_ns > 0) state.counters["x_sqlite"] = per / g_sqlite_ns;
    state.SetItemsProcessed(int64_t(state.iterations()) * kAlerts);
}
BENCHMARK(BM_AlertPostAndList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_alert [benchmark options]\n"
                   "1,000 alerts posted to the alert list and listed by priority, beside the same\n"
                   "rows inserted into an SQLite table with an index on the priority and selected\n"
                   "in its order (x_sqlite: the alerts' time over SQLite's).\n"))
        return 0;
    int fd = mkstemp(g_image);
    int sq = mkstemp(g_sqlite);
    if (fd < 0 || sq < 0 || ftruncate(fd, 64 << 20) != 0) {
        std::perror("bench_nq_alert: scratch files in /dev/shm");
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
        NqSetCurrAppCtx(0);
        NqEvent_Start();
    });
    unlink(g_image);
    unlink(g_sqlite);
    return rc;
}
