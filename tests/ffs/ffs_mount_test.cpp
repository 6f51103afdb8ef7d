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

namespace {

TEST(FfsMount, CommitTornBetweenItsRecordsAppliesNeither) {
    ScratchImage img;
    EXPECT_EQ(run_kernel([&] {
                  attach(img.path);
                  format_volume(0);
                  FfsVolumeState* v;
                  KCHECK(ffs_volume_get(0, &v) == 0);
                  u32* dir = reinterpret_cast<u32*>(v->dir);
                  u32* image = reinterpret_cast<u32*>(v->image);
                  // Scattered changes: a directory record of several pages, then an image record
                  // (in the image's filler words) that runs on into later pages.
                  for (u32 i = 0; i < 200; i++) {
                      dir[4000 + 3 * i] ^= 0x11110000u | i;
                      ffs_mark_dir(v, (4000 + 3 * i) / 8);
                  }
                  for (u32 i = 0; i < 150; i++) {
                      image[10000 + 3 * i] ^= 0x22220000u | i;
                      ffs_mark_image(v, 4 * (10000 + 3 * i), 4);
                  }
                  u32 pos = v->jpos;
                  KCHECK(ffs_commit(v) == 0);
                  u32 dlen;
                  memcpy(&dlen, v->sh_journal + pos + 4, 4);
                  u32 end = v->jpos;
                  KCHECK(dlen > 1024 && end > pos + dlen + 512);
                  ffs_volumes_reset();
                  HeaderView hv{read_unit(img.path, 1)};
                  int j = hv.unit_marked(kChainJournal);
                  auto journal = read_unit(img.path, u32(j));
                  u32 cut = (pos + dlen + 511) / 512 *
                            512; // the directory record is whole, the image one is not
                  memset(journal.data() + cut, 0xFF, journal.size() - cut);
                  write_unit(img.path, u32(j), journal);
                  KCHECK(ffs_mount_volume(0, 0) == 0 && !ffs_volume_readonly(0));
                  KCHECK(ffs_volume_get(0, &v) == 0);
                  dir = reinterpret_cast<u32*>(v->dir);
                  for (u32 i = 0; i < 200; i++)
                      if (dir[4000 + 3 * i] != 0)
                          sim::testing::fail("directory word %u applied", 4000 + 3 * i);
                  KCHECK(v->jremain == 0); // the next commit writes a full image
                  return 0;
              }).exit_code,
              0);
}

} // namespace

namespace {

// Names of directory path as ffs_readdir gives them, in listing order.
std::string names_in(u32 vol, const char* path) {
    FfsDirList* d = ffs_opendir(vol, path);
    if (is_error_ptr(d)) return "<opendir error>";
    std::string s;
    char name[300];
    while (ffs_readdir(name, sizeof name, d) >= 0)
        s += std::string("[") + name + "]";
    ffs_closedir(d);
    return s;
}

TEST(FfsMount, EntriesThatNoPathNamesAreLeftOutOfListings) {
    ScratchImage img;
    EXPECT_EQ(run_kernel([&] {
                  attach(img.path);
                  format_volume(0);
                  KCHECK(put(0, "/a", "first") == 0 && put(0, "/b", "22") == 0);
                  KCHECK(put(0, "/c", "333") == 0 && put(0, "/e", "4444") == 0);
                  KCHECK(ffs_mkdir(0, "/d") == 0 && ffs_mkdir(0, "/d/sub") == 0);
                  KCHECK(put(0, "/d/f", "55555") == 0);
                  // As a damaged directory record would leave them: an empty name, a second
                  // "a", a name with a "/", a directory that is its own parent.
                  FfsVolumeState* v;
                  KCHECK(ffs_volume_get(0, &v) == 0);
                  auto entry = [&](const char* name) -> FfsDirEntry& {
                      for (u32 i = 1; i < v->ndir; i++)
                          if ((v->dir[i].flags & kEntInUse) && !strcmp(v->dir[i].name, name))
                              return v->dir[i];
                      sim::testing::fail("no entry %s", name);
                  };
                  entry("b").name[0] = 0;
                  strcpy(entry("c").name, "a");
                  strcpy(entry("e").name, "x/y");
                  FfsDirEntry& sub = entry("sub");
                  sub.parent = u16(&sub - v->dir);
                  std::string root = names_in(0, "/"), d = names_in(0, "/d");
                  if (root != "[a][d]" || d != "[f]")
                      sim::testing::fail("listed %s and %s", root.c_str(), d.c_str());
                  KCHECK(get(0, "/a") == "first");
                  return 0;
              }).exit_code,
              0);
}

} // namespace

