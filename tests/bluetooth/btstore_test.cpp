// The paired-device store on a formatted user volume: addresses and their text, records written
// and read back, renames, the pairing index, and records and names that must read as absent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bluetooth/btstore.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/mem/heap.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace ffstest;

namespace {

constexpr u32 kUser = 1;

void start(const ScratchImage& img) {
    kt::boot(true);
    cache_ops_init();
    panic_swi_register();
    rtc_access_init();
    attach(img.path);
    format_volume(0);
    format_volume(1);
    btstore_reset_for_boot();
}

BtAddr addr_of(const char* text) {
    BtAddr a;
    bt_addr_from_text(&a, text);
    return a;
}

BtDeviceRecord* make(const char* text, const char* name) {
    u32 n = name ? u32(strlen(name)) + 1 : 0;
    auto* r = static_cast<BtDeviceRecord*>(emallocz(BTREC_HEAD + n));
    r->addr = addr_of(text);
    r->cod = 0x200404;
    r->flags = 1;
    for (int i = 0; i < 16; i++)
        r->link_key[i] = u8(0xA0 + i);
    r->name_length = n;
    if (name) memcpy(r + 1, name, n);
    return r;
}

std::string record_file(const char* text) {
    return get(kUser, (std::string("/veltra/bluetooth/nvs/devs/") + text + ".qzk").c_str());
}

} // namespace

TEST(BtStore, AddressesAndTheirText) {
    const u8 bytes[6] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    BtAddr a;
    bt_addr_from_bytes(&a, bytes);
    char text[13];
    bt_addr_to_text(a.lap, u32(a.uap) | u32(a.nap) << 16, text);
    EXPECT_STREQ(text, "000000000001");
    const u8 more[6] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45};
    bt_addr_from_bytes(&a, more);
    EXPECT_EQ(a.lap, 0xABCDEFu);
    EXPECT_EQ(a.uap, 0x89);
    EXPECT_EQ(a.nap, 0x4567);
    bt_addr_to_text(a.lap, u32(a.uap) | u32(a.nap) << 16, text);
    EXPECT_STREQ(text, "456789ABCDEF");
    BtAddr back = addr_of(text);
    EXPECT_TRUE(bt_addr_equal(&a, &back));
    back.zero = 7; // byte 5 is not compared
    EXPECT_TRUE(bt_addr_equal(&a, &back));
    back.uap ^= 1;
    EXPECT_FALSE(bt_addr_equal(&a, &back));
    EXPECT_TRUE(bt_addr_text_valid("456789ABCDEF", 12));
    EXPECT_FALSE(bt_addr_text_valid("456789abcdef", 12));
    EXPECT_FALSE(bt_addr_text_valid("456789ABCDEG", 12));
    EXPECT_FALSE(bt_addr_text_valid("456789ABCDE", 11));
}

