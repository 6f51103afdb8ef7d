// Cluster allocation and the commit: replaced clusters, clusters freed before they were ever
// committed, the runs of journal records and when a full image is written.
#include <gtest/gtest.h>

#include "tests/ffs/ffs_fixture.h"

using namespace ffstest;
using sim::testing::run_kernel;

namespace {

void expect_ok(const sim::testing::RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

FfsVolumeState* volume0() {
    FfsVolumeState* v = nullptr;
    KCHECK(ffs_volume_get(0, &v) == 0);
    return v;
}

TEST(FfsAlloc, RewrittenClustersStayCommittedUntilCloseAndUncommittedOnesFreeAtOnce) {
    ScratchImage img;
    expect_ok(run_kernel([&] {
        attach(img.path);
        format_volume(0);
        std::string data = pattern(3 * 4096, 1);
        KCHECK(put(0, "/f", data) == 0);
        FfsVolumeState* v = volume0();
        s32 i = ffs_lookup(v, 0, "f");
        u16 c0 = v->dir[i].first, c1 = v->committed[c0];
        FfsFile* f = ffs_open(0, "/f", "r+");
        KCHECK(ffs_seek(f, 4096 + 10, 0) == 0);
        KCHECK(ffs_write("X", 1, 1, f) == 1);
        KCHECK(ffs_seek(f, 0, 0) == 0); // flushes the rewritten second cluster
        u16 n1 = v->working[c0];
        KCHECK(n1 != c1 && n1 < v->C);
        KCHECK(v->committed[c1] != kChainFree && v->working[c1] == kChainEnd); // replaced
        // The same cluster rewritten again: the first new copy was never committed.
        KCHECK(ffs_seek(f, 4096 + 20, 0) == 0 && ffs_write("Y", 1, 1, f) == 1);
        KCHECK(ffs_seek(f, 0, 0) == 0);
        u16 n2 = v->working[c0];
        KCHECK(n2 != n1 && ffs_cluster_free(v, n1));
        KCHECK(ffs_close(f) == 0);
        KCHECK(ffs_cluster_free(v, c1) && v->committed[c0] == n2);
        data[4096 + 10] = 'X';
        data[4096 + 20] = 'Y';
        KCHECK(remount(0) == 0 && get(0, "/f") == data);
        return 0;
    }));
}

TEST(FfsAlloc, JournalRunsAndFullImages) {
    ScratchImage img;
    expect_ok(run_kernel([&] {
        attach(img.path);
        format_volume(0);
        FfsVolumeState* v = volume0();
        struct Case {
            std::vector<u32> words; // directory words changed in one commit
            u32 runs;
        } cases[] = {
            {{1000}, 1},
            {{1000, 1002}, 1},
            {{1000, 1003}, 2},
            {{1000, 1001, 1002}, 1},
            {{1000, 1002, 1004, 1007}, 2},
            // Across the boundary of two 32-byte slots (words 1007 and 1008).
            {{1007, 1009}, 1},
            {{1006, 1009}, 2},
            {{1007, 1008}, 1},
        };
        u32* dir = reinterpret_cast<u32*>(v->dir);
        for (auto& c : cases) {
            u32 pos = v->jpos;
            for (u32 w : c.words) {
                dir[w] ^= 0x5A5A0000u | w;
                ffs_mark_dir(v, w / 8);
            }
            KCHECK(ffs_commit(v) == 0);
            u32 seqword, runs;
            memcpy(&seqword, v->sh_journal + pos, 4);
            memcpy(&runs, v->sh_journal + pos + 8, 4);
            KCHECK(seqword & 0x80000000u);
            if (runs != c.runs)
                sim::testing::fail("%zu words: %u runs, want %u", c.words.size(), runs, c.runs);
        }
        // 16 bytes of journal or less: the next commit writes a full image.
        u32 gen_place0 = word(read_unit(img.path, 0), 4);
        v->jremain = 16;
        dir[1500] ^= 1;
        ffs_mark_dir(v, 1500 / 8);
        KCHECK(ffs_commit(v) == 0);
        KCHECK(word(read_unit(img.path, 0), 4) == gen_place0 + 2 && v->jpos == 0);
        u32 expect = dir[1500];
        KCHECK(remount(0) == 0);
        KCHECK(reinterpret_cast<u32*>(volume0()->dir)[1500] == expect);
        return 0;
    }));
}

} // namespace
