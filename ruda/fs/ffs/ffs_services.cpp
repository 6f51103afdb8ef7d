// What the file system needs from the rest of the kernel: the clock's seconds and the event
// that announces a mounted volume.
#include "ruda/fs/ffs/ffs_internal.h"
#include "ruda/port/queue/osevent.h"

u32 rtc_get_seconds();

u32 ffs_now() {
    return rtc_get_seconds();
}
void ffs_post_add(u32 vol) {
    osEventPost("ffs", "add", int(vol));
}