TEST(BtStore, RecordsWrittenReadRenamedAndDeleted) {
    ScratchImage img;
    RunResult r = run_kernel([&] {
        start(img);
        KCHECK(btstore_make_dirs());
        KCHECK(get(kUser, "/veltra/bluetooth/nvs/data/pidx.dat") == std::string(4, '\0'));
        // Paired before its name was fetched: a 44-byte record.
        BtDeviceRecord* rec = make("001122334455", nullptr);
        KCHECK(btstore_write(rec));
        KCHECK(record_file("001122334455").size() == 44);
        BtAddr a = addr_of("001122334455");
        KCHECK(btstore_contains(&a));
        BtDeviceRecord* got = btstore_find(&a);
        KCHECK(got && got->name_length == 0 && got->pairing_index == 0 && got->cod == 0x200404);
        KCHECK(memcmp(got->link_key, rec->link_key, 16) == 0);
        efree(got);
        // Renamed to null: an empty name of length 1; each write takes a new index.
        KCHECK(btstore_set_name(&a, nullptr));
        got = btstore_read(&a);
        KCHECK(got && got->name_length == 1 && btrec_name(got)[0] == 0 && got->pairing_index == 1);
        efree(got);
        KCHECK(btstore_set_name(&a, "Headset"));
        got = btstore_read(&a);
        KCHECK(got && got->name_length == 8 && !strcmp(btrec_name(got), "Headset"));
        efree(got);
        KCHECK(btstore_set_flags(&a, 1, false));
        got = btstore_read(&a);
        KCHECK(got && got->flags == 0 && !strcmp(btrec_name(got), "Headset"));
        efree(got);
        // A second device; the listing gives both.
        BtDeviceRecord* two = make("0A0B0C0D0E0F", "Car");
        KCHECK(btstore_write(two));
        BtAddr list[4];
        KCHECK(btstore_list(list, 4) == 2);
        BtAddr b = addr_of("0A0B0C0D0E0F");
        KCHECK(btstore_delete(&b) && !btstore_contains(&b) && !btstore_delete(&b));
        KCHECK(btstore_list(list, 4) == 1 && bt_addr_equal(&list[0], &a));
        efree(rec);
        efree(two);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A record holds the device's link key: its file is written with the attributes that keep it
// from the applications' file calls (neither readable nor writable to them; the Java side's
// attribute word is the stored one with bits 2 and 4 inverted), at its first write and at every
// rewrite, also of a record an older build left open; the service still reads it back.
TEST(BtStore, RecordFilesAreClosedToApplications) {
    ScratchImage img;
    RunResult r = run_kernel([&] {
        start(img);
        KCHECK(btstore_make_dirs());
        const char* path = "/veltra/bluetooth/nvs/devs/001122334455.qzk";
        BtAddr a = addr_of("001122334455");
        auto closed = [&](const char* when) {
            u32 attr = 0;
            KCHECK(ffs_getattr(kUser, path, &attr) == 0);
            if ((attr & 6) != 6) fail("%s: attributes 0x%x leave the link key open", when, attr);
            BtDeviceRecord* got = btstore_read(&a);
            KCHECK(got && got->link_key[15] == 0xAF);
            efree(got);
        };
        BtDeviceRecord* rec = make("001122334455", "Phone");
        KCHECK(btstore_write(rec));
        closed("written");
        KCHECK(btstore_set_name(&a, "Car kit"));
        closed("renamed");
        KCHECK(btstore_set_flags(&a, 1, false));
        closed("flagged");
        std::string bytes = record_file("001122334455");
        KCHECK(ffs_delete(kUser, path) == 0 && put(kUser, path, bytes) == 0);
        u32 open_attr = 0;
        KCHECK(ffs_getattr(kUser, path, &open_attr) == 0 && (open_attr & 6) == 0);
        KCHECK(btstore_set_flags(&a, 1, true));
        closed("an open record rewritten");
        efree(rec);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(BtStore, PairingIndexWrapsAndDirectoriesAreRetried) {
    ScratchImage img;
    RunResult r = run_kernel([&] {
        start(img);
        // A file where a directory must be: the creation fails and is tried again next time.
        KCHECK(put(kUser, "/veltra", "x") == 0);
        KCHECK(!btstore_make_dirs());
        KCHECK(ffs_delete(kUser, "/veltra") == 0);
        KCHECK(btstore_make_dirs());
        std::string top(4, '\0');
        top[0] = '\xFF';
        top[1] = '\x7F';
        KCHECK(put(kUser, "/veltra/bluetooth/nvs/data/pidx.dat", top) == 0);
        BtDeviceRecord* rec = make("001122334455", "A");
        KCHECK(btstore_write(rec));
        BtAddr a = addr_of("001122334455");
        BtDeviceRecord* got = btstore_read(&a);
        KCHECK(got && got->pairing_index == 0);
        efree(got);
        KCHECK(get(kUser, "/veltra/bluetooth/nvs/data/pidx.dat") == std::string(4, '\0'));
        KCHECK(btstore_next_index() == 0 && btstore_next_index() == 1);
        // Without the counter file the index is -1 and the record is still written.
        KCHECK(ffs_delete(kUser, "/veltra/bluetooth/nvs/data/pidx.dat") == 0);
        KCHECK(btstore_next_index() == -1);
        efree(rec);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(BtStore, DamagedRecordsAndForeignNamesReadAsAbsent) {
    ScratchImage img;
    RunResult r = run_kernel([&] {
        start(img);
        KCHECK(btstore_make_dirs());
        BtDeviceRecord* rec = make("001122334455", "Phone");
        KCHECK(btstore_write(rec));
        std::string good = record_file("001122334455");
        KCHECK(good.size() == 44 + 6);
        BtAddr a = addr_of("001122334455");
        const char* path = "/veltra/bluetooth/nvs/devs/001122334455.qzk";
        struct Case {
            const char* what;
            std::string bytes;
        };
        std::string longer_name = good, no_nul = good, many_values = good, huge = good;
        longer_name[36] = 7;       // the name claims a byte beyond the file
        no_nul[44 + 5] = 'x';      // the name has no terminator
        many_values[40] = 1;       // one 16-bit value claimed, none there
        huge[39] = '\x7F';         // a length no block could hold
        Case cases[] = {{"short", good.substr(0, 30)},
                        {"name beyond the file", longer_name},
                        {"name without NUL", no_nul},
                        {"values beyond the file", many_values},
                        {"huge name length", huge}};
        for (const Case& c : cases) {
            KCHECK(put(kUser, path, c.bytes) == 0);
            BtDeviceRecord* got = btstore_read(&a);
            if (got) fail("%s read as a record", c.what);
            KCHECK(!btstore_set_name(&a, "New") && !btstore_set_flags(&a, 1, true));
        }
        KCHECK(put(kUser, path, good) == 0);
        BtDeviceRecord* got = btstore_read(&a);
        KCHECK(got && !strcmp(btrec_name(got), "Phone"));
        efree(got);
        // Lower-case, short and other names in the directory are no devices.
        for (const char* name : {"00112233445a.qzk", "0011223344.qzk", "001122334455.txt",
                                 "00112233445G.qzk"})
            KCHECK(put(kUser, (std::string("/veltra/bluetooth/nvs/devs/") + name).c_str(), good) ==
                   0);
        BtAddr list[8];
        KCHECK(btstore_list(list, 8) == 1 && bt_addr_equal(&list[0], &a));
        BtAddr lower = addr_of("00112233445A");
        KCHECK(!btstore_contains(&lower));
        efree(rec);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
