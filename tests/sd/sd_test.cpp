// The SD card from the slot to its files: the card-detect thread, the card's initialisation
// through the host controller and DMA models, the partition scan and FAT mount, transfers
// with command faults, MMC and never-ready cards, removal, suspend and resume.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ruda/omap/3.2/dma-fast-omap/dma_fast.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/port/block/partition.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/sd/sd.h"
#include "ruda/port/time/ticks_convert.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

std::string g_dir;

std::string image(const std::string& name) {
    return g_dir + "/" + name;
}

// A partitioned FAT16 card with "hello.txt" and "Dir/Long Name.bin" made by mtools.
bool make_card(const std::string& path, const char* text) {
    std::string src = g_dir + "/src.txt";
    std::ofstream(src) << text;
    std::string rc = g_dir + "/mtoolsrc";
    std::ofstream(rc) << "drive x: file=\"" << path << "\" offset=1048576\n";
    std::string cmd = std::string(MAKE_SD_IMAGE) + " " + path + " 32 && MTOOLSRC=" + rc +
                      " mcopy " + src + " x:/hello.txt && MTOOLSRC=" + rc + " mmd x:/Dir && " +
                      "MTOOLSRC=" + rc + " mcopy " + src + " 'x:/Dir/Long Name.bin'";
    return system(cmd.c_str()) == 0;
}

class SdTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/sd_test.XXXXXX";
        g_dir = mkdtemp(tmpl);
    }
    static void TearDownTestSuite() { system(("rm -rf " + g_dir).c_str()); }
    void SetUp() override {
        if (system("command -v mcopy >/dev/null && (command -v mkfs.vfat || test -x "
                   "/usr/sbin/mkfs.vfat) >/dev/null"))
            FAIL() << "mtools or dosfstools missing: ./handset setup installs them";
        ASSERT_TRUE(make_card(image("a.img"), "first card\n"));
        ASSERT_TRUE(make_card(image("b.img"), "second card\n"));
    }
};

void wait_ms(u32 ms) {
    sleep_ticks(ticks_from_ms(ms));
}

void start() {
    boot(true);
    dma_init();
    sd_detect_start();
}

// The file's bytes through the default volume, or "" when it cannot be read.
std::string read_file(const char* path) {
    u16 units[64];
    u32 n = 0;
    for (; path[n]; n++)
        units[n] = u8(path[n]);
    FatEntry* e = fat_lookup(nullptr, units, n);
    if (is_error_ptr(e)) return "";
    FatFile* f = fat_entry_open(e, kFatRead);
    fat_entry_put(e);
    if (is_error_ptr(f)) return "";
    char buf[256];
    s32 got = fat_read_upto(f, buf, sizeof buf);
    fat_file_release(f);
    return got > 0 ? std::string(buf, size_t(got)) : "";
}

bool write_file(const char* name, const std::string& text) {
    FatVolume* v = fat_volume_at(0);
    if (!v) return false;
    FatEntry* root = fat_root(v);
    u16 units[64];
    u32 n = 0;
    for (; name[n]; n++)
        units[n] = u8(name[n]);
    FatEntry* e = fat_create(root, units, n);
    fat_entry_put(root);
    if (is_error_ptr(e)) return false;
    FatFile* f = fat_entry_open(e, kFatWrite);
    fat_entry_put(e);
    s32 w = fat_write(f, text.data(), s32(text.size()));
    fat_file_release(f);
    return w == s32(text.size());
}

