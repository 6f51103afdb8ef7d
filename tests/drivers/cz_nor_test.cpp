// The compressed page reader over NOR flash: a compressed page written across two erase blocks of
// a simulated NOR bank reads back whole and inflates to the page; a range past the flash stops
// the system.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "ruda/arm/paging/vmipaging.h"
#include "ruda/omap/3.2/cz/cz_reader.h"
#include "ruda/port/flash/flash.h"
#include "sim/testing/harness.h"
#include "tests/flash/cfi_driver.h"
#include "tests/support/kernel_boot.h"

using namespace sim::testing;

namespace {

CfiBankConfig bank_config() {
    CfiBankConfig c;
    c.chip_bytes = 2;
    c.chips = 1;
    c.size_log = 19; // 512 KB
    c.regions = {{4, 0x10000}, {2, 0x20000}};
    return c;
}

// Writes length bytes at a linear offset of the flash, block by block.
void write_linear(FlashDevice* d, u32 offset, const u8* data, u32 length) {
    u32 base = 0;
    for (u32 k = 0; length && k < flash_partition_count(d); k++) {
        FlashPartition* b = flash_partition(d, k);
        if (offset < base + b->size) {
            u32 within = offset - base, n = b->size - within < length ? b->size - within : length;
            KCHECK(flash_write(b, within, data, n) == 0);
            data += n, offset += n, length -= n;
        }
        base += b->size;
    }
    KCHECK(length == 0);
}

} // namespace

TEST(CzNor, PageAcrossTwoBlocksInflates) {
    auto r = run_kernel([] {
        boot_memory();
        CfiBank* bank;
        FlashDevice* d = cfi_probe(&bank, bank_config());
        KCHECK(d && flash_partition_count(d) == 6);
        static u8 page[4096], packed[6000], out[4096];
        for (u32 i = 0; i < sizeof page; i++)
            page[i] = u8(i % 251 * (i / 512 + 1));
        uLongf packed_len = sizeof packed;
        KCHECK(compress2(packed, &packed_len, page, sizeof page, 9) == Z_OK);
        // The compressed image starts at 0x40000 (block 4); this page ends 100 bytes into block 5.
        u32 block5 = 0x60000;
        u32 start = block5 - 0x40000 - u32(packed_len) + 100;
        write_linear(d, 0x40000 + start, packed, u32(packed_len));
        CzStream s = {};
        s.start_offset = start;
        s.end_offset = start + u32(packed_len);
        cz_nor_read_page(&s);
        KCHECK(s.zs.avail_in == packed_len && memcmp(s.zs.next_in, packed, packed_len) == 0);
        uLongf out_len = sizeof out;
        KCHECK(uncompress(out, &out_len, s.zs.next_in, s.zs.avail_in) == Z_OK);
        KCHECK(out_len == sizeof page && memcmp(out, page, sizeof page) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(CzNor, ARangePastTheFlashStopsTheSystem) {
    auto r = run_kernel([] {
        boot_memory();
        CfiBank* bank;
        FlashDevice* d = cfi_probe(&bank, bank_config());
        KCHECK(d);
        CzStream s = {};
        s.start_offset = flash_device_size(d) - 0x40000 - 16;
        s.end_offset = s.start_offset + 64;
        cz_nor_read_page(&s);
        return 0;
    });
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find("Unable to read compressed page in from NOR kernel"), std::string::npos)
        << r.output;
}
