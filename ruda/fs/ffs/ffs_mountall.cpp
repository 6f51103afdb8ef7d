// Mounting the board's two flash file-system volumes once, after the DiskOnChip mount.
#include "ruda/fs/ffs/ffs.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/print/print.h"

u32 ffs_mountall() {
    kprintf("%s\n", "ffs_mountall");
    if (mdoc_mounting) return 1;
    mdoc_mounting = 1;
    ErrorCode e = ffs_mount_volume(0, 0);
    if (e) kprintf("%s: unable to mount flash file system /ffs0 <%R>\n", "ffs_mountall", e);
    e = ffs_mount_volume(1, 0);
    if (e) kprintf("%s: unable to mount flash file system /ffs1 <%R>\n", "ffs_mountall", e);
    return e ? 1 : 0;
}
