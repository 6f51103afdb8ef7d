// The boot area in kernel runs over the DiskOnChip model (a NAND file that the test reads back,
// also with nandimg) and a FAT volume in memory: the low-level format's layout, the SPL's
// doubled sectors and its 64 KB blocks, the IPL's limit and its cut-safe write, installIPL
// refusing before any write, a flash that fails at every write of it, and the flash utility's
// entries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "images/updater/umain.h"
#include "kits/flashkit/doc_regs.h"
#include "kits/flashkit/flashkit.h"
#include "ruda/port/board/md5_digest.h"
#include "ruda/port/print/print.h"
#include "sim/devices/devices.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/support/archive_files.h"
#include "tests/support/fat_ramdisk.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using archive_files::Bytes;

u8 updater_package_digests[kPackageDigests][16];
u8 updater_boot_digests[kBootDigests][16];
const u8 updater_gsm_digest[16] = {};
const char* updaterInstallIpl() {
    return nullptr;
}

// The power-off logged and returned from; the keypad's last code, the dialog's choices and the
// file picker scripted; the flash file systems' mounts counted.
u32 g_last_key;
std::vector<s32> g_choices;
u32 g_mounts;
extern "C" {
void __wrap__Z14pmgr_power_offv() {
    kprintf("POWER OFF\n");
}
u32 __wrap__Z16keypad_last_charv() {
    return g_last_key;
}
s32 __wrap__Z10con_dialogPKcS0_PKS0_i(const char* title, const char*, const char* const* choices,
                                      s32 count) {
    kprintf("DIALOG %s:", title);
    for (s32 i = 0; i < count; i++)
        kprintf(" [%s]", choices[i]);
    kprintf("\n");
    if (g_choices.empty()) return -1;
    s32 c = g_choices.front();
    g_choices.erase(g_choices.begin());
    return c;
}
u16* __wrap__Z17con_pick_fat_filePKt(const u16* default_name) {
    kprintf("PICK");
    for (u32 i = 0; default_name && default_name[i]; i++)
        kprintf("%c", char(default_name[i]));
    kprintf("\n");
    return nullptr;
}
u32 __wrap__Z12ffs_mountallv() {
    g_mounts++;
    return 0;
}
}

namespace {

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

Bytes pattern(size_t n, u32 seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = u8((i * 61 + seed * 17 + i / 511) & 0xFF);
    return b;
}

const std::string* g_nand;

void boot_flash() {
    kt::boot(true);
    ffstest::attach(*g_nand);
}

std::string run_output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (pclose(p) != 0) out += "\n(exit status not 0)";
    return out;
}

