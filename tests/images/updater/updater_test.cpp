// The updater's own program in a kernel run, over the models: the AC power check against the
// charger line of the GPIO model, the battery check against scripted readings, "compat.db" on a
// flash volume of the DiskOnChip model, the package files on a FAT volume, the menu answered by
// keys pressed on the keypad model, and the update sequence to its end or to an installation
// that fails. ERROR boxes, confirmations and the power-off are lines on the debug channel here
// (tests/support/dialog_log.cpp and the wrapped power-off below).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "images/updater/umain.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"
#include "sim/devices/devices.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/support/console_keys.h"
#include "tests/support/fat_ramdisk.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

// The package this test's updater knows: five small files and their digests (md5sum), no
// optional files.
const char kKernel[] = "kernel image\n", kRuntime[] = "runtime archive\n",
           kApps[] = "applications\n", kVeltra[] = "veltra system zip\n",
           kVeltraOther[] = "veltra other zip\n";
u8 updater_package_digests[kPackageDigests][16] = {
    {0xfa, 0x09, 0x0e, 0x67, 0x0a, 0x47, 0x58, 0x5a, 0x00, 0x88, 0x30, 0xbc, 0xeb, 0xd6, 0x87, 0x8a},
    {0xb9, 0xfa, 0x60, 0x7e, 0xd5, 0xa0, 0x87, 0xc1, 0x1b, 0xda, 0x00, 0x68, 0xb7, 0x31, 0x22, 0x03},
    {0x2a, 0x97, 0xdd, 0x56, 0x83, 0xfe, 0x2d, 0x16, 0x19, 0x36, 0x00, 0x7b, 0x4e, 0x8a, 0xc1, 0xeb},
    {0x16, 0xcf, 0x24, 0x9e, 0x80, 0x56, 0x43, 0x98, 0x75, 0xea, 0xb1, 0x2a, 0xb7, 0x24, 0x82, 0x0c},
    {0x5f, 0xd3, 0x78, 0xd6, 0x6d, 0x08, 0x1b, 0xd5, 0xa5, 0xa2, 0xac, 0x22, 0xde, 0x6d, 0x6a, 0xe6},
    {},
    {},
};
const u8 updater_gsm_digest[16] = {};
const char kRuntimeId[] = "b9fa607ed5a087c11bda0068b7312203";

// The installation as a test sets it: null (installed) or the text of its ERROR box.
const char* g_install_result;
const char* updateFromFat() {
    kprintf("INSTALL\n");
    return g_install_result;
}
// No update from a boot server in these runs.
const char* tftpUpdate(const char*) {
    return "no network installation here";
}
void tftpNetworkStart() {}
const char* updaterInstallIpl() {
    return nullptr;
}

extern "C" void __wrap__Z14pmgr_power_offv() {
    kprintf("POWER OFF\n");
}

