// The suite's files on a flash volume for the benchmarks that store them: the kernel's memory,
// the DiskOnChip model over a scratch image, the flash file system's volumes mounted and volume
// `volume` formatted with the suite's folders. Runs in the benchmark's kernel; false when the
// volume cannot be prepared.
#pragma once

#include "ruda/fs/ffs/ffs.h"
#include "ruda/klvn/devlayer/dev_files.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/devices.h"
#include "tests/support/kernel_boot.h"

inline bool bench_suite_flash_volume(const char* image, u32 volume) {
    boot_memory();
    sim::doc_attach(image);
    osEventInit();
    nv_cfg_none();
    ffs_volumes_init();
    mount_tffs_volumes();
    ffs_mount_volume(volume, 0);
    return ffs_format(volume) == 0 && DevFsCreateDirs() == 0;
}