TEST(BootArea, TheLowLevelFormatWritesTheBoardsLayout) {
    ffstest::ScratchImage image;
    g_nand = &image.path;
    // Old bytes everywhere, the IPL's places included.
    Bytes old = pattern(DOC_PART_START[2] + 0x20000, 3);
    write_at(image.path, 0, old);
    RunResult r = run_kernel([] {
        boot_flash();
        KCHECK(lowLevelFormatMdoc());
        return 0;
    });
    EXPECT_RUN_OK(r);
    EXPECT_NE(r.output.find("Formatting Disk On Chip"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Format function returned OK 0"), std::string::npos) << r.output;
    // The IPL's places are kept; everything from the binary partition on is erased.
    EXPECT_EQ(read_at(image.path, 0, DOC_LAYOUT_AT), Bytes(old.begin(), old.begin() + DOC_LAYOUT_AT));
    Bytes rest = read_at(image.path, DOC_BINARY_START, old.size() - DOC_BINARY_START);
    EXPECT_EQ(rest, Bytes(rest.size(), 0xFF));
    std::string layout = run_output(std::string(NANDIMG) + " layout " + image.path);
    EXPECT_EQ(layout, "binary sipl start 0x10000 size 0x60000 flags 0xb0\n"
                      "volume 0 lodr start 0x70000 size 0x40000 spare 1 flags 0x0\n"
                      "volume 1 kern start 0xc0000 size 0x590000 spare 1 flags 0x0\n"
                      "volume 2 tffs start 0x660000 size 0x39a0000 spare 0 flags 0x0\n"
                      "ipl none\n");
}

// The SPL written with the 64 KB blocks and the doubled sectors: the pages programmed after the
// erase, the bytes read back by nandimg.
struct SplCase {
    u32 size;
    bool written;
    u32 blocks;
};
const SplCase* g_spl;
Bytes g_spl_bytes;

TEST(BootArea, TheSplHoldsEverySectorTwiceInWholeBlocks) {
    const SplCase cases[] = {{32 * 1024, true, 1},  {33 * 1024, true, 2}, {64 * 1024, true, 2},
                             {100000, true, 4},     {0x30000, true, 6},   {0x30001, false, 0},
                             {1, true, 1}};
    for (const SplCase& c : cases) {
        ffstest::ScratchImage image;
        g_nand = &image.path;
        g_spl = &c;
        g_spl_bytes = pattern(c.size, c.size);
        RunResult r = run_kernel([] {
            boot_flash();
            KCHECK(lowLevelFormatMdoc());
            long before = sim::doc_page_writes();
            bool ok = writeBinaryBytes(g_spl_bytes.data(), u32(g_spl_bytes.size()), 0, "sipl", 6);
            if (ok != g_spl->written) fail("%u bytes: written %d", g_spl->size, int(ok));
            long pages = sim::doc_page_writes() - before;
            long blocks = ok ? (pages - 6 * 128) / 128 : 0;
            if (blocks != long(g_spl->blocks)) fail("%u bytes: %ld blocks", g_spl->size, blocks);
            // A wrong signature finds no partition.
            KCHECK(!writeBinaryBytes(g_spl_bytes.data(), 10, 0, "xipl", 6));
            return 0;
        });
        EXPECT_RUN_OK(r) << c.size;
        if (!c.written) {
            EXPECT_NE(r.output.find("File too big size is 196609 partition size is 393216"),
                      std::string::npos)
                << r.output;
            continue;
        }
        Bytes part = archive_files::read_file(image.path + ".sipl");
        std::string out = run_output(std::string(NANDIMG) + " part " + image.path + " sipl " +
                                     image.path + ".sipl");
        part = archive_files::read_file(image.path + ".sipl");
        unlink((image.path + ".sipl").c_str());
        ASSERT_EQ(part.size(), DOC_BINARY_SIZE) << out;
        for (u32 s = 0; s * 512 < c.size; s++) {
            u32 n = std::min<u32>(512, c.size - s * 512);
            Bytes want(g_spl_bytes.begin() + s * 512, g_spl_bytes.begin() + s * 512 + n);
            ASSERT_EQ(Bytes(part.begin() + 2 * s * 512, part.begin() + 2 * s * 512 + n), want)
                << c.size << " sector " << s;
            ASSERT_EQ(Bytes(part.begin() + (2 * s + 1) * 512, part.begin() + (2 * s + 1) * 512 + n),
                      want)
                << c.size << " copy of sector " << s;
        }
        size_t used = size_t((c.size + 511) / 512) * 1024;
        EXPECT_EQ(Bytes(part.begin() + used, part.end()), Bytes(part.size() - used, 0xFF)) << c.size;
    }
}

// The IPL: at most 2048 bytes; a write cut at any page leaves the old IPL or the new one in
// force, whole.
TEST(BootArea, AnIplWriteCutAnywhereLeavesAWholeIpl) {
    ffstest::ScratchImage image;
    g_nand = &image.path;
    RunResult r = run_kernel([] {
        boot_flash();
        static u8 got[DOC_IPL_SIZE];
        FlIoReq req{};
        req.irData = ptr_word(got);
        KCHECK(flCall(flReadIPL, &req) == flSectorNotFound);
        Bytes first = pattern(2048, 1), big = pattern(2049, 2);
        // From the card: a file of 2049 bytes is refused, one of 2048 written.
        const FatTestFile files[] = {{"big.rom", big.data(), 2049}, {"ipl.rom", first.data(), 2048}};
        KCHECK(fat_test_volume(files, 2, 4096) == 0);
        static const char16_t kBig[] = u"big.rom", kIpl[] = u"ipl.rom";
        KCHECK(!writeIplFromFile(reinterpret_cast<const u16*>(kBig)));
        KCHECK(flCall(flReadIPL, &req) == flSectorNotFound);
        KCHECK(writeIplFromFile(reinterpret_cast<const u16*>(kIpl)));
        KCHECK(!writeIplBytes(big.data(), 2049));
        req = FlIoReq{};
        req.irData = ptr_word(got);
        KCHECK(flCall(flReadIPL, &req) == 0 && req.irLength == 2048);
        KCHECK(!memcmp(got, first.data(), 2048));
        Bytes old = first;
        int news = 0;
        for (long cut = 0; cut < 12; cut++) {
            Bytes next = pattern(1000 + size_t(cut), u32(cut) + 10);
            // The IPL goes in as 2048 bytes, erased behind the file's.
            Bytes stored = next;
            stored.resize(DOC_IPL_SIZE, 0xFF);
            sim::doc_power_cut_after(cut);
            bool ok = writeIplBytes(next.data(), u32(next.size()));
            sim::doc_power_cut_after(-1);
            req = FlIoReq{};
            req.irData = ptr_word(got);
            KCHECK(flCall(flReadIPL, &req) == 0);
            bool is_old = req.irLength == old.size() && !memcmp(got, old.data(), old.size());
            bool is_new = req.irLength == DOC_IPL_SIZE && !memcmp(got, stored.data(), DOC_IPL_SIZE);
            if (!(ok ? is_new : is_old || is_new)) fail("cut %ld: the IPL is neither old nor new", cut);
            if (is_new) {
                old = stored;
                news++;
            }
        }
        KCHECK(news > 0 && news < 12);
        return 0;
    });
    EXPECT_RUN_OK(r);
    EXPECT_NE(r.output.find("File too big"), std::string::npos) << r.output;
}

// installIPL: the IPL and the loader image from the card, each checked before anything is
// written; a failure at any write is reported, never taken for success.
struct InstallCase {
    const char* what;
    bool with_ipl, with_loader, ipl_digest_right, loader_digest_given;
    u32 size;
    const char* refused; // the ERROR box text, null when installed
};
const InstallCase* g_install;
Bytes g_ipl, g_loader;

void load_card(const InstallCase& c) {
    std::vector<FatTestFile> files;
    const char* ipl_name = c.size == 0x40 ? "crvl_mdoc_64.rom" : "crvl_mdoc.rom";
    if (c.with_ipl) files.push_back({ipl_name, g_ipl.data(), u32(g_ipl.size())});
    if (c.with_loader) files.push_back({"lcrvl.elf.gz", g_loader.data(), u32(g_loader.size())});
    // The other size's IPL is on the card too, with its own digest: never the one taken.
    Bytes other = pattern(3000, 77);
    files.push_back({c.size == 0x40 ? "crvl_mdoc.rom" : "crvl_mdoc_64.rom", other.data(),
                     u32(other.size())});
    KCHECK(fat_test_volume(files.data(), u32(files.size()), 4096) == 0);
    memset(updater_boot_digests, 0, sizeof updater_boot_digests);
    u32 row = c.size == 0x40 ? 1 : 0;
    md5_digest(updater_boot_digests[row], g_ipl.data(), u32(g_ipl.size()));
    if (!c.ipl_digest_right) updater_boot_digests[row][5] ^= 1;
    md5_digest(updater_boot_digests[1 - row], other.data(), u32(other.size()));
    if (c.loader_digest_given) md5_digest(updater_boot_digests[2], g_loader.data(), u32(g_loader.size()));
}

TEST(BootArea, InstallIplChecksBothFilesBeforeAnyWrite) {
    g_ipl = pattern(40000, 5);
    std::string dir = archive_files::temp_dir();
    archive_files::write_file(dir + "/lcrvl.elf", pattern(300000, 6));
    ASSERT_TRUE(archive_files::run_in(dir, "gzip -n -9 lcrvl.elf"));
    g_loader = archive_files::read_file(dir + "/lcrvl.elf.gz");
    ASSERT_GT(g_loader.size(), 0u);
    const InstallCase cases[] = {
        {"installed", true, true, true, true, 0x20, nullptr},
        {"the 64 MB IPL", true, true, true, true, 0x40, nullptr},
        {"no loader image", true, false, true, true, 0x20, "Package Corrupt lcrvl.elf.gz"},
        {"no IPL", false, true, true, true, 0x20, "Package Corrupt crvl_mdoc.rom"},
        {"a wrong IPL digest", true, true, false, true, 0x40, "Package Corrupt crvl_mdoc_64.rom"},
        {"no loader digest built in", true, true, true, false, 0x20,
         "Package Corrupt lcrvl.elf.gz"},
    };
    for (const InstallCase& c : cases) {
        ffstest::ScratchImage image;
        g_nand = &image.path;
        g_install = &c;
        // A formatted device with an older boot area: what a refusal leaves as it was.
        RunResult f = run_kernel([] {
            boot_flash();
            KCHECK(lowLevelFormatMdoc());
            Bytes old = pattern(5000, 9);
            KCHECK(writeBinaryBytes(old.data(), u32(old.size()), 0, "sipl", 6));
            KCHECK(writeVolumeBytes(old.data(), u32(old.size()), 0));
            return 0;
        });
        ASSERT_EQ(f.exit_code, 0) << f.output;
        Bytes before = read_at(image.path, 0, DOC_PART_START[2]);
        RunResult r = run_kernel([] {
            boot_flash();
            load_card(*g_install);
            const char* failed = installIPL(g_install->size, false);
            if ((failed == nullptr) != (g_install->refused == nullptr) ||
                (failed && strcmp(failed, g_install->refused)))
                fail("%s: '%s'", g_install->what, failed ? failed : "(installed)");
            return 0;
        });
        EXPECT_RUN_OK(r) << c.what;
        Bytes after = read_at(image.path, 0, DOC_PART_START[2]);
        if (c.refused) {
            EXPECT_NE(r.output.find("POWER OFF"), std::string::npos) << c.what << r.output;
            EXPECT_TRUE(before == after) << c.what << ": the flash changed";
            continue;
        }
        std::string out = run_output(std::string(NANDIMG) + " part " + image.path + " lodr " +
                                     image.path + ".lodr");
        Bytes lodr = archive_files::read_file(image.path + ".lodr");
        ASSERT_EQ(lodr.size(), DOC_PART_SIZE[0]) << out;
        EXPECT_TRUE(Bytes(lodr.begin(), lodr.begin() + g_loader.size()) == g_loader) << c.what;
        // gzip takes the volume's bytes as the loader image (the zeros behind it as trailing
        // garbage, which it reports with its warning status 2).
        std::string gz = run_output("gzip -t < " + image.path + ".lodr 2>&1; echo rc=$?");
        EXPECT_TRUE(gz.find("rc=0") != std::string::npos || gz.find("rc=2") != std::string::npos)
            << gz;
        unlink((image.path + ".lodr").c_str());
        Bytes sipl = read_at(image.path, DOC_BINARY_START, DOC_BINARY_SIZE);
        for (u32 s = 0; s * 512 < g_ipl.size(); s += 37) {
            u32 n = std::min<u32>(512, u32(g_ipl.size()) - s * 512);
            Bytes want(g_ipl.begin() + s * 512, g_ipl.begin() + s * 512 + n);
            EXPECT_TRUE(Bytes(sipl.begin() + 2 * s * 512, sipl.begin() + 2 * s * 512 + n) == want &&
                        Bytes(sipl.begin() + (2 * s + 1) * 512,
                              sipl.begin() + (2 * s + 1) * 512 + n) == want)
                << c.what << " sector " << s;
        }
    }
}

TEST(BootArea, AFlashFailingAtAnyWriteOfInstallIplIsReported) {
    g_ipl = pattern(40000, 5);
    g_loader = pattern(70000, 6);
    static const InstallCase c = {"installed", true, true, true, true, 0x20, nullptr};
    g_install = &c;
    ffstest::ScratchImage image;
    g_nand = &image.path;
    RunResult r = run_kernel([] {
        boot_flash();
        KCHECK(lowLevelFormatMdoc());
        load_card(*g_install);
        long total = 0;
        {
            long before = sim::doc_page_writes();
            KCHECK(installIPL(0x20, false) == nullptr);
            total = sim::doc_page_writes() - before;
        }
        KCHECK(total > 6 * 128);
        for (long cut = 0; cut < total; cut++) {
            sim::doc_power_cut_after(cut);
            const char* failed = installIPL(0x20, false);
            sim::doc_power_cut_after(-1);
            if (!failed || strncmp(failed, "Errors writing ", 15))
                fail("cut %ld: '%s'", cut, failed ? failed : "(installed)");
        }
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(FlashUtility, EntriesStartAndMountsOnce) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        // Not started without the key.
        g_last_key = 0xE0B5;
        flashUtilityStart();
        KCHECK(flashMenuCount() == kFlashFixedEntries);
        flashUtilityAddEntries();
        KCHECK(flashMenuCount() == kFlashFixedEntries + 6);
        FlashMenuRecord extra = {0, "Seventh", 0, 0, 0, nullptr, nullptr, nullptr};
        menuAddItem(extra);
        extra.label = "Eighth";
        menuAddItem(extra);
        KCHECK(flashMenuCount() == kFlashFixedEntries + 7);
        KCHECK(!strcmp(flashMenuEntry(16)->label, "Seventh"));
        // "Install Kernel" twice and "Install Runtime" (each file pick cancelled): the flash file
        // systems are mounted once; then the dialog is cancelled.
        g_choices = {5, 5, 6};
        KCHECK(flashUtilityStep());
        KCHECK(flashUtilityStep());
        KCHECK(flashUtilityStep());
        KCHECK(!flashUtilityStep());
        KCHECK(g_mounts == 1);
        return 0;
    });
    EXPECT_RUN_OK(r);
    EXPECT_NE(r.output.find("WARNING: menu item 'Eighth' lost - menu full"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("menu item 'Seventh' lost"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("DIALOG veltra Flash Utility: [Install OS only] [Erase ffs,Install OS] "
                            "[Update from TFTP] [Clear RAMFS] [Format FFS] [Install Kernel] "
                            "[Install Runtime] [Install Apps] [Install Resources] [Reboot] "
                            "[GSM Menu] [Low Level Format] [file -> xIPL] [file -> SPL] "
                            "[file -> Loader] [ERASE   NAND-Kernel] [Seventh]\r\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("PICKjcrvl.kernel.cz\r\nDIALOG"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("PICKrt-crvl.vpk\r\n"), std::string::npos) << r.output;
}

} // namespace