TEST_F(SdTest, InsertedCardIsMountedReadWrittenAndRemoved) {
    std::string a = image("a.img");
    RunResult r = run_kernel([a] {
        start();
        KCHECK(sim::sd_insert(a.c_str()));
        KCHECK(sd_card_absent() == 0);
        wait_ms(500);
        KCHECK(storage_standin_log()->hd_state == kHdMounted);
        KCHECK(read_file("hello.txt") == "first card\n");
        KCHECK(read_file("Dir/Long Name.bin") == "first card\n");
        KCHECK(sd_card.mmc == 0 && sd_card.bus4 == 1 && sd_card.bus_clock == 25000000);
        KCHECK(sd_card.sector_count == 32 * 2048);
        KCHECK(sd_card.block.media_id(&sd_card.block) != 0);
        KCHECK(write_file("From Handset.txt", std::string(3000, 'h')));
        // A command CRC error and a time-out on the next command are retried.
        sim::sd_fail_next(sim::SdFault::CommandCrc);
        u8 s[512];
        KCHECK(block_read(&sd_card.block, 2048, s) == 0 && s[510] == 0x55);
        sim::sd_fail_next(sim::SdFault::CommandTimeout);
        KCHECK(sd_read(&sd_card, 2049, 1, s) == 0);
        KCHECK(sd_read(&sd_card, sd_card.sector_count - 1, 1, s) == 0);
        KCHECK(sd_read(&sd_card, sd_card.sector_count, 1, s) == kSdBadLba);
        sim::sd_remove();
        wait_ms(500);
        KCHECK(fat_volume_at(0) == nullptr);
        KCHECK(storage_standin_log()->hd_state == kHdNoMedium);
        KCHECK(sd_card.flags == kSdRemoved && sd_card.block.read == nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("SD: card inserted"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("SD: card removed"), std::string::npos) << r.output;
    std::string rc = g_dir + "/mtoolsrc";
    std::ofstream(rc) << "drive x: file=\"" << a << "\" offset=1048576\n";
    EXPECT_EQ(
        system(("MTOOLSRC=" + rc + " mtype 'x:/From Handset.txt' > " + g_dir + "/out").c_str()), 0);
    std::ifstream in(g_dir + "/out");
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(got == std::string(3000, 'h')) << got.size();
    std::string fsck = "dd if=" + a + " of=" + g_dir + "/vol bs=512 skip=2048 status=none && " +
                       "PATH=$PATH:/usr/sbin fsck.fat -n " + g_dir + "/vol >/dev/null";
    EXPECT_EQ(system(fsck.c_str()), 0);
}

TEST_F(SdTest, MultiMediaCardsAndCardsThatNeverGetReady) {
    std::string a = image("a.img");
    RunResult r = run_kernel([a] {
        start();
        KCHECK(sim::sd_insert(a.c_str(), true));
        wait_ms(500);
        KCHECK(sd_card.mmc == 1 && sd_card.rca == 1 && sd_card.bus4 == 0);
        KCHECK(read_file("hello.txt") == "first card\n");
        sim::sd_remove();
        wait_ms(500);
        KCHECK(sim::sd_insert(a.c_str(), false, true));
        wait_ms(2000);
        KCHECK(fat_volume_at(0) == nullptr);
        KCHECK(sd_card.device == nullptr && sd_card.block.read == nullptr);
        KCHECK(!(sd_card.flags & kSdHostPowered));
        // The card whose mount failed is taken out: its removal is reported too.
        sim::sd_remove();
        wait_ms(500);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("SD: SD card not responding to ACMD41"), std::string::npos) << r.output;
    // Every insertion is followed by its removal, in turn.
    std::string events;
    for (size_t at = 0; (at = r.output.find("SD: card ", at)) != std::string::npos; at++)
        events += r.output.compare(at, 16, "SD: card removed") == 0 ? 'R' : 'I';
    EXPECT_EQ(events, "IRIR") << r.output;
}

TEST_F(SdTest, ResumeKeepsTheVolumesOfTheSameCardAndScansAnother) {
    std::string a = image("a.img"), b = image("b.img");
    RunResult r = run_kernel([a, b] {
        start();
        KCHECK(sim::sd_insert(a.c_str()));
        wait_ms(500);
        FatVolume* first = fat_volume_at(0);
        KCHECK(first != nullptr);
        KCHECK(sdcard_statechange(&sd_card, 0) == 0); // the host powered down
        KCHECK(!(sd_card.flags & kSdReady));
        KCHECK(sdcard_statechange(&sd_card, 100) == 0); // and the card initialised again
        KCHECK(read_file("hello.txt") == "first card\n");
        KCHECK(sd_suspend(&sd_card) == 0);
        KCHECK(sd_suspend(&sd_card) == -1); // busy
        KCHECK(sd_resume(&sd_card) == 0);
        KCHECK(fat_volume_at(0) == first);
        KCHECK(read_file("hello.txt") == "first card\n");
        KCHECK(sd_suspend(&sd_card) == 0);
        KCHECK(sim::sd_insert(b.c_str()));
        KCHECK(sd_resume(&sd_card) == 0);
        wait_ms(500);
        KCHECK(read_file("hello.txt") == "second card\n");
        KCHECK(sd_suspend(&sd_card) == 0);
        sim::sd_remove();
        KCHECK(sd_resume(&sd_card) == kSdAbsent);
        KCHECK(fat_volume_at(0) == nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The card is pulled out in the middle of a write: the write fails, the volume goes with the
// card, and the card mounts again afterwards with its other files intact.
TEST_F(SdTest, RemovalDuringAWriteLeavesAMountableCard) {
    std::string a = image("a.img");
    RunResult r = run_kernel([a] {
        start();
        KCHECK(sim::sd_insert(a.c_str()));
        wait_ms(500);
        KCHECK(read_file("hello.txt") == "first card\n");
        sim::sd_remove_after_writes(20);
        KCHECK(!write_file("torn.bin", std::string(64 * 1024, 't')));
        wait_ms(500);
        KCHECK(fat_volume_at(0) == nullptr);
        KCHECK(storage_standin_log()->hd_state == kHdNoMedium);
        KCHECK(sim::sd_insert(a.c_str()));
        wait_ms(500);
        KCHECK(storage_standin_log()->hd_state == kHdMounted);
        KCHECK(read_file("hello.txt") == "first card\n");
        KCHECK(read_file("Dir/Long Name.bin") == "first card\n");
        KCHECK(write_file("after.txt", "again"));
        KCHECK(read_file("after.txt") == "again");
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A controller that never reports a command and a block whose data never reaches the DMA
// channel end in the 2 s command limit and the 1 s DMA limit with a time-out; the host works
// again for the next command, and the card's sectors are as they were.
TEST_F(SdTest, SilentControllerAndStalledDmaEndInTimeOuts) {
    std::string a = image("a.img");
    RunResult r = run_kernel([a] {
        start();
        KCHECK(sim::sd_insert(a.c_str()));
        wait_ms(500);
        KCHECK(storage_standin_log()->hd_state == kHdMounted);
        const u32 sector = 2048 + 100, address = sector * 512;
        u8 before[512], block[512], back[512];
        KCHECK(sd_read(&sd_card, sector, 1, before) == 0);
        for (u32 i = 0; i < 512; i++)
            block[i] = u8(i * 7 + 3);
        enum Op { kCommand, kRead, kWrite };
        const struct {
            sim::SdFault fault;
            Op op;
        } cases[] = {{sim::SdFault::NoAnswer, kCommand},
                     {sim::SdFault::NoAnswer, kRead},
                     {sim::SdFault::NoAnswer, kWrite},
                     {sim::SdFault::DmaStall, kRead},
                     {sim::SdFault::DmaStall, kWrite}};
        SdHost* h = &sd_card.host;
        for (const auto& c : cases) {
            KCHECK(sd_read(&sd_card, sector, 1, back) == 0); // the card in its transfer state
            lock_acquire(&sd_card.lock);
            u8 resp[6];
            auto run = [&] {
                if (c.op == kCommand) return sdhost_cmd(h, 13, u32(sd_card.rca) << 16, resp);
                if (c.op == kRead) return sdhost_read_blocks(h, address, back);
                return sdhost_write_blocks(h, address, block);
            };
            memset(back, 0, sizeof back);
            u32 blocks_written = sim::sd_card_state().blocks_written;
            sim::sd_fail_next(c.fault);
            ErrorCode failed = run();
            ErrorCode again = c.op == kWrite ? 0 : run();
            lock_release(&sd_card.lock);
            out("fault %d op %d: %x then %x\n", int(c.fault), int(c.op), failed, again);
            KCHECK(failed == kSdTimeout);
            KCHECK(again == 0);
            if (c.op == kCommand) KCHECK(resp[0] == 13 && ((resp[3] >> 1) & 0xF) == 4);
            if (c.op == kRead) KCHECK(memcmp(back, before, 512) == 0);
            if (c.op == kWrite) {
                // Nothing reached the card; a write through the driver then does.
                KCHECK(sim::sd_card_state().blocks_written == blocks_written);
                KCHECK(sd_read(&sd_card, sector, 1, back) == 0 && memcmp(back, before, 512) == 0);
                KCHECK(sd_write(&sd_card, sector, 1, block) == 0);
                KCHECK(sd_read(&sd_card, sector, 1, back) == 0 && memcmp(back, block, 512) == 0);
                KCHECK(sd_write(&sd_card, sector, 1, before) == 0);
            }
        }
        KCHECK(read_file("hello.txt") == "first card\n");
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Bytes of count sectors from first, different in every sector and for every salt.
void fill_run(u8* p, u32 first, u32 count, u32 salt) {
    for (u32 i = 0; i < count * 512; i++)
        p[i] = u8((first + i / 512) * 131 + i * 7 + salt * 29);
}

bool image_holds(const std::string& path, u32 first, u32 count, u32 salt) {
    std::vector<u8> want(count * 512), got(count * 512);
    fill_run(want.data(), first, count, salt);
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = fseek(f, long(first) * 512, SEEK_SET) == 0 &&
              fread(got.data(), 1, got.size(), f) == got.size();
    fclose(f);
    return ok && got == want;
}

// Runs of sectors move as multi-block commands (a few commands a run, not one a sector) and
// read back what was written, in the card's image too; a run that reaches past the card's end
// is refused before anything moves; the controller and card model end such a run themselves
// with an error and no block beyond the end; faults in a run are retried.
TEST_F(SdTest, RunsOfSectorsReadBackAndStopAtTheCardsEnd) {
    std::string a = image("a.img");
    const struct {
        u32 first, count;
        bool from_end; // first counted back from the card's end
    } runs[] = {
        {2048 + 300, 2, false}, {2048 + 400, 32, false}, {2048 + 500, 71, false}, {40, 40, true}};
    RunResult r = run_kernel([a, runs] {
        start();
        KCHECK(sim::sd_insert(a.c_str()));
        wait_ms(500);
        KCHECK(storage_standin_log()->hd_state == kHdMounted);
        const u32 n = sd_card.sector_count;
        static u8 data[80 * 512], back[80 * 512];
        for (const auto& run : runs) {
            u32 first = run.from_end ? n - run.first : run.first;
            fill_run(data, first, run.count, 1);
            sim::SdCardState before = sim::sd_card_state();
            KCHECK(block_write_n(&sd_card.block, first, run.count, data) == 0);
            sim::SdCardState after = sim::sd_card_state();
            KCHECK(after.blocks_written - before.blocks_written == run.count);
            // A selection, the run's command and its stop for every run of up to 32 sectors.
            u32 pieces = (run.count + kSdHostRunBlocks - 1) / kSdHostRunBlocks;
            KCHECK(after.commands - before.commands <= 3 * pieces);
            memset(back, 0, sizeof back);
            KCHECK(block_read_n(&sd_card.block, first, run.count, back) == 0);
            KCHECK(memcmp(back, data, run.count * 512) == 0);
            KCHECK(sim::sd_card_state().blocks_read - after.blocks_read == run.count);
        }
        // Past the end: refused, nothing written, the last sectors as they were.
        u8 last[3 * 512];
        KCHECK(sd_read(&sd_card, n - 3, 3, last) == 0);
        fill_run(data, n - 3, 5, 2);
        u32 written = sim::sd_card_state().blocks_written;
        KCHECK(sd_write(&sd_card, n - 3, 5, data) == kSdBadLba);
        KCHECK(sd_read(&sd_card, n - 3, 5, back) == kSdBadLba);
        KCHECK(sd_write(&sd_card, n, 2, data) == kSdBadLba);
        KCHECK(sd_write(&sd_card, 0xFFFFFFFFu, 2, data) == kSdBadLba);
        KCHECK(sim::sd_card_state().blocks_written == written);
        KCHECK(sd_read(&sd_card, n - 3, 3, back) == 0 && memcmp(back, last, sizeof last) == 0);
        // The host layer asked directly for runs crossing the end: the card takes the blocks
        // before it, none beyond, and reports the run as failed; the card works on.
        SdHost* h = &sd_card.host;
        lock_acquire(&sd_card.lock);
        ErrorCode wrote = sdhost_write_run(h, (n - 2) * 512, 4, data);
        sd_card.state = 7;
        lock_release(&sd_card.lock);
        KCHECK(wrote != 0);
        KCHECK(sim::sd_card_state().blocks_written == written + 2);
        KCHECK(sd_read(&sd_card, n - 2, 2, back) == 0 && memcmp(back, data, 2 * 512) == 0);
        lock_acquire(&sd_card.lock);
        memset(back, 0xEE, 4 * 512);
        ErrorCode read = sdhost_read_run(h, (n - 2) * 512, 4, back);
        sd_card.state = 7;
        lock_release(&sd_card.lock);
        KCHECK(read != 0);
        KCHECK(sd_write(&sd_card, n - 3, 3, last) == 0);
        KCHECK(sd_read(&sd_card, n - 3, 3, back) == 0 && memcmp(back, last, sizeof last) == 0);
        // Faults on a run's command or data are retried, and the run still reads back.
        const struct {
            sim::SdFault fault;
            bool write;
        } faults[] = {{sim::SdFault::CommandCrc, true},
                      {sim::SdFault::CommandTimeout, false},
                      {sim::SdFault::DataTimeout, true},
                      {sim::SdFault::DataTimeout, false}};
        u32 salt = 3;
        for (const auto& f : faults) {
            const u32 first = 2048 + 700, count = 40;
            fill_run(data, first, count, salt++);
            if (!f.write) KCHECK(sd_write(&sd_card, first, count, data) == 0);
            sim::sd_fail_next(f.fault);
            memset(back, 0, sizeof back);
            KCHECK((f.write ? sd_write(&sd_card, first, count, data)
                            : sd_read(&sd_card, first, count, back)) == 0);
            if (f.write) KCHECK(sd_read(&sd_card, first, count, back) == 0);
            KCHECK(memcmp(back, data, count * 512) == 0);
        }
        KCHECK(read_file("hello.txt") == "first card\n");
        out("sectors %u\n", n);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    u32 n = u32(strtoul(r.output.substr(r.output.find("sectors ") + 8).c_str(), nullptr, 10));
    for (const auto& run : runs)
        EXPECT_TRUE(image_holds(a, run.from_end ? n - run.first : run.first, run.count, 1));
    // The blocks the card took before its end, and nothing after it: the image keeps its size.
    struct stat st;
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(u64(st.st_size), u64(n) * 512);
}

// A run's DMA channel moves frames only while the card asks for them, not one element more: a
// read reaching the card's end stops after the blocks before the end, and a write whose card is
// pulled out after k blocks stops after k blocks, which are all that reach the image.
TEST_F(SdTest, RunDmaStopsOnTheFrameWhereTheCardStops) {
    std::string a = image("a.img");
    const u32 first = 2048 + 900, pulled_after = 3;
    RunResult r = run_kernel([a, first] {
        start();
        KCHECK(sim::sd_insert(a.c_str()));
        wait_ms(500);
        KCHECK(storage_standin_log()->hd_state == kHdMounted);
        const u32 n = sd_card.sector_count;
        SdHost* h = &sd_card.host;
        static u8 data[8 * 512], back[8 * 512];
        lock_acquire(&sd_card.lock);
        ErrorCode read = sdhost_read_run(h, (n - 2) * 512, 4, back);
        sd_card.state = 7;
        lock_release(&sd_card.lock);
        KCHECK(read != 0);
        sim::DmaChannelState rx = sim::dma_channel_state(h->rx_channel);
        out("rx moved %u blocks %u\n", rx.elements_moved, rx.blocks_done);
        KCHECK(rx.elements_moved == 2 * 256);
        fill_run(data, first, 8, 5);
        u32 blocks = sim::dma_channel_state(h->tx_channel).blocks_done;
        sim::sd_remove_after_writes(pulled_after);
        lock_acquire(&sd_card.lock);
        ErrorCode wrote = sdhost_write_run(h, first * 512, 8, data);
        lock_release(&sd_card.lock);
        KCHECK(wrote != 0);
        sim::DmaChannelState tx = sim::dma_channel_state(h->tx_channel);
        out("tx moved %u blocks %u\n", tx.elements_moved, tx.blocks_done);
        KCHECK(tx.elements_moved == pulled_after * 256);
        KCHECK(tx.blocks_done == blocks);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_TRUE(image_holds(a, first, pulled_after, 5));
    EXPECT_FALSE(image_holds(a, first + pulled_after, 1, 5));
}

// Reads that include one sector fail a given number of times ("sd fail-reads SECTOR COUNT",
// armed at power-on by --sd-fail-reads): the driver's three tries of a read, then of a run over
// it, use the count up; other sectors read all along.
TEST_F(SdTest, ReadsOfAFailingSectorTimeOutSoManyTimes) {
    std::string a = image("a.img");
    RunResult r = run_kernel([a] {
        start();
        KCHECK(sim::sd_insert(a.c_str()));
        wait_ms(500);
        KCHECK(storage_standin_log()->hd_state == kHdMounted);
        const u32 bad = 2048 + 1200;
        static u8 data[8 * 512], back[8 * 512];
        fill_run(data, bad - 2, 8, 7);
        KCHECK(sd_write(&sd_card, bad - 2, 8, data) == 0);
        KCHECK(sim::control_command("sd fail-reads " + std::to_string(bad) + " 4") == "ok");
        KCHECK(sd_read(&sd_card, bad + 1, 1, back) == 0);         // another sector
        KCHECK(memcmp(back, data + 3 * 512, 512) == 0);
        KCHECK(sd_read(&sd_card, bad, 1, back) == kSdTimeout);    // three tries fail
        memset(back, 0, sizeof back);
        KCHECK(sd_read(&sd_card, bad - 2, 8, back) == 0);         // one more, then the run
        KCHECK(memcmp(back, data, sizeof data) == 0);
        KCHECK(sd_read(&sd_card, bad, 1, back) == 0);
        KCHECK(memcmp(back, data + 2 * 512, 512) == 0);
        const char* refused[] = {"sd fail-reads", "sd fail-reads 5", "sd fail-reads x 1",
                                 "sd fail-reads 5 y", "sd fail-reads 5 1 2"};
        for (const char* line : refused)
            KCHECK(sim::control_command(line).rfind("error", 0) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The control socket's verbs reach the model; bad ones are refused with a reason.
TEST_F(SdTest, ControlVerbs) {
    std::string a = image("a.img");
    RunResult r = run_kernel([a] {
        start();
        KCHECK(sim::control_command("sd insert " + a) == "ok");
        wait_ms(500);
        KCHECK(read_file("hello.txt") == "first card\n");
        KCHECK(sim::control_command("sd status").rfind("ok present state 4", 0) == 0);
        KCHECK(sim::control_command("sd fail crc") == "ok");
        KCHECK(sim::control_command("sd fail sparks").rfind("error", 0) == 0);
        KCHECK(sim::control_command("sd insert /nonexistent").rfind("error", 0) == 0);
        KCHECK(sim::control_command("toaster on").rfind("error control: 'toaster' not understood", 0) == 0);
        KCHECK(sim::control_command("sd remove") == "ok");
        wait_ms(500);
        KCHECK(fat_volume_at(0) == nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(SdHost, ClockSteps) {
    RunResult r = run_kernel([] {
        boot(true);
        SdHost h{};
        h.base = dev_base(DEV_7800);
        KCHECK(sdhost_setclock(&h, 25000000) == 24000000 && h.divider == 2);
        KCHECK(sdhost_setclock(&h, 20000000) == 16000000 && h.divider == 3);
        KCHECK(sdhost_setclock(&h, 1000000) == 400000 && h.divider == 120);
        KCHECK(sdhost_setclock(&h, 100000) == 0 && h.divider == 120);
        KCHECK(sd_tran_speed_rate(0x32) == 25000000);
        KCHECK(sd_tran_speed_rate(0x02) == 0); // value code 0
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Dma, ChannelsAndIndexes) {
    RunResult r = run_kernel([] {
        boot(true);
        dma_init();
        u32 ch;
        s32 line;
        for (u32 i = 0; i < 14; i++) {
            dma_alloc_channel(&ch, &line);
            KCHECK(ch == i + 2);
            KCHECK(line == s32(i < 4 ? 21 + i : 85 + i - 4));
        }
        dma_alloc_channel(&ch, &line);
        KCHECK(ch == 0 && line == -1);
        dma_free_channel(7);
        dma_alloc_channel(&ch, &line);
        KCHECK(ch == 7);
        dma_configure(7, 0, DMA_DATA_16, 0, 0, 0, 0, 0, 0);
        dma_set_src_index(7, 1, 1);
        KCHECK(reg_read16(dma_channel_reg(7, DMA_CSEI)) == 1);
        dma_set_src_index(7, 2, 1);
        KCHECK(reg_read16(dma_channel_reg(7, DMA_CSEI)) == 3);
        // A memory-to-memory block without a request line moves at once and ends with CSR
        // bit 5; every second 16-bit element with an element index of 2.
        u16* src = static_cast<u16*>(emalloc(64));
        u16* dst = static_cast<u16*>(emallocz(64));
        for (u32 i = 0; i < 32; i++)
            src[i] = u16(i + 100);
        dma_set_counts(7, 2, 4);
        dma_set_src(7, src, 64);
        dma_set_dst(7, dst, 64);
        dma_start(7);
        KCHECK(dma_status(7) & DMA_CSR_BLOCK);
        out("dst %u %u %u %u %u %u\n", dst[0], dst[1], dst[3], dst[4], dst[7], dst[8]);
        KCHECK(dst[0] == 100 && dst[1] == 102 && dst[3] == 106 && dst[4] == 107 && dst[7] == 113);
        KCHECK(dst[8] == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace

namespace {

// The register dump names every channel register with its value, then the camera interface's
// registers and the fast chain's counts.
TEST(Dma, DumpNamesEveryRegister) {
    RunResult r = run_kernel([] {
        boot(true);
        dma_init();
        dma_configure(9, u16(22 | DMA_CCR_FRAME_SYNC), DMA_DATA_16, 3, 0, 0, 0, 0, 0);
        dma_set_counts(9, 16, 16);
        dma_set_dst_index(9, 2, 1);
        reg_write16(dma_channel_reg(9, DMA_CSSA_L), 0x7820);
        reg_write16(dma_channel_reg(9, DMA_CSSA_U), 0xFFFB);
        out("<dump>\n");
        dma_dump(9);
        out("</dump>\n");
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    size_t from = r.output.find("<dump>\n"), to = r.output.find("</dump>");
    ASSERT_NE(from, std::string::npos) << r.output;
    ASSERT_NE(to, std::string::npos) << r.output;
    std::string dump = r.output.substr(from + 7, to - from - 7);
    dump.erase(std::remove(dump.begin(), dump.end(), '\r'), dump.end()); // the channel's line ends
    const char* want[] = {"csdp  =     0xd\n",   "ccr   =     0xf436\n", "cicr  =     0x23\n",
                          "csr   =     0x0\n",   "cssa_l =    0x7820\n", "cssa_u =    0xfffb\n",
                          "cen   =     0x10\n",  "cfn   =     0x10\n",   "csei  =     0x1\n",
                          "cdei  =     0x3\n",   "cdfi  =     0x1\n",    "lch   =     0x2\n",
                          "ccden =     0x0\n\n", "mode      0x",         "it_status 0x",
                          "counter   0x",        "ctrlclock 0x",         "status    0x",
                          "gpio      0x",        "n_irqs = 0; n_ctx = 0\n"};
    size_t at = 0;
    for (const char* line : want) {
        size_t found = dump.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " in\n" << dump;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 19 + 1 + 6 + 1 + 1) << dump;
}

} // namespace
