// Names of the suite's tree: copy, delete, rename, directories, listings, the suite's own
// directories and the free space of its volume.
#include <cstring>

#include "ruda/klvn/devlayer/files/dev_fs_handles.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kPiece = 512;

// Copies the open source into the new target in pieces; true when every piece was written.
bool copy_pieces(FfsFile* from, FfsFile* to) {
    u8 piece[kPiece];
    for (;;) {
        u32 n = fs_read(piece, 1, kPiece, from);
        if (n == 0) return ffs_eof(from) != 0;
        u32 w = ffs_write(piece, 1, n, to);
        if (is_error(w) || w != n) return false;
    }
}

} // namespace

int32_t DevFsCopy(const char* source, const char* target) {
    char from[kDevFsKernelPath], to[kDevFsKernelPath];
    if (int32_t e = DevFsMapPath(source, from)) return e;
    if (int32_t e = DevFsMapPath(target, to)) return e;
    FfsStat st;
    if (devfs::kernel_stat(from, &st)) return kDevFsNoFile;
    if (st.mode & 1) return kDevFsFailed;
    int32_t t = devfs::kernel_stat(to, &st);
    if (t == 0) return (st.mode & 1) ? kDevFsFailed : kDevFsExists;
    if (t != kDevFsNoFile) return kDevFsFailed;
    // Kernel files of their own: a handle the caller holds on either file stays its own.
    u32 vol = devfs::volume();
    FfsFile* in = ffs_open(vol, from, "r");
    if (!in || is_error_ptr(in)) return kDevFsFailed;
    FfsFile* out = ffs_open(vol, to, "a");
    if (!out || is_error_ptr(out)) {
        ffs_close(in);
        return kDevFsFailed;
    }
    bool whole = copy_pieces(in, out);
    ffs_close(in);
    if (ffs_close(out) != 0) whole = false;
    if (!whole) {
        ffs_delete(vol, to); // no partial copy stays behind
        return kDevFsFailed;
    }
    return 0;
}

int32_t DevFsDelete(const char* path) {
    char kpath[kDevFsKernelPath];
    if (int32_t e = DevFsMapPath(path, kpath)) return e;
    FfsStat st;
    if (int32_t e = devfs::kernel_stat(kpath, &st)) return e;
    return ffs_delete(devfs::volume(), kpath) == 0 ? 0 : kDevFsFailed;
}

int32_t DevFsRename(const char* from, const char* to) {
    char kfrom[kDevFsKernelPath], kto[kDevFsKernelPath];
    if (int32_t e = DevFsMapPath(from, kfrom)) return e;
    if (int32_t e = DevFsMapPath(to, kto)) return e;
    FfsStat st;
    if (int32_t e = devfs::kernel_stat(kfrom, &st)) return e;
    int32_t t = devfs::kernel_stat(kto, &st);
    if (t == 0) return kDevFsExists;
    if (t != kDevFsNoFile) return kDevFsFailed;
    return ffs_rename(devfs::volume(), kfrom, kto) == 0 ? 0 : kDevFsFailed;
}

int32_t DevFsMkdir(const char* path) {
    char kpath[kDevFsKernelPath];
    if (int32_t e = DevFsMapPath(path, kpath)) return e;
    return ffs_mkdir(devfs::volume(), kpath) == 0 ? 0 : kDevFsFailed;
}

int32_t DevFsRmdir(const char* path) {
    char kpath[kDevFsKernelPath];
    if (int32_t e = DevFsMapPath(path, kpath)) return e;
    return ffs_rmdir(devfs::volume(), kpath) == 0 ? 0 : kDevFsFailed;
}

int32_t DevFsGetDirAttr(const char*, uint32_t* out) {
    if (out) *out = 0;
    return kDevFsFailed;
}
int32_t DevFsSetDirAttr(const char*, uint32_t) {
    return kDevFsFailed;
}

int32_t DevFsOpenDirRaw(const char* path) {
    char kpath[kDevFsKernelPath];
    if (DevFsMapPath(path, kpath)) return 0;
    FfsDirList* d = ffs_opendir(devfs::volume(), kpath);
    if (!d || is_error_ptr(d)) return 0;
    int32_t h = devfs::enter_listing(d);
    return h > 0 ? h : 0;
}

int32_t DevFsReadDirRaw(char* buffer, int32_t size, int32_t handle) {
    FfsDirList* d = devfs::listing_of(handle);
    if (!d || !buffer || size <= 0) return kDevFsFailed;
    return ffs_readdir(buffer, size, d) >= 0 ? 0 : kDevFsFailed;
}

int32_t DevFsCloseDirRaw(int32_t handle) {
    FfsDirList* d = devfs::release(handle, true);
    if (!d) return kDevFsFailed;
    return ffs_closedir(d) == 0 ? 0 : kDevFsFailed;
}

int32_t DevFsCreateDirs() {
    static const char* const kDirs[] = {"",       "/device", "/usr",           "/Photos", "/Audio",
                                        "/Video", "/Games",  "/Apps",          "/Other",  "/sys",
                                        "/tmp",   "/msg",    "/sys/wappersist"};
    int32_t result = 0;
    for (const char* d : kDirs) {
        char kpath[kDevFsKernelPath];
        ksnprintf(kpath, sizeof kpath, "%s%s", kDevFsRoot, d);
        ErrorCode e = ffs_mkdir(devfs::volume(), kpath);
        if (e && (e & 0xFFFF0000u) != kFfsErrExists) result = kDevFsFailed;
    }
    return result;
}

int64_t DevFsFreeSpace() {
    u64 total = 0, free = 0, used = 0;
    if (ffs_space(devfs::volume(), &total, &free, &used) != 0) return kDevFsFailed;
    return int64_t(free);
}

bool DevQuotaGetFreeSpace(const char* path, const char* quotaType, uint32_t* out) {
    if (out) *out = 1;
    if (!path || !*path) return false;
    if (quotaType && std::strcmp(quotaType, "bookmarktype") != 0 &&
        std::strcmp(quotaType, "snapshottype") != 0 &&
        std::strcmp(quotaType, "browserdatacachetype") != 0)
        return false;
    int64_t free = DevFsFreeSpace();
    if (free < 0) return false;
    if (out) *out = free > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(free);
    kprintf("DevQuotaGetFreeSpace: path %s type %s\n", path, quotaType ? quotaType : "(none)");
    return true;
}
