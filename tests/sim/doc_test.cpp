// The DiskOnChip model's page programming through its registers: runs longer than one host
// transfer, programming as the AND of old and new, erases, and power cuts inside a run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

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
