// The handset's flash for kernel tests that start the suite's configuration service: its
// default namespaces live in a database of the suite's file tree. Formatted afresh at each start
// (inside the kernel run), so every run begins with empty settings, unless a run restarts on
// what the last one left.
#pragma once

#include "ruda/arm/crash/panic.h"
#include "ruda/klvn/devlayer/dev_files.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "tests/ffs/ffs_fixture.h"

inline const std::string& suite_flash_image() {
    static ffstest::ScratchImage image;
    KCHECK(!image.path.empty());
    return image.path;
}
// Made when the test program starts, on the host: every kernel run (a process of its own) finds
// the same image, and the program's exit removes it (one made inside a run was never removed).
inline const std::string& gSuiteFlashImage = suite_flash_image();

// The flash attached, formatted unless it is kept as the last run left it (a restart).
inline void suite_flash_attach(bool format) {
    cache_ops_init();
    panic_swi_register();
    rtc_access_init();
    ffstest::attach(suite_flash_image());
    if (format) {
        ffstest::format_volume(0);
        ffstest::format_volume(1);
    } else {
        for (u32 vol : {0u, 1u}) {
            ErrorCode e = ffs_mount_volume(vol, 0);
            KCHECK(e == 0 || e == kFfsErrMounted);
        }
    }
    KCHECK(DevFsCreateDirs() == 0);
}

inline void suite_flash_start() {
    suite_flash_attach(true);
}

// The flash as the last run left it: the handset started again.
inline void suite_flash_restart() {
    suite_flash_attach(false);
}
