// The package installation in kernel runs over the DiskOnChip model (a NAND file that the test
// reads back) and a FAT volume in memory: the kernel volume's layout at its edges, the whole
// installation from archives made by zip, optional files with and without digests of their own,
// archives that are refused before anything of them is written, and a flash that stops taking
// writes at every point of an installation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "images/updater/umain.h"
#include "kits/flashkit/doc_regs.h"
#include "ruda/port/board/md5_digest.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/unzip.h"
#include "sim/devices/devices.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/support/archive_files.h"
#include "tests/support/fat_ramdisk.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using archive_files::Bytes;

u8 updater_package_digests[kPackageDigests][16];
u8 updater_boot_digests[kBootDigests][16];

// The card as the installation reads it: a test pulls it before a given read.
u32 g_reads_before_pull = ~0u, g_reads;
extern "C" void* __real__Z11readFatFilePKtPj(const u16* name, u32* size);
extern "C" void* __wrap__Z11readFatFilePKtPj(const u16* name, u32* size) {
    if (g_reads++ == g_reads_before_pull) KCHECK(fat_test_volume(nullptr, 0) == 0);
    return __real__Z11readFatFilePKtPj(name, size);
}
const u8 updater_gsm_digest[16] = {};

// A total reset is not run here.
const char* updaterInstallIpl() {
    return nullptr;
}

namespace {

constexpr u32 kKernelStart = DOC_PART_START[1];
constexpr u32 kKernelBytes = DOC_PART_SIZE[1];

#define EXPECT_RUN_OK(r) EXPECT_EQ((r).exit_code, 0) << (r).output << (r).errors

Bytes read_at(const std::string& path, u64 at, u64 length) {
    Bytes b(length);
    int fd = open(path.c_str(), O_RDONLY);
    ssize_t n = fd >= 0 ? pread(fd, b.data(), length, off_t(at)) : -1;
    if (fd >= 0) close(fd);
    b.resize(n > 0 ? size_t(n) : 0);
    return b;
}

void write_at(const std::string& path, u64 at, const Bytes& b) {
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, b.data(), b.size(), off_t(at)), ssize_t(b.size()));
    close(fd);
}

// A kernel file: N, a directory of 4 N + 24 bytes in all, then the pages.
Bytes kernel_file(u32 n, u64 pages, u32 seed) {
    u64 dir = u64(n) * 4 + 24;
    Bytes b(dir + pages);
    for (size_t i = 0; i < b.size(); i++)
        b[i] = u8((i * 131 + seed * 7 + i / 509) & 0xFF);
    memcpy(b.data(), &n, 4);
    return b;
}

// The case the running kernel works on (run_kernel's child has its own copy).
struct KernelCase {
    const char* name;
    Bytes file;
    ErrorCode result;
    long cut; // the pages the flash takes before it takes no more (-1: no end)
};
const KernelCase* g_kernel;
const std::string* g_nand;

void boot_flash() {
    kt::boot(true);
    ffstest::attach(*g_nand);
    ffstest::format_volume(0);
    ffstest::format_volume(1);
}

// The volume as the installer leaves it: pages, zeros up to the directory's place, the
// directory, zeros to its last sector's end, and the rest erased.
Bytes expected_volume(const Bytes& file) {
    u32 n;
    memcpy(&n, file.data(), 4);
    u64 dir = u64(n) * 4 + 24, dir_sectors = (dir + 511) / 512;
    Bytes v(kKernelBytes, 0xFF);
    std::fill(v.begin(), v.begin() + kKernelDirectoryAt, 0);
    std::copy(file.begin() + dir, file.end(), v.begin());
    std::fill(v.begin() + kKernelDirectoryAt, v.begin() + kKernelDirectoryAt + dir_sectors * 512,
              0);
    std::copy(file.begin(), file.begin() + dir, v.begin() + kKernelDirectoryAt);
    return v;
}

