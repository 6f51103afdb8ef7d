// The flash file-system calls the class path needs: directory listings and reading files by
// position on volumes 0 to 4. In the system the default table goes to the flash file system; the
// host build of the repository has none (an empty class path). Tests install their own.
#pragma once

#include "ruda/port/types.h"

struct VrepVolumeOps {
    // A listing of the directory at path (UTF-8) of volume, or null / an ErrorCode.
    void* (*opendir)(u32 volume, const char* path);
    // The next entry name (UTF-16, NUL-terminated, at most units - 1 units): its length, or -1
    // after the last entry or on failure.
    s32 (*readdir)(void* listing, u16* name, s32 units);
    void (*closedir)(void* listing);
    // An open file (path UTF-16, NUL-terminated; mode "r"), or null / an ErrorCode.
    void* (*open)(u32 volume, const u16* path, const char* mode);
    u32 (*size)(void* file);
    // Seek to offset and read length bytes: 0 when no error was reported.
    s32 (*read)(void* file, u32 offset, void* buffer, u32 length);
    void (*close)(void* file);
};

// The build's own table: the flash file system's in the system, an empty one in host builds.
extern const VrepVolumeOps vrep_default_volumes;

// The table in use (the build's own unless replaced).
const VrepVolumeOps* vrep_volume_ops();
// Replace the table (null: back to the build's own); returns the previous one.
const VrepVolumeOps* vrep_set_volume_ops(const VrepVolumeOps* ops);
