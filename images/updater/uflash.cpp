// The flash utility, the updater's engineering menu: single modules from the card, the flash
// file systems formatted, the RAM file system cleared, the low-level format and the boot area;
// started by flashUtilityStart only with the keypad's last key code 0xE0A0. And the IPL menu.
#include <cstring>

#include "images/updater/umain.h"
#include "kits/flashkit/flashkit.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/port/board/board.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"

namespace {

constexpr u32 kFlashKey = 0xE0A0;
constexpr u32 kFlashPriority = 10;

void install_os() {
    if (const char* failed = updateFromFat()) updateFatalError(failed);
}
void clear_ramfs() {
    ramfs_clear();
}
void install_kernel(const u16* name) {
    ErrorCode e = writePagingKernelToBDTL(name);
    if (is_error(e)) con_error_code("Kernel install failed", e);
}
void install_runtime(const u16* name) {
    ErrorCode e = installRuntimeFromFat(ffs_jre_volume(), name);
    if (is_error(e)) con_error_code("Runtime install failed", e);
}
void install_apps(const u16* name) {
    ErrorCode e = installZipFromFat(ffs_ext_volume(), name);
    if (is_error(e)) con_error_code("Apps install failed", e);
}
void install_resources(const u16* name) {
    ErrorCode e = installZipFromFat(ffs_jre_volume(), name);
    if (is_error(e)) con_error_code("Resources install failed", e);
}
void reboot() {
    board_reboot();
}
void low_level_format() {
    lowLevelFormatMdoc();
}
void file_to_ipl(const u16* name) {
    writeIplFromFile(name);
}
void file_to_spl(const u16* name) {
    writeBinaryPartition(name, 0, "sipl", DOC_BINARY_SIZE / kBdkBlock, false);
}
void file_to_loader(const u16* name) {
    writeFileToPartition(name, 0, false);
}
void erase_kernel() {
    eraseNandKernel();
}

const FlashMenuRecord kFixed[kFlashFixedEntries] = {
    {0, "Install OS only", 1, 0, 1, "Install OS from SD ", install_os, nullptr},
    {0, "Erase ffs,Install OS", 1, 0, 1, "Erase ffs,Install OS", eraseFfsAndInstall, nullptr},
    {0, "Update from TFTP", 1, 1, 1, " TFTP Update all flash", updateFromTFTP, nullptr},
    {0, "Clear RAMFS", 0, 0, 1, "Erase RAMFS content", clear_ramfs, nullptr},
    {0, "Format FFS", 0, 0, 1, "Erase all from FFS", formatFfsForInstall, nullptr},
    {4, "Install Kernel", 1, 0, 1, "Install", nullptr, install_kernel},
    {5, "Install Runtime", 1, 0, 1, "Install", nullptr, install_runtime},
    {6, "Install Apps", 1, 0, 1, "Install Apps", nullptr, install_apps},
    {7, "Install Resources", 1, 0, 1, "Install", nullptr, install_resources},
    {0, "Reboot", 0, 0, 0, nullptr, reboot, nullptr},
};

const FlashMenuRecord kAdded[6] = {
    {0, "GSM Menu", 0, 0, 0, nullptr, gsm_menu, nullptr},
    {0, "Low Level Format", 0, 0, 0, nullptr, low_level_format, nullptr},
    {1, "file -> xIPL", 0, 0, 1, "To xIPL", nullptr, file_to_ipl},
    {1, "file -> SPL", 0, 0, 1, "To SPL", nullptr, file_to_spl},
    {1, "file -> Loader", 0, 0, 1, "To Loader", nullptr, file_to_loader},
    {0, "ERASE   NAND-Kernel", 0, 0, 1, "ERASE NAND-Kernel", erase_kernel, nullptr},
};

FlashMenuRecord g_extra[kFlashExtraEntries];
u32 g_extras;
bool g_ffs_mounted;
// The default file names of kinds 4 to 7, in UTF-16.
const char* const kDefaultNames[4] = {"jcrvl.kernel.cz", "rt-crvl.vpk", "apps-crvl.zip",
                                      "veltra.zip"};

void run_file_item(const char* default_name, const FlashMenuRecord& e) {
    u16 wide[64];
    if (default_name) utf8_to_wstr(wide, 64, default_name);
    u16* name = con_pick_fat_file(default_name ? wide : nullptr);
    if (!name) return;
    char question[160];
    u32 n = ksnprintf(question, sizeof question, "%s: ", e.confirmText ? e.confirmText : "");
    for (u32 i = 0; name[i] && n + 1 < sizeof question; i++)
        question[n++] = name[i] < 0x80 ? char(name[i]) : '?';
    question[n < sizeof question ? n : sizeof question - 1] = 0;
    if (!e.confirm || con_confirm(question)) e.file(name);
    efree(name);
}

u32 flash_thread(u32) {
    flashUtilityMenu();
}

} // namespace