TEST(UpdaterInstall, KernelVolumeLayout) {
    const u32 exact_n = (0x10000 - 24) / 4; // a directory that fills the volume's last 64 KB
    const KernelCase cases[] = {
        {"a directory of 512 bytes takes one sector", kernel_file(122, 70000, 1), 0, -1},
        {"a directory of 516 bytes takes two", kernel_file(123, 1000, 2), 0, -1},
        {"a file that fills the volume exactly", kernel_file(exact_n, kKernelDirectoryAt, 3), 0,
         -1},
        {"one byte more", kernel_file(exact_n, kKernelDirectoryAt + 1, 4), kUpdaterTooLarge, -1},
        {"pages reaching into the directory's place",
         kernel_file(10, kKernelDirectoryAt + 1, 5), kUpdaterTooLarge, -1},
        {"a directory longer than the file", Bytes{0, 0, 0, 4, 1, 2, 3}, kUpdaterBadKernel, -1},
        {"an empty file", Bytes{}, kUpdaterBadKernel, -1},
        // The volume's delete counts as a write of every page.
        {"the flash fails among the pages", kernel_file(122, 200000, 7), kUpdaterFlashFault | 65,
         kKernelBytes / 512 + 200},
        {"the flash fails at the directory", kernel_file(122, 3000, 8), kUpdaterFlashFault | 65,
         kKernelBytes / 512 + kKernelDirectoryAt / 512},
        {"the flash fails at the delete", kernel_file(122, 3000, 8), kUpdaterFlashFault | 65, 5},
    };
    for (const KernelCase& c : cases) {
        ffstest::ScratchImage image;
        g_nand = &image.path;
        g_kernel = &c;
        // An older kernel in the volume: what a refused file leaves as it was.
        Bytes old(kKernelBytes);
        for (size_t i = 0; i < old.size(); i++)
            old[i] = u8(i % 251);
        write_at(image.path, kKernelStart, old);
        RunResult r = run_kernel([] {
            boot_flash();
            sim::doc_power_cut_after(g_kernel->cut);
            ErrorCode e = writePagingKernel(g_kernel->file.data(), u32(g_kernel->file.size()));
            if (e != g_kernel->result) fail("result %08x, expected %08x", e, g_kernel->result);
            return 0;
        });
        EXPECT_RUN_OK(r) << c.name;
        Bytes volume = read_at(image.path, kKernelStart, kKernelBytes);
        if (c.result == 0) {
            EXPECT_TRUE(volume == expected_volume(c.file)) << c.name;
        } else if (c.cut < 0) {
            EXPECT_TRUE(volume == old) << c.name << ": a refused file changed the volume";
        } else {
            // No directory written: the code pager finds no kernel.
            Bytes dir(volume.begin() + kKernelDirectoryAt, volume.begin() + kKernelDirectoryAt + 512);
            EXPECT_NE(dir, Bytes(c.file.begin(), c.file.begin() + 512)) << c.name;
        }
    }
}

// A package: the card's files by name, the ones with a digest in the table.
struct Package {
    std::map<std::string, Bytes> files;
    std::vector<std::string> with_digest;
};
const Package* g_package;
// The files the installation must have written (path on volume 0 -> bytes), and the paths it
// must not have.
std::map<std::string, Bytes> g_expect;
std::vector<std::string> g_absent;
std::string g_result; // the ERROR box text expected, empty for none

const char* const kDigestRow[][2] = {
    {"jcrvl.kernel.cz", "0"}, {"rt-crvl.vpk", "1"},     {"apps-crvl.zip", "2"},
    {"veltra.zip", "3"},      {"rt-crvl_ext.jar", "5"}, {"apps-crvl_ext.zip", "6"},
};

void load_card() {
    std::vector<FatTestFile> files;
    for (const auto& [name, data] : g_package->files)
        files.push_back({name.c_str(), data.data(), u32(data.size())});
    KCHECK(fat_test_volume(files.data(), u32(files.size()), 32768) == 0);
    memset(updater_package_digests, 0, sizeof updater_package_digests);
    for (const std::string& name : g_package->with_digest)
        for (const auto& row : kDigestRow)
            if (name == row[0]) {
                const Bytes& b = g_package->files.at(name);
                md5_digest(updater_package_digests[row[1][0] - '0'], b.data(), u32(b.size()));
            }
}

void check_installed() {
    for (const auto& [path, data] : g_expect) {
        std::string got = ffstest::get(0, path.c_str());
        if (got != std::string(data.begin(), data.end()))
            fail("%s: %d bytes, not the %d expected", path.c_str(), int(got.size()),
                 int(data.size()));
    }
    for (const std::string& path : g_absent) {
        FfsStat st{};
        if (ffs_stat(0, path.c_str(), &st) == 0) fail("%s was installed", path.c_str());
    }
}

// Source trees zipped by zip: their files on the card and where the installation puts them.
struct Trees {
    std::string base = archive_files::temp_dir();
    std::map<std::string, Bytes> tree(const std::string& top) {
        std::map<std::string, Bytes> out;
        for (const auto& [rel, data] : archive_files::make_tree(base + "/" + top))
            out[top + "/" + rel] = data;
        return out;
    }
    Bytes zip(const std::string& top, const char* options = "") {
        std::string name = top + ".zip";
        EXPECT_TRUE(archive_files::run_in(base, "zip -q -r " + std::string(options) + " " + name +
                                                    " " + top));
        return archive_files::read_file(base + "/" + name);
    }
};

