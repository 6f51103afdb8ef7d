// The updater's start routine, its user-interface thread, the menu and the update and reset
// sequence.
#include "images/updater/umain.h"

#include <cstring>

#include "images/updater/tftp.h"
#include "ruda/arm/boot/start.h"

#include "ruda/arm/cpu.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/ip/netif.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/board/board.h"
#include "ruda/port/crypto/md5_check.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/power/power_monitor.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"
#include "ruda/sysmgr/condialog.h"
#include "ruda/sysmgr/ffs_tools.h"

namespace {

// Where the updater's own stops are reported.
constexpr const char* kSource = "ruda/port/umain";
constexpr s32 kUiPriority = 10;

u32 progressCounter;

// The boot text of whoever started the image, copied before anything reuses its memory ("" when
// the second argument is 0).
char g_boot_text[kBootTextSize];
constexpr u32 kBootTextLow = 0x10000000u, kBootTextHigh = 0x10400000u;

void keep_boot_text(u32 r1) {
    if (r1 < kBootTextLow || r1 > kBootTextHigh - kBootTextSize) return;
    const char* text = reinterpret_cast<const char*>(uptr(r1));
    u32 n = 0;
    while (n + 1 < kBootTextSize && text[n])
        n++;
    memcpy(g_boot_text, text, n);
    g_boot_text[n] = 0;
}

// The readings of the power checks, the power manager's.
u32 power_source() {
    return pmgr_power_source();
}
s32 battery_status() {
    return pmgr_battery_status();
}
s32 battery_level() {
    return pmgr_battery_level();
}

void hex_digest(char* out, const u8* digest) {
    static const char kHex[] = "0123456789abcdef";
    for (u32 i = 0; i < 16; i++) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 15];
    }
    out[32] = 0;
}

// "compat.db" after an update: this runtime's identity, then the identities the package declares
// itself compatible with.
void writeCompatDb() {
    FfsFile* f = ffs_open(u32(ffs_system_volume()), "compat.db", "w");
    if (is_error_ptr(f) || !f) {
        stdio_printf("%s: %R (%p)\n", "compat.db", ptr_word(f), (void*)f);
        return;
    }
    static const char kEnd[2] = {'\n', 0};
    ffs_write(runtimeIdHex, 1, 32, f);
    ffs_write("\n", 1, 1, f);
    ffs_write(compatWriteList, 1, u32(strlen(compatWriteList)), f);
    ffs_write(kEnd, 1, 2, f);
    ffs_close(f);
}

} // namespace

bool prepareFlash(u32 type) {
    switch (type) {
    case 2:
        ffs_format_system();
        if (removeFfsDirectory("/jre", ffs_jre_volume()) ||
            removeFfsDirectory("/veltra/bundles", ffs_ext_volume()) ||
            removeFfsDirectory("/veltra/themes", ffs_ext_volume())) {
            updateFatalError("failed to remove apps directories");
            return false;
        }
        break;
    case 1:
        ffs_format_all();
        break;
    case 3:
        ffs_format_all_hook();
        break;
    default:
        panic(kSource, 674, "Invalid format choice");
    }
    return true;
}

namespace {

// The platform data kept across a format: the modem's files; and for a total reset the boot
// area, written after their backup.
ErrorCode backup_platform_data() {
    return gsm_backup_files();
}
ErrorCode restore_platform_data() {
    return gsm_restore_files();
}
void write_boot_area(ErrorCode) {
    const char* failed = updaterInstallIpl();
    if (failed) updateFatalError(failed);
}

} // namespace

void updaterFormatHooks() {
    ffs_format_hooks.backup = backup_platform_data;
    ffs_format_hooks.restore = restore_platform_data;
    ffs_format_hooks.after_backup = write_boot_area;
}

// The delivered updater accepts and declares no other runtime: both lists are empty.
char compatAcceptList[kCompatListMax] = "\n";
char compatWriteList[kCompatListMax] = "\n";
char runtimeIdHex[33];
const u8 veltraDigestCount = 2;

const PackageFile kPackageFiles[kPackageFileCount] = {
    {"jcrvl.kernel.cz", 0x580000, &updater_package_digests[0], 1},
    {"rt-crvl.vpk", -1, &updater_package_digests[1], 1},
    {"apps-crvl.zip", -1, &updater_package_digests[2], 1},
    {"veltra.zip", -1, &updater_package_digests[3], veltraDigestCount},
};

const MenuRecord updaterMenu[kMenuEntries] = {
    {0, "Update Phone", 0, 0, 1, "Update Phone", updatePhone},
    {0, "Factory Reset", 0, 0, 1, "Factory Reset", factoryReset},
    {0, "Restart", 0, 0, 0, nullptr, board_reboot},
    {0, "Total Reset", 0, 0, 1, "Total Reset", totalReset},
    {0, "Prepare for Mfg", 0, 0, 1, "Prepare For Mfg", prepareForMfg},
};

void writeRuntimeId() {
    hex_digest(runtimeIdHex, kPackageFiles[1].digests[0]);
}

void showProgress(u32, const char* text, s32 step, s32 total) {
    if (total == -1) {
        step = s32(progressCounter++);
        total = 10;
    }
    con_progress(text, step, total);
}

void updateFatalError(const char* message) {
    con_progress_end();
    con_error(message);
    pmgr_power_off();
}

void writeRebootMarker() {
    u32 at = vmem_map_physical(0, kRebootMarkerAddress, 4, 3);
    if (is_error(at)) {
        kprintf("reboot marker: %R\n", at);
        return;
    }
    *word_ptr<volatile u32>(at) = kRebootMarker;
}

