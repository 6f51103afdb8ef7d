// The collector's pause on the simulated handset: a collection with a live set of 10,000 and
// 100,000 objects (GcWork.build), each batch in a fresh handset that times itself. The peers are
// in bench_gc_java: the same class files under java -Xint -XX:+UseSerialGC.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "jvm/vm_entry.h"
#include "../../tests/threads/kernel_fixture.h"
#include "bench_report.h"
#include "bench_support.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/javai.h"
#include "jvm/runtime/jthread.h"
#include "jvm/veltra/vrep.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/debug/dbgcon.h"
#include "sim/testing/harness.h"
#include "tests/support/archive_files.h"

using namespace sim::testing;

namespace {

const u32 kCollections = bench_scale(6u, 2u);

archive_files::Bytes g_archive;
s32 g_live; // the live set of a pause
Semaphore* g_done;

JNIEnv* create_vm() {
    ThreadGroup* group = group_current();
    group->name = ptr_word("JVM");
    vm_group = group;
    jproc_words(group)[kGroupStatics] = ptr_word(vm_newJProcStatics());
    JavaVM* vm;
    JNIEnv* env;
    if (jni_CreateJavaVM(&vm, &env) != JNI_OK) fail("no VM");
    return env;
}

// On the VM's main thread: the collections, timed; prints "ns=" and the stopped part.
int body() {
    JNIEnv* env = create_vm();
    jclass work = env->FindClass("GcWork");
    if (!work) fail("no GcWork");
    env->CallStaticVoidMethod(work, env->GetStaticMethodID(work, "build", "(I)V"), g_live);
    gc_collectGarbage(0); // the first collection also frees what start left
    u64 total = 0, stopped = 0;
    for (u32 i = 0; i < kCollections; i++) {
        u64 start = bench_now_ns();
        gc_collectGarbage(0);
        total += bench_now_ns() - start;
        stopped += vm_stats.gc_stopped_us;
    }
    out("ns=%llu stopped_us=%llu\n", (unsigned long long)(total / kCollections),
        (unsigned long long)(stopped / kCollections));
    return env->ExceptionCheck() ? 1 : 0;
}

// Seconds of one batch, or -1; *stopped_us receives the part with the world stopped.
double batch(s32 live, double* stopped_us) {
    g_live = live;
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 300;
    RunResult r = run_kernel(
        [] {
            kt::boot(true, vm_format_install);
            if (vrep_initImageFrom(g_archive.data(), u32(g_archive.size())) != 0) return 2;
            for (int which = 0; which < 3; which++)
                group_set_std_device(&group_init_record, which, ptr_word(&dbgcon_device));
            ThreadGroup* group = group_create(group_current());
            g_done = sem_create();
            static int result;
            KernelThread* start = thr_create(
                group,
                [](u32) -> u32 {
                    result = body();
                    sem_signal(g_done);
                    return 0;
                },
                0);
            thr_set_priority(start, 10);
            sem_wait(g_done);
            return result;
        },
        o);
    size_t at = r.output.find("ns=");
    if (r.exit_code != 0 || at == std::string::npos) return -1;
    size_t s = r.output.find("stopped_us=");
    if (stopped_us)
        *stopped_us = s == std::string::npos ? 0 : strtod(r.output.c_str() + s + 11, nullptr);
    return double(strtoull(r.output.c_str() + at + 3, nullptr, 10)) / 1e9;
}

// The time of one collection of a live set of state.range(0) objects.
void BM_GcPause(benchmark::State& state) {
    double stopped = 0;
    for (auto _ : state) {
        double s = batch(s32(state.range(0)), &stopped);
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.counters["stopped_us"] = stopped;
}

} // namespace

BENCHMARK(BM_GcPause)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_gc [benchmark options]\n"
                   "The pause of a full collection with 10,000 and 100,000 live objects on the\n"
                   "simulated handset; bench_gc_java has the peers.\n"))
        return 0;
    g_archive = archive_files::read_file(BENCH_GC_ARCHIVE);
    if (g_archive.empty()) return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
