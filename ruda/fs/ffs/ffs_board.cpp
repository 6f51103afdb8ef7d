// The board volume table: both volumes on the DiskOnChip, 4 KB clusters.
#include "ruda/fs/ffs/ffs_board.h"

#include "ruda/omap/3.2/flcustom/mdoc.h"

FfsBoardVolume ffs_board_volumes[kFfsBoardVolumes] = {
    {2, kMdocPart2Block, 2432, 4096, {0, 0}},
    {2, 2432, 4096, 4096, {0, 0}},
};

void ffs_board_set_nv_end_block(u32 nv_end) {
    u32 start = ffs_board_volumes[1].start;
    ffs_board_volumes[1].end = nv_end > start + 1 ? nv_end - 1 : start;
}

int ffs_system_volume() {
    for (int v = 0; v < 5; v++)
        if ((kFfsSystemMask >> v & 1) && !(kFfsUserMask >> v & 1)) return v;
    return -1;
}

int ffs_user_volume() {
    for (int v = 0; v < 5; v++)
        if (kFfsUserMask >> v & 1) return v;
    return -1;
}