void updatePhone() {
    runUpdate(2);
}
void factoryReset() {
    runUpdate(1);
}
void totalReset() {
    runUpdate(3);
}

void prepareForMfg() {
    gsm_master_reset();
    pmgr_power_off();
}

void runUpdate(u32 type) {
    findSdCardRoot();
    for (u32 k = 0; k < kPackageFileCount; k++) {
        const PackageFile& f = kPackageFiles[k];
        showProgress(0, "Checking package..", s32(k), s32(kPackageFileCount));
        if (checkMD5(f.name, f.max_size, f.digests, f.count)) return;
    }
    showProgress(0, "Checking package..", s32(kPackageFileCount), s32(kPackageFileCount));
    if (!prepareFlash(type)) return;
    ramfs_clear();
    con_progress_end();
    // An installation that did not complete leaves no "compat.db" and no marker behind: the
    // handset is not to start the half-installed system.
    if (const char* failed = updateFromFat()) {
        updateFatalError(failed);
        return;
    }
    gsm_update_from_sd(0);
    writeCompatDb();
    writeRebootMarker();
    stdio_printf("update completed\n Press any key to reboot");
    con_getkey();
    board_reboot();
}

bool tftpUpdateRequested(const char* boot_text, char* out, u32 room) {
    static const char kKey[] = "updater=tftp:";
    constexpr u32 kKeyLength = sizeof kKey - 1;
    if (!boot_text || strncmp(boot_text, kKey, kKeyLength)) return false;
    const char* where = boot_text + kKeyLength;
    u32 n = 0;
    while (where[n] && where[n] != ' ')
        n++;
    if (n == 0 || n >= room) return false;
    memcpy(out, where, n);
    out[n] = 0;
    return true;
}

void runTftpUpdate(const char* where) {
    stdio_printf("Update from tftp:%s\n", where);
    if (const char* failed = tftpUpdate(where)) {
        updateFatalError(failed);
        return;
    }
    writeCompatDb();
    writeRebootMarker();
    stdio_printf("update completed\n Press any key to reboot");
    // A key pressed before the prompt does not count; the console answers 0 while it has none.
    con_flush_input();
    while (con_getkey() == 0)
        sleep_ticks(kSdTryTicks);
    board_reboot();
}

void updaterMenuLoop(bool factory) {
    con_dialog_open();
    u32 count = factory ? kMenuEntries : kMenuEntriesWithoutFactory;
    const char* labels[kMenuEntries];
    for (u32 i = 0; i < count; i++)
        labels[i] = updaterMenu[i].label;
    for (;;) {
        s32 chosen = con_dialog("Veltra OS Update", "", labels, s32(count));
        if (chosen < 0 || u32(chosen) >= count) continue;
        const MenuRecord& e = updaterMenu[chosen];
        if (e.kind != 0) continue;
        if (e.confirm && !con_confirm(e.confirmText)) continue;
        e.handler();
    }
}

namespace {

// A check that stops the updater: its ERROR box, then the power-off. Should the power-off come
// back (its last step goes through the modem, which a missing modem image leaves stopped), the
// display is off and the box waits for OK again.
[[noreturn]] void stop(const char* message) {
    for (;;)
        updateFatalError(message);
}

} // namespace

u32 updaterMainThread(u32) {
    if (!md5_check_sections()) panic(kSource, 444, "MD5 Hashes failed - image corrupt");
    sd_detect_start();
    if (!updaterModemStart()) stop("Bad/missing gsm.raw");
    battery_monitor_start();
    // An update from a boot server that the boot text does not name: the USB Ethernet link asks
    // a DHCP server for the handset's address and the boot file name that may name the server.
    char where[kBootTextSize];
    bool network_update = tftpUpdateRequested(g_boot_text, where, sizeof where);
    if (network_update && where[0] == '/') ip_set_fixed_address_flag(0);
    if (network_update) tftpNetworkStart();
    usb_start();
    gsm_ffs_backup_disable();
    con_dialog_open();
    if (!acPowerCheck(power_source)) stop("AC power not detected");
    switch (batteryCheck(battery_status, battery_level)) {
    case kBatteryInsufficient:
        stop("Insufficient battery power");
    case kBatteryTooLow:
        stop("Battery level too low");
    case kBatteryPassed:
        break;
    }
    ffs_mountall();
    bool factory = openFactoryData();
    writeRuntimeId();
    compatCheck();
    // An engineering start asks for the update from a boot server in place of the menu.
    if (network_update) runTftpUpdate(where);
    updaterMenuLoop(factory);
}

extern "C" [[noreturn]] void __start(u32, u32 r1) {
    keep_boot_text(r1);
    for (auto init : updater_init_table)
        init();
    // From here on the first thread runs like every other thread, in user mode.
    arm_cpsr_write(PSR_USR);
    updaterFormatHooks();
    keypad_init();
    con_attach();
    for (;;) {
        // The group's wait frees it: each pass makes a new one.
        ThreadGroup* group = group_create(group_current());
        if (!is_error_ptr(group)) {
            group_joinable(group);
            KernelThread* t = thr_create(group, updaterMainThread, 0);
            if (!is_error_ptr(t)) {
                thr_set_priority(t, kUiPriority);
                group_wait(group);
            } else {
                group_destroy(group);
                sleep_ticks(kNoteTicks);
            }
        }
        kprintf("%s():%d shouldn't have reached this\n", "__start", 423);
    }
}
