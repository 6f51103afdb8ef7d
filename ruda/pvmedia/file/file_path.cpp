#include "ruda/pvmedia/file/file_path.h"

namespace {

bool starts_with(const u16* s, u32 length, const char* prefix) {
    u32 i = 0;
    for (; prefix[i]; i++)
        if (i >= length || s[i] != u16(u8(prefix[i]))) return false;
    return true;
}

} // namespace

s32 veltra_file_ffs_volume(const u16* name, u32 length) {
    if (length < 4 || length > 3 + 5 || !starts_with(name, length, "ffs")) return -1;
    s32 n = 0;
    for (u32 i = 3; i < length; i++) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

bool veltra_path_parse(const u16* path, s32 length, u16* buffer, u32 buffer_bytes,
                       VeltraPath* out) {
    *out = {};
    if (length < 0 || length > VFILE_PATH_MAX || (length > 0 && !path) || !buffer) return false;
    u32 n = u32(length);
    if (buffer_bytes < veltra_path_buffer_bytes(n)) return false;
    u32 slash = n;
    for (u32 i = 0; i < n; i++)
        if (path[i] == '/') {
            slash = i;
            break;
        }
    u32 at = 0;
    if (slash == n) { // a bare name: the FAT root
        const char* prefix = "cf0/";
        for (; prefix[at]; at++)
            buffer[at] = u16(prefix[at]);
        slash = 3;
    }
    for (u32 i = 0; i < n; i++)
        buffer[at + i] = path[i];
    u32 total = at + n;
    buffer[total] = 0;
    out->text = buffer;
    out->length = total;
    out->relative = buffer + slash + 1;
    out->relative_length = total - slash - 1;
    if (starts_with(buffer, slash, "cf")) {
        out->kind = VFILE_FAT;
    } else if (slash == 5 && starts_with(buffer, slash, "ramfs")) {
        out->kind = VFILE_RAM;
    } else {
        s32 v = veltra_file_ffs_volume(buffer, slash);
        if (v < 0) return false;
        out->kind = VFILE_FFS;
        out->volume = u32(v);
    }
    return true;
}