void menuAddItem(const FlashMenuRecord& record) {
    if (g_extras >= kFlashExtraEntries) {
        kprintf("WARNING: menu item '%s' lost - menu full\n", record.label);
        return;
    }
    g_extra[g_extras++] = record;
}

u32 flashMenuCount() {
    return kFlashFixedEntries + g_extras;
}

const FlashMenuRecord* flashMenuEntry(u32 index) {
    if (index < kFlashFixedEntries) return &kFixed[index];
    if (index < flashMenuCount()) return &g_extra[index - kFlashFixedEntries];
    return nullptr;
}

void flashUtilityAddEntries() {
    for (const FlashMenuRecord& r : kAdded)
        menuAddItem(r);
}

bool flashUtilityStep() {
    const char* labels[kFlashFixedEntries + kFlashExtraEntries] = {};
    u32 count = flashMenuCount();
    for (u32 i = 0; i < count; i++)
        labels[i] = flashMenuEntry(i)->label;
    s32 chosen = con_dialog("veltra Flash Utility", nullptr, labels, s32(count));
    if (chosen < 0 || u32(chosen) >= count) return false;
    const FlashMenuRecord& e = *flashMenuEntry(u32(chosen));
    if (e.needsFfs && !g_ffs_mounted) {
        ffs_mountall();
        g_ffs_mounted = true;
    }
    switch (e.kind) {
    case 0:
        if (e.confirm && !con_confirm(e.confirmText)) break;
        if (e.run) e.run();
        break;
    case 1:
        run_file_item(nullptr, e);
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        run_file_item(kDefaultNames[e.kind - 4], e);
        break;
    default:
        break;
    }
    return true;
}

void flashUtilityMenu() {
    con_dialog_open();
    for (;;)
        flashUtilityStep();
}

void flashUtilityStart() {
    if ((keypad_last_char() & 0xFFFF) != kFlashKey) return;
    flashUtilityAddEntries();
    for (;;) {
        ThreadGroup* group = group_create(group_current());
        if (is_error_ptr(group)) continue;
        group_joinable(group);
        KernelThread* t = thr_create(group, flash_thread, 0);
        if (is_error_ptr(t)) {
            group_destroy(group);
            continue;
        }
        thr_set_priority(t, kFlashPriority);
        group_wait(group);
    }
}

void iplMenu() {
    static const char* const kLabels[3] = {"Install 32MB IPL", "Install 64MB IPL", "Reboot"};
    for (;;) {
        s32 chosen = con_dialog("IPL Menu", nullptr, kLabels, 3);
        if (chosen < 0 || chosen > 2) return;
        con_dialog_set_default(chosen);
        if (chosen == 2) board_reboot();
        if (const char* failed = installIPL(chosen == 0 ? 0x20 : 0x40, false)) con_error(failed);
    }
}

void updateFromTFTP() {
    kprintf("Update from tftp: <%s> <%s> <%s> <%s>\n", kPackageFiles[0].name, kPackageFiles[1].name,
            kPackageFiles[2].name, kPackageFiles[3].name);
    kprintf("Update from tftp not supported yet in pageable kernels\n");
    constexpr ErrorCode kNotSupported = 0x80790000u;
    kprintf("%s:failed to update module %s. Error <%R>\n", "updateFromTFTP", "", kNotSupported);
    con_error_code("Update from tftp not supported", kNotSupported);
}
