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

// Neighbours (handset drivers and class natives, until they land: storage_standin.cpp).
void hdEvent_post(u32 state, BlockDevice* device);
void usbms_set_local_mount(u32 mounted);
// The stand-in's record of the calls (tests).
struct StorageStandinLog {
    u32 hd_state;
    u32 hd_posts;
    u32 local_mount;
};
StorageStandinLog* storage_standin_log();