namespace {

using namespace conkeys;

// The debug channel's output with its line ends as "\n".
std::string text(const RunResult& r) {
    std::string s;
    for (char c : r.output)
        if (c != '\r') s += c;
    return s;
}

#define EXPECT_RUN_OK(r) EXPECT_EQ((r).exit_code, 0) << (r).output << (r).errors

u64 elapsed_since(u64 start) {
    return ticks_now() - start;
}

// AC power: the charger model's lines as the power manager reads them, plugged and pulled through
// the control socket's "power ac on|off" (the charger: the USB cable) on a schedule of (time in half seconds, on) from a thread of
// the test's own.
struct AcCase {
    const char* name;
    std::vector<std::pair<u32, bool>> line; // at half-second steps (quarter past), the level
    bool passes;
    u32 half_seconds; // how long the check took
};
const AcCase* g_ac;

u32 drive_charger(u32) {
    u64 start = ticks_now();
    for (const auto& [at, level] : g_ac->line) {
        u64 when = u64(at) * kPowerPollTicks + kPowerPollTicks / 2;
        if (when > elapsed_since(start)) sleep_ticks(when - elapsed_since(start));
        std::string answer = sim::control_command(level ? "power ac on" : "power ac off");
        if (answer != "ok") fail("power ac: %s", answer.c_str());
    }
    return 0;
}

u32 power_source() {
    return pmgr_power_source();
}

TEST(UpdaterPower, AcPowerCheck) {
    // Poll i reads the line at (i + 1) half seconds; polls 0 to 6 only wait.
    static const AcCase cases[] = {
        {"present from the start: the 11th poll passes", {{0, true}}, true, 11},
        {"absent: 60 polls, then it fails", {}, false, 60},
        {"present only while the first polls wait", {{0, true}, {6, false}}, false, 60},
        {"a flicker at poll 9 restarts the run", {{0, true}, {9, false}, {10, true}}, true, 14},
        {"three in a row are not enough", {{8, true}, {11, false}, {20, true}}, true, 24},
    };
    for (const AcCase& c : cases) {
        g_ac = &c;
        RunResult r = run_kernel([] {
            kt::boot(true);
            kt::spawn(drive_charger, 0, 12);
            u64 start = ticks_now();
            bool passed = acPowerCheck(power_source);
            KCHECK(passed == g_ac->passes);
            KCHECK(elapsed_since(start) == u64(g_ac->half_seconds) * kPowerPollTicks);
            return 0;
        });
        EXPECT_RUN_OK(r) << c.name;
    }
}

// The battery: scripted (status, level) readings, one per poll, the last repeating.
struct BatteryCase {
    const char* name;
    std::vector<std::pair<s32, s32>> readings;
    BatteryCheck result;
    u32 polls;
};
const BatteryCase* g_battery;
u32 g_poll;

std::pair<s32, s32> reading() {
    const auto& r = g_battery->readings;
    return r[g_poll < r.size() ? g_poll : r.size() - 1];
}
// The updater reads the status, then the level, once per poll.
s32 scripted_status() {
    return reading().first;
}
s32 scripted_level() {
    s32 level = reading().second;
    g_poll++;
    return level;
}

// A status that changes at every poll.
std::vector<std::pair<s32, s32>> flickering() {
    std::vector<std::pair<s32, s32>> r;
    for (u32 i = 0; i < 60; i++)
        r.push_back({i % 2 ? 9 : 6, 60});
    return r;
}

TEST(UpdaterPower, BatteryCheck) {
    const BatteryCase cases[] = {
        // The first poll has no previous status to equal: four valid polls take five.
        {"steady readings", {{6, 60}}, kBatteryPassed, 5},
        {"a changing status restarts the count",
         {{6, 60}, {6, 60}, {6, 60}, {9, 60}, {9, 60}}, kBatteryPassed, 8},
        {"status 0 never counts", {{0, 80}}, kBatteryInsufficient, 60},
        {"a level of 0 does not count", {{6, 0}}, kBatteryInsufficient, 60},
        {"status 1 with level 0 is valid and passes", {{1, 0}}, kBatteryPassed, 5},
        {"status 1 passes whatever the average", {{1, 10}}, kBatteryPassed, 5},
        {"an average of exactly 35 passes", {{6, 33}, {6, 34}, {6, 35}, {6, 36}, {6, 35}},
         kBatteryPassed, 5},
        {"an average of 34 fails", {{6, 34}, {6, 35}, {6, 34}, {6, 34}, {6, 35}}, kBatteryTooLow,
         5},
        {"a status that changes at every poll", flickering(), kBatteryInsufficient, 60},
    };
    for (const BatteryCase& c : cases) {
        g_battery = &c;
        RunResult r = run_kernel([] {
            kt::boot(true);
            g_poll = 0;
            u64 start = ticks_now();
            KCHECK(batteryCheck(scripted_status, scripted_level) == g_battery->result);
            KCHECK(g_poll == g_battery->polls);
            KCHECK(elapsed_since(start) == u64(g_battery->polls) * kPowerPollTicks);
            return 0;
        });
        EXPECT_RUN_OK(r) << c.name;
    }
}

// "compat.db" on the system volume of a freshly formatted flash.
struct CompatCase {
    const char* name;
    std::string file; // "-": none
    std::string accept;
    bool compatible;
};
const CompatCase* g_compat;
std::string* g_flash;

TEST(UpdaterCompat, CompatDbCases) {
    const std::string id = kRuntimeId;
    const std::string other = "0123456789abcdef0123456789abcdef";
    const CompatCase cases[] = {
        {"no file", "-", "\n", false},
        {"written by this package (its first line is this runtime)", id + "\n\n\n" + '\0', "\n",
         true},
        {"this runtime as a later line", other + "\n" + id + "\n", "\n", true},
        {"a line that only begins with this runtime", other + "\n" + id + "0\n", "\n", false},
        {"the installed runtime accepted by this updater", other + "\n", "x\n" + other + "\n",
         true},
        {"an installed runtime that the list does not name", other + "\n", "x\n", false},
        {"empty lists and an empty first line", "\n" + other + "\n", "\n", false},
        {"an empty file", "", "\n", false},
        {"over 4 KB", id + "\n" + std::string(4200, 'a') + "\n", "\n", false},
        {"not text", id + "\n\x01\x02\x03\n", "\n", false},
    };
    static char accept[64];
    for (const CompatCase& c : cases) {
        g_compat = &c;
        strncpy(accept, c.accept.c_str(), sizeof accept - 1);
        ffstest::ScratchImage image;
        g_flash = &image.path;
        RunResult r = run_kernel([] {
            kt::boot(true);
            ffstest::attach(*g_flash);
            ffstest::format_volume(0);
            if (g_compat->file != "-") KCHECK(ffstest::put(0, "compat.db", g_compat->file) == 0);
            // The lists of this updater are empty; the test's accepts what the case says.
            strcpy(compatAcceptList, accept);
            writeRuntimeId();
            KCHECK(strcmp(runtimeIdHex, kRuntimeId) == 0);
            u64 start = ticks_now();
            KCHECK(compatCheck() == g_compat->compatible);
            // The note stays 2 s; a match goes on at once.
            KCHECK((elapsed_since(start) >= kNoteTicks) == !g_compat->compatible);
            return 0;
        });
        EXPECT_RUN_OK(r) << c.name;
        bool noted = text(r).find("Note: unable to verify user data compatibility\n"
                                  "unable to verify\n user data compatibility\n") !=
                     std::string::npos;
        EXPECT_EQ(noted, !c.compatible) << c.name << "\n" << r.output;
    }
}

// The package files on the card.
void card(bool factory_data, const char* veltra = kVeltra) {
    static const char kFactory[] = "factory\n";
    std::vector<FatTestFile> files = {{"jcrvl.kernel.cz", kKernel, u32(strlen(kKernel))},
                                      {"rt-crvl.vpk", kRuntime, u32(strlen(kRuntime))},
                                      {"apps-crvl.zip", kApps, u32(strlen(kApps))},
                                      {"veltra.zip", veltra, u32(strlen(veltra))}};
    if (factory_data) files.push_back({"factory.dat", kFactory, u32(strlen(kFactory))});
    KCHECK(fat_test_volume(files.data(), u32(files.size())) == 0);
}

TEST(UpdaterPackage, CheckMD5) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        card(false, kVeltraOther);
        KCHECK(!openFactoryData() && sdRoot);
        const u8(*veltra)[16] = &updater_package_digests[3];
        // "veltra.zip" matches either of its two digests, and the digest kept is that of the
        // bytes read.
        u8 kept[16];
        KCHECK(checkMD5("veltra.zip", -1, veltra, 2) == 0);
        KCHECK(checkedDigest("veltra.zip", kept) && memcmp(kept, veltra[1], 16) == 0);
        static const u8 swapped[2][16] = {
            {0x5f, 0xd3, 0x78, 0xd6, 0x6d, 0x08, 0x1b, 0xd5, 0xa5, 0xa2, 0xac, 0x22, 0xde, 0x6d,
             0x6a, 0xe6},
            {}};
        KCHECK(checkMD5("veltra.zip", -1, swapped, 2) == 0);
        kprintf("MARK 1\n");
        // Neither digest: the update ends; the failed file has no digest kept.
        KCHECK(checkMD5("veltra.zip", -1, veltra, 1) == kUpdaterBadDigest);
        KCHECK(!checkedDigest("veltra.zip", kept));
        kprintf("MARK 2\n");
        KCHECK(checkMD5("jcrvl.kernel.cz", 12, &updater_package_digests[0], 1) ==
               kUpdaterTooLarge);
        KCHECK(checkMD5("jcrvl.kernel.cz", 13, &updater_package_digests[0], 1) == 0);
        kprintf("MARK 3\n");
        KCHECK(u8(checkMD5("missing.zip", -1, veltra, 2) >> 16) == 0x72);
        KCHECK(checkMD5("anything", -1, veltra, 0) == 0);
        return 0;
    });
    EXPECT_RUN_OK(r);
    std::string o = text(r);
    auto between = [&](const char* a, const char* b) {
        size_t i = o.find(a), j = o.find(b);
        return i == std::string::npos || j == std::string::npos ? std::string("<no marks>")
                                                                : o.substr(i, j - i);
    };
    std::string bad = between("MARK 1", "MARK 2");
    EXPECT_NE(bad.find("Error: Checksum comparison failed <veltra.zip>\n"
                       "Package <veltra.zip> length <17>\n"
                       "Got sum 5fd378d66d081bd5a5a2ac22de6d6ae6\n"
                       "Expecting 16cf249e8056439875eab12ab724820c\n"),
              std::string::npos)
        << bad;
    EXPECT_NE(bad.find("ERROR: Package Corrupt veltra.zip\nPOWER OFF\n"), std::string::npos) << bad;
    EXPECT_NE(between("MARK 2", "MARK 3").find("ERROR: Package Corrupt jcrvl.kernel.cz\n"),
              std::string::npos);
}

