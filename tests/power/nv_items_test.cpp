// NV items on the NV sector of a scratch NAND image: defaults when absent, values that survive,
// setters that write only on a change, record layout, and concurrent setters.
#include <gtest/gtest.h>

#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/nv/nv_items.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/power/power_kernel.h"

using namespace ffstest;
using sim::testing::run_kernel;

namespace {

NvWriteFn real_write;
u32 writes;
bool yield_in_write;
bool counting_write(NvItem* item) {
    writes++;
    if (yield_in_write) thr_yield(); // another thread gets in between the build and the write
    return real_write(item);
}

void attach_counting(const std::string& path) {
    attach(path);
    real_write = nv_write_hook;
    nv_write_hook = counting_write;
}

TEST(NvItems, DefaultsOnAnEmptySector) {
    ScratchImage img;
    auto r = run_kernel([&] {
        attach_counting(img.path);
        KCHECK(nv_get_cal() == 1 && nv_get_charger() == 1 && nv_get_btaddr() == 0);
        char buf[8] = "xyz";
        KCHECK(!nv_get_sernum(buf, sizeof buf) && !strcmp(buf, "xyz"));
        KCHECK(writes == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(NvItems, SettersWriteOnlyOnAChange) {
    ScratchImage img;
    auto r = run_kernel([&] {
        attach_counting(img.path);
        struct Step {
            void (*set)();
            u32 writes_after;
        };
        const Step steps[] = {
            {[] { nv_set_charger(1); }, 1}, // absent: written although it is the default
            {[] { nv_set_charger(5); }, 1}, // same truth value
            {[] { nv_set_charger(0); }, 2},
            {[] { nv_set_charger(0); }, 2},
            {[] { nv_set_cal(7); }, 3},
            {[] { nv_set_cal(7); }, 3},
            {[] { nv_set_btaddr(0x0000A1B2C3D4E5F6ull); }, 4},
            {[] { nv_set_btaddr(0x0000A1B2C3D4E5F6ull); }, 4},
            {[] { nv_set_btaddr(0x0001A1B2C3D4E5F6ull); }, 5}, // differs above the 48 bits
            {[] { nv_set_sernum("SN0123456789", 12); }, 6},
            {[] { nv_set_sernum("SN0123456789", 12); }, 6},
            {[] { nv_set_sernum("SN0123", 6); }, 6}, // first 6 characters equal
            {[] { nv_set_sernum("SN0124", 6); }, 7},
        };
        for (const Step& s : steps) {
            s.set();
            KCHECK(writes == s.writes_after);
        }
        KCHECK(nv_get_charger() == 0 && nv_get_cal() == 7);
        KCHECK(nv_get_btaddr() == 0x0001A1B2C3D4E5F6ull);
        char sn[40];
        KCHECK(nv_get_sernum(sn, sizeof sn) && !strcmp(sn, "SN0124"));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(NvItems, SerialNumberIsCutToTheBufferAndTo31Characters) {
    ScratchImage img;
    auto r = run_kernel([&] {
        attach_counting(img.path);
        nv_set_sernum("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 36);
        char small[10], big[64];
        KCHECK(nv_get_sernum(small, sizeof small) && !strcmp(small, "ABCDEFGHI"));
        KCHECK(nv_get_sernum(big, sizeof big) && !strcmp(big, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"));
        KCHECK(nv_get_sernum(nullptr, 0));
        char one[1] = {'x'};
        KCHECK(nv_get_sernum(one, 1) && one[0] == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The records as stored: length and key identify them; a record of the same key with another
// length is a different item.
TEST(NvItems, RecordLayout) {
    ScratchImage img;
    auto r = run_kernel([&] {
        attach_counting(img.path);
        nv_set_cal(0x5A);
        nv_set_charger(3);
        alignas(4) u8 rec[64] = {};
        auto* item = reinterpret_cast<NvItem*>(rec);
        item->length = 20;
        strcpy(item->key, "cal");
        KCHECK(nv_cfg_read(item) && rec[16] == 0x5A && rec[17] == 0);
        memset(rec, 0, sizeof rec);
        item->length = 32;
        strcpy(item->key, "charger");
        KCHECK(nv_cfg_read(item) && rec[26] == 3);
        memset(rec, 0, sizeof rec);
        item->length = 24; // "cal" with another length: not ours
        strcpy(item->key, "cal");
        rec[16] = 9;
        KCHECK(nv_cfg_write(item));
        KCHECK(nv_get_cal() == 0x5A);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A getter of the same item runs while a setter is between building its record and writing it:
// the setter's record stays as built.
TEST(NvItems, GetDuringASetDoesNotChangeTheRecordWritten) {
    ScratchImage img;
    auto r = run_kernel([&] {
        power_test::boot();
        sim::testing::map_pages(0x0C000000u, 0x0C000000u, 0x10000, 3); // the DiskOnChip window
        attach_counting(img.path);
        nv_set_sernum("BBBBBBBBBBBBBBBB", 16);
        nv_set_btaddr(0x1111);
        static char seen[40];
        static u64 seen_bt;
        kt::spawn(
            [](u32) -> u32 {
                nv_get_sernum(seen, sizeof seen);
                seen_bt = nv_get_btaddr();
                return 0;
            },
            0, 10);
        yield_in_write = true;
        nv_set_sernum("AAAAAAAA", 8);
        yield_in_write = false;
        char now[40];
        KCHECK(!strcmp(seen, "BBBBBBBBBBBBBBBB") && seen_bt == 0x1111);
        KCHECK(nv_get_sernum(now, sizeof now) && !strcmp(now, "AAAAAAAA"));
        KCHECK(nv_get_btaddr() == 0x1111);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
