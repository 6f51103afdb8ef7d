// The partition scan: sector 0 of a medium as a master boot record or a FAT boot sector, the
// FAT volumes it holds mounted, and the hard-drive state posted for the Java side.
#pragma once

#include "ruda/port/block/block.h"

enum : u32 { kHdNoMedium = 0, kHdScanning = 1, kHdMounted = 2, kHdUnusable = 3 };

// Starts the scan on its own thread at priority 10 (run at once before the scheduler runs).
void partition_scan_start(BlockDevice* device);
// The scan itself; ends the device's transition (busy := 0, transition semaphore released).
u32 partition_scan_thread(u32 device);
// The result of the scan's mounts: 0, or the last mount's error (0x80700000 without a layout).
ErrorCode partition_scan(BlockDevice* device);

// Neighbours: the Java side's hard-drive state (hdEvent_post of native/os_entry.h; links
// without the natives take storage_standin.cpp's) and USB mass storage, told of every mount and
// removal (host builds: storage_system_host.cpp).
u32 usbms_set_local_mount(u32 mounted);
// The stand-in's record of the calls (tests).
struct StorageStandinLog {
    u32 hd_state;
    u32 hd_posts;
};
StorageStandinLog* storage_standin_log();
