// The board's flash file-system volumes and their roles.
#pragma once

#include "ruda/port/types.h"

struct FfsBoardVolume {
    u32 flash_type; // 0 NOR, 1 raw NAND, 2 DiskOnChip
    u32 start;      // first 16 KB block in the DiskOnChip's linear space
    u32 end;        // block after the last one
    u32 cluster_size;
    u32 reserved[2];
};

constexpr int kFfsBoardVolumes = 2;
extern FfsBoardVolume ffs_board_volumes[kFfsBoardVolumes];

// Places volume 1's end below the NV sector's block, whatever the partition size: the NV sector
// is the last page of block nv_end - 1, and volume 1 stops at that block.
void ffs_board_set_nv_end_block(u32 nv_end);

inline u32 ffs_gsm_volume() {
    return 0;
}
inline u32 ffs_jre_volume() {
    return 0;
}
inline u32 ffs_ext_volume() {
    return 0;
}
inline u32 ffs_browser_volume() {
    return 1;
}
constexpr u32 kFfsSystemMask = 1, kFfsUserMask = 2, kFfsAllMask = 3;
int ffs_system_volume(); // -1 when none
int ffs_user_volume();
