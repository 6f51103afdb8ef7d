// The handle table: 128 slots of kernel files and listings under one lock word. A handle is the
// slot's index + 1; a file keeps its mapped path, so that opening it again finds its handle.
#include <cstring>

#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/files/dev_fs_handles.h"
#include "ruda/port/mem/heap.h"

namespace {

struct Slot {
    FfsFile* kernel; // a file or a listing; null when free
    char* path;      // the mapped path of a file (kernel heap), null for a listing
};

Slot g_slots[kDevFsHandles];
volatile DevLock g_lock;
bool g_lock_ready;

struct Held {
    Held() {
        if (!g_lock_ready) {
            DevLockInit(&g_lock);
            g_lock_ready = true;
        }
        DevLockAcquire(&g_lock);
    }
    ~Held() { DevLockRelease(&g_lock); }
};

Slot* slot_of(int32_t handle) {
    if (handle < 1 || handle > kDevFsHandles) return nullptr;
    Slot* s = &g_slots[handle - 1];
    return s->kernel ? s : nullptr;
}

int32_t enter(FfsFile* kernel, char* path) {
    for (int32_t i = 0; i < kDevFsHandles; i++) {
        if (g_slots[i].kernel) continue;
        g_slots[i] = {kernel, path};
        return i + 1;
    }
    return kDevFsFailed;
}

} // namespace

namespace devfs {

u32 volume() {
    return ffs_browser_volume();
}

int32_t enter_file(FfsFile* file, const char* kernel_path) {
    size_t n = std::strlen(kernel_path) + 1;
    void* copy = emalloc(u32(n));
    if (!copy || is_error_ptr(copy)) {
        ffs_close(file);
        return kDevFsFailed;
    }
    std::memcpy(copy, kernel_path, n);
    int32_t h = kDevFsFailed;
    bool shared = false;
    {
        Held held;
        for (int32_t i = 0; i < kDevFsHandles && !shared; i++) {
            const Slot& s = g_slots[i];
            if (s.kernel && s.path && std::strcmp(s.path, kernel_path) == 0) {
                h = i + 1;
                shared = true;
            }
        }
        if (!shared) h = enter(file, static_cast<char*>(copy));
    }
    if (shared || h < 0) {
        efree(copy);
        ffs_close(file);
    }
    return h;
}

int32_t enter_listing(FfsDirList* listing) {
    int32_t h;
    {
        Held held;
        h = enter(listing, nullptr);
    }
    if (h < 0) ffs_closedir(listing);
    return h;
}

FfsFile* file_of(int32_t handle) {
    Held held;
    Slot* s = slot_of(handle);
    return s && s->path ? s->kernel : nullptr;
}

FfsDirList* listing_of(int32_t handle) {
    Held held;
    Slot* s = slot_of(handle);
    return s && !s->path ? s->kernel : nullptr;
}

FfsFile* release(int32_t handle, bool listing) {
    char* path;
    FfsFile* kernel;
    {
        Held held;
        Slot* s = slot_of(handle);
        if (!s || (s->path == nullptr) != listing) return nullptr;
        kernel = s->kernel;
        path = s->path;
        *s = {};
    }
    if (path) efree(path);
    return kernel;
}

int32_t kernel_stat(const char* kernel_path, FfsStat* st) {
    ErrorCode e = ffs_stat(volume(), kernel_path, st);
    if (!e) return 0;
    return (e & 0xFFFF0000u) == kFfsErrNoEntry ? kDevFsNoFile : kDevFsFailed;
}

} // namespace devfs

int32_t DevFsHandlesInUse() {
    Held held;
    int32_t n = 0;
    for (const Slot& s : g_slots)
        n += s.kernel != nullptr;
    return n;
}
