// The class path's view of the flash file system: listings of "jre/lib/ext" and reads of the
// archives found there, on volumes 0 to 4.
#include "jvm/veltra/vrep_volume.h"

#include "ruda/fs/ffs/ffs.h"

namespace {

void* flash_opendir(u32 volume, const char* path) {
    return ffs_opendir(volume, path);
}

s32 flash_readdir(void* listing, u16* name, s32 units) {
    return ffs_readdir_w(name, units, static_cast<FfsDirList*>(listing));
}

void flash_closedir(void* listing) {
    ffs_closedir(static_cast<FfsDirList*>(listing));
}

void* flash_open(u32 volume, const u16* path, const char* mode) {
    u32 units = 0;
    while (path[units])
        units++;
    return ffs_open_w(volume, path, units, mode);
}

u32 flash_size(void* file) {
    return ffs_size(static_cast<FfsFile*>(file));
}

// One element of length bytes at offset; a short read is a failed read, so that a member is
// never handed out with bytes the file did not supply.
s32 flash_read(void* file, u32 offset, void* buffer, u32 length) {
    FfsFile* f = static_cast<FfsFile*>(file);
    if (ffs_seek(f, s32(offset), 0) != 0) return -1;
    if (length == 0) return 0;
    return fs_read(buffer, length, 1, f) == length ? 0 : -1; // bytes read
}

void flash_close(void* file) {
    ffs_close(static_cast<FfsFile*>(file));
}

} // namespace

const VrepVolumeOps vrep_default_volumes = {flash_opendir, flash_readdir, flash_closedir,
                                            flash_open,    flash_size,    flash_read,
                                            flash_close};
