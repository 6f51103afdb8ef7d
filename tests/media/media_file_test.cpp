// The media file layer on the handset's three file systems: files written through it on the
// FAT volume of an SD card image read back byte for byte by mtools on the host (and the volume
// passes fsck.fat -n), on the RAM and flash volumes through the kernel's own calls; the open
// rules, positions and lengths; and the high-water mark on every writing mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ruda/fs/ffs/ffs.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/print/print.h"
#include "ruda/pvmedia/file/veltra_file.h"
#include "tests/media/media_volumes.h"

using mediavol::Card;
using mediavol::pattern;
using mediavol::Wide;
using sim::testing::run_kernel;

namespace {

VeltraFile* open(const char* path, const char* mode, bool writer = false) {
    Wide w(path);
    return veltra_file_open(w.units, w.length, mode, writer);
}

// Writes bytes in pieces of step through the layer; true when every piece was taken whole.
bool write_all(VeltraFile* f, const std::string& bytes, size_t step) {
    for (size_t at = 0; at < bytes.size(); at += step) {
        size_t n = std::min(step, bytes.size() - at);
        if (veltra_file_write(bytes.data() + at, 1, u32(n), f) != n) return false;
    }
    return true;
}

std::string read_all(VeltraFile* f) {
    std::string s;
    char b[3000];
    u32 n;
    while ((n = veltra_file_read(b, 1, sizeof b, f)) > 0)
        s.append(b, n);
    return s;
}

class MediaFile : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!mediavol::have_tools())
            FAIL() << "mtools or dosfstools missing: ./handset setup installs them";
        ASSERT_TRUE(card.ok);
    }
    Card card;
};

