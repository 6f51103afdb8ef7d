// The file and directory calls on a formatted DiskOnChip volume.
#include <gtest/gtest.h>

#include "tests/ffs/ffs_fixture.h"

using namespace ffstest;
using sim::testing::run_kernel;

namespace {

void expect_ok(const sim::testing::RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(FfsFiles, FormatWriteRenameDeleteThenRemountKeepsListingAndContents) {
    ScratchImage img;
    expect_ok(run_kernel([&] {
        attach(img.path);
        format_volume(0);
        KCHECK(ffs_mkdir(0, "/docs") == 0);
        KCHECK(ffs_mkdir(0, "/docs/deep") == 0);
        KCHECK(put(0, "/a.txt", "alpha") == 0);
        KCHECK(put(0, "/docs/big.bin", pattern(3 * 4096 + 17, 1)) == 0);
        KCHECK(put(0, "/docs/deep/a name longer than thirteen bytes", pattern(5000, 2)) == 0);
        KCHECK(put(0, "/gone", "x") == 0);
        KCHECK(ffs_rename(0, "/a.txt", "/docs/deep/renamed") == 0);
        KCHECK(ffs_delete(0, "/gone") == 0);
        KCHECK(put(0, "/docs/big.bin", "more", "a") == 0);
        std::string before = listing(0);
        KCHECK(before.find("/docs/deep/renamed") != std::string::npos);
        KCHECK(before.find("/gone") == std::string::npos);
        KCHECK(remount(0) == 0);
        KCHECK(!ffs_volume_readonly(0));
        std::string after = listing(0);
        if (after != before)
            sim::testing::fail("before:\n%s\nafter:\n%s", before.c_str(), after.c_str());
        KCHECK(get(0, "/docs/big.bin") == pattern(3 * 4096 + 17, 1) + "more");
        KCHECK(get(0, "/docs/deep/renamed") == "alpha");
        return 0;
    }));
}

TEST(FfsFiles, NamesAroundTheirLimits) {
    ScratchImage img;
    expect_ok(run_kernel([&] {
        attach(img.path);
        format_volume(0);
        struct Case {
            size_t len;
            ErrorCode expect;
        } cases[] = {{1, 0},
                     {12, 0},
                     {13, 0},
                     {14, 0},
                     {25, 0},
                     {26, 0},
                     {251, 0},
                     {252, kFfsErrName},
                     {253, kFfsErrName}};
        for (auto& c : cases) {
            std::string name = "/" + std::string(c.len - 1, 'n') + char('a' + c.len % 26);
            ErrorCode e = put(0, name.c_str(), std::to_string(c.len));
            if (e != c.expect) sim::testing::fail("length %zu: 0x%08x", c.len, e);
            if (!e && get(0, name.c_str()) != std::to_string(c.len))
                sim::testing::fail("length %zu: content", c.len);
        }
        KCHECK(remount(0) == 0);
        for (auto& c : cases) {
            if (c.expect) continue;
            std::string name = "/" + std::string(c.len - 1, 'n') + char('a' + c.len % 26);
            KCHECK(get(0, name.c_str()) == std::to_string(c.len));
        }
        // A 13-byte name lies in the entry alone, a 14-byte one uses one continuation piece.
        FfsVolumeState* v;
        KCHECK(ffs_volume_get(0, &v) == 0);
        KCHECK(put(0, "/thirteen_byte", "") == 0 && put(0, "/fourteen_bytes", "") == 0);
        s32 i13 = ffs_lookup(v, 0, "thirteen_byte"), i14 = ffs_lookup(v, 0, "fourteen_bytes");
        KCHECK(i13 > 0 && i14 > 0);
        KCHECK((v->dir[i13].flags & 0x30) == 0);
        KCHECK((v->dir[i14].flags & 0x30) != 0);
        return 0;
    }));
}

TEST(FfsFiles, TwelveByteComponentMatchesOnlyTheSameFullName) {
    ScratchImage img;
    expect_ok(run_kernel([&] {
        attach(img.path);
        format_volume(0);
        KCHECK(put(0, "/abcdefghijkl_and_more", "long") == 0);
        KCHECK(ffs_exists(0, "/abcdefghijkl") == 0);
        KCHECK(put(0, "/abcdefghijkl", "short") == 0);
        KCHECK(get(0, "/abcdefghijkl") == "short");
        KCHECK(get(0, "/abcdefghijkl_and_more") == "long");
        return 0;
    }));
}

TEST(FfsFiles, SeekPastTheEndThenWriteFillsTheGapWithZeros) {
    ScratchImage img;
    expect_ok(run_kernel([&] {
        attach(img.path);
        format_volume(0);
        struct Case {
            u32 length, gap;
        } cases[] = {{0, 10}, {5, 10}, {4090, 10}, {4096, 4096}, {100, 9000}};
        for (auto& c : cases) {
            std::string base = pattern(c.length, c.length);
            KCHECK(put(0, "/f", base) == 0);
            FfsFile* f = ffs_open(0, "/f", "r+");
            KCHECK(!is_error_ptr(f));
            KCHECK(ffs_seek(f, s32(c.gap), 2) == 0);
            KCHECK(ffs_tell(f) == c.length + c.gap);
            KCHECK(ffs_write("Z", 1, 1, f) == 1);
            KCHECK(ffs_close(f) == 0);
            std::string want = base + std::string(c.gap, '\0') + "Z";
            if (get(0, "/f") != want) sim::testing::fail("length %u gap %u", c.length, c.gap);
        }
        return 0;
    }));
}

TEST(FfsFiles, ErrorsOfTheCalls) {
    ScratchImage img;
    expect_ok(run_kernel([&] {
        attach(img.path);
        format_volume(0);
        KCHECK(ffs_mkdir(0, "/a") == 0);
        KCHECK(put(0, "/a/file", "data") == 0);
        FfsFile* w = ffs_open(0, "/a/file", "r+");
        KCHECK(!is_error_ptr(w));
        struct Case {
            const char* what;
            ErrorCode got, want;
        } cases[] = {
            {"reader while a writer", ptr_word(ffs_open(0, "/a/file", "r")), kFfsErrBusy},
            {"bad mode", ptr_word(ffs_open(0, "/x", "rw")), kFfsErrMode},
            {"missing for reading", ptr_word(ffs_open(0, "/x", "r")), kFfsErrNoEntry},
            {"missing directory", ptr_word(ffs_open(0, "/no/x", "w")), kFfsErrNoEntry},
            {"a directory", ptr_word(ffs_open(0, "/a", "r")), kFfsErrIsDir},
            {"the root", ptr_word(ffs_open(0, "/", "r")), kFfsErrName},
            {"mkdir existing", ffs_mkdir(0, "/a"), kFfsErrExists},
            {"rmdir not empty", ffs_rmdir(0, "/a"), kFfsErrNotEmpty},
            {"rmdir a file", ffs_rmdir(0, "/a/file"), kFfsErrNotDir},
            {"delete a directory", ffs_delete(0, "/a"), kFfsErrIsDir},
            {"rename into itself", (ffs_mkdir(0, "/d"), ffs_rename(0, "/d", "/d/b")), kFfsErrLoop},
            {"rename onto existing", ffs_rename(0, "/d", "/a"), kFfsErrExists},
            {"file with trailing slash", ffs_rename(0, "/a/file", "/a/f2/"), kFfsErrName},
            {"volume 7", ptr_word(ffs_open(7, "/x", "w")), kFfsErrVolume},
            {"unmounted volume 1", ffs_mkdir(1, "/x"), kFfsErrVolume},
            {"seek type", ffs_seek(w, 0, 3), kFfsErrSeekType},
            {"truncate longer", ffs_truncate(w, 100), kFfsErrPosition},
        };
        for (auto& c : cases)
            if (c.got != c.want)
                sim::testing::fail("%s: 0x%08x, want 0x%08x", c.what, c.got, c.want);
        KCHECK(ffs_close(w) == 0);
        FfsFile* r1 = ffs_open(0, "/a/file", "r");
        FfsFile* r2 = ffs_open(0, "/a/file", "r");
        KCHECK(!is_error_ptr(r1) && !is_error_ptr(r2));
        char b[8];
        KCHECK(fs_read(b, 1, 8, r1) == 4 && fs_read(b, 1, 8, r2) == 4);
        KCHECK(ffs_close(r1) == 0 && ffs_close(r2) == 0);
        FfsFile* wo = ffs_open(0, "/a/file", "w");
        KCHECK(fs_read(b, 1, 8, wo) == 0);
        KCHECK(ffs_close(wo) == 0);
        return 0;
    }));
}

TEST(FfsFiles, DeletedWhileOpenKeepsReadingUntilTheLastClose) {
    ScratchImage img;
    expect_ok(run_kernel([&] {
        attach(img.path);
        format_volume(0);
        std::string data = pattern(9000, 3);
        KCHECK(put(0, "/f", data) == 0);
        u64 free_before;
        KCHECK(ffs_space(0, nullptr, &free_before, nullptr) == 0);
        FfsFile* f = ffs_open(0, "/f", "r");
        KCHECK(ffs_delete(0, "/f") == 0);
        KCHECK(ffs_exists(0, "/f") == 0);
        std::string got(9000, 0);
        KCHECK(fs_read(got.data(), 1, 9000, f) == 9000 && got == data);
        KCHECK(ffs_close(f) == 0);
        u64 free_after;
        KCHECK(ffs_space(0, nullptr, &free_after, nullptr) == 0);
        KCHECK(free_after == free_before + 3 * 4096);
        return 0;
    }));
}

TEST(FfsFiles, ListingAndTruncate) {
    ScratchImage img;
    expect_ok(run_kernel([&] {
        attach(img.path);
        format_volume(0);
        KCHECK(put(0, "/abcdef", "") == 0);
        FfsDirList* d = ffs_opendir(0, "/");
        char b[4];
        KCHECK(ffs_readdir(b, 4, d) == 3 && !strcmp(b, "abc"));
        KCHECK(ffs_readdir(b, 4, d) == -1 && b[0] == 0);
        KCHECK(ffs_closedir(d) == 0);
        KCHECK(ffs_opendir(0, "/abcdef") == word_ptr<FfsDirList>(kFfsErrNotDir));
        std::string data = pattern(10000, 4);
        KCHECK(put(0, "/t", data) == 0);
        FfsFile* f = ffs_open(0, "/t", "r+");
        KCHECK(ffs_truncate(f, 4097) == 0 && ffs_size(f) == 4097);
        KCHECK(ffs_close(f) == 0);
        KCHECK(remount(0) == 0);
        KCHECK(get(0, "/t") == data.substr(0, 4097));
        return 0;
    }));
}

TEST(FfsFiles, FullDirectoryRefusesTheNextEntry) {
    ScratchImage img;
    expect_ok(run_kernel(
        [&] {
            attach(img.path);
            format_volume(0);
            u32 made = 0;
            ErrorCode e = 0;
            char name[16];
            while (made < 3000) {
                snprintf(name, sizeof name, "/%u", made);
                e = ffs_mkdir(0, name);
                if (e) break;
                made++;
            }
            KCHECK(e == kFfsErrNoMeta);
            KCHECK(made == 2047);
            // A long name needs pieces that a full table cannot give either.
            KCHECK(ffs_rmdir(0, "/0") == 0);
            KCHECK(put(0, "/a_name_that_needs_two_pieces_here", "") == kFfsErrNoMeta);
            KCHECK(put(0, "/short", "ok") == 0);
            KCHECK(remount(0) == 0);
            KCHECK(get(0, "/short") == "ok");
            KCHECK(ffs_exists(0, "/2046") == 2);
            return 0;
        },
        {true, 120}));
}

TEST(FfsFiles, VolumeFillsUpAndReportsNoSpace) {
    ScratchImage img(40); // volume 1 then spans only a few units
    expect_ok(run_kernel(
        [&] {
            attach(img.path);
            format_volume(1);
            std::string chunk = pattern(65536, 5);
            FfsFile* f = ffs_open(1, "/big", "w");
            u32 r = 0;
            for (int i = 0; i < 2000 && !is_error(r); i++)
                r = ffs_write(chunk.data(), 1, 65536, f);
            KCHECK(r == kFfsErrNoSpace);
            KCHECK(ffs_mode(f) == 7);
            ffs_close(f);
            // The failed file's clusters went back: a small file fits again, and survives.
            KCHECK(put(1, "/small", "fits") == 0);
            KCHECK(remount(1) == 0);
            KCHECK(get(1, "/small") == "fits");
            return 0;
        },
        {true, 120}));
}

} // namespace

namespace {

TEST(FfsFiles, MasterResetMarkerIsFoundOnceAndRemoved) {
    ScratchImage img;
    EXPECT_EQ(run_kernel([&] {
                  attach(img.path);
                  format_volume(0);
                  KCHECK(ffs_volume_at(0) == 0 && ffs_volume_index(0) == 0);
                  KCHECK(!ffs_check_master_reset());
                  KCHECK(put(0, "/MasterReset", "") == 0);
                  KCHECK(put(0, "/keep", "k") == 0);
                  KCHECK(ffs_check_master_reset());
                  KCHECK(ffs_exists(0, "/MasterReset") == 0);
                  KCHECK(!ffs_check_master_reset());
                  KCHECK(remount(0) == 0 && ffs_exists(0, "/MasterReset") == 0 &&
                         get(0, "/keep") == "k");
                  return 0;
              }).exit_code,
              0);
}

} // namespace

namespace {

TEST(FfsFiles, TreeRemovalAttributesAndMountOrder) {
    ScratchImage img;
    EXPECT_EQ(run_kernel([&] {
        attach(img.path);
        format_volume(0);
        format_volume(1);
        KCHECK(ffs_mkdir(0, "/t") == 0 && ffs_mkdir(0, "/t/u") == 0);
        KCHECK(put(0, "/t/u/f", pattern(5000, 1)) == 0 && put(0, "/t/g", "g") == 0);
        u32 attr = 0x12345678, got = 0;
        KCHECK(ffs_setattr(0, "/t/g", 0x0000FFFF, &attr) == 0);
        KCHECK(ffs_getattr(0, "/t/g", &got) == 0 && got == 0x5678);
        KCHECK(ffs_isdir(0, "/t") == 1 && ffs_isdir(0, "/t/g") == 0);
        u64 free_before;
        KCHECK(ffs_space(0, nullptr, &free_before, nullptr) == 0);
        KCHECK(ffs_rmdir_tree(0, "/t") == 0);
        KCHECK(ffs_exists(0, "/t") == 0 && listing(0).empty());
        u64 total, free_after, used;
        KCHECK(ffs_space(0, &total, &free_after, &used) == 0);
        KCHECK(free_after == free_before + 2 * 4096 + 4096 && total == free_after + used);
        // A fresh start mounts both volumes in order: volume 0 is /ffs0, volume 1 is /ffs1.
        ffs_volumes_reset();
        mdoc_mounting = 0;
        KCHECK(ffs_mountall() == 0);
        KCHECK(ffs_volume_at(0) == 0 && ffs_volume_at(1) == 1 && ffs_volume_index(1) == 1);
        KCHECK(ffs_mountall() == 1);
        return 0;
    }).exit_code, 0);
}

}  // namespace
