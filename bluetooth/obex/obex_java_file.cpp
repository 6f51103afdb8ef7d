// Reading and writing the files that Java opened for the object store: the object's buffer is a
// read cache or a write buffer of 32768 bytes. Plain code over the file operations' table.
#include <cstring>

#include "bluetooth/obex/obex_java_store.h"

namespace {

u32 min(u32 a, u32 b) {
    return a < b ? a : b;
}

} // namespace

u32 obex_fs_flush(ObexFsFile* o) {
    if (!o->writing || !o->cache_length) return obex::STORE_OK;
    const ObexFsFileOps* f = obex_fs_file_ops;
    u32 n = o->cache_length;
    if (f->seek(o->file, s32(o->cache_offset), 0) != 0) return obex::STORE_FAILED;
    if (f->write(o->buffer, 1, n, o->file) != n) return obex::STORE_FAILED;
    o->cache_offset += n;
    o->cache_length = 0;
    return obex::STORE_OK;
}

u32 obex_fs_read(ObexFsFile* o, u32 offset, u32 length, u8* buffer, u32* count) {
    const ObexFsFileOps* f = obex_fs_file_ops;
    *count = 0;
    if (o->writing) { // written data must reach the file before it is read back
        if (obex_fs_flush(o) != obex::STORE_OK) return obex::STORE_FAILED;
        o->writing = false;
        o->cache_length = 0;
    }
    u32 end = o->cache_offset + o->cache_length;
    if (o->cache_length && offset >= o->cache_offset && offset + length <= end) {
        memcpy(buffer, o->buffer + (offset - o->cache_offset), length);
        *count = length;
        return obex::STORE_OK;
    }
    u32 done = 0;
    if (o->cache_length && offset >= o->cache_offset && offset < end) {
        done = end - offset; // the cached part first
        memcpy(buffer, o->buffer + (offset - o->cache_offset), done);
    }
    u32 from = offset + done;
    if (f->seek(o->file, s32(from), 0) != 0 || f->eof(o->file)) {
        *count = done;
        return done ? obex::STORE_OK : obex::STORE_FAILED;
    }
    u32 got = f->read(o->buffer, 1, OBEX_FS_BUFFER, o->file);
    o->cache_offset = from;
    o->cache_length = got > OBEX_FS_BUFFER ? 0 : got;
    if (!o->cache_length) {
        *count = done;
        return done ? obex::STORE_OK : obex::STORE_FAILED;
    }
    u32 k = min(length - done, o->cache_length);
    memcpy(buffer + done, o->buffer, k);
    *count = done + k;
    return obex::STORE_OK;
}

u32 obex_fs_write(ObexFsFile* o, u32 offset, u32 length, const u8* data, u32* count) {
    *count = 0;
    if (!o->writing) { // a read cache is dropped
        o->writing = true;
        o->cache_length = 0;
    }
    if (o->cache_length && offset != o->cache_offset + o->cache_length &&
        obex_fs_flush(o) != obex::STORE_OK)
        return obex::STORE_FAILED;
    if (!o->cache_length) o->cache_offset = offset;
    u32 done = 0;
    while (done < length) {
        u32 k = min(length - done, OBEX_FS_BUFFER - o->cache_length);
        memcpy(o->buffer + o->cache_length, data + done, k);
        o->cache_length += k;
        done += k;
        if (o->cache_length == OBEX_FS_BUFFER && obex_fs_flush(o) != obex::STORE_OK) {
            *count = done;
            return obex::STORE_FAILED;
        }
    }
    *count = done;
    return obex::STORE_OK;
}