namespace {

TEST(FfsMount, OlderPlaceWhoseUnitsWereReusedIsNoFallback) {
    ScratchImage img;
    const std::string big = pattern(100000, 3);
    EXPECT_EQ(run_kernel([&] {
                  attach(img.path);
                  format_volume(0);
                  KCHECK(put(0, "/big", big) == 0);
                  // A full image: the older place now holds the state with /big in its journal.
                  FfsVolumeState* v;
                  KCHECK(ffs_volume_get(0, &v) == 0);
                  ffs_journal_reset(v);
                  KCHECK(ffs_commit(v) == 0);
                  u32 newest = image_words(v)[2] ^ 1;
                  // Unit switches after it: /big's last unit is copied to the spare, then the
                  // unit it left is erased and taken by new data.
                  KCHECK(remount(0) == 0);
                  KCHECK(put(0, "/fill", pattern(40000, 4)) == 0);
                  KCHECK(remount(0) == 0 && get(0, "/big") == big);
                  ffs_volumes_reset();
                  // One flipped byte in the newest place's directory unit.
                  HeaderView hv{read_unit(img.path, newest)};
                  int du = hv.unit_marked(kChainDirUnit);
                  KCHECK(du > 1);
                  auto d = read_unit(img.path, u32(du));
                  d[40] ^= 0x10;
                  write_unit(img.path, u32(du), d);
                  ErrorCode e = ffs_mount_volume(0, 0);
                  if (e == 0) {
                      KCHECK(ffs_volume_readonly(0));
                      std::string got = get(0, "/big");
                      if (got != big)
                          sim::testing::fail("read-only fallback serves %zu wrong bytes of %zu",
                                             [&] {
                                                 size_t n = 0;
                                                 for (size_t i = 0; i < big.size(); i++)
                                                     n += i >= got.size() || got[i] != big[i];
                                                 return n;
                                             }(),
                                             big.size());
                  } else {
                      KCHECK(e == kFfsErrFormat);
                  }
                  return 0;
              }).exit_code,
              0);
}

} // namespace

namespace {

TEST(FfsMount, ZeroedJournalPageIsDamageAndTheNextCommitDoesNotMeetOldRecords) {
    ScratchImage img;
    EXPECT_EQ(run_kernel([&] {
                  attach(img.path);
                  format_volume(0);
                  for (int i = 0; i < 6; i++)
                      KCHECK(put(0, ("/f" + std::to_string(i)).c_str(), pattern(300, u32(i))) ==
                             0);
                  ffs_volumes_reset();
                  HeaderView hv{read_unit(img.path, 1)};
                  int j = hv.unit_marked(kChainJournal);
                  KCHECK(j > 1);
                  auto journal = read_unit(img.path, u32(j));
                  // The commits of f0 and f1 stay in front of the zeroed page, later ones behind.
                  u32 page = 2;
                  KCHECK(word(journal, 512 * (page + 2)) != 0xFFFFFFFFu);
                  memset(journal.data() + 512 * page, 0, 512);
                  write_unit(img.path, u32(j), journal);
                  KCHECK(ffs_mount_volume(0, 0) == 0);
                  std::string before = listing(0);
                  KCHECK(put(0, "/new", pattern(5000, 9)) == 0);
                  KCHECK(remount(0) == 0);
                  KCHECK(get(0, "/new") == pattern(5000, 9));
                  std::string after = listing(0);
                  std::string added = after;
                  size_t at = added.find("- 5000 /new");
                  KCHECK(at != std::string::npos);
                  added.erase(at, added.find('\n', at) + 1 - at);
                  if (added != before)
                      sim::testing::fail("before:\n%safter:\n%s", before.c_str(), after.c_str());
                  return 0;
              }).exit_code,
              0);
}

} // namespace
