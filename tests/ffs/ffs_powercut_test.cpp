// Power cuts at every Nth page write of a workload: after the restart each file is wholly old
// or wholly new, the volume mounts writable without a format, and nothing committed is lost.
#include <gtest/gtest.h>

#include "tests/ffs/ffs_fixture.h"

using namespace ffstest;
using sim::testing::run_kernel;

namespace {

constexpr int kFiles = 4;
constexpr int kSteps = 14;

std::string version(int file, int v) {
    // Sizes cross cluster and unit boundaries; version 0 is what exists before the workload.
    size_t sizes[] = {100, 4096, 9000, 70000, 1, 20000, 4095};
    return "v" + std::to_string(v) + pattern(sizes[(file + v) % 7], u32(file * 100 + v));
}

std::string name(int file) {
    return "/dir/file" + std::to_string(file);
}

struct State {
    int committed[kFiles];
    int inflight_file = -1, inflight_version = -1;
};

// The workload: whole-file rewrites ("w") of files of many sizes, one file at a time.
// Returns false at the first failure (the power cut).
bool workload(State* s) {
    for (int step = 1; step <= kSteps; step++) {
        int f = step % kFiles;
        s->inflight_file = f;
        s->inflight_version = step;
        std::string data = version(f, step);
        if (put(0, name(f).c_str(), data) != 0) return false;
        s->committed[f] = step;
        s->inflight_file = -1;
    }
    return true;
}

void setup(const std::string& path) {
    attach(path);
    format_volume(0);
    KCHECK(ffs_mkdir(0, "/dir") == 0);
    for (int f = 0; f < kFiles; f++)
        KCHECK(put(0, name(f).c_str(), version(f, 0)) == 0);
    // Commit enough small changes that the journal fills and full images happen in the run.
    for (int i = 0; i < 60; i++) {
        u32 attr = u32(i);
        KCHECK(ffs_setattr(0, "/dir", 0xFFFFFFFFu, &attr) == 0);
    }
}

TEST(FfsPowerCut, EveryFileWhollyOldOrWhollyNew) {
    long total = 0;
    {
        ScratchImage img;
        auto r = run_kernel([&] {
            setup(img.path);
            long start = sim::doc_page_writes();
            State s{};
            KCHECK(workload(&s));
            return int((sim::doc_page_writes() - start) / 64); // in exit-code range
        });
        ASSERT_GT(r.exit_code, 0) << r.output;
        total = long(r.exit_code) * 64;
    }
    int trials = 0;
    for (long cut = 1; cut < total; cut += total / 60 + 7, trials++) {
        ScratchImage img;
        SCOPED_TRACE(cut);
        auto r = run_kernel([&] {
            setup(img.path);
            State s{};
            sim::doc_power_cut_after(cut);
            bool done = workload(&s);
            sim::doc_power_cut_after(-1);
            KCHECK(!done || s.inflight_file < 0);
            ErrorCode e = remount(0);
            if (e) sim::testing::fail("mount after the cut: 0x%08x", e);
            KCHECK(!ffs_volume_readonly(0));
            for (int f = 0; f < kFiles; f++) {
                std::string got = get(0, name(f).c_str());
                bool old_ok = got == version(f, s.committed[f]);
                bool new_ok = f == s.inflight_file && got == version(f, s.inflight_version);
                if (!old_ok && !new_ok)
                    sim::testing::fail(
                        "file %d: %zu bytes, neither version %d nor the one in flight", f,
                        got.size(), s.committed[f]);
            }
            // The volume goes on working after the cut.
            KCHECK(put(0, "/after", "cut") == 0);
            KCHECK(remount(0) == 0 && get(0, "/after") == "cut");
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output;
    }
    EXPECT_GE(trials, 40);
}

} // namespace
