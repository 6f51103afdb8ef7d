#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/new_ramfs/ramfs_internal.h"

u32 ramfs_next_file_id() {
    return ramfs_next_id;
}
