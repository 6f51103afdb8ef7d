// The DiskOnChip model's page programming through its registers: runs longer than one host
// transfer, programming as the AND of old and new, erases, and power cuts inside a run; its reads
// of what was written through it or beside it, and past the file's end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kits/flashkit/doc_regs.h"
#include "ruda/arm/regs.h"
#include "ruda/omap/board/board_regs.h"
#include "sim/devices/devices.h"
#include "sim/testing/harness.h"
#include "tests/ffs/ffs_fixture.h"

using namespace sim::testing;

namespace {

constexpr u32 kPages = 300; // several host transfers
constexpr u64 kPart1 = DOC_PART_START[1];
alignas(16) u8 g_buf[kPages * 512];

u32 command(u32 cmd, u32 sector, u32 count) {
    reg_write32(regblock::doc_window.phys + DOC_PARTITION, 1);
    reg_write32(regblock::doc_window.phys + DOC_SECTOR, sector);
    reg_write32(regblock::doc_window.phys + DOC_COUNT, count);
    reg_write32(regblock::doc_window.phys + DOC_BUFFER, ptr_word(g_buf));
    reg_write32(regblock::doc_window.phys + DOC_COMMAND, cmd);
    return reg_read32(regblock::doc_window.phys + DOC_STATUS);
}

struct Recorded {
    std::vector<u64> offsets;
    std::vector<u8> bytes;
    static void record(uint64_t offset, const uint8_t* page, void* self) {
        auto* r = static_cast<Recorded*>(self);
        r->offsets.push_back(offset);
        r->bytes.insert(r->bytes.end(), page, page + 512);
    }
};

std::string g_path;

std::vector<u8> file_bytes(u64 offset, u32 len) {
    std::vector<u8> b(len);
    int fd = open(g_path.c_str(), O_RDONLY);
    if (fd < 0 || pread(fd, b.data(), len, off_t(offset)) != ssize_t(len)) fail("read back");
    close(fd);
    return b;
}

u8 pattern(u32 round, u32 i) {
    return u8((i * 37 + round * 101) ^ (i >> 9));
}

} // namespace

