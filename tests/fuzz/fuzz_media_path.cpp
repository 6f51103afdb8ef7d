// Media paths as they come from clip and recording names: the split of the input's units (its
// first two bytes give the claimed length, which may lie) into an exact-size buffer, agreeing
// with a plain reading of the path: the volume name up to the first '/', "cf0/" before a bare
// name, the rest as the relative path; bad lengths refused before anything is read.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/pvmedia/file/file_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    s16 claimed;
    memcpy(&claimed, data, 2);
    size_t units = (size - 2) / 2;
    u16* path = static_cast<u16*>(malloc((units ? units : 1) * 2));
    memcpy(path, data + 2, units * 2);
    s32 length = claimed;
    VeltraPath p;
    if (length < 0 || length > VFILE_PATH_MAX || size_t(length) > units) {
        // A length the caller's text cannot back is still refused or bounded by the buffer.
        if (length < 0 || length > VFILE_PATH_MAX) {
            u16 small[8];
            if (veltra_path_parse(path, length, small, sizeof small, &p)) abort();
            if (p.kind != 0) abort();
        }
        free(path);
        return 0;
    }
    u32 bytes = veltra_path_buffer_bytes(u32(length));
    u16* buffer = static_cast<u16*>(malloc(bytes));
    bool ok = veltra_path_parse(path, length, buffer, bytes, &p);
    // One byte short is refused.
    VeltraPath q;
    if (veltra_path_parse(path, length, buffer, bytes - 1, &q)) abort();
    if (ok) {
        if (p.kind != VFILE_FFS && p.kind != VFILE_FAT && p.kind != VFILE_RAM) abort();
        if (p.text != buffer || p.length * 2 + 2 > bytes) abort();
        if (p.relative < p.text || p.relative + p.relative_length != p.text + p.length) abort();
        if (p.relative[-1] != '/') abort();
        u32 slash = u32(length);
        for (u32 i = 0; i < u32(length); i++)
            if (path[i] == '/') {
                slash = i;
                break;
            }
        if (slash == u32(length)) {
            if (p.kind != VFILE_FAT || p.relative_length != u32(length)) abort();
            if (memcmp(p.relative, path, size_t(length) * 2) != 0) abort();
        } else {
            if (p.relative_length != u32(length) - slash - 1) abort();
            if (memcmp(p.relative, path + slash + 1, p.relative_length * 2) != 0) abort();
            bool cf = slash >= 2 && path[0] == 'c' && path[1] == 'f';
            if (cf != (p.kind == VFILE_FAT)) abort();
            if (p.kind == VFILE_FFS && veltra_file_ffs_volume(path, slash) != s32(p.volume))
                abort();
        }
    } else if (p.kind != 0) {
        abort();
    }
    free(buffer);
    free(path);
    return 0;
}