Package full_package(Trees& t, std::map<std::string, Bytes>* trees) {
    Package p;
    auto apps = t.tree("apps"), extra = t.tree("extra"), veltra = t.tree("veltra");
    p.files["jcrvl.kernel.cz"] = kernel_file(200, 150000, 9);
    p.files["rt-crvl.vpk"] = Bytes(300000, 0x5A);
    p.files["rt-crvl.vpk"][77] = 1;
    p.files["rt-crvl_ext.jar"] = Bytes{'j', 'a', 'r'};
    p.files["apps-crvl.zip"] = t.zip("apps");
    p.files["apps-crvl_ext.zip"] = t.zip("extra");
    p.files["veltra.zip"] = t.zip("veltra", "-0");
    p.with_digest = {"jcrvl.kernel.cz", "rt-crvl.vpk", "apps-crvl.zip", "veltra.zip"};
    trees[0] = apps;
    trees[1] = extra;
    trees[2] = veltra;
    return p;
}

RunResult install(const Package& p) {
    ffstest::ScratchImage image;
    g_nand = &image.path;
    g_package = &p;
    RunResult r = run_kernel([] {
        boot_flash();
        KCHECK(ffstest::put(1, "build_mgr_all.md5", "list\n") == 0);
        load_card();
        const char* failed = updateFromFat();
        std::string got = failed ? failed : "";
        if (got != g_result) fail("installation: '%s', expected '%s'", got.c_str(), g_result.c_str());
        check_installed();
        // Once per run, and gone.
        FfsStat st{};
        KCHECK(ffs_stat(1, "build_mgr_all.md5", &st) != 0);
        return 0;
    });
    if (g_result.empty()) {
        Bytes volume = read_at(image.path, kKernelStart, kKernelBytes);
        EXPECT_TRUE(volume == expected_volume(p.files.at("jcrvl.kernel.cz")));
    }
    return r;
}

// Occurrences in the debug channel's output, its line ends as "\n".
size_t count(const std::string& output, const std::string& what) {
    std::string s;
    for (char c : output)
        if (c != '\r') s += c;
    size_t n = 0;
    for (size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + 1))
        n++;
    return n;
}

TEST(UpdaterInstall, WholePackage) {
    Trees t;
    std::map<std::string, Bytes> trees[3];
    Package p = full_package(t, trees);
    for (bool extras : {false, true}) {
        Package q = p;
        if (extras) q.with_digest.insert(q.with_digest.end(), {"rt-crvl_ext.jar", "apps-crvl_ext.zip"});
        g_expect.clear();
        g_absent.clear();
        g_result.clear();
        g_expect["/jre/lib/ext/rt.vpk"] = p.files["rt-crvl.vpk"];
        for (int i : {0, 2})
            for (const auto& [path, data] : trees[i])
                g_expect["/" + path] = data;
        if (extras) {
            g_expect["/jre/lib/ext/rt-crvl_ext.jar"] = p.files["rt-crvl_ext.jar"];
            for (const auto& [path, data] : trees[1])
                g_expect["/" + path] = data;
        } else {
            // On the card, but without a digest of their own: not installed.
            g_absent = {"/jre/lib/ext/rt-crvl_ext.jar", "/extra"};
        }
        RunResult r = install(q);
        EXPECT_RUN_OK(r) << "extras " << extras;
        EXPECT_EQ(count(r.output, "deleted /ffs1/build_mgr_all.md5\n"), 1u) << r.output;
        EXPECT_EQ(count(r.output, "Install rt-crvl_ext.jar\n"), extras ? 1u : 0u);
        EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
    }
}

// Bytes of a zip made by zip with every occurrence of a pattern replaced.
Bytes patched(Bytes zip, const std::string& from, const std::string& to) {
    for (size_t i = 0; i + from.size() <= zip.size(); i++)
        if (!memcmp(zip.data() + i, from.data(), from.size()))
            memcpy(zip.data() + i, to.data(), to.size());
    return zip;
}

