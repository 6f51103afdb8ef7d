// The handset's flash for kernel tests that start the suite's configuration service: its
// default namespaces live in a database of the suite's file tree. Formatted afresh at each
// call (inside the kernel run), so every run begins with empty settings.
#pragma once

#include "ruda/arm/crash/panic.h"
#include "ruda/klvn/devlayer/dev_files.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "tests/ffs/ffs_fixture.h"

inline void suite_flash_start() {
    static ffstest::ScratchImage image; // made once, on the host, before its first use
    KCHECK(!image.path.empty());
    cache_ops_init();
    panic_swi_register();
    rtc_access_init();
    ffstest::attach(image.path);
    ffstest::format_volume(0);
    ffstest::format_volume(1);
    KCHECK(DevFsCreateDirs() == 0);
}
