// Replacing a flash-file-system file with a buffer, and making directories.
#include <cstring>

#include "ruda/fs/ffs/ffs.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"
#include "ruda/sysmgr/ffs_tools.h"

namespace {

constexpr u32 kPiece = 0x20000;
constexpr u32 kPathMax = 512;

// "PATH~new" (the new data) and "PATH~old" (the old file while the new one takes its name).
bool side_name(char* out, const char* path, const char* suffix) {
    u32 n = u32(strlen(path));
    if (n + strlen(suffix) + 1 > kPathMax) return false;
    memcpy(out, path, n);
    strcpy(out + n, suffix);
    return true;
}

} // namespace

void ffs_replace_recover(u32 volume, const char* path) {
    char fresh[kPathMax], old[kPathMax];
    if (!side_name(fresh, path, "~new") || !side_name(old, path, "~old")) return;
    if (ffs_exists(volume, old)) {
        // Cut between the two renames: the new file is whole once "~new" is gone.
        if (!ffs_exists(volume, path)) {
            if (ffs_exists(volume, fresh))
                ffs_rename(volume, fresh, path);
            else
                ffs_rename(volume, old, path);
        }
        ffs_delete(volume, old);
    }
    ffs_delete(volume, fresh); // a cut while writing: the old file stays
}

ErrorCode write_to_ffs(u32 volume, const char* path, const void* buffer, u32 length) {
    char fresh[kPathMax], old[kPathMax];
    if (!side_name(fresh, path, "~new") || !side_name(old, path, "~old")) return kFfsErrName;
    ffs_replace_recover(volume, path);
    FfsFile* f = ffs_open(volume, fresh, "w");
    if (is_error_ptr(f)) {
        ErrorCode e = ptr_word(f);
        kprintf("%s(%d,%s) %R\n", "write_to_ffs", volume, path, e);
        char text[600];
        ksnprintf(text, sizeof text, "ffs_open failure: %s", path);
        con_error(text);
        return e;
    }
    const u8* p = static_cast<const u8*>(buffer);
    u32 written = 0;
    while (written < length) {
        u32 piece = length - written < kPiece ? length - written : kPiece;
        con_progress_show("Writing file ...", s32(written), s32(length));
        u32 n = ffs_write(p + written, piece, 1, f);
        if (is_error(n)) {
            ffs_close(f);
            kprintf("%s(..) ffs_write %d %R\n", "write_to_ffs", piece, n);
            con_progress_done();
            ffs_delete(volume, fresh);
            return n;
        }
        if (n == 0) {
            kprintf("%s(..) writtenNow = 0\n", "write_to_ffs");
            break;
        }
        written += n;
    }
    con_progress_done();
    ErrorCode closed = ffs_close(f);
    if (written != length || closed != 0) {
        char text[80];
        ksnprintf(text, sizeof text, "Write failure: %R", kFfsErrNoSpace);
        con_error(text);
        ffs_delete(volume, fresh);
        return kFfsErrNoSpace;
    }
    // The new file is whole: the old one steps aside, the new one takes the name.
    bool had_old = ffs_exists(volume, path);
    if (had_old) {
        ErrorCode e = ffs_rename(volume, path, old);
        if (e) {
            ffs_delete(volume, fresh);
            return e;
        }
    }
    ErrorCode e = ffs_rename(volume, fresh, path);
    if (e) {
        if (had_old) ffs_rename(volume, old, path);
        ffs_delete(volume, fresh);
        return e;
    }
    if (had_old) ffs_delete(volume, old);
    return 0;
}

ErrorCode makeFFSDirectory(u32 volume, const char* path) {
    ErrorCode e = ffs_mkdir(volume, path);
    if ((e && e != kFfsErrExists) || e == 0xFFFFFFFFu)
        kprintf("Unable to create directory ffs vol %d <%s> <%R>\n", volume, path, e);
    return e;
}
