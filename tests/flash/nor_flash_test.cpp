// NOR flash: probing CFI banks of every bus organisation, their erase blocks, writes by byte lane,
// buffered writes, erases and block locks, over the CFI bank model with a small command-set
// driver of the 0x70/0xE8/0xD0 family.
#include <gtest/gtest.h>

#include <cstring>

#include "ruda/arm/paging/vmipaging.h"
#include "ruda/omap/3.2/cz/cz_reader.h"
#include "ruda/port/flash/flash.h"
#include "sim/testing/harness.h"
#include "tests/flash/cfi_driver.h"
#include "tests/support/kernel_boot.h"

using namespace sim::testing;

namespace {

TEST(NorFlash, NoDeviceBeforeAProbe) {
    auto r = run_kernel([] {
        boot_memory();
        KCHECK(flash_device_count() == 0);
        KCHECK(flash_device(0) == nullptr);
        KCHECK(nor_boot_flash() == 0);
        u8 byte;
        KCHECK(flash_read_linear(0, &byte, 1) == -1); // no NOR flash present
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

struct Organisation {
    u32 code, chip_bytes, chips;
};
const Organisation kOrganisations[] = {
    {kFlashTwo8, 1, 2},  {kFlashOne16, 2, 1}, {kFlashFour8, 1, 4},
    {kFlashTwo16, 2, 2}, {kFlashOne32, 4, 1},
};

// Every organisation: detection, geometry, and data written across lanes and blocks that reads
// back, erases that touch only their own block, buffered writes used when the chip has them.
TEST(NorFlash, EveryOrganisationProbesWritesAndErases) {
    for (const Organisation& o : kOrganisations) {
        for (u32 buffer_time : {0u, 7u}) {
            SCOPED_TRACE(testing::Message()
                         << "organisation " << o.code << " buffer " << buffer_time);
            auto r = run_kernel([&] {
                boot_memory();
                CfiBankConfig c;
                c.chip_bytes = o.chip_bytes;
                c.chips = o.chips;
                c.buffer_time = buffer_time;
                CfiBank* bank;
                FlashDevice* d = cfi_probe(&bank, c);
                KCHECK(d && flash_device_count() == 1);
                KCHECK(d->organisation == o.code);
                KCHECK(d->primary_id == 1);
                KCHECK(flash_device_size(d) == (8192u * o.chips));
                KCHECK(d->word_program_us == 16 && d->block_erase_ms == 1024);
                KCHECK(d->buffer_write_us == (buffer_time ? 128u : 0u));
                KCHECK(d->geometry->max_buffer_bytes == 8 && d->geometry->region_count == 2);
                KCHECK(flash_partition_count(d) == 10);
                u32 offset = 0;
                for (u32 i = 0; i < 10; i++) {
                    FlashPartition* p = flash_partition(d, i);
                    KCHECK(flash_partition_offset(p) == offset);
                    KCHECK(flash_partition_size(p) == (i < 4 ? 512u : 1024u) * o.chips);
                    offset += p->size;
                }
                KCHECK(offset == flash_device_size(d));
                KCHECK(flash_partition(d, 10) == nullptr);

                FlashPartition* b0 = flash_partition(d, 0);
                FlashPartition* b1 = flash_partition(d, 1);
                u8 data[300], back[300];
                for (u32 i = 0; i < sizeof data; i++)
                    data[i] = u8(i * 7 + 3);
                KCHECK(flash_write(b0, 0, data, 64) == 0);
                for (u32 start : {1u, 2u, 3u, 0u}) {
                    for (u32 len : {1u, 2u, 3u, 5u, 37u, 300u}) {
                        KCHECK(flash_erase_partition(b1) == 0);
                        KCHECK(flash_write(b1, start, data, len) == 0);
                        memset(back, 0, sizeof back);
                        KCHECK(flash_read(b1, start, back, len) == 0);
                        KCHECK(memcmp(back, data, len) == 0);
                        u8 edge = 0;
                        if (start) {
                            KCHECK(flash_read(b1, start - 1, &edge, 1) == 0);
                            KCHECK(edge == 0xFF);
                        }
                        KCHECK(flash_read(b1, start + len, &edge, 1) == 0);
                        KCHECK(edge == 0xFF);
                    }
                }
                KCHECK((bank->buffer_writes > 0) == (buffer_time != 0));
                KCHECK(flash_read(b0, 0, back, 64) == 0);
                KCHECK(memcmp(back, data, 64) == 0); // erasing block 1 left block 0 alone
                KCHECK(flash_read(b1, b1->size - 1, back, 2) == -1);
                // The linear view runs across block ends and stops at the device's end.
                KCHECK(flash_write(b1, b1->size - 2, data, 2) == 0);
                u8 run[4];
                KCHECK(flash_read_linear(b0->size + b1->size - 2, run, 4) == 0);
                KCHECK(run[0] == data[0] && run[1] == data[1] && run[2] == 0xFF && run[3] == 0xFF);
                KCHECK(flash_read_linear(flash_device_size(d) - 1, run, 2) == -1);
                KCHECK(flash_write(b1, b1->size, data, 1) == -1);
                KCHECK(flash_probe(kCfiConfig, 1) == -1);
                return 0;
            });
            EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
        }
    }
}

// Byte lanes of a 16-bit device without buffered writes: which bus words are programmed.
TEST(NorFlash, UnalignedWritesProgramLanesWithErasedBytes) {
    struct Case {
        u32 offset;
        std::vector<std::pair<u32, u32>> programs; // {bus word, value}
    } cases[] = {
        {1, {{0, 0x11FF}, {1, 0x3322}, {2, 0x5544}}},
        {0, {{2, 0xFF55}, {0, 0x2211}, {1, 0x4433}}},
    };
    for (const Case& c : cases) {
        auto r = run_kernel([&] {
            boot_memory();
            CfiBankConfig config;
            config.chip_bytes = 2;
            config.chips = 1;
            config.buffer_time = 0;
            CfiBank* bank;
            FlashDevice* d = cfi_probe(&bank, config);
            const u8 data[] = {0x11, 0x22, 0x33, 0x44, 0x55};
            KCHECK(flash_write(flash_partition(d, 0), c.offset, data, 5) == 0);
            KCHECK(bank->programs.size() == c.programs.size());
            for (size_t i = 0; i < c.programs.size(); i++) {
                KCHECK(bank->programs[i].index == c.programs[i].first);
                KCHECK(bank->programs[i].value == c.programs[i].second);
            }
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << "offset " << c.offset << r.output << r.errors;
    }
}

TEST(NorFlash, ErasedBlocksAndLocks) {
    auto r = run_kernel([] {
        boot_memory();
        CfiBank* bank;
        FlashDevice* d = cfi_probe(&bank, CfiBankConfig{});
        FlashPartition* b = flash_partition(d, 2);
        KCHECK(flash_erase_partition(b) == 0);
        KCHECK(bank->erases == 0); // already erased: the driver is not asked
        const u8 data[4] = {1, 2, 3, 4};
        KCHECK(flash_write(b, 0, data, 4) == 0);
        KCHECK(flash_erase_partition(b) == 0);
        KCHECK(bank->erases == 1);

        flash_set_partition_lock(b, 1);
        KCHECK(b->state == 1);
        KCHECK(bank->locked[0][2] && bank->locked[1][2]);
        KCHECK(flash_write(b, 0, data, 4) == -1);
        KCHECK(flash_erase_partition(b) == -1);
        flash_set_partition_lock(b, 2); // stored only
        KCHECK(b->state == 2 && bank->locked[0][2]);
        flash_set_partition_lock(b, 0);
        KCHECK(!bank->locked[0][2] && !bank->locked[1][2]);
        KCHECK(flash_write(b, 0, data, 4) == 0);
        KCHECK(flash_device_map(d) == d->cached);
        KCHECK(d->lock.state == 1);
        KCHECK(flash_device_unmap(d) == 0 && d->lock.state == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(NorFlash, DevicesThatCannotBeUsed) {
    struct Case {
        const char* what;
        void (*change)(CfiBankConfig&);
        const char* message;
        bool stops;
    } cases[] = {
        {"no query answer", [](CfiBankConfig& c) { c.cfi = false; },
         "flash device '0' is not CFI compliant", true},
        {"unknown command set", [](CfiBankConfig& c) { c.command_set = 2; },
         "Unknown flash algorithm=0x00000002", true},
        {"blocks beyond the device",
         [](CfiBankConfig& c) {
             c.regions = {{40, 1024}};
         },
         "erase blocks exceed the device", false},
    };
    for (const Case& c : cases) {
        auto r = run_kernel([&] {
            boot_memory();
            CfiBankConfig config;
            c.change(config);
            CfiBank* bank;
            FlashDevice* d = cfi_probe(&bank, config);
            KCHECK(d == nullptr && flash_device_count() == 0);
            return 0;
        });
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << r.output << r.errors;
        EXPECT_EQ(r.exit_code != 0, c.stops) << c.what;
    }
}

// The pager's NOR reader takes the compressed bytes of a page from 0x40000 on, across erase
// blocks; a range that is not all there stops the system.
TEST(NorFlash, CompressedPageReaderReadsFromTheKernelOffset) {
    struct Case {
        u32 start, end;
        bool reads;
    } cases[] = {
        {0x100, 0x100 + 700, true},     // within one block
        {0xFF00, 0xFF00 + 0x400, true}, // across a block end
        {0x3FF00, 0x40100, false},      // past the device's end
        {0x100, 0x100 + 0x1801, false}, // larger than the reader's buffer
        {0x200, 0x100, false},          // backwards
    };
    for (const Case& c : cases) {
        auto r = run_kernel([&] {
            boot_memory();
            CfiBankConfig config;
            config.chip_bytes = 2;
            config.chips = 1;
            config.size_log = 19; // 512 KB in eight 64 KB blocks
            config.regions = {{8, 65536}};
            CfiBank* bank;
            FlashDevice* d = cfi_probe(&bank, config);
            KCHECK(d && flash_device_size(d) == 0x80000u);
            static u8 data[0x2000];
            for (u32 i = 0; i < sizeof data; i++)
                data[i] = u8(i * 13 + 5);
            KCHECK(flash_write(flash_partition(d, 4), 0xFF00, data, 0x100) == 0);
            KCHECK(flash_write(flash_partition(d, 5), 0, data + 0x100, 0x300) == 0);
            KCHECK(flash_write(flash_partition(d, 4), 0x100, data, 700) == 0);
            CzStream s{};
            s.status = 1;
            s.start_offset = c.start;
            s.end_offset = c.end;
            cz_nor_read_page(&s);
            KCHECK(s.status == 0 && s.zs.avail_in == c.end - c.start);
            KCHECK(memcmp(s.zs.next_in, data, s.zs.avail_in) == 0);
            return 0;
        });
        if (c.reads) {
            EXPECT_EQ(r.exit_code, 0) << c.start << r.output << r.errors;
        } else {
            EXPECT_NE(r.exit_code, 0) << c.start;
            EXPECT_NE(r.output.find("Unable to read compressed page in from NOR kernel\r\n"),
                      std::string::npos)
                << c.start << r.output;
            EXPECT_NE(r.output.find("unrecoverable error in NOR flash read from paging system"),
                      std::string::npos)
                << c.start << r.output;
        }
    }
}

} // namespace