TEST(UpdaterInstall, UnsoundArchivesAreRefusedBeforeExtraction) {
    Trees t;
    std::map<std::string, Bytes> trees[3];
    Package p = full_package(t, trees);
    const Bytes apps = p.files["apps-crvl.zip"];
    auto le16 = [&](size_t at) { return size_t(apps[at] | apps[at + 1] << 8); };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    // The central entry of the first member that holds data, and that member's data.
    size_t entry = le32(apps.size() - 22 + 16);
    while (le32(entry + 20) == 0)
        entry += 46 + le16(entry + 28) + le16(entry + 30) + le16(entry + 32);
    size_t local = le32(entry + 42), data = local + 30 + le16(local + 26) + le16(local + 28);
    Bytes bad_size = apps, bad_data = apps, bad_dir = apps;
    bad_size[entry + 24]++;
    bad_data[data] ^= 0x40;
    // The signature of the central directory's second entry.
    for (size_t i = le32(apps.size() - 22 + 16) + 4; i + 4 < apps.size(); i++)
        if (!memcmp(apps.data() + i, "PK\1\2", 4)) {
            bad_dir[i + 3] = 9;
            break;
        }
    const std::pair<const char*, Bytes> cases[] = {
        {"a name that climbs out", patched(apps, "apps/", "../a/")},
        {"an absolute name", patched(apps, "apps/", "/pps/")},
        {"a NUL in the names", patched(apps, "apps/", std::string("apps\0", 5))},
        {"a size that disagrees with the data", bad_size},
        {"data that fail their CRC", bad_data},
        {"a corrupt central directory", bad_dir},
        {"no end record", Bytes(apps.begin(), apps.end() - 30)},
    };
    for (const auto& [name, zip] : cases) {
        Package q = p;
        q.files["apps-crvl.zip"] = zip;
        g_expect.clear();
        g_expect["/jre/lib/ext/rt.vpk"] = p.files["rt-crvl.vpk"];
        g_absent = {"/apps", "/veltra", "/a", "/pps"};
        g_result = "Package Corrupt apps-crvl.zip";
        RunResult r = install(q);
        EXPECT_RUN_OK(r) << name;
    }
    g_result.clear();
}

// The flash takes no more writes from some page on (as after a power cut): at every point of an
// installation, the installation reports a failure.
TEST(UpdaterInstall, FlashThatStopsTakingWritesFailsTheInstallation) {
    Trees t;
    std::map<std::string, Bytes> trees[3];
    Package p = full_package(t, trees);
    p.files["rt-crvl.vpk"].resize(5000);
    p.files.erase("rt-crvl_ext.jar");
    p.files.erase("apps-crvl_ext.zip");
    static long total, cut;
    g_package = &p;
    {
        ffstest::ScratchImage image;
        g_nand = &image.path;
        RunResult r = run_kernel([] {
            boot_flash();
            load_card();
            long before = sim::doc_page_writes();
            KCHECK(updateFromFat() == nullptr);
            kprintf("WRITES %ld\n", sim::doc_page_writes() - before);
            return 0;
        });
        ASSERT_EQ(r.exit_code, 0) << r.output;
        size_t at = r.output.find("WRITES ");
        ASSERT_NE(at, std::string::npos);
        total = atol(r.output.c_str() + at + 7);
    }
    // Every other page after the kernel volume (its delete, pages, filler and directory), and points
    // through it.
    const long kernel_end = kKernelBytes / 512 + kKernelDirectoryAt / 512 + 2;
    ASSERT_GT(total, kernel_end);
    ASSERT_LT(total - kernel_end, 2000) << "more flash writes than this test means to cut at";
    std::vector<long> cuts = {0, 1, 64, 5000, kKernelBytes / 512 - 1, kKernelBytes / 512,
                              kKernelBytes / 512 + 1, kKernelBytes / 512 + 300, kernel_end - 2,
                              kernel_end - 1};
    for (long k = kernel_end; k < total; k += 2)
        cuts.push_back(k);
    for (long k : cuts) {
        cut = k;
        ffstest::ScratchImage image;
        g_nand = &image.path;
        RunResult r = run_kernel([] {
            boot_flash();
            load_card();
            sim::doc_power_cut_after(cut);
            const char* failed = updateFromFat();
            if (!failed) fail("writes stopped after %ld pages, yet the installation passed", cut);
            kprintf("FAILED WITH %s\n", failed);
            return 0;
        });
        EXPECT_RUN_OK(r) << "cut after " << k << " of " << total;
        // The module being written when the flash stopped is the one that fails.
        if (k < kernel_end) {
            EXPECT_EQ(count(r.output, "Error installing <jcrvl.kernel.cz>"), 1u)
                << "cut after " << k << "\n" << r.output;
        }
    }
}

// The card taken out before the installation, and between its modules: the module whose read
// finds no card ends the installation with an error box text.

TEST(UpdaterInstall, CardPulled) {
    Trees t;
    std::map<std::string, Bytes> trees[3];
    Package p = full_package(t, trees);
    for (u32 pull : {0u, 1u, 2u, 3u}) {
        g_reads_before_pull = pull;
        g_package = &p;
        ffstest::ScratchImage image;
        g_nand = &image.path;
        RunResult r = run_kernel([] {
            boot_flash();
            load_card();
            g_reads = 0;
            const char* failed = updateFromFat();
            KCHECK(failed && *failed);
            kprintf("ENDED WITH %s after %d reads\n", failed, int(g_reads));
            KCHECK(g_reads == g_reads_before_pull + 1);
            return 0;
        });
        EXPECT_RUN_OK(r) << "pulled after " << pull << " modules";
    }
    g_reads_before_pull = ~0u;
}

} // namespace