TEST_F(MediaFile, FatFilesReadBackWithMtools) {
    // A directory made by mtools: an 8.3 name without a long name, which the FAT layer shows
    // in lower case.
    ASSERT_EQ(card.mtools("mmd x:/DCIM"), 0);
    ASSERT_TRUE(card.put("/log.txt", "first line\n"));
    ASSERT_TRUE(card.put("/edit.bin", pattern(5000, 1)));
    ASSERT_TRUE(card.put("/DCIM/old.bin", pattern(9000, 2)));
    std::string img = card.image;
    auto r = run_kernel([img] {
        mediavol::start(img);
        // "w" in a directory, in odd pieces; reads back through the layer from the start.
        VeltraFile* f = open("cf0/dcim/clip.bin", "w");
        KCHECK(veltra_file_is_open(f) && f->kind == VFILE_FAT);
        KCHECK(write_all(f, pattern(70000, 3), 333));
        KCHECK(veltra_file_tell(f) == 70000 && veltra_file_eof(f) == 1);
        KCHECK(veltra_file_close(f) == 0);
        // A bare name is a file in the FAT root; "w+" reads what it wrote.
        f = open("bare.txt", "w+");
        KCHECK(veltra_file_is_open(f));
        KCHECK(write_all(f, "a bare name\n", 100));
        KCHECK(veltra_file_seek(f, 0, 0) == 0 && read_all(f) == "a bare name\n");
        KCHECK(veltra_file_close(f) == 0);
        // "a" appends after the existing text.
        f = open("cf/log.txt", "a");
        KCHECK(veltra_file_is_open(f) && veltra_file_tell(f) == 11);
        KCHECK(write_all(f, "second line\n", 5));
        KCHECK(veltra_file_close(f) == 0);
        // "r+" overwrites in place; seeks from the end and from the current position.
        f = open("cf0/edit.bin", "r+");
        KCHECK(veltra_file_is_open(f));
        KCHECK(veltra_file_seek(f, -1000, 2) == 0 && veltra_file_tell(f) == 4000);
        KCHECK(veltra_file_seek(f, -3990, 1) == 0 && veltra_file_tell(f) == 10);
        KCHECK(write_all(f, "OVERWRITE", 9));
        // A negative position is refused and the position stays.
        KCHECK(veltra_file_seek(f, -20, 1) == -1 && veltra_file_seek(f, -1, 0) == -1);
        KCHECK(veltra_file_seek(f, -5001, 2) == -1 && veltra_file_tell(f) == 19);
        KCHECK(veltra_file_close(f) == 0);
        // "w" on an existing longer file starts it anew.
        f = open("cf0/dcim/old.bin", "w");
        KCHECK(write_all(f, "short", 5) && veltra_file_close(f) == 0);
        // Reading a missing file fails with the file system's error; nothing is created.
        f = open("cf0/none.bin", "r");
        KCHECK(!veltra_file_is_open(f) && ptr_word(f) == VFILE_E_NOT_FOUND);
        // Through the writer the file is the same as written directly.
        f = open("cf0/dcim/writer.bin", "w", true);
        KCHECK(veltra_file_is_open(f) && f->writer);
        KCHECK(write_all(f, pattern(50000, 4), 77));
        KCHECK(veltra_file_close(f) == 0);
        // Delete, then the name is gone.
        Wide gone("cf0/dcim/writer2.bin");
        f = veltra_file_open_plain(gone.units, gone.length, "w");
        KCHECK(veltra_file_close(f) == 0);
        KCHECK(veltra_file_delete(gone.units, gone.length) == 0);
        KCHECK(veltra_file_delete(gone.units, gone.length) == VFILE_E_NOT_FOUND);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(card.get("/DCIM/clip.bin"), pattern(70000, 3));
    EXPECT_EQ(card.get("/bare.txt"), "a bare name\n");
    EXPECT_EQ(card.get("/log.txt"), "first line\nsecond line\n");
    std::string edited = pattern(5000, 1);
    edited.replace(10, 9, "OVERWRITE");
    EXPECT_EQ(card.get("/edit.bin"), edited);
    EXPECT_EQ(card.get("/DCIM/old.bin"), "short");
    EXPECT_EQ(card.get("/DCIM/writer.bin"), pattern(50000, 4));
    EXPECT_EQ(card.get("/DCIM/writer2.bin"), "<missing>");
    EXPECT_EQ(card.get("/none.bin"), "<missing>");
    EXPECT_EQ(card.fsck(), 0) << card.get("/../fsck.txt");
}

TEST_F(MediaFile, RamAndFlashFilesReadBackThroughTheKernel) {
    ffstest::ScratchImage flash;
    ASSERT_FALSE(flash.path.empty());
    std::string path = flash.path;
    auto r = run_kernel([path] {
        mediavol::start("", path);
        static const u16 kTmp[] = {'t', 'm', 'p'};
        KCHECK(!is_error_ptr(ramfs_mkdir(kTmp, 3)));
        // RAM: created in its directory when writing, read back with the RAM file system's calls.
        VeltraFile* f = open("ramfs/tmp/rec.amr", "w");
        KCHECK(veltra_file_is_open(f) && f->kind == VFILE_RAM && f->skip_check == 1);
        KCHECK(write_all(f, pattern(9000, 5), 1000));
        KCHECK(veltra_file_seek(f, -1, 0) == -1 && veltra_file_tell(f) == 9000);
        KCHECK(veltra_file_close(f) == 0);
        static const u16 kRec[] = {'t', 'm', 'p', '/', 'r', 'e', 'c', '.', 'a', 'm', 'r'};
        RamfsNode* node = ramfs_lookup(ramfs_root(), kRec, 11);
        KCHECK(!is_error_ptr(node) && ramfs_node_size(node) == 9000);
        RamfsFile* rf = ramfs_open(node, kRamfsModeRead);
        std::string got(9000, 0);
        KCHECK(ramfs_read(rf, got.data(), 9000) == 9000 && got == pattern(9000, 5));
        ramfs_close(rf);
        ramfs_unref(node);
        // A missing file for reading, a missing directory.
        f = open("ramfs/tmp/none.amr", "r");
        KCHECK(ptr_word(f) == kRamfsNotFound);
        f = open("ramfs/nodir/x.amr", "w");
        KCHECK(!veltra_file_is_open(f) && f != nullptr);
        // Flash: "ffs0" is volume 0; append, "w+", and the kernel's own reads.
        f = open("ffs0/clip.3gp", "w+");
        KCHECK(veltra_file_is_open(f) && f->kind == VFILE_FFS && f->skip_check == 0);
        KCHECK(write_all(f, pattern(20000, 6), 400));
        KCHECK(veltra_file_seek(f, 100, 0) == 0);
        std::string back(50, 0);
        KCHECK(veltra_file_read(back.data(), 1, 50, f) == 50 &&
               back == pattern(20000, 6).substr(100, 50));
        KCHECK(veltra_file_seek(f, -1, 1) == 0 && veltra_file_tell(f) == 149);
        KCHECK(veltra_file_seek(f, -150, 1) == -1 && veltra_file_seek(f, -20001, 2) == -1);
        KCHECK(veltra_file_close(f) == 0);
        f = open("ffs0/clip.3gp", "a");
        KCHECK(veltra_file_is_open(f) && veltra_file_tell(f) == 20000);
        KCHECK(write_all(f, "tail", 4) && veltra_file_close(f) == 0);
        KCHECK(ffstest::get(0, "/clip.3gp") == pattern(20000, 6) + "tail");
        Wide clip("ffs0/clip.3gp");
        KCHECK(veltra_file_delete(clip.units, clip.length) == 0);
        KCHECK(ffs_exists(0, "/clip.3gp") == 0);
        // Not media paths.
        KCHECK(open("sd/clip.3gp", "r") == nullptr && open("ffs/clip.3gp", "r") == nullptr);
        KCHECK(open("ffsx/clip.3gp", "r") == nullptr && open("ram/x", "r") == nullptr);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("tmp/none.amr\" (12 characters)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("File not found (no such file or directory): /ramfs/tmp/none.amr"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Directory not found ("), std::string::npos) << r.output;
}

// Lengths from outside are checked before anything is made from them.
TEST_F(MediaFile, BadLengthsAreRefused) {
    std::string img = card.image;
    auto r = run_kernel([img] {
        mediavol::start(img);
        Wide w("cf0/x.bin");
        KCHECK(veltra_file_open(w.units, -1, "w", false) == nullptr);
        KCHECK(veltra_file_open(w.units, s32(0x80000006), "w", false) == nullptr);
        KCHECK(veltra_file_open(w.units, 0x7FFFFFFA, "w", false) == nullptr);
        KCHECK(veltra_file_open(w.units, VFILE_PATH_MAX + 1, "w", false) == nullptr);
        KCHECK(veltra_file_delete(w.units, -3) == VFILE_E_NOT_FOUND);
        VeltraFile* f = veltra_file_open(w.units, w.length, "w", false);
        KCHECK(veltra_file_is_open(f));
        char b[16] = "0123456789";
        // size × count beyond 32 bits: 0 elements, nothing written.
        KCHECK(veltra_file_write(b, 0x10000, 0x10001, f) == 0);
        KCHECK(veltra_file_write(b, 0x80000000u, 2, f) == 0);
        KCHECK(veltra_file_read(b, 0x10000, 0x10000, f) == 0);
        KCHECK(veltra_file_tell(f) == 0);
        KCHECK(veltra_file_write(b, 2, 5, f) == 5 && veltra_file_tell(f) == 10);
        KCHECK(veltra_file_close(f) == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(card.get("/x.bin"), "0123456789");
}

// Fills the volume until writing 16 KiB more would leave less than the mark plus one write.
void fill_fat(u32 leave) {
    Wide w("cf0/filler.bin");
    VeltraFile* f = veltra_file_open(w.units, w.length, "w", false);
    f->skip_check = 1;
    static char block[32768];
    for (;;) {
        u64 free = u64(fat_volume_free_clusters(static_cast<FatEntry*>(f->handle))) *
                   fat_volume_cluster_bytes(static_cast<FatEntry*>(f->handle));
        if (free <= leave) break;
        u32 n = u32(std::min<u64>(sizeof block, free - leave));
        KCHECK(veltra_file_write(block, 1, n, f) == n);
    }
    veltra_file_close(f);
}

void fill_ffs(u32 leave) {
    FfsFile* f = ffs_open(0, "/filler.bin", "w");
    static char block[32768];
    for (;;) {
        u64 total, free, used;
        KCHECK(ffs_space(0, &total, &free, &used) == 0);
        if (free <= leave) break;
        u32 n = u32(std::min<u64>(sizeof block, free - leave));
        if (ffs_write(block, 1, n, f) != n) break;
    }
    ffs_close(f);
}

// Writes 1000-byte pieces until one is refused: the bytes taken.
u32 write_until_refused(const char* path, const char* mode) {
    VeltraFile* f = open(path, mode);
    KCHECK(veltra_file_is_open(f));
    static char piece[1000];
    u32 taken = 0;
    while (taken < 200000 && veltra_file_write(piece, 1, sizeof piece, f) == sizeof piece)
        taken += sizeof piece;
    veltra_file_close(f);
    return taken;
}

TEST_F(MediaFile, HighWaterMarkHoldsForEveryWritingMode) {
    ffstest::ScratchImage flash;
    std::string img = card.image, path = flash.path;
    auto r = run_kernel([img, path] {
        mediavol::start(img, path);
        // Room for 40000 bytes above the mark: a check comes after every 17 pieces (more than
        // 16384 bytes), so a file gets below the mark by less than one interval, never to the end.
        fill_fat(VFILE_HIGH_WATER_MARK + 40000);
        fill_ffs(VFILE_HIGH_WATER_MARK + 40000);
        veltra_file_highwatermark_reset();
        // The flash volume: "w" and "w+" are held like appends.
        KCHECK(write_until_refused("ffs0/w.bin", "w") < 60000);
        KCHECK(write_until_refused("ffs0/wplus.bin", "w+") < 17000);
        KCHECK(write_until_refused("ffs0/w.bin", "a") < 17000);
        // The FAT volume, every mode that writes.
        u32 fat_w = write_until_refused("cf0/w.bin", "w");
        KCHECK(fat_w >= 17000 && fat_w < 60000);
        KCHECK(write_until_refused("cf0/r.bin", "w+") < 17000);
        KCHECK(write_until_refused("cf0/w.bin", "a") < 17000);
        // The RAM file system is not held.
        KCHECK(write_until_refused("ramfs/big.bin", "w") == 200000);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("watermark_check_failed: volume would have "), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("; WaterMark 524288"), std::string::npos) << r.output;
}

// The first check of a slot comes only after more than 16384 bytes: a nearly full volume takes
// exactly 16384 bytes before the first refusal.
TEST_F(MediaFile, FirstCheckAfterTheInterval) {
    std::string img = card.image;
    auto r = run_kernel([img] {
        mediavol::start(img);
        fill_fat(VFILE_HIGH_WATER_MARK);
        veltra_file_highwatermark_reset();
        VeltraFile* f = open("cf0/edge.bin", "w");
        static char piece[4096];
        for (int i = 0; i < 4; i++)
            KCHECK(veltra_file_write(piece, 1, 4096, f) == 4096);
        KCHECK(veltra_file_write(piece, 1, 1, f) == 0);
        KCHECK(f->direct_writes == 4 && f->bytes_written == 16384 && f->write_calls == 5);
        veltra_file_close(f);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
