#include "tests/obex/dir_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace obextest {

namespace {

struct Open {
    int fd;
    std::string path;
};
std::map<u32, Open> g_open;
std::map<u32, DIR*> g_search;
u32 g_next = 1;

DirStore* ds(void* c) {
    return static_cast<DirStore*>(c);
}

std::string full(void* c, const char* path) {
    return ds(c)->base + "/" + path;
}

u32 from_errno() {
    if (errno == ENOENT) return obex::STORE_NOT_FOUND;
    return errno == EACCES || errno == EISDIR ? obex::STORE_DENIED : obex::STORE_FAILED;
}

u32 open_op(void* c, const char* path, u32 mode, u32* object) {
    std::string p = full(c, path);
    int flags = O_RDONLY;
    if (mode & obex::STORE_WRITE)
        flags = O_RDWR | O_CREAT | (mode & obex::STORE_APPEND ? 0 : O_TRUNC);
    int fd = open(p.c_str(), flags, 0644);
    if (fd < 0) return from_errno();
    ds(c)->opens++;
    *object = g_next++;
    g_open[*object] = {fd, p};
    return obex::STORE_OK;
}

u32 read_op(void*, u32 object, u32 offset, u32 length, u8* buffer, u32* count) {
    auto it = g_open.find(object);
    if (it == g_open.end()) return obex::STORE_FAILED;
    ssize_t n = pread(it->second.fd, buffer, length, offset);
    if (n <= 0) return obex::STORE_FAILED;
    *count = u32(n);
    return obex::STORE_OK;
}

u32 write_op(void*, u32 object, u32 offset, u32 length, const u8* data, u32* count) {
    auto it = g_open.find(object);
    if (it == g_open.end()) return obex::STORE_FAILED;
    ssize_t n = pwrite(it->second.fd, data, length, offset);
    if (n < 0) return obex::STORE_FAILED;
    *count = u32(n);
    return obex::STORE_OK;
}

u32 close_op(void* c, u32 object, u32 keep) {
    auto it = g_open.find(object);
    if (it == g_open.end()) return obex::STORE_FAILED;
    close(it->second.fd);
    if (!keep) unlink(it->second.path.c_str());
    g_open.erase(it);
    ds(c)->closes++;
    return obex::STORE_OK;
}

void fill(const struct stat& st, const char* name, obex::StoreInfo* out) {
    memset(out, 0, sizeof *out);
    out->size = u32(st.st_size);
    out->flags = S_ISDIR(st.st_mode) ? obex::STORE_DIRECTORY : 0;
    out->mtime = u32(st.st_mtime);
    strncpy(out->name, name, sizeof out->name - 1);
}

u32 info_op(void* c, const char* path, obex::StoreInfo* out) {
    struct stat st;
    if (stat(full(c, path).c_str(), &st)) return from_errno();
    const char* slash = strrchr(path, '/');
    fill(st, slash ? slash + 1 : path, out);
    return obex::STORE_OK;
}

u32 folder_op(void* c, const char* path, u32 create) {
    std::string p = full(c, path);
    struct stat st;
    if (!stat(p.c_str(), &st)) return S_ISDIR(st.st_mode) ? obex::STORE_OK : obex::STORE_DENIED;
    if (!create) return obex::STORE_NOT_FOUND;
    return mkdir(p.c_str(), 0755) ? from_errno() : obex::STORE_OK;
}

u32 next_op(void* c, u32 search, obex::StoreInfo* out);

u32 first_op(void* c, const char* path, u32* search, obex::StoreInfo* out) {
    std::string p = full(c, path);
    DIR* d = opendir(p.c_str());
    if (!d) return from_errno();
    *search = g_next++;
    g_search[*search] = d;
    return next_op(c, *search, out);
}

u32 next_op(void*, u32 search, obex::StoreInfo* out) {
    auto it = g_search.find(search);
    if (it == g_search.end()) return obex::STORE_FAILED;
    while (dirent* e = readdir(it->second)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        struct stat st;
        if (fstatat(dirfd(it->second), e->d_name, &st, 0)) continue;
        fill(st, e->d_name, out);
        return obex::STORE_OK;
    }
    return obex::STORE_NOT_FOUND;
}

u32 end_op(void*, u32 search) {
    auto it = g_search.find(search);
    if (it == g_search.end()) return obex::STORE_FAILED;
    closedir(it->second);
    g_search.erase(it);
    return obex::STORE_OK;
}

u32 remove_op(void* c, const char* path) {
    std::string p = full(c, path);
    ds(c)->removes++;
    if (!unlink(p.c_str()) || !rmdir(p.c_str())) return obex::STORE_OK;
    return from_errno();
}

void* alloc_op(u32 n) {
    return malloc(n);
}

} // namespace

const obex::StoreOps dir_store_ops = {open_op,   read_op,  write_op, close_op, info_op,
                                      folder_op, first_op, next_op,  end_op,   remove_op};
const obex::MemOps host_mem = {alloc_op, free};

} // namespace obextest
