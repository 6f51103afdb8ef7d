// The system manager's flash-file-system tools: zip archives made by zip extracted into a
// volume, the bundles replace rule, file replacement that survives a power cut, and formats
// around the platform-data backup.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ruda/port/mem/heap.h"
#include "ruda/sysmgr/ffs_tools.h"
#include "ruda/sysmgr/unzip.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/support/archive_files.h"

using namespace ffstest;
using namespace archive_files;
using sim::testing::run_kernel;

namespace {

// The archive bytes in a heap block of the running kernel.
ZipArchive* open_archive(const Bytes& zip) {
    u8* block = static_cast<u8*>(emalloc(u32(zip.size())));
    memcpy(block, zip.data(), zip.size());
    ZipArchive* a = zipFindEND(parseZipFromMem(block, u32(zip.size())));
    KCHECK(!is_error_ptr(a));
    return a;
}

void close_archive(ZipArchive* a) {
    closeZip(a);
    zipFreeArchive(a);
}

void setup(const std::string& img) {
    attach(img);
    format_volume(0);
}

} // namespace

// Deflated and stored archives of a tree with nested directories, with and without directory
// members: every file reads back equal.
TEST(ExtractZipToFfs, ZipArchivesGiveEqualFiles) {
    std::string dir = temp_dir();
    std::map<std::string, Bytes> tree = make_tree(dir + "/src");
    ASSERT_TRUE(run_in(dir + "/src", "zip -q -r ../deflated.zip ."));
    ASSERT_TRUE(run_in(dir + "/src", "zip -q -r -0 ../stored.zip ."));
    ASSERT_TRUE(run_in(dir + "/src", "zip -q -r -D ../nodirs.zip ."));
    for (const char* name : {"deflated.zip", "stored.zip", "nodirs.zip"}) {
        SCOPED_TRACE(name);
        Bytes zip = read_file(dir + "/" + name);
        ScratchImage img;
        auto r = run_kernel([&] {
            setup(img.path);
            ZipArchive* a = open_archive(zip);
            KCHECK(extractZipToFFS(a, 0, 0) == 0);
            close_archive(a);
            KCHECK(remount(0) == 0);
            for (const auto& [path, data] : tree) {
                std::string got = get(0, path.c_str());
                if (got != std::string(data.begin(), data.end()))
                    sim::testing::fail("%s: %zu bytes, wrote %zu", path.c_str(), got.size(),
                                       data.size());
            }
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// "veltra/bundles/" in an archive with replace set takes the old bundles away first; without
// replace, or for other directories, what is there stays.
TEST(ExtractZipToFfs, BundlesDirectoryIsReplaced) {
    std::string dir = temp_dir();
    write_file(dir + "/src/veltra/bundles/new.bnd", Bytes{'n', 'e', 'w'});
    write_file(dir + "/src/veltra/other/b.txt", Bytes{'b'});
    ASSERT_TRUE(run_in(dir + "/src", "zip -q -r ../b.zip veltra"));
    Bytes zip = read_file(dir + "/b.zip");
    for (u32 replace : {0u, 1u}) {
        SCOPED_TRACE(replace);
        ScratchImage img;
        auto r = run_kernel([&] {
            setup(img.path);
            KCHECK(makeFFSDirectory(0, "veltra") == 0);
            KCHECK(makeFFSDirectory(0, "veltra/bundles") == 0);
            KCHECK(makeFFSDirectory(0, "veltra/other") == 0);
            KCHECK(makeFFSDirectory(0, "veltra/other") == kFfsErrExists);
            KCHECK(put(0, "veltra/bundles/old.bnd", "old") == 0);
            KCHECK(put(0, "veltra/other/keep.txt", "keep") == 0);
            ZipArchive* a = open_archive(zip);
            KCHECK(extractZipToFFS(a, 0, replace) == 0);
            close_archive(a);
            KCHECK(get(0, "veltra/bundles/new.bnd") == "new" &&
                   get(0, "veltra/other/b.txt") == "b");
            KCHECK(ffs_exists(0, "veltra/bundles/old.bnd") == (replace ? 0u : 1u));
            KCHECK(get(0, "veltra/other/keep.txt") == "keep");
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    }
}

// A damaged member stops the extraction with its error; members before it are written.
TEST(ExtractZipToFfs, DamagedMemberStopsWithItsError) {
    std::string dir = temp_dir();
    write_file(dir + "/src/a.txt", Bytes(300, 'a'));
    write_file(dir + "/src/b.txt", Bytes(300, 'b'));
    ASSERT_TRUE(run_in(dir + "/src", "zip -q ../d.zip a.txt b.txt"));
    Bytes zip = read_file(dir + "/d.zip");
    // The second member's local header signature, found after the first member's data.
    size_t second = 0;
    for (size_t i = 4; i + 4 < zip.size(); i++)
        if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 3 && zip[i + 3] == 4) {
            second = i;
            break;
        }
    ASSERT_GT(second, 0u);
    zip[second + 2] = 9;
    ScratchImage img;
    auto r = run_kernel([&] {
        setup(img.path);
        ZipArchive* a = open_archive(zip);
        KCHECK(extractZipToFFS(a, 0, 0) == kZipBadLocal);
        close_archive(a);
        KCHECK(get(0, "a.txt") == std::string(300, 'a') && !ffs_exists(0, "b.txt"));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("ERROR: Unzip failure: "), std::string::npos) << r.output;
}

// Member names that would leave the volume's tree (".." steps, absolute paths) are refused; the
// other members are still written.
TEST(ExtractZipToFfs, NamesOutsideTheTreeAreRefused) {
    std::string dir = temp_dir();
    write_file(dir + "/src/zz/x.txt", Bytes{'x'});
    write_file(dir + "/src/yy/y.txt", Bytes{'y'});
    write_file(dir + "/src/ok.txt", Bytes{'o', 'k'});
    ASSERT_TRUE(run_in(dir + "/src", "zip -q -D ../n.zip zz/x.txt yy/y.txt ok.txt"));
    Bytes zip = read_file(dir + "/n.zip");
    // Rename the members in the local and central headers alike: "zz/" to "../", "yy/" to "/y/".
    for (size_t i = 0; i + 3 <= zip.size(); i++) {
        if (zip[i] == 'z' && zip[i + 1] == 'z' && zip[i + 2] == '/') zip[i] = zip[i + 1] = '.';
        if (zip[i] == 'y' && zip[i + 1] == 'y' && zip[i + 2] == '/') zip[i] = '/';
    }
    ScratchImage img;
    auto r = run_kernel([&] {
        setup(img.path);
        KCHECK(makeFFSDirectory(0, "inner") == 0);
        ZipArchive* a = open_archive(zip);
        KCHECK(extractZipToFFS(a, 0, 0) == kFfsErrName);
        close_archive(a);
        KCHECK(get(0, "ok.txt") == "ok");
        KCHECK(!ffs_exists(0, "x.txt") && !ffs_exists(0, "../x.txt") && !ffs_exists(0, "/y/y.txt"));
        KCHECK(!ffs_exists(0, "y/y.txt"));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(WriteToFfs, ReplacesWholeFilesAndLeavesNoSideFiles) {
    ScratchImage img;
    auto r = run_kernel([&] {
        setup(img.path);
        KCHECK(write_to_ffs(0, "empty", "", 0) == 0);
        KCHECK(ffs_exists(0, "empty") && get(0, "empty").empty());
        static char big[300000];
        for (u32 i = 0; i < sizeof big; i++)
            big[i] = char(i * 13 + i / 4096);
        KCHECK(write_to_ffs(0, "modem.bak", big, sizeof big) == 0);
        KCHECK(get(0, "modem.bak") == std::string(big, sizeof big));
        KCHECK(write_to_ffs(0, "modem.bak", "short", 5) == 0);
        KCHECK(get(0, "modem.bak") == "short");
        KCHECK(!ffs_exists(0, "modem.bak~new") && !ffs_exists(0, "modem.bak~old"));
        KCHECK(write_to_ffs(0, "nodir/x", "x", 1) == kFfsErrNoEntry);
        KCHECK(!ffs_exists(0, "nodir/x~new"));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("ERROR: ffs_open failure: nodir/x"), std::string::npos) << r.output;
}

// A power cut at any page write of a replacement leaves the old file or the new one, once the
// next start has recovered the replacement.
TEST(WriteToFfs, PowerCutLeavesTheOldOrTheNewFile) {
    static const std::string kOld(20000, 'o');
    static std::string fresh;
    fresh.clear();
    for (int i = 0; i < 30000; i++)
        fresh += char('a' + i % 26);
    long total = 0;
    {
        ScratchImage img;
        auto r = run_kernel([&] {
            setup(img.path);
            KCHECK(write_to_ffs(0, "gsm.ffs", kOld.data(), u32(kOld.size())) == 0);
            long start = sim::doc_page_writes();
            KCHECK(write_to_ffs(0, "gsm.ffs", fresh.data(), u32(fresh.size())) == 0);
            return int(sim::doc_page_writes() - start);
        });
        ASSERT_GT(r.exit_code, 0) << r.output;
        total = r.exit_code;
    }
    int olds = 0, news = 0;
    for (long cut = 0; cut <= total; cut += total / 24 + 1) {
        SCOPED_TRACE(cut);
        ScratchImage img;
        auto r = run_kernel([&] {
            setup(img.path);
            KCHECK(write_to_ffs(0, "gsm.ffs", kOld.data(), u32(kOld.size())) == 0);
            sim::doc_power_cut_after(cut);
            write_to_ffs(0, "gsm.ffs", fresh.data(), u32(fresh.size()));
            sim::doc_power_cut_after(-1);
            KCHECK(remount(0) == 0);
            ffs_replace_recover(0, "gsm.ffs");
            std::string got = get(0, "gsm.ffs");
            KCHECK(!ffs_exists(0, "gsm.ffs~new") && !ffs_exists(0, "gsm.ffs~old"));
            if (got == kOld) return 10;
            if (got == fresh) return 11;
            sim::testing::fail("%zu bytes: neither the old file nor the new one", got.size());
        });
        ASSERT_TRUE(r.exit_code == 10 || r.exit_code == 11) << r.output << r.errors;
        (r.exit_code == 10 ? olds : news)++;
    }
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

// Formats around the backup: the hooks run in order, the masked volumes are formatted and the
// restore puts the saved data back.
TEST(FfsFormat, BackupFormatRestoreKeepsThePlatformData) {
    ScratchImage img;
    auto r = run_kernel([&] {
        setup(img.path);
        KCHECK(put(0, "platform.dat", "calibration 42") == 0);
        KCHECK(put(0, "junk", "x") == 0);
        static std::string saved;
        static std::string order;
        ffs_format_hooks.backup = [] {
            saved = get(0, "platform.dat");
            order += "b";
            return ErrorCode(0);
        };
        ffs_format_hooks.after_backup = [](ErrorCode e) { order += e ? "H" : "h"; };
        ffs_format_hooks.restore = [] {
            order += ffs_exists(0, "junk") ? "R" : "r";
            return put(0, "platform.dat", saved);
        };
        ffs_format_all_hook();
        KCHECK(order == "bhr");
        KCHECK(get(0, "platform.dat") == "calibration 42" && !ffs_exists(0, "junk"));
        order.clear();
        ffs_format_system();
        KCHECK(order == "br");
        KCHECK(get(0, "platform.dat") == "calibration 42");
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("Formatting FFS Volume 0"), std::string::npos) << r.output;
}