// The menu as the console shows it: the title and its entries.
std::vector<std::string> shown(const Screen& s) {
    std::vector<std::string> out;
    for (const std::string& row : s.rows) {
        size_t first = row.find_first_not_of(' ');
        if (first != std::string::npos) out.push_back(row.substr(first));
    }
    return out;
}

bool g_factory;
[[noreturn]] u32 menu_thread(u32) {
    updaterMenuLoop(openFactoryData());
}

void start_menu(bool factory, std::vector<std::string> keys) {
    kt::boot(true);
    cache_ops_init();
    keypad_init();
    card(factory);
    g_script = std::move(keys);
    g_screens.clear();
    g_done = false;
    kt::spawn(presser, 0, 5);
    kt::spawn(menu_thread, 0, 9);
}

TEST(UpdaterMenu, EntriesWithAndWithoutFactoryData) {
    for (bool factory : {false, true}) {
        g_factory = factory;
        RunResult r = run_kernel([] {
            // Update Phone, asked to confirm, answered NO: the menu again.
            start_menu(g_factory, {kSelect, kUp, kSelect, kCancel});
            SCREEN_CHECK(script_done() && g_screens.size() == 4);
            std::vector<std::string> menu = {"Veltra OS Update", "Update Phone", "Factory Reset",
                                             "Restart"};
            if (g_factory) {
                menu.push_back("Total Reset");
                menu.push_back("Prepare for Mfg");
            }
            SCREEN_CHECK(shown(g_screens[0]) == menu);
            u32 first = 0;
            while (first < g_screens[0].rows.size() && g_screens[0].row(first) != " Update Phone")
                first++;
            SCREEN_CHECK(g_screens[0].lit[first] && !g_screens[0].lit[first + 1]); // preselected
            SCREEN_CHECK(shown(g_screens[1]) ==
                         (std::vector<std::string>{"Are you sure?", "Update Phone", "NO", "YES"}));
            SCREEN_CHECK(shown(g_screens[3]) == menu);
            return 0;
        });
        EXPECT_RUN_OK(r) << (factory ? "with factory.dat" : "without factory.dat");
    }
}

