// The asynchronous media file writer and the media log file on the FAT volume of an SD card
// image: buffers gathered and queued as a recording's writes need, the same file as direct
// writes (read back by mtools), failures that fail later writes and flushes, and "pvdebug.log"
// created, appended to and cut at its buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "kits/mediakit/kit_log.h"
#include "ruda/port/fat/fat.h"
#include "ruda/pvmedia/file/veltra_file.h"
#include "tests/media/media_volumes.h"

using mediavol::Card;
using mediavol::pattern;
using mediavol::Wide;
using sim::testing::run_kernel;

namespace {

VeltraFile* open(const char* path, const char* mode, bool writer) {
    Wide w(path);
    return veltra_file_open(w.units, w.length, mode, writer);
}

class MediaWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!mediavol::have_tools())
            FAIL() << "mtools or dosfstools missing: ./handset setup installs them";
        ASSERT_TRUE(card.ok);
    }
    Card card;
};

TEST_F(MediaWriter, SmallWritesGatherAndLargeOnesKeepOrder) {
    std::string img = card.image;
    auto r = run_kernel([img] {
        mediavol::start(img);
        VeltraFile* f = open("cf0/gather.bin", "w", true);
        KCHECK(veltra_file_is_open(f) && f->writer);
        std::string data = pattern(4080 + 40 + 300, 7);
        for (int i = 0; i < 102; i++)
            KCHECK(veltra_file_write(data.data() + 40 * i, 40, 1, f) == 1);
        VeltraWriterCounts c = veltra_writer_counts(f->writer);
        KCHECK(c.pending_length == 4080 && c.last_serial_used == 1);
        // The 103rd does not fit: the full buffer is queued and a second one starts.
        KCHECK(veltra_file_write(data.data() + 4080, 1, 40, f) == 40);
        c = veltra_writer_counts(f->writer);
        KCHECK(c.pending_length == 40 && c.last_serial_used == 2);
        // 300 bytes: the pending buffer goes first, then a buffer of exactly 300 bytes.
        KCHECK(veltra_file_write(data.data() + 4120, 300, 1, f) == 1);
        c = veltra_writer_counts(f->writer);
        KCHECK(c.pending_length == 0 && c.last_serial_used == 3);
        KCHECK(veltra_file_flush(f) == 0);
        c = veltra_writer_counts(f->writer);
        KCHECK(c.last_serial_written == 4 && c.in_use == 0 && c.failed == 0);
        // The three buffers waited in the queue (the writer thread runs below this one), so
        // the file got them in one write.
        KCHECK(f->direct_writes == 1 && f->bytes_written == 4420 && f->write_calls == 104);
        KCHECK(veltra_file_close(f) == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(card.get("/gather.bin"), pattern(4420, 7));
    EXPECT_EQ(r.output.find("serial"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("not written"), std::string::npos) << r.output;
}

// Buffers waiting in the queue reach the file together, streamed into writes of 32 KiB (a
// buffer larger than that is split across them), and a flush ends the gathering with what is
// left; the file holds every byte in order.
TEST_F(MediaWriter, WaitingBuffersGatherUpTo32KiB) {
    std::string img = card.image;
    const u32 sizes[] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000,
                         1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 20000, 40000,
                         300,  300,  300};
    u32 total = 0;
    for (u32 n : sizes)
        total += n;
    auto r = run_kernel([img, sizes, total] {
        mediavol::start(img);
        VeltraFile* f = open("cf0/gathered.bin", "w", true);
        KCHECK(veltra_file_is_open(f) && f->writer);
        std::string data = pattern(total + 600, 11);
        u32 at = 0;
        for (u32 n : sizes) {
            KCHECK(veltra_file_write(data.data() + at, 1, n, f) == n);
            at += n;
        }
        KCHECK(veltra_writer_counts(f->writer).last_serial_used == 25);
        KCHECK(veltra_file_flush(f) == 0);
        // 80900 bytes: two writes of 32768, then the 15364 left at the flush.
        KCHECK(f->direct_writes == 3 && f->bytes_written == s32(total));
        KCHECK(veltra_file_write(data.data() + at, 1, 300, f) == 300);
        KCHECK(veltra_file_flush(f) == 0);
        KCHECK(veltra_file_write(data.data() + at + 300, 1, 300, f) == 300);
        KCHECK(veltra_file_flush(f) == 0);
        KCHECK(f->direct_writes == 5);
        VeltraWriterCounts c = veltra_writer_counts(f->writer);
        KCHECK(c.last_serial_written == c.last_serial_used && c.in_use == 0 && c.failed == 0);
        KCHECK(veltra_file_close(f) == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_TRUE(card.get("/gathered.bin") == pattern(total + 600, 11));
    EXPECT_EQ(r.output.find("serial"), std::string::npos) << r.output;
    EXPECT_EQ(card.fsck(), 0);
}

// A recording's small writes waiting in the queue reach the card as whole sectors, each data
// sector written once: no write ends inside a sector that the next one must write again.
// Checked twice, from the start of the file and from a flush that left a sector half full.
TEST_F(MediaWriter, WaitingWritesReachTheCardAsWholeSectors) {
    std::string img = card.image;
    auto r = run_kernel([img] {
        mediavol::start(img);
        VeltraFile* f = open("cf0/sectors.bin", "w", true);
        KCHECK(veltra_file_is_open(f) && f->writer);
        std::string data = pattern(300000, 5);
        std::mt19937 rng(78);
        u32 at = 0;
        // Blocks the card took for the writes up to a flush (the FAT and directory wait for
        // the close), against the sectors the flush's data touches.
        auto segment = [&](u32 bytes) {
            u32 before = sim::sd_card_state().blocks_written, first = at / 512;
            for (u32 end = at + bytes; at < end;) {
                u32 n = 40 + rng() % 361;
                if (n > end - at) n = end - at;
                KCHECK(veltra_file_write(data.data() + at, 1, n, f) == n);
                at += n;
            }
            KCHECK(veltra_file_flush(f) == 0);
            return std::pair<u32, u32>(sim::sd_card_state().blocks_written - before,
                                       (at + 511) / 512 - first);
        };
        auto [written, sectors] = segment(150000 + 100);
        KCHECK(written == sectors);
        std::tie(written, sectors) = segment(149900);
        KCHECK(written == sectors);
        KCHECK(veltra_file_close(f) == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_TRUE(card.get("/sectors.bin") == pattern(300000, 5));
    EXPECT_EQ(card.fsck(), 0);
}

// A seeded mix of 1- to 2000-byte writes (most of them 40 to 400 bytes) with flushes and seeks
// through the writer, and the same operations made directly on a second file.
TEST_F(MediaWriter, RandomMixMatchesDirectWrites) {
    std::string img = card.image;
    auto r = run_kernel([img] {
        mediavol::start(img);
        VeltraFile* a = open("cf0/async.bin", "w", true);
        VeltraFile* b = open("cf0/direct.bin", "w", false);
        KCHECK(veltra_file_is_open(a) && veltra_file_is_open(b) && a->writer && !b->writer);
        std::mt19937 rng(20261219);
        std::string data = pattern(2000, 8);
        for (int i = 0; i < 3000; i++) {
            u32 pick = rng() % 100;
            if (pick < 2) {
                KCHECK(veltra_file_flush(a) == 0 && veltra_file_flush(b) == 0);
            } else if (pick < 3) {
                // A header rewrite, as a recording does at its end.
                s32 at = s32(rng() % 1000);
                KCHECK(veltra_file_seek(a, at, 0) == 0 && veltra_file_seek(b, at, 0) == 0);
                KCHECK(veltra_file_write("HDR!", 1, 4, a) == 4 &&
                       veltra_file_write("HDR!", 1, 4, b) == 4);
                KCHECK(veltra_file_seek(a, 0, 2) == 0 && veltra_file_seek(b, 0, 2) == 0);
            } else {
                u32 n = pick < 90 ? 40 + rng() % 361 : 1 + rng() % 2000;
                u32 at = rng() % (2001 - n);
                KCHECK(veltra_file_write(data.data() + at, 1, n, a) == n);
                KCHECK(veltra_file_write(data.data() + at, 1, n, b) == n);
            }
        }
        KCHECK(veltra_file_tell(a) == veltra_file_tell(b));
        KCHECK(veltra_file_close(a) == 0 && veltra_file_close(b) == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string async = card.get("/async.bin"), direct = card.get("/direct.bin");
    EXPECT_GT(direct.size(), 500000u);
    EXPECT_TRUE(async == direct) << async.size() << " vs " << direct.size();
    EXPECT_EQ(card.fsck(), 0);
}

// A write the file system refuses fails the writer: later flushes -1, later writes 0.
TEST_F(MediaWriter, WriteErrorFailsLaterFlushes) {
    std::string img = card.image;
    auto r = run_kernel([img] {
        mediavol::start(img);
        // Fill the card to the high-water mark, so the writer thread's direct write is refused.
        VeltraFile* filler = open("cf0/filler.bin", "w", false);
        filler->skip_check = 1;
        static char block[32768];
        auto* entry = static_cast<FatEntry*>(filler->handle);
        while (u64(fat_volume_free_clusters(entry)) * fat_volume_cluster_bytes(entry) >
               VFILE_HIGH_WATER_MARK)
            KCHECK(veltra_file_write(block, 1, sizeof block, filler) == sizeof block);
        veltra_file_close(filler);
        veltra_file_highwatermark_reset();
        VeltraFile* f = open("cf0/late.bin", "w", true);
        KCHECK(veltra_file_write(block, 1, 20000, f) == 20000); // queued: the caller cannot know
        KCHECK(veltra_file_flush(f) == -1);
        KCHECK(veltra_file_flush(f) == -1);
        KCHECK(veltra_file_write(block, 1, 10, f) == 0);
        KCHECK(veltra_writer_counts(f->writer).failed == 1);
        KCHECK(veltra_file_close(f) == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("writer_thread: write error!"), std::string::npos) << r.output;
}

// Records, buffers and threads that cannot be made: the open fails cleanly, or the writer fails
// (writes 0, flushes -1) and keeps what it had taken.
TEST_F(MediaWriter, AllocationFailuresFailTheWriter) {
    std::string img = card.image;
    auto r = run_kernel([img] {
        mediavol::start(img);
        veltra_writer_fail_thread(true);
        VeltraFile* f = open("cf0/nothread.bin", "w", true);
        KCHECK(ptr_word(f) == VFILE_E_GENERIC);
        veltra_writer_fail_thread(false);
        // The writer record, then the fifth descriptor.
        for (u32 nth : {1u, 6u}) {
            veltra_writer_fail_allocation(nth);
            f = open("cf0/norecord.bin", "w", true);
            KCHECK(ptr_word(f) == VFILE_E_GENERIC);
        }
        veltra_writer_fail_allocation(0);
        f = open("cf0/nobuffer.bin", "w", true);
        KCHECK(veltra_file_is_open(f));
        std::string data = pattern(1000, 9);
        KCHECK(veltra_file_write(data.data(), 1, 600, f) == 600);
        veltra_writer_fail_allocation(1); // the next buffer
        KCHECK(veltra_file_write(data.data() + 600, 1, 100, f) == 0);
        KCHECK(veltra_file_flush(f) == -1);
        KCHECK(veltra_file_write(data.data() + 600, 1, 100, f) == 0);
        KCHECK(veltra_file_close(f) == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("veltra_writer_open_init: cannot create file writer thread!"),
              std::string::npos);
    EXPECT_NE(r.output.find("veltra_writer_open_init: cannot create file writer object!"),
              std::string::npos);
    EXPECT_EQ(card.get("/nobuffer.bin"), pattern(600, 9));
    EXPECT_EQ(card.get("/nothread.bin"), "");
}

TEST_F(MediaWriter, LogFileIsCreatedAppendedAndCut) {
    std::string img = card.image;
    auto r = run_kernel([img] {
        mediavol::start(img);
        fkprint_printf("engine %d started\n", 1);
        KCHECK(fkprint_buffered() == 17);
        fkprint_close(); // creates the file
        fkprint_printf("engine %d stopped\n", 1);
        fkprint_close(); // appends
        // More than half the buffer flushes at once.
        static char line[20000];
        memset(line, 'x', sizeof line - 1);
        fkprint_printf("%s", line);
        KCHECK(fkprint_buffered() == 0);
        // Text beyond the buffer's end is cut.
        static char big[40000];
        memset(big, 'y', sizeof big - 1);
        fkprint_printf("%s", big);
        KCHECK(fkprint_buffered() == 0);
        fkprint_close();
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string log = card.get("/pvdebug.log");
    std::string want = "engine 1 started\nengine 1 stopped\n" + std::string(19999, 'x') +
                       std::string(FKPRINT_BUFFER - 1, 'y');
    EXPECT_EQ(log.size(), want.size());
    EXPECT_TRUE(log == want);
}

// Attached by a person debugging, the kit's log lines go to the media log, not to standard
// output; detached, they go back.
TEST_F(MediaWriter, KitLogAttachedToTheLogFile) {
    std::string img = card.image;
    auto r = run_kernel([img] {
        mediavol::start(img);
        fkprint_attach_kit_log(true);
        kit_log(KIT_LOG_WARNING, "engine", "late by %d ms", 40);
        fkprint_attach_kit_log(false);
        kit_log(KIT_LOG_WARNING, "engine", "on the console");
        fkprint_close();
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(card.get("/pvdebug.log"), "media warning engine: late by 40 ms\n");
    EXPECT_EQ(r.output.find("late by"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("media warning engine: on the console"), std::string::npos) << r.output;
}

TEST(MediaLog, WithoutFatVolumeEachFlushPrintsOnce) {
    auto r = run_kernel([] {
        mediavol::start("");
        fkprint_printf("alpha %s\n", "one");
        fkprint_close();
        fkprint_printf("beta\n");
        fkprint_close();
        fkprint_close(); // nothing buffered: nothing printed
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    auto count = [&](const std::string& s) {
        size_t n = 0;
        for (size_t at = r.output.find(s); at != std::string::npos; at = r.output.find(s, at + 1))
            n++;
        return n;
    };
    EXPECT_EQ(count("alpha one"), 1u) << r.output;
    EXPECT_EQ(count("beta"), 1u) << r.output;
    EXPECT_GE(count("No FAT filesystems present"), 1u) << r.output;
}

} // namespace
