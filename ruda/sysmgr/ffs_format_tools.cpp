// Formatting flash-file-system volumes around a backup and restore of the platform data.
#include "ruda/fs/ffs/ffs.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"
#include "ruda/sysmgr/ffs_tools.h"

namespace {

constexpr ErrorCode kProblemWithFormat = 0x807b0000u;
constexpr ErrorCode kAlreadyMounted = 0x807c0000u;
constexpr u32 kSystemMask = 1, kUserMask = 2;

ErrorCode no_backup() {
    return 0;
}
void no_hook(ErrorCode) {}

void report(const char* format, ErrorCode e) {
    char text[80];
    ksnprintf(text, sizeof text, format, e);
    con_error(text);
}

} // namespace

// What the system image does around a format; the updater image saves and restores the
// platform files here.
FfsFormatHooks ffs_format_hooks = {no_backup, no_hook, no_backup};

ErrorCode ffs_format_volume(u32 volume) {
    ErrorCode e = ffs_mount_volume(volume, 1);
    if (e && e != kProblemWithFormat && e != kAlreadyMounted) return e;
    return ffs_format(volume);
}

void ffs_format_with_backup(u32 mask, u32 run_hook) {
    kprintf("Backing up platform data\n");
    ErrorCode b = ffs_format_hooks.backup();
    if (b) report("Error backing up platform data: %R\n", b);
    if (run_hook) ffs_format_hooks.after_backup(b);
    for (u32 v = 0; v < 16; v++) {
        if (!(mask & (1u << v))) continue;
        kprintf("Formatting FFS Volume %d\n", v);
        ffs_format_volume(v);
    }
    kprintf("Restoring platform data\n");
    ErrorCode r = ffs_format_hooks.restore();
    if (r) report("Error restoring platform data: %R\n", r);
}

void ffs_format_system() {
    ffs_format_with_backup(kSystemMask & ~kUserMask, 0);
}
void ffs_format_all() {
    ffs_format_with_backup(kSystemMask | kUserMask, 0);
}
void ffs_format_all_hook() {
    ffs_format_with_backup(kSystemMask | kUserMask, 1);
}