// The update to its end: the package checked, the system volume formatted, the installation,
// "compat.db" and the marker, then the restart after a key; or an installation that fails.
u32 checker(u32) {
    // Below the update: runs while it waits for the key.
    std::string db = ffstest::get(0, "compat.db");
    u32 marker;
    memcpy(&marker, sim::phys(kRebootMarkerAddress, 4), 4);
    kprintf("compat.db %d bytes%s, marker %s\n", int(db.size()),
            db == std::string(kRuntimeId) + "\n\n\n" + '\0' ? " (this runtime)" : "",
            marker == kRebootMarker ? "set" : "not set");
    sim::control_command("key 0xE0B5 40");
    return 0;
}

TEST(UpdaterUpdate, CompletedUpdateWaitsForAKeyThenRestarts) {
    ffstest::ScratchImage image;
    g_flash = &image.path;
    RunResult r = run_kernel([] {
        kt::boot(true);
        cache_ops_init();
        keypad_init();
        ffstest::attach(*g_flash);
        ffstest::format_volume(0);
        ffstest::format_volume(1);
        card(false);
        writeRuntimeId();
        memset(sim::phys(kRebootMarkerAddress, 4), 0, 4);
        g_install_result = nullptr;
        kt::spawn(checker, 0, 5);
        runUpdate(2);
        return 1;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output << r.errors;
    std::string o = text(r);
    EXPECT_NE(o.find("Looking for root directory on SD card\n\tjcrvl.kernel.cz\n\trt-crvl.vpk\n"
                     "\tapps-crvl.zip\n\tveltra.zip\n"),
              std::string::npos)
        << o;
    EXPECT_NE(o.find("Formatting FFS Volume 0\n"), std::string::npos) << o;
    EXPECT_EQ(o.find("Formatting FFS Volume 1\n"), std::string::npos) << o;
    EXPECT_NE(o.find("INSTALL\nGSM not updated\nupdate completed\n Press any key to reboot"
                     "compat.db 36 bytes (this runtime), marker set\n"),
              std::string::npos)
        << o;
}

TEST(UpdaterUpdate, FailedInstallationLeavesNoCompatDbAndNoMarker) {
    ffstest::ScratchImage image;
    g_flash = &image.path;
    RunResult r = run_kernel([] {
        kt::boot(true);
        ffstest::attach(*g_flash);
        ffstest::format_volume(0);
        card(false);
        writeRuntimeId();
        memset(sim::phys(kRebootMarkerAddress, 4), 0, 4);
        g_install_result = "Install failed: test";
        runUpdate(1);
        u32 marker;
        memcpy(&marker, sim::phys(kRebootMarkerAddress, 4), 4);
        KCHECK(marker == 0);
        KCHECK(ffstest::get(0, "compat.db").rfind("<error", 0) == 0);
        return 0;
    });
    EXPECT_RUN_OK(r);
    std::string o = text(r);
    EXPECT_NE(o.find("INSTALL\nERROR: Install failed: test\nPOWER OFF\n"), std::string::npos) << o;
    EXPECT_EQ(o.find("update completed"), std::string::npos) << o;
}

} // namespace
