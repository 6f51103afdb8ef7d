// The host build's file layer (the device layer's files need the kernel's flash volume): files
// kept in memory, a few at a time, enough for the host tests of the file streams and resources.
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

// The device layer's answers: -1 a bad handle or a refused call, -5 a missing file.
enum : int32_t {
    kNqFsErrNotFound = -5,
    kNqFsErrBadDescriptor = -1,
    kNqFsErrAccess = -1,
    kNqFsErrInvalid = -1,
    kNqFsErrTooMany = -1,
};

enum : int32_t { kFiles = 8, kOpen = 8 };

struct File {
    char path[kNqFsMaxPath];
    uint8_t* data;
    int32_t size;
    bool used;
};
struct Open {
    File* file;
    int32_t offset;
    int32_t mode;
    bool used;
};

File g_files[kFiles];
int32_t g_writes_left = -1; // no limit
bool g_cut;
Open g_open[kOpen];

File* find(const char* path) {
    for (File& f : g_files)
        if (f.used && std::strcmp(f.path, path) == 0) return &f;
    return nullptr;
}

Open* descriptor(int32_t fd) {
    return fd >= 0 && fd < kOpen && g_open[fd].used ? &g_open[fd] : nullptr;
}

} // namespace

int32_t NqFsOpen(const char* path, int32_t mode, int32_t) {
    if (NqFsPathRefused(path)) return -1;
    File* f = find(path);
    if (f && (mode & 0x400)) return -4;   // exclusive creation of an existing file
    if (f && (mode & 0x200)) f->size = 0; // truncation
    if (!f) {
        if (!(mode & kNqFsCreate)) return kNqFsErrNotFound;
        for (File& slot : g_files) {
            if (slot.used) continue;
            f = &slot;
            std::strcpy(f->path, path);
            f->data = nullptr;
            f->size = 0;
            f->used = true;
            break;
        }
        if (!f) return kNqFsErrTooMany;
    }
    for (int32_t fd = 0; fd < kOpen; fd++) {
        if (g_open[fd].used) continue;
        g_open[fd] = Open{f, 0, mode, true};
        return fd;
    }
    return kNqFsErrTooMany;
}

int32_t NqFsClose(int32_t fd) {
    Open* o = descriptor(fd);
    if (!o) return kNqFsErrBadDescriptor;
    o->used = false;
    return 0;
}

int32_t NqFsRead(int32_t fd, void* buffer, int32_t length) {
    Open* o = descriptor(fd);
    if (!o) return kNqFsErrBadDescriptor;
    if ((o->mode & 3) == kNqFsWriteOnly) return kNqFsErrAccess;
    if (length < 0 || (length > 0 && !buffer)) return kNqFsErrInvalid;
    int32_t n = o->file->size - o->offset;
    if (n > length) n = length;
    if (n <= 0) return 0;
    std::memcpy(buffer, o->file->data + o->offset, static_cast<size_t>(n));
    o->offset += n;
    return n;
}

int32_t NqFsWrite(int32_t fd, const void* bytes, int32_t length) {
    Open* o = descriptor(fd);
    if (!o) return kNqFsErrBadDescriptor;
    if ((o->mode & 3) == kNqFsReadOnly) return kNqFsErrAccess;
    if (length < 0 || (length > 0 && !bytes)) return kNqFsErrInvalid;
    if (length == 0) return 0;
    if (g_writes_left == 0) {
        g_cut = true;
        return kNqFsErrAccess;
    }
    if (g_writes_left > 0) g_writes_left--;
    File* f = o->file;
    int32_t end = o->offset + length;
    if (end > f->size) {
        uint8_t* grown = static_cast<uint8_t*>(NqMallocEx(end, 0));
        if (!grown) return -12;
        if (f->size) std::memcpy(grown, f->data, static_cast<size_t>(f->size));
        if (o->offset > f->size)
            std::memset(grown + f->size, 0, static_cast<size_t>(o->offset - f->size));
        if (f->data) NqFree(f->data);
        f->data = grown;
        f->size = end;
    }
    if (length) std::memcpy(f->data + o->offset, bytes, static_cast<size_t>(length));
    o->offset = end;
    return length;
}

int32_t NqFsSeek(int32_t fd, int32_t offset, int32_t origin) {
    Open* o = descriptor(fd);
    if (!o) return kNqFsErrBadDescriptor;
    int32_t base = origin == 0 ? 0 : origin == 1 ? o->offset : origin == 2 ? o->file->size : -1;
    if (base < 0 || offset < -base) return kNqFsErrInvalid;
    o->offset = base + offset;
    return o->offset;
}

int32_t NqFsFlush(int32_t fd) {
    return descriptor(fd) ? 0 : kNqFsErrBadDescriptor;
}

void NqFsHostFailAfterWrites(int32_t writes) {
    g_writes_left = writes < 0 ? -1 : writes;
    g_cut = false;
}

bool NqFsHostCut() {
    return g_cut;
}

int32_t NqFsDelete(const char* path) {
    File* f = !NqFsPathRefused(path) ? find(path) : nullptr;
    if (!f) return kNqFsErrNotFound;
    for (Open& o : g_open)
        if (o.used && o.file == f) return kNqFsErrAccess;
    if (f->data) NqFree(f->data);
    *f = File{};
    return 0;
}
