// NV records in their sector: layout, the newest good record, corrupt chains and device faults.
#include <gtest/gtest.h>

#include "tests/ffs/ffs_fixture.h"

using namespace ffstest;
using sim::testing::run_kernel;

namespace {

struct Record {
    alignas(4) u8 bytes[256] = {};
    NvItem* item() { return reinterpret_cast<NvItem*>(bytes); }
    Record(const char* key, u32 length, u8 fill) {
        item()->length = length;
        memcpy(item()->key, key, strnlen(key, 8)); // a key of 8 has no NUL
        if (length > 20 && length <= sizeof bytes) memset(bytes + 20, fill, length - 20);
    }
};

// The sector's bytes in the image file.
std::string sector(const std::string& img) {
    std::string s(512, 0);
    int fd = open(img.c_str(), O_RDONLY);
    KCHECK(pread(fd, s.data(), 512, nv_cfg_address() - 512) == 512);
    close(fd);
    return s;
}

void set_sector(const std::string& img, const std::string& s) {
    int fd = open(img.c_str(), O_RDWR);
    KCHECK(pwrite(fd, s.data(), 512, nv_cfg_address() - 512) == 512);
    close(fd);
}

u32 at(const std::string& s, u32 off) {
    u32 w;
    memcpy(&w, s.data() + off, 4);
    return w;
}

TEST(NvCfg, RecordLayoutAndNewestGoodRecord) {
    ScratchImage img;
    auto r = run_kernel([&] {
        attach(img.path);
        KCHECK(nv_read_hook == nv_cfg_read);
        Record want("btaddr", 28, 0);
        KCHECK(!nv_cfg_read(want.item())); // an all-zero sector is empty
        Record bt("btaddr", 28, 0xA1);
        KCHECK(nv_cfg_write(bt.item()));
        std::string s = sector(img.path);
        KCHECK(at(s, 508) == 28 && at(s, 480) == 0 && at(s, 484) == 28);
        KCHECK(!memcmp(s.data() + 492, "btaddr", 7));
        KCHECK(at(s, 488) == u32(crc32(0, reinterpret_cast<const Bytef*>(s.data() + 492), 16)));
        KCHECK(std::string(s.data() + 500, 8) == std::string(8, '\xA1'));
        Record bt2("btaddr", 28, 0xB2), sn("sernum", 52, 0x55);
        KCHECK(nv_cfg_write(sn.item()) && nv_cfg_write(bt2.item()));
        Record got("btaddr", 28, 0);
        KCHECK(nv_cfg_read(got.item()) && got.bytes[20] == 0xB2);
        Record other_len("btaddr", 32, 0);
        KCHECK(!nv_cfg_read(other_len.item()));
        // The newest copy's CRC fails: the older good one is returned.
        s = sector(img.path);
        u32 newest = 508 - 28 - 52 - 28;
        s[newest + 25] ^= 1;
        set_sector(img.path, s);
        Record again("btaddr", 28, 0);
        KCHECK(nv_cfg_read(again.item()) && again.bytes[20] == 0xA1);
        Record sn_got("sernum", 52, 0);
        KCHECK(nv_cfg_read(sn_got.item()) && sn_got.bytes[40] == 0x55);
        // A key of all 8 bytes has no NUL: only the key takes part in the match, not the data.
        Record full("FfS00abc", 40, 0x3C), shorter("FfS00ab", 40, 0x3C);
        KCHECK(nv_cfg_write(full.item()));
        Record full_got("FfS00abc", 40, 0);
        KCHECK(nv_cfg_read(full_got.item()) && full_got.bytes[39] == 0x3C);
        KCHECK(!nv_cfg_read(shorter.item()));
        // A record shorter than its key field holds only the key's first bytes.
        Record tiny("q", 13, 0);
        KCHECK(nv_cfg_write(tiny.item()));
        Record tiny_got("q", 13, 0);
        KCHECK(nv_cfg_read(tiny_got.item()));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(NvCfg, SectorsThatRefuseRecords) {
    struct Case {
        const char* what;
        std::string sector;
        bool read_finds;
        const char* message; // printed by the refused write, or ""
    };
    std::string erased(512, '\xff');
    std::string full(512, 0); // 252 + 240 bytes of records: a 16-byte record needs word 0
    {
        u32 w = 252;
        memcpy(&full[508], &w, 4);
        memcpy(&full[256 + 4], &w, 4);
        u32 second = 240;
        memcpy(&full[256], &second, 4);
        memcpy(&full[16 + 4], &second, 4);
    }
    std::string dirty(512, 0);
    dirty[100] = 1;
    {
        u32 w = 400;
        memcpy(&dirty[508], &w, 4);
    }
    std::string corrupt(512, 0);
    {
        u32 w = 28, bad = 40;
        memcpy(&corrupt[508], &w, 4);
        memcpy(&corrupt[480 + 4], &bad, 4);
    }
    Case cases[] = {
        {"erased", erased, false, ""},
        {"full", full, false, "out of space on nand page"},
        {"corrupt", corrupt, false, "nv_cfg corrupt"},
    };
    for (auto& c : cases) {
        ScratchImage img;
        SCOPED_TRACE(c.what);
        auto r = run_kernel([&] {
            attach(img.path);
            set_sector(img.path, c.sector);
            Record rec("key", 20, 7);
            KCHECK(nv_cfg_read(rec.item()) == c.read_finds);
            KCHECK(!nv_cfg_write(rec.item()));
            KCHECK(sector(img.path) == c.sector);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output;
        if (*c.message)
            EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        else
            EXPECT_EQ(r.output.find("nv_cfg"), std::string::npos) << r.output;
    }
}

TEST(NvCfg, DeviceFaultsNeitherWalkNorWriteBack) {
    ScratchImage img;
    auto r = run_kernel([&] {
        attach(img.path);
        Record bt("btaddr", 28, 1);
        KCHECK(nv_cfg_write(bt.item()));
        std::string before = sector(img.path);
        long page = long((nv_cfg_address() - 512) / 512);
        sim::doc_fail_read_page(page);
        Record got("btaddr", 28, 0);
        KCHECK(!nv_cfg_read(got.item()));
        KCHECK(!nv_cfg_write(bt.item()));
        sim::doc_fail_read_page(-1);
        sim::doc_fail_write_page(page);
        Record bt2("btaddr", 28, 2);
        KCHECK(!nv_cfg_write(bt2.item()));
        sim::doc_fail_write_page(-1);
        KCHECK(sector(img.path) == before);
        KCHECK(nv_cfg_read(got.item()) && got.bytes[20] == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("nv_cfg: write failed"), std::string::npos) << r.output;
}

TEST(NvCfg, NoImplementationSelectedPanics) {
    auto r = run_kernel([] {
        Record rec("key", 20, 0);
        nv_read_hook(rec.item());
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset);
    EXPECT_NE(r.output.find("no nv_cfg implementation selected"), std::string::npos) << r.output;
}

} // namespace
