// Writing FAT files over NOR flash areas: no NOR flash, missing and oversized files, partitions
// left alone when they already hold the data, the rest of an area left erased, the length word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"
#include "ruda/sysmgr/flash-fat/flash_fat.h"
#include "sim/testing/harness.h"
#include "tests/flash/cfi_driver.h"
#include "tests/support/fat_ramdisk.h"
#include "tests/support/kernel_boot.h"

using namespace sim::testing;

namespace {

const u16* units(const char16_t* s) {
    return reinterpret_cast<const u16*>(s);
}

u8 one_byte[1] = {0x5A};
u8 data[5000];

void mount_files() {
    for (u32 i = 0; i < sizeof data; i++)
        data[i] = u8(i * 13 + 1);
    static const FatTestFile files[] = {{"one.bin", one_byte, 1},
                                        {"mid.bin", data, 3000},
                                        {"big.bin", data, 5000},
                                        {"edge.bin", data, 2046}};
    fat_test_volume(files, 4);
}

// Every byte of the partition from `from` on is erased.
bool erased_from(FlashPartition* p, u32 from) {
    static u8 back[4096];
    u32 n = flash_partition_size(p) - from;
    KCHECK(flash_read(p, from, back, n) == 0);
    for (u32 i = 0; i < n; i++)
        if (back[i] != 0xFF) return false;
    return true;
}

// The debug channel's output with its line ends as "\n".
std::string text(const RunResult& r) {
    std::string s;
    for (char c : r.output)
        if (c != '\r') s += c;
    return s;
}

TEST(FatToFlash, WithoutNorFlashNothingIsWritten) {
    RunResult r = run_kernel([] {
        boot_memory();
        mount_files();
        KCHECK(fat_to_flash(4096, units(u"one.bin"), 4096, 0) == -1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(text(r).find("ERROR: No NOR flash present\n"), std::string::npos) << r.output;
}

// Partitions of the model: 4 of 1 KB, then 6 of 2 KB.
TEST(FatToFlash, PartitionsAreWrittenOnlyWhenTheyDiffer) {
    RunResult r = run_kernel([] {
        boot_memory();
        mount_files();
        CfiBank* bank;
        FlashDevice* d = cfi_probe(&bank, CfiBankConfig{});
        FlashPartition* p1 = flash_partition(d, 1);
        FlashPartition* p2 = flash_partition(d, 2);
        u8 junk[16] = {};
        KCHECK(flash_write(p1, 100, junk, 16) == 0 && flash_write(p2, 0, junk, 16) == 0);

        // One byte over two partitions: one byte programmed, both otherwise erased.
        u32 erases = bank->erases;
        KCHECK(fat_to_flash(1024, units(u"one.bin"), 2048, 0) == 0);
        u8 first = 0;
        KCHECK(flash_read(p1, 0, &first, 1) == 0 && first == 0x5A);
        KCHECK(erased_from(p1, 1) && erased_from(p2, 0));
        KCHECK(bank->erases == erases + 2);
        // The same file again: nothing erased, nothing programmed.
        size_t programs = bank->programs.size();
        u32 buffered = bank->buffer_writes;
        KCHECK(fat_to_flash(1024, units(u"one.bin"), 2048, 0) == 0);
        KCHECK(bank->erases == erases + 2 && bank->programs.size() == programs &&
               bank->buffer_writes == buffered);

        // With the length word: the size, then the data, across two 2 KB partitions.
        FlashPartition* p4 = flash_partition(d, 4);
        FlashPartition* p5 = flash_partition(d, 5);
        KCHECK(fat_to_flash(flash_partition_offset(p4), units(u"mid.bin"), 4096, 1) == 0);
        static u8 back[4096];
        KCHECK(flash_read(p4, 0, back, 2048) == 0 && flash_read(p5, 0, back + 2048, 2048) == 0);
        u32 length;
        memcpy(&length, back, 4);
        KCHECK(length == 3000 && memcmp(back + 4, data, 3000) == 0);
        KCHECK(erased_from(p5, 3004 - 2048));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(text(r).find("Erasing sector ...\nWriting sector ..."), std::string::npos)
        << r.output;
}

// Output of the tool between two marks printed by the test.
std::string between(const std::string& output, const char* from, const char* to) {
    size_t a = output.find(from), b = output.find(to);
    if (a == std::string::npos || b == std::string::npos) return "<marks missing>";
    return output.substr(a + strlen(from), b - a - strlen(from));
}

TEST(FatToFlash, MissingAndOversizedFiles) {
    RunResult r = run_kernel([] {
        boot_memory();
        CfiBank* bank;
        FlashDevice* d = cfi_probe(&bank, CfiBankConfig{});
        u32 p4 = flash_partition_offset(flash_partition(d, 4));
        fat_test_volume(nullptr, 0);
        KCHECK(u32(fat_to_flash(p4, units(u"one.bin"), 4096, 0)) == kFatNoVolume);
        mount_files();
        out("<1>");
        KCHECK(fat_to_flash(p4, units(u"gone.bin"), 4096, -1) == 0); // silent
        out("<2>");
        KCHECK(u32(fat_to_flash(p4, units(u"gone.bin"), 4096, 0)) == kFatNotFound);
        out("<3>");
        KCHECK(u32(fat_to_flash(p4, units(u"big.bin"), 4096, 0)) == kFlashAreaTooSmall);
        out("<4>");
        // The length word counts: 2046 bytes and the word do not fit 2048.
        KCHECK(u32(fat_to_flash(p4, units(u"edge.bin"), 2048, 1)) == kFlashAreaTooSmall);
        KCHECK(fat_to_flash(p4, units(u"edge.bin"), 2048, 0) == 0);
        KCHECK(bank->erases == 0 && bank->programs.size() + bank->buffer_writes > 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string none = between(text(r), "", "<1>");
    EXPECT_NE(none.find("ERROR: No FAT filesystems present\n"), std::string::npos) << none;
    EXPECT_EQ(between(text(r), "<1>", "<2>"), "");
    EXPECT_EQ(between(text(r), "<2>", "<3>"), "ERROR: Unable to find FAT file to read from\n");
    std::string big = between(text(r), "<3>", "<4>");
    EXPECT_NE(big.find("ERROR: File too big for flash partition\n"
                       "File big.bin is too big for flash partition 5000 > 4096\n"),
              std::string::npos)
        << big;
}

// A kernel image file over two areas: the head area from the file's start, the body area from the
// end of its table, the body area's tail erased; parts that do not fit are refused before
// anything is written.
TEST(FatToFlashKernel, TableAndBodyGoToTheirAreas) {
    RunResult r = run_kernel([] {
        boot_memory();
        static u8 image[3000];
        u32 n = 5;
        memcpy(image, &n, 4);
        for (u32 i = 4; i < sizeof image; i++)
            image[i] = u8(i * 7 + 3);
        // The volume holds a copy of the image: it is written again after each change below.
        static const FatTestFile files[] = {{"kernel.img", image, sizeof image}};
        KCHECK(fat_test_volume(files, 1) == 0);
        CfiBank* bank;
        FlashDevice* d = cfi_probe(&bank, CfiBankConfig{});
        u32 head = flash_partition_offset(flash_partition(d, 1));
        u32 body = flash_partition_offset(flash_partition(d, 4));
        KCHECK(fat_to_flash_kernel(0, units(u"kernel.img"), head, 1024, body, 4096) == 0);
        static u8 back[3000];
        KCHECK(flash_read(flash_partition(d, 1), 0, back, 1024) == 0 &&
               memcmp(back, image, 1024) == 0);
        KCHECK(flash_read(flash_partition(d, 4), 0, back, 2048) == 0 &&
               memcmp(back, image + 24, 2048) == 0);
        KCHECK(flash_read(flash_partition(d, 5), 0, back, 3000 - 24 - 2048) == 0);
        KCHECK(memcmp(back, image + 24 + 2048, 3000 - 24 - 2048) == 0);
        KCHECK(erased_from(flash_partition(d, 5), 3000 - 24 - 2048));
        // The same file again erases nothing.
        u32 erases = bank->erases;
        KCHECK(fat_to_flash_kernel(0, units(u"kernel.img"), head, 1024, body, 4096) == 0);
        KCHECK(bank->erases == erases);
        out("<1>");
        KCHECK(u32(fat_to_flash_kernel(0, units(u"kernel.img"), head, 1024, body, 2048)) ==
               kFlashAreaTooSmall);
        out("<2>");
        n = 400; // a table of 1604 bytes does not fit the 1024-byte head area
        memcpy(image, &n, 4);
        KCHECK(fat_test_volume(files, 1) == 0);
        KCHECK(u32(fat_to_flash_kernel(0, units(u"kernel.img"), head, 1024, body, 4096)) ==
               kFlashAreaTooSmall);
        out("<3>");
        n = 0x40000000; // a table longer than the file
        memcpy(image, &n, 4);
        KCHECK(fat_test_volume(files, 1) == 0);
        KCHECK(is_error(u32(fat_to_flash_kernel(0, units(u"kernel.img"), head, 1024, body, 4096))));
        KCHECK(bank->erases == erases);
        KCHECK(fat_to_flash_kernel(-1, units(u"none.img"), head, 1024, body, 4096) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(between(text(r), "<1>", "<2>")
                  .find("Kernel in file kernel.img is too big for flash partition 2976 > 2048\n"),
              std::string::npos)
        << text(r);
    EXPECT_NE(
        between(text(r), "<2>", "<3>")
            .find("Directory in file kernel.img is too big for flash partition 1604 > 1024\n"),
        std::string::npos)
        << text(r);
}

// The whole of a FAT file of the default volume.
std::string fat_contents(const char16_t* name) {
    FatEntry* e = fat_lookup(nullptr, units(name), u32(std::char_traits<char16_t>::length(name)));
    if (is_error_ptr(e)) return "<missing>";
    FatFile* f = fat_entry_open(e, kFatRead);
    std::string out;
    char piece[512];
    for (s32 n; (n = fat_read_upto(f, piece, sizeof piece)) > 0;)
        out.append(piece, size_t(n));
    fat_file_close(f);
    fat_file_release(f);
    fat_entry_put(e);
    return out;
}

// NOR areas copied into FAT files: a new file, an existing one overwritten (shorter) after the
// confirmation, a file in a directory, the length word, and the refusals (no volume, no NOR
// flash, no such directory, no room).
TEST(FlashToFat, AreasBecomeFiles) {
    RunResult r = run_kernel([] {
        boot_memory();
        fat_test_volume(nullptr, 0);
        KCHECK(u32(flash_to_fat(0, 16, units(u"x.bin"), 0)) == kFatNoVolume);
        static const FatTestFile files[] = {{"mid.bin", data, 3000}, {"dir/keep.txt", data, 10}};
        for (u32 i = 0; i < sizeof data; i++)
            data[i] = u8(i * 13 + 1);
        KCHECK(fat_test_volume(files, 2) == 0);
        out("<1>");
        KCHECK(flash_to_fat(0, 16, units(u"x.bin"), 0) == -1);
        out("<2>");
        CfiBank* bank;
        FlashDevice* d = cfi_probe(&bank, CfiBankConfig{});
        static u8 nor[16384];
        for (u32 i = 0; i < sizeof nor; i++)
            nor[i] = u8(i * 31 + 7);
        u32 length = 200; // the length word of the area at 4096
        memcpy(nor + 4096, &length, 4);
        for (u32 i = 0; i < flash_partition_count(d); i++) {
            FlashPartition* p = flash_partition(d, i);
            KCHECK(flash_write(p, 0, nor + flash_partition_offset(p), flash_partition_size(p)) ==
                   0);
        }
        auto nor_bytes = [](u32 at, u32 n) {
            return std::string(reinterpret_cast<char*>(nor) + at, n);
        };
        KCHECK(flash_to_fat(1000, 5000, units(u"new.bin"), 0) == 0);
        KCHECK(fat_contents(u"new.bin") == nor_bytes(1000, 5000));
        KCHECK(flash_to_fat(3000, 500, units(u"mid.bin"), 0) == 0);
        KCHECK(fat_contents(u"mid.bin") == nor_bytes(3000, 500));
        KCHECK(flash_to_fat(100, 1000, units(u"dir/inner.bin"), 0) == 0);
        FatEntry* dir = fat_lookup(nullptr, units(u"dir/inner.bin"), 13);
        KCHECK(!is_error_ptr(dir) && fat_entry_size(dir) == 1000);
        fat_entry_put(dir);
        // The word says 200 bytes: those after it are copied; a word beyond the length is not
        // taken as one.
        KCHECK(flash_to_fat(4096, 3000, units(u"word.bin"), 1) == 0);
        KCHECK(fat_contents(u"word.bin") == nor_bytes(4100, 200));
        KCHECK(flash_to_fat(4096, 100, units(u"short.bin"), 1) == 0);
        KCHECK(fat_contents(u"short.bin") == nor_bytes(4096, 100));
        out("<3>");
        KCHECK(u32(flash_to_fat(0, 16, units(u"nodir/x.bin"), 0)) == kFatNotFound);
        out("<4>");
        KCHECK(u32(flash_to_fat(0, 8 << 20, units(u"huge.bin"), 0)) == 0x80770000u);
        out("<5>");
        KCHECK(u32(flash_to_fat(16000, 1000, units(u"past.bin"), 0)) != 0);
        KCHECK(bank->erases == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(between(text(r), "", "<1>").find("ERROR: No FAT filesystems present\n"),
              std::string::npos)
        << text(r);
    EXPECT_EQ(between(text(r), "<1>", "<2>"), "ERROR: No NOR flash present\n");
    std::string made = between(text(r), "<2>", "<3>");
    EXPECT_NE(made.find("CONFIRM: Overwrite file from flash\n"), std::string::npos) << made;
    EXPECT_NE(made.find("Copying from flash to file ..."), std::string::npos) << made;
    EXPECT_EQ(between(text(r), "<3>", "<4>"), "ERROR: Unable to find directory\n");
    EXPECT_EQ(between(text(r), "<4>", "<5>"), "ERROR: Not enough free space on fat filesystem\n");
}

TEST(ReadFatFile, WholeFileOrAnError) {
    RunResult r = run_kernel([] {
        boot_memory();
        mount_files();
        u32 size = 0;
        u8* got = static_cast<u8*>(readFatFile(units(u"big.bin"), &size));
        KCHECK(!is_error_ptr(got) && size == 5000 && memcmp(got, data, 5000) == 0);
        efree(got);
        KCHECK(ptr_word(readFatFile(units(u"gone.bin"), &size)) == kFatNotFound);
        wait_for_fat_volume(); // the volume is there: at once
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