TEST(SimDoc, ProgramsRunsAsTheAndOfOldAndNewAndStopsExactlyAtAPowerCut) {
    ffstest::ScratchImage img;
    g_path = img.path;
    RunResult r = run_kernel([] {
        sim::doc_attach(g_path.c_str());
        constexpr u32 kSector = 10;
        const u64 at = kPart1 + kSector * 512;
        std::vector<u8> expect(kPages * 512, 0xFF);
        KCHECK(command(DOC_CMD_ERASE, kSector, kPages) == DOC_OK);
        KCHECK(file_bytes(at, kPages * 512) == expect);
        // Each case programs all pages of the run; cut: pages that reach the file before the
        // power goes (-1: no cut).
        struct Case {
            u32 round;
            long cut;
        };
        const Case cases[] = {{1, -1}, {2, -1}, {3, 70}, {4, 64}, {5, 0}};
        for (const Case& c : cases) {
            for (u32 i = 0; i < kPages * 512; i++)
                g_buf[i] = pattern(c.round, i);
            Recorded rec;
            sim::doc_record_writes(Recorded::record, &rec);
            sim::doc_power_cut_after(c.cut);
            long before = sim::doc_page_writes();
            u32 st = command(DOC_CMD_WRITE, kSector, kPages);
            sim::doc_power_cut_after(-1);
            sim::doc_record_writes(nullptr, nullptr);
            u32 reached = c.cut < 0 ? kPages : u32(c.cut);
            if (st != (c.cut < 0 ? DOC_OK : DOC_IO_ERROR)) fail("round %u: status %u", c.round, st);
            for (u32 i = 0; i < reached * 512; i++)
                expect[i] &= pattern(c.round, i);
            if (file_bytes(at, kPages * 512) != expect) fail("round %u: the file differs", c.round);
            if (sim::doc_page_writes() - before != long(reached) || rec.offsets.size() != reached)
                fail("round %u: %ld pages counted, %zu recorded, %u written", c.round,
                     sim::doc_page_writes() - before, rec.offsets.size(), reached);
            for (u32 k = 0; k < reached; k++)
                if (rec.offsets[k] != at + 512 * k ||
                    memcmp(&rec.bytes[512 * k], &expect[512 * k], 512) != 0)
                    fail("round %u: page %u recorded wrongly", c.round, k);
        }
        // A cut with nothing left fails an erase too and leaves the file as it was.
        sim::doc_power_cut_after(0);
        KCHECK(command(DOC_CMD_ERASE, kSector, kPages) == DOC_IO_ERROR);
        sim::doc_power_cut_after(-1);
        KCHECK(file_bytes(at, kPages * 512) == expect);
        KCHECK(command(DOC_CMD_ERASE, kSector, kPages) == DOC_OK);
        KCHECK(file_bytes(at, kPages * 512) == std::vector<u8>(kPages * 512, 0xFF));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

void put_file(u64 offset, const std::vector<u8>& bytes) {
    int fd = open(g_path.c_str(), O_WRONLY);
    if (fd < 0 || pwrite(fd, bytes.data(), bytes.size(), off_t(offset)) != ssize_t(bytes.size()))
        fail("write beside the model");
    close(fd);
}

std::vector<u8> model_read(u32 sector, u32 count) {
    memset(g_buf, 0x5A, sizeof g_buf);
    if (command(DOC_CMD_READ, sector, count) != DOC_OK) fail("read of %u at %u", count, sector);
    return std::vector<u8>(g_buf, g_buf + count * 512);
}

} // namespace

// An image whose file ends 100 pages into the first volume: reads inside it return the file's
// bytes, also those written after the model opened it (through it or beside it); the pages past
// the file's end read erased until programmed, and then hold what was programmed.
TEST(SimDoc, ReadsReturnTheFilesLatestBytesAndErasedPagesPastItsEnd) {
    char tmpl[] = "/tmp/doc-read-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    g_path = tmpl;
    std::vector<u8> start(kPart1 + 100 * 512);
    for (size_t i = 0; i < start.size(); i++)
        start[i] = u8(i * 7 + (i >> 9));
    ASSERT_EQ(write(fd, start.data(), start.size()), ssize_t(start.size()));
    close(fd);
    RunResult r = run_kernel([] {
        sim::doc_attach(g_path.c_str());
        std::vector<u8> expect = file_bytes(kPart1, 100 * 512);
        KCHECK(model_read(0, 100) == expect);
        // Beside the model, then through it (programming ANDs).
        std::vector<u8> beside(20 * 512);
        for (size_t i = 0; i < beside.size(); i++)
            beside[i] = u8(i * 13 + 1);
        put_file(kPart1 + 10 * 512, beside);
        std::copy(beside.begin(), beside.end(), expect.begin() + 10 * 512);
        KCHECK(model_read(0, 100) == expect);
        for (u32 i = 0; i < 30 * 512; i++)
            g_buf[i] = pattern(7, i);
        KCHECK(command(DOC_CMD_WRITE, 40, 30) == DOC_OK);
        for (u32 i = 0; i < 30 * 512; i++)
            expect[40 * 512 + i] &= pattern(7, i);
        KCHECK(model_read(0, 100) == expect);
        // Across the file's end and past it: erased.
        std::vector<u8> across = model_read(90, 20);
        KCHECK(std::equal(across.begin(), across.begin() + 10 * 512, expect.begin() + 90 * 512));
        KCHECK(
            std::all_of(across.begin() + 10 * 512, across.end(), [](u8 b) { return b == 0xFF; }));
        // Programmed past the end: the file grows, and reads across the old end find it.
        for (u32 i = 0; i < 20 * 512; i++)
            g_buf[i] = pattern(8, i);
        KCHECK(command(DOC_CMD_WRITE, 95, 20) == DOC_OK);
        std::vector<u8> grown = model_read(90, 30);
        for (u32 i = 0; i < 30 * 512; i++) {
            u8 want = i < 5 * 512    ? expect[90 * 512 + i]
                      : i < 10 * 512 ? u8(expect[90 * 512 + i] & pattern(8, i - 5 * 512))
                      : i < 25 * 512 ? pattern(8, i - 5 * 512)
                                     : u8(0xFF);
            if (grown[i] != want) fail("byte %u past sector 90: %#x, not %#x", i, grown[i], want);
        }
        KCHECK(file_bytes(kPart1 + 100 * 512, 15 * 512) ==
               std::vector<u8>(grown.begin() + 10 * 512, grown.begin() + 25 * 512));
        sim::doc_attach(nullptr);
        return 0;
    });
    unlink(tmpl);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
