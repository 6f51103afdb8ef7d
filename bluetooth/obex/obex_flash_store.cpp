// The object store on the flash file system's user volume (the servers' flash roots), and the
// store the protocol is given, which sends paths that begin with "[J]" to the store Java serves.
#include <cstring>

#include "bluetooth/obex/obex_service.h"
#include "bluetooth/obex/obex_java_store.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/port/mem/heap.h"

namespace {

struct FlashObject {
    FfsFile* file;
    u32 mode;
    char path[obex::MAX_PATH];
};

u32 volume() {
    return u32(ffs_user_volume());
}

u32 result_of(u32 error) {
    if (!is_error(error)) return obex::STORE_OK;
    u32 kind = error & 0xFFFF0000u;
    if (kind == kFfsErrNoEntry || kind == kFfsErrNotDir) return obex::STORE_NOT_FOUND;
    if (kind == kFfsErrIsDir || kind == kFfsErrReadOnly || kind == kFfsErrName ||
        kind == kFfsErrExists)
        return obex::STORE_DENIED;
    return obex::STORE_FAILED;
}

FlashObject* object_of(u32 word) {
    return word_ptr<FlashObject>(word);
}

u32 open_op(void*, const char* path, u32 mode, u32* object) {
    u32 n = u32(strlen(path));
    if (n >= obex::MAX_PATH) return obex::STORE_DENIED;
    const char* how = mode & obex::STORE_WRITE ? (mode & obex::STORE_APPEND ? "a+" : "w+") : "r";
    FfsFile* f = ffs_open(volume(), path, how);
    if (is_error_ptr(f)) return result_of(ptr_word(f));
    auto* o = static_cast<FlashObject*>(emalloc(sizeof(FlashObject)));
    if (!o) {
        ffs_close(f);
        return obex::STORE_FAILED;
    }
    o->file = f;
    o->mode = mode;
    memcpy(o->path, path, n + 1);
    *object = ptr_word(o);
    return obex::STORE_OK;
}

u32 read_op(void*, u32 object, u32 offset, u32 length, u8* buffer, u32* count) {
    FlashObject* o = object_of(object);
    if (is_error(ffs_seek(o->file, s32(offset), 0))) return obex::STORE_FAILED;
    u32 n = fs_read(buffer, 1, length, o->file);
    if (is_error(n) || n == 0) return obex::STORE_FAILED;
    *count = n;
    return obex::STORE_OK;
}

u32 write_op(void*, u32 object, u32 offset, u32 length, const u8* data, u32* count) {
    FlashObject* o = object_of(object);
    if (ffs_tell(o->file) != offset && is_error(ffs_seek(o->file, s32(offset), 0)))
        return obex::STORE_FAILED;
    u32 n = ffs_write(data, 1, length, o->file);
    if (is_error(n)) return result_of(n);
    *count = n;
    return n == length ? obex::STORE_OK : obex::STORE_FAILED;
}

u32 close_op(void*, u32 object, u32 keep) {
    FlashObject* o = object_of(object);
    u32 r = ffs_close(o->file);
    if (!keep && (o->mode & obex::STORE_WRITE)) ffs_delete(volume(), o->path);
    efree(o);
    return result_of(r);
}

void fill(const char* name, const FfsStat& st, obex::StoreInfo* out) {
    memset(out, 0, sizeof *out);
    out->size = st.length;
    out->flags = st.mode & 1 ? obex::STORE_DIRECTORY : 0;
    u32 n = u32(strlen(name));
    if (n >= sizeof out->name) n = sizeof out->name - 1;
    memcpy(out->name, name, n);
}

u32 info_op(void*, const char* path, obex::StoreInfo* out) {
    FfsStat st;
    u32 r = ffs_stat(volume(), path, &st);
    if (is_error(r)) return result_of(r);
    const char* slash = strrchr(path, '/');
    fill(slash ? slash + 1 : path, st, out);
    return obex::STORE_OK;
}

u32 folder_op(void*, const char* path, u32 create) {
    FfsStat st;
    u32 r = ffs_stat(volume(), path, &st);
    if (!is_error(r)) return st.mode & 1 ? obex::STORE_OK : obex::STORE_DENIED;
    if (!create) return result_of(r);
    return result_of(ffs_mkdir(volume(), path));
}

// A search: the listing and the folder's path, to stat each entry.
struct FlashSearch {
    FfsDirList* list;
    char path[obex::MAX_PATH];
};

u32 next_op(void*, u32 search, obex::StoreInfo* out);

u32 first_op(void* c, const char* path, u32* search, obex::StoreInfo* out) {
    u32 n = u32(strlen(path));
    if (n + 2 >= obex::MAX_PATH) return obex::STORE_DENIED;
    FfsDirList* list = ffs_opendir(volume(), path);
    if (is_error_ptr(list)) return result_of(ptr_word(list));
    auto* s = static_cast<FlashSearch*>(emalloc(sizeof(FlashSearch)));
    if (!s) {
        ffs_closedir(list);
        return obex::STORE_FAILED;
    }
    s->list = list;
    memcpy(s->path, path, n + 1);
    *search = ptr_word(s);
    u32 r = next_op(c, *search, out);
    if (r != obex::STORE_OK) { // nothing to list: the search ends here
        ffs_closedir(list);
        efree(s);
    }
    return r;
}

u32 next_op(void*, u32 search, obex::StoreInfo* out) {
    auto* s = word_ptr<FlashSearch>(search);
    char name[260];
    for (;;) {
        s32 n = ffs_readdir(name, sizeof name, s->list);
        if (n < 0) return obex::STORE_NOT_FOUND;
        if (!strcmp(name, ".") || !strcmp(name, "..")) continue;
        char full[obex::MAX_PATH + 260];
        u32 p = u32(strlen(s->path));
        memcpy(full, s->path, p);
        if (p && full[p - 1] != '/') full[p++] = '/';
        memcpy(full + p, name, strlen(name) + 1);
        FfsStat st;
        if (is_error(ffs_stat(volume(), full, &st))) continue;
        fill(name, st, out);
        return obex::STORE_OK;
    }
}

u32 end_op(void*, u32 search) {
    auto* s = word_ptr<FlashSearch>(search);
    ffs_closedir(s->list);
    efree(s);
    return obex::STORE_OK;
}

u32 remove_op(void*, const char* path) {
    FfsStat st;
    u32 r = ffs_stat(volume(), path, &st);
    if (is_error(r)) return result_of(r);
    return result_of(st.mode & 1 ? ffs_rmdir(volume(), path) : ffs_delete(volume(), path));
}

bool served(const char* path) {
    return !strncmp(path, "[J]", 3);
}

// The routing store: the two kinds of object words are told apart by a tag in the low bit.
u32 r_open(void* c, const char* path, u32 mode, u32* object) {
    if (served(path)) {
        u32 r = obex_java_store_ops.open(c, path, mode, object);
        if (r == obex::STORE_OK) *object |= 1;
        return r;
    }
    return open_op(c, path, mode, object);
}

const obex::StoreOps& ops_of(u32 word) {
    return word & 1 ? obex_java_store_ops : obex_flash_store_ops;
}

u32 r_read(void* c, u32 o, u32 offset, u32 length, u8* buffer, u32* count) {
    return ops_of(o).read(c, o & ~1u, offset, length, buffer, count);
}

u32 r_write(void* c, u32 o, u32 offset, u32 length, const u8* data, u32* count) {
    return ops_of(o).write(c, o & ~1u, offset, length, data, count);
}

u32 r_close(void* c, u32 o, u32 keep) {
    return ops_of(o).close(c, o & ~1u, keep);
}

u32 r_info(void* c, const char* path, obex::StoreInfo* out) {
    return served(path) ? obex_java_store_ops.info(c, path, out) : info_op(c, path, out);
}

u32 r_folder(void* c, const char* path, u32 create) {
    return served(path) ? obex_java_store_ops.folder(c, path, create) : folder_op(c, path, create);
}

u32 r_first(void* c, const char* path, u32* search, obex::StoreInfo* out) {
    if (!served(path)) return first_op(c, path, search, out);
    u32 r = obex_java_store_ops.first_entry(c, path, search, out);
    if (r == obex::STORE_OK) *search |= 1;
    return r;
}

u32 r_next(void* c, u32 search, obex::StoreInfo* out) {
    return ops_of(search).next_entry(c, search & ~1u, out);
}

u32 r_end(void* c, u32 search) {
    return ops_of(search).end_search(c, search & ~1u);
}

u32 r_remove(void* c, const char* path) {
    return served(path) ? obex_java_store_ops.remove(c, path) : remove_op(c, path);
}

} // namespace

const obex::StoreOps obex_flash_store_ops = {open_op,   read_op,  write_op, close_op, info_op,
                                             folder_op, first_op, next_op,  end_op,   remove_op};
const obex::StoreOps obex_store_ops = {r_open,   r_read,  r_write, r_close, r_info,
                                       r_folder, r_first, r_next,  r_end,   r_remove};

void obex_flash_roots_prepare() {
    static const char* const folders[] = {
        "/service",      "/service/op",      "/service/op/defaults", "/service/ft",
        "/service/sync", "/service/sync/pb", "/service/sync/cal"};
    for (const char* f : folders)
        ffs_mkdir(volume(), f);
}
