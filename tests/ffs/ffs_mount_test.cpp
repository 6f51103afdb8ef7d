// Mounting DiskOnChip volumes whose metadata is old, damaged or hostile: the choice of header
// place, journal replay, and that damage never formats a volume by itself.
#include <gtest/gtest.h>

#include "tests/ffs/ffs_fixture.h"

using namespace ffstest;
using sim::testing::run_kernel;

namespace {

void expect_ok(const sim::testing::RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(FfsMount, HeaderPlaceChosenByGenerations) {
    struct Case {
        u32 gen0, gen1;
        bool bad0, bad1;
        ErrorCode result;
        u32 next_place, next_gen;
    } cases[] = {
        {7, 8, false, false, 0, 0, 9},
        {8, 7, false, false, 0, 1, 9},
        {7, 9, false, false, kFfsErrFormat, 0, 0},
        {7, 7, false, false, kFfsErrFormat, 0, 0},
        {7, 30, false, true, 0, 1, 8},
        {7, 30, true, false, 0, 0, 31},
        {7, 8, true, true, kFfsErrFormat, 0, 0},
    };
    for (const Case& c : cases) {
        ScratchImage img;
        SCOPED_TRACE(testing::Message() << c.gen0 << "/" << c.gen1 << " bad " << c.bad0 << c.bad1);
        expect_ok(run_kernel([&] {
            attach(img.path);
            format_volume(0);
            ffs_volumes_reset();
            set_generation(img.path, 0, c.gen0);
            set_generation(img.path, 1, c.gen1);
            for (u32 p = 0; p < 2; p++)
                if (p == 0 ? c.bad0 : c.bad1) {
                    auto h = read_unit(img.path, p);
                    h[100] ^= 1;
                    write_unit(img.path, p, h);
                }
            auto before0 = read_unit(img.path, 0), before1 = read_unit(img.path, 1);
            ErrorCode e = ffs_mount_volume(0, 0);
            KCHECK(e == c.result);
            if (e) {
                // Nothing was formatted: both places are as they were.
                KCHECK(read_unit(img.path, 0) == before0 && read_unit(img.path, 1) == before1);
                KCHECK(ffs_format(0) == 0);
                KCHECK(put(0, "/after", "format") == 0 && get(0, "/after") == "format");
                return 0;
            }
            FfsVolumeState* v;
            KCHECK(ffs_volume_get(0, &v) == 0);
            KCHECK(!v->readonly);
            KCHECK(image_words(v)[2] == c.next_place && image_words(v)[1] == c.next_gen);
            ffs_journal_reset(v);
            KCHECK(ffs_commit(v) == 0);
            auto h = read_unit(img.path, c.next_place);
            KCHECK(word(h, 4) == c.next_gen);
            KCHECK(remount(0) == 0);
            return 0;
        }));
    }
}

TEST(FfsMount, BadJournalRecordEndsReplayAndForcesAFullImage) {
    ScratchImage img;
    expect_ok(run_kernel([&] {
        attach(img.path);
        format_volume(0);
        KCHECK(put(0, "/a", "1") == 0 && put(0, "/b", "2") == 0 && put(0, "/c", "3") == 0);
        ffs_volumes_reset();
        HeaderView hv{read_unit(img.path, 1)}; // generation 1 is the newest after format
        int j = hv.unit_marked(kChainJournal);
        KCHECK(j > 1);
        // Each commit starts on its own page: the third commit's first record is on page 2.
        auto journal = read_unit(img.path, u32(j));
        KCHECK(word(journal, 1024) != 0xFFFFFFFFu && word(journal, 1536) == 0xFFFFFFFFu);
        journal[1024 + 20] ^= 0x40;
        write_unit(img.path, u32(j), journal);
        KCHECK(ffs_mount_volume(0, 0) == 0);
        KCHECK(!ffs_volume_readonly(0));
        KCHECK(get(0, "/a") == "1" && get(0, "/b") == "2" && ffs_exists(0, "/c") == 0);
        FfsVolumeState* v;
        KCHECK(ffs_volume_get(0, &v) == 0 && v->jremain == 0);
        KCHECK(put(0, "/d", "4") == 0);
        KCHECK(word(read_unit(img.path, 0), 4) == 2); // a full image of generation 2
        KCHECK(remount(0) == 0);
        KCHECK(get(0, "/a") == "1" && get(0, "/d") == "4" && ffs_exists(0, "/c") == 0);
        return 0;
    }));
}

TEST(FfsMount, DamagedNewestStateFallsBackReadOnlyAndNeverFormats) {
    enum Damage { kDirCrc, kNoJournal, kNoDirUnit, kMapOutOfRange };
    for (Damage d : {kDirCrc, kNoJournal, kNoDirUnit, kMapOutOfRange}) {
        ScratchImage img;
        SCOPED_TRACE(int(d));
        expect_ok(run_kernel([&] {
            attach(img.path);
            format_volume(0);
            ffs_volumes_reset();
            HeaderView hv{read_unit(img.path, 1)};
            std::vector<u8>& h = hv.h;
            u16 mark = d == kNoJournal ? kChainJournal : kChainDirUnit;
            switch (d) {
            case kDirCrc:
                set_word(h, 12, word(h, 12) ^ 1);
                break;
            case kNoJournal:
            case kNoDirUnit:
                for (u32 c = 0; c < hv.k * (hv.units - 1); c++)
                    if (hv.chain(c) == mark) memset(h.data() + hv.chain_off() + 2 * c, 0xFF, 2);
                break;
            case kMapOutOfRange:
                memset(h.data() + 16 + 2 * 7, 0x7F, 2);
                break;
            }
            set_word(h, 0, u32(crc32(0, h.data() + 4, uInt(h.size() - 4))));
            write_unit(img.path, 1, h);
            auto before0 = read_unit(img.path, 0), before1 = read_unit(img.path, 1);
            KCHECK(ffs_mount_volume(0, 0) == 0);
            KCHECK(ffs_volume_readonly(0));
            KCHECK(ffs_exists(0, "/") == 2);
            KCHECK(put(0, "/x", "y") == kFfsErrReadOnly);
            KCHECK(ffs_mkdir(0, "/x") == kFfsErrReadOnly);
            KCHECK(read_unit(img.path, 0) == before0 && read_unit(img.path, 1) == before1);
            return 0;
        }));
    }
}

TEST(FfsMount, CorruptMetadataNeverCrashesTheMount) {
    ScratchImage img;
    expect_ok(run_kernel(
        [&] {
            attach(img.path);
            format_volume(0);
            KCHECK(ffs_mkdir(0, "/d") == 0);
            for (int i = 0; i < 6; i++) {
                std::string name = "/d/file number " + std::to_string(i);
                KCHECK(put(0, name.c_str(), pattern(3000 * i, u32(i))) == 0);
            }
            ffs_volumes_reset();
            std::vector<std::vector<u8>> saved;
            for (u32 u = 0; u < 12; u++)
                saved.push_back(read_unit(img.path, u));
            unsigned x = 12345;
            auto rnd = [&] { return x = x * 1103515245u + 12345u, x >> 8; };
            int mounted = 0;
            for (int round = 0; round < 150; round++) {
                for (u32 u = 0; u < 12; u++)
                    write_unit(img.path, u, saved[u]);
                u32 unit = rnd() % 12;
                auto b = saved[unit];
                u32 flips = 1 + rnd() % 8;
                u32 span =
                    round % 3 == 0 ? 2048 : 65536; // often near the start: the headers' tables
                for (u32 f = 0; f < flips; f++)
                    b[rnd() % span] ^= u8(1 + rnd() % 255);
                if (unit < 2 && round % 2)
                    set_word(b, 0, u32(crc32(0, b.data() + 4, uInt(b.size() - 4))));
                write_unit(img.path, unit, b);
                ErrorCode e = remount(0);
                KCHECK(e == 0 || e == kFfsErrFormat);
                if (e) continue;
                mounted++;
                std::string l = listing(0); // walks every name and reads every file
                if (!ffs_volume_readonly(0)) (void)put(0, "/probe", "p");
            }
            KCHECK(mounted > 0);
            return 0;
        },
        {true, 120}));
}

} // namespace
