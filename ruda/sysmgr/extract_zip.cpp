// Extracting a zip archive into a flash-file-system volume.
#include <cstring>

#include "ruda/fs/ffs/ffs.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"
#include "ruda/sysmgr/ffs_tools.h"
#include "ruda/sysmgr/unzip.h"

namespace {

constexpr u32 kPathMax = kZipPathMax;

// Directories whose old contents an archive with replace set takes away first.
const char* const kReplacedTrees[] = {"veltra/bundles/", "veltra/theme-package/"};

void show_failure(ErrorCode e) {
    char text[80];
    ksnprintf(text, sizeof text, "Unzip failure: %R", e);
    con_error(text);
}

// The directory member: made, or, for a replaced tree, made anew.
ErrorCode directory_member(u32 volume, char* path, u32 replace) {
    ErrorCode e = ffs_mkdir(volume, path);
    if (e == kFfsErrExists && replace) {
        for (const char* tree : kReplacedTrees) {
            if (strcmp(path, tree)) continue;
            char bare[kPathMax];
            strcpy(bare, path);
            bare[strlen(bare) - 1] = 0;
            ErrorCode d = ffs_rmdir_tree(volume, bare);
            if (d) kprintf("Error deleting directory <%s> %R\n", bare, d);
            ErrorCode m = ffs_mkdir(volume, bare);
            if (m && m != kFfsErrExists) kprintf("Error creating directory <%s> %R\n", bare, m);
            return 0;
        }
        return 0;
    }
    if (e && e != kFfsErrExists && replace) {
        kprintf("Error creating directory <%s> %R\n", path, e);
        return e;
    }
    return 0;
}

// Every directory on the file's path, from the left.
void make_parents(u32 volume, const char* path) {
    char part[kPathMax];
    for (u32 i = 1; path[i]; i++) {
        if (path[i] != '/') continue;
        memcpy(part, path, i);
        part[i] = 0;
        ffs_mkdir(volume, part);
    }
}

ErrorCode file_member(u32 volume, const char* path, const void* data, u32 size) {
    FfsFile* f = ffs_open(volume, path, "w");
    if (is_error_ptr(f) && ptr_word(f) == kFfsErrNoEntry) {
        make_parents(volume, path);
        f = ffs_open(volume, path, "w");
    }
    if (is_error_ptr(f)) {
        kprintf("Error creating file <%s> %R\n", path, ptr_word(f));
        return ptr_word(f);
    }
    ErrorCode result = 0;
    if (size) {
        u32 n = ffs_write(data, size, 1, f);
        if (n != size) {
            result = is_error(n) ? n : kFfsErrNoSpace;
            kprintf("Error writing file <%s> %R\n", path, result);
        }
    }
    ErrorCode c = ffs_close(f);
    if (!result && c) result = c;
    return result;
}

} // namespace

ErrorCode extractZipToFFS(ZipArchive* archive, u32 volume, u32 replace) {
    ErrorCode last = 0;
    con_progress_show("Extracting ...", 0, s32(archive->member_count));
    for (u32 i = 0; i < archive->member_count; i++) {
        s32 size = 0;
        void* data = extractFromZip(archive, i, &size);
        if (is_error_ptr(data)) {
            ErrorCode e = ptr_word(data);
            kprintf("%s(...) Error:%R\n", "extractZipToFFS", e);
            con_progress_done();
            show_failure(e);
            return e;
        }
        con_progress_show(nullptr, s32(i + 1), -1);
        u32 length;
        const char* name = zipMemberName(archive, i, &length);
        char path[kPathMax];
        // A name that cannot be a path here (too long, an absolute path or one that climbs out
        // of the volume) is refused rather than written elsewhere.
        bool bad = !zipMemberPathSafe(name, length);
        if (!bad) {
            memcpy(path, name, length);
            path[length] = 0;
        }
        ErrorCode e;
        if (bad) {
            kprintf("Error creating file <%s> %R\n", "(bad member name)", kFfsErrName);
            e = kFfsErrName;
        } else if (path[length - 1] == '/') {
            e = directory_member(volume, path, replace);
        } else {
            e = file_member(volume, path, data, size > 0 ? u32(size) : 0);
        }
        if (e) last = e;
        if (data) efree(data);
    }
    con_progress_done();
    if (last) show_failure(last);
    return last;
}
