// Open files of the suite: open with the mode table, read, write under the free-space mark,
// seek, flush, close, and the status of a path.
#include <cstring>

#include "ruda/klvn/devlayer/files/dev_fs_handles.h"
#include "ruda/port/print/print.h"
#include "ruda/pvmedia/file/veltra_file.h"

namespace {

enum Existence { kMustExist, kMayExist, kMustNotExist };

struct OpenMode {
    int32_t mode;
    Existence rule;
    const char* kernel;
};

constexpr OpenMode kModes[] = {
    {kDevFsRead, kMustExist, "r"},
    {kDevFsWriteExisting, kMustExist, "a"},
    {kDevFsReadWrite, kMustExist, "r+"},
    {kDevFsAppendCreate, kMayExist, "a"},
    {kDevFsReadWriteCreate, kMayExist, "r+c"},
    {kDevFsTruncate, kMustExist, "w"},
    {kDevFsTruncateReadWrite, kMustExist, "w+"},
    {kDevFsCreateTruncate, kMayExist, "w"},
    {kDevFsCreateTruncateReadWrite, kMayExist, "w+"},
    {kDevFsCreateNew, kMustNotExist, "w"},
    {kDevFsCreateNewReadWrite, kMustNotExist, "w+"},
};

const OpenMode* find_mode(int32_t mode) {
    for (const OpenMode& m : kModes)
        if (m.mode == mode) return &m;
    return nullptr;
}

} // namespace

int32_t DevFsOpen(const char* path, int32_t mode) {
    char kpath[kDevFsKernelPath];
    if (int32_t e = DevFsMapPath(path, kpath)) return e;
    const OpenMode* m = find_mode(mode);
    if (!m) return kDevFsFailed;
    // "r" and "r+" refuse a missing file themselves; the other modes would create it.
    bool kernel_checks = std::strcmp(m->kernel, "r") == 0 || std::strcmp(m->kernel, "r+") == 0;
    if (m->rule != kMayExist && !kernel_checks) {
        FfsStat st;
        int32_t e = devfs::kernel_stat(kpath, &st);
        if (m->rule == kMustExist && e) return kDevFsFailed;
        if (m->rule == kMustNotExist && e != kDevFsNoFile) return e ? kDevFsFailed : kDevFsExists;
    }
    FfsFile* f = ffs_open(devfs::volume(), kpath, m->kernel);
    if (!f || is_error_ptr(f)) {
        u32 code = u32(reinterpret_cast<uptr>(f));
        return f && (code & 0xFFFF0000u) == kFfsErrBusy ? kDevFsBusy : kDevFsFailed;
    }
    if (mode == kDevFsWriteExisting && ffs_seek(f, 0, 0) != 0) {
        ffs_close(f);
        return kDevFsFailed;
    }
    return devfs::enter_file(f, kpath);
}

int32_t DevFsClose(int32_t handle) {
    FfsFile* f = devfs::release(handle, false);
    if (!f) return kDevFsFailed;
    return ffs_close(f) == 0 ? 0 : kDevFsFailed;
}

int32_t DevFsRead(int32_t handle, void* buffer, int32_t n) {
    FfsFile* f = devfs::file_of(handle);
    if (!f || n < 0 || (n > 0 && !buffer)) return kDevFsFailed;
    if (n == 0) return 0;
    if (!ffs_is_readable(f)) return kDevFsFailed;
    return int32_t(fs_read(buffer, 1, u32(n), f));
}

int32_t DevFsWrite(int32_t handle, const void* buffer, int32_t n) {
    FfsFile* f = devfs::file_of(handle);
    if (!f || n < 0 || (n > 0 && !buffer)) return kDevFsFailed;
    if (n == 0) return 0;
    // The mark's slot for a flash file is its volume.
    void* slot = reinterpret_cast<void*>(uptr(devfs::volume()));
    if (veltra_file_highwatermark_check_failed(VFILE_FFS, u32(n), 0, slot)) {
        kprintf("%s: %p %p %ld: write failed due to high water mark violation\n", "DevFsWrite",
                reinterpret_cast<void*>(uptr(u32(handle))), buffer, long(n));
        return kDevFsFailed;
    }
    u32 r = ffs_write(buffer, 1, u32(n), f);
    return is_error(r) ? kDevFsFailed : int32_t(r);
}

int32_t DevFsSeek(int32_t handle, int32_t offset, int32_t whence) {
    FfsFile* f = devfs::file_of(handle);
    if (!f || whence < 0 || whence > 2) return kDevFsFailed;
    if (ffs_seek(f, offset, u32(whence)) != 0) return kDevFsFailed;
    return int32_t(ffs_tell(f));
}

int32_t DevFsFlush(int32_t handle) {
    FfsFile* f = devfs::file_of(handle);
    if (!f) return kDevFsFailed;
    return ffs_flush(f) == 0 ? 0 : kDevFsFailed;
}

int32_t DevFsStatRaw(const char* path, DevFsStatRecord* out) {
    char kpath[kDevFsKernelPath];
    if (int32_t e = DevFsMapPath(path, kpath)) return e;
    FfsStat st;
    if (int32_t e = devfs::kernel_stat(kpath, &st)) return e;
    if (out) {
        u32 mode = (st.mode & 1) ? kDevFsModeDirectory : 0;
        if (st.mode & 2) mode |= 0x400;
        if (st.mode & 4) mode |= 0x900;
        *out = {st.length, mode, st.mtime, st.mtime, st.allocated, 0};
    }
    return 0;
}

int32_t DevFsStat(const char* path, DevFsStatus* out) {
    if (!out) return kDevFsFailed;
    *out = {};
    if (!path || !*path) {
        out->mode = kDevFsModeDirectory;
        out->type = 2;
        return 1;
    }
    if (path[0] == '#') {
        out->mode = 0x9000;
        out->type = 2;
        return 1;
    }
    DevFsStatRecord raw;
    if (int32_t e = DevFsStatRaw(path, &raw)) return e;
    *out = {raw.size, raw.mode, raw.mtime, raw.type};
    return 1;
}

int32_t DevFsGetHandleAttr(int32_t, uint32_t*) {
    return kDevFsFailed;
}
int32_t DevFsMapFile(int32_t, void** out) {
    if (out) *out = nullptr;
    return kDevFsFailed;
}
int32_t DevFsUnmapFile(int32_t, void*) {
    return kDevFsFailed;
}
int32_t DevFsSyncMapped(int32_t) {
    return 0;
}
