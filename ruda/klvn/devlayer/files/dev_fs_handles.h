// The handle table of the suite's files and listings (inside the file layer only).
#pragma once

#include "ruda/fs/ffs/ffs.h"
#include "ruda/klvn/devlayer/dev_files.h"

namespace devfs {

// The volume that holds the suite's files.
u32 volume();

// Enters an open kernel file under its mapped path: the handle of the same file when it is in
// the table already (the new kernel file is closed then), a free slot's, or -1 when the table is
// full (the kernel file is closed).
int32_t enter_file(FfsFile* file, const char* kernel_path);
int32_t enter_listing(FfsDirList* listing);
// The kernel object of a live handle of that kind, or null.
FfsFile* file_of(int32_t handle);
FfsDirList* listing_of(int32_t handle);
// Frees the slot and answers its kernel object (null for a handle not in use).
FfsFile* release(int32_t handle, bool listing);

// A kernel status of a mapped path: 0, -5 when it does not exist, -1 otherwise.
int32_t kernel_stat(const char* kernel_path, FfsStat* st);

} // namespace devfs
