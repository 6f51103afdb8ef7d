// The registered resource files: opening (shared by path, with a memory copy of the whole file
// when a table place is free), closing by reference count, and the per-file operations.
#include <cstring>

#include "ruda/fs/ffs/ffs.h"
#include "ruda/port/lib/utf.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

SndResFile* table[kSndResFiles];
u16 table_count;
LockWord table_lock;

bool registered(const SndResFile* f) {
    for (u32 i = 0; i < table_count; i++)
        if (table[i] == f) return true;
    return false;
}

bool add_first(SndResFile* f) {
    if (table_count >= kSndResFiles) return false;
    memmove(table + 1, table, table_count * sizeof table[0]);
    table[0] = f;
    table_count++;
    return true;
}

void remove(const SndResFile* f) {
    for (u32 i = 0; i < table_count; i++) {
        if (table[i] != f) continue;
        memmove(table + i, table + i + 1, (table_count - i - 1) * sizeof table[0]);
        table[--table_count] = nullptr;
        return;
    }
}

s32 memory_read(SndResFile* f, void* buffer, u32 count) {
    u32 left = f->position < f->size ? f->size - f->position : 0;
    u32 n = count < left ? count : left;
    memcpy(buffer, f->image + f->position, n);
    f->position += n;
    return n == count ? 0 : -1;
}

s32 memory_seek(SndResFile* f, u32 offset) {
    if (offset >= f->size) return -1;
    f->position = offset;
    return 0;
}

s32 disk_read(SndResFile* f, void* buffer, u32 count) {
    if (count == 0) return 0;
    u32 n = fs_read(buffer, count, 1, f->file);
    return is_error(n) || n == 0 ? -1 : 0;
}

s32 disk_seek(SndResFile* f, u32 offset) {
    return is_error(ffs_seek(f->file, s32(offset), 0)) ? -1 : 0;
}

void disk_close(SndResFile* f) {
    ffs_close(f->file);
    snd_free(f->path);
    f->path = nullptr;
}

// The disk record's reads go to its memory copy once it has one.
s32 copy_read(SndResFile* f, void* buffer, u32 count) {
    return memory_read(f->memory_copy, buffer, count);
}

s32 copy_seek(SndResFile* f, u32 offset) {
    return memory_seek(f->memory_copy, offset);
}

bool is_irez(SndResFile* f) {
    u8 h[12];
    return f->seek(f, 0) == 0 && f->read(f, h, 12) == 0 && memcmp(h, "IREZ", 4) == 0;
}

void close_locked(SndResFile* f) {
    if (!registered(f) || f->tag != kSndResTag) return;
    if (--f->references != 0) return;
    SndResFile* copy = f->memory_copy;
    f->memory_copy = nullptr;
    if (copy) close_locked(copy);
    remove(f);
    f->tag = 0;
    if (f->image) snd_free(f->image);
    if (f->close) f->close(f);
    snd_free(f);
}

SndResFile* new_memory_file(u8* image, u32 size) {
    auto* m = static_cast<SndResFile*>(snd_alloc(sizeof(SndResFile)));
    if (!m) return nullptr;
    m->tag = kSndResTag;
    m->open = 1;
    m->image = image;
    m->size = size;
    m->references = 1;
    return m;
}

// Reads the whole disk file into a memory copy in a free table place; without memory or a
// place the file stays on disk.
void make_memory_copy(SndResFile* f) {
    if (table_count >= kSndResFiles) return;
    auto* image = static_cast<u8*>(snd_alloc(f->size));
    if (!image) return;
    SndResFile* copy = new_memory_file(image, f->size);
    if (!copy) {
        snd_free(image);
        return;
    }
    copy->copy_out = 1;
    if (f->seek(f, 0) != 0 || f->read(f, image, f->size) != 0 || !add_first(copy)) {
        snd_free(image);
        snd_free(copy);
        return;
    }
    f->memory_copy = copy;
    f->read = copy_read;
    f->seek = copy_seek;
}

} // namespace

bool snd_resValid(SndResFile* f) {
    return f && registered(f) && f->tag == kSndResTag;
}

s32 snd_resSeek(SndResFile* f, u32 offset) {
    if (!snd_resValid(f)) return -1;
    return f->seek ? f->seek(f, offset) : memory_seek(f, offset);
}

s32 snd_resRead(SndResFile* f, void* buffer, u32 count) {
    if (!snd_resValid(f)) return -1;
    return f->read ? f->read(f, buffer, count) : memory_read(f, buffer, count);
}

s32 snd_resTell(SndResFile* f) {
    return snd_resValid(f) && f->image ? s32(f->position) : -1;
}

s32 snd_resSize(SndResFile* f) {
    return snd_resValid(f) && f->image ? s32(f->size) : -1;
}

const u8* snd_resPointer(SndResFile* f) {
    return snd_resValid(f) && f->image ? f->image + f->position : nullptr;
}

s32 snd_resSkip(SndResFile* f, s32 delta) {
    if (!snd_resValid(f) || !f->image) return -1;
    s64 to = s64(f->position) + delta;
    if (to < 0 || to >= s64(f->size)) return -1;
    f->position = u32(to);
    return 0;
}

SndResFile* snd_openResourceFile(const char* path) {
    if (!path) return nullptr;
    u32 n = u32(strlen(path));
    auto* wide = static_cast<u16*>(snd_alloc((n + 1) * 2));
    if (!wide) return nullptr;
    for (u32 i = 0; i < n; i++)
        wide[i] = u8(path[i]);

    lock_acquire(&table_lock);
    for (u32 i = 0; i < table_count; i++) {
        SndResFile* f = table[i];
        if (f->path && wstrcmp(f->path, wide) == 0) {
            f->references++;
            lock_release(&table_lock);
            snd_free(wide);
            return f;
        }
    }
    SndResFile* f = nullptr;
    FfsFile* file = nullptr;
    u32 size = 0;
    if (table_count < kSndResFiles) {
        for (u32 volume = 0; volume < 5 && !file; volume++) {
            FfsFile* h = ffs_open_w(volume, wide, n, "r");
            if (!h || is_error_ptr(h)) continue;
            size = ffs_size(h);
            if (is_error(size) || size == 0xFFFFFFFFu) {
                ffs_close(h);
                continue;
            }
            file = h;
        }
    }
    if (file) f = static_cast<SndResFile*>(snd_alloc(sizeof(SndResFile)));
    if (!f) {
        if (file) ffs_close(file);
        snd_free(wide);
        lock_release(&table_lock);
        return nullptr;
    }
    f->tag = kSndResTag;
    f->open = 1;
    f->read = disk_read;
    f->seek = disk_seek;
    f->close = disk_close;
    f->file = file;
    f->path = wide;
    f->size = size;
    f->references = 1;
    if (!add_first(f) || !is_irez(f)) {
        remove(f);
        disk_close(f);
        snd_free(f);
        lock_release(&table_lock);
        return nullptr;
    }
    make_memory_copy(f);
    lock_release(&table_lock);
    return f;
}

SndResFile* snd_openMemoryResourceFile(const void* image, u32 size) {
    if (!image || size < 12 || memcmp(image, "IREZ", 4) != 0) return nullptr;
    lock_acquire(&table_lock);
    SndResFile* f = new_memory_file(static_cast<u8*>(const_cast<void*>(image)), size);
    if (f && !add_first(f)) {
        snd_free(f);
        f = nullptr;
    }
    lock_release(&table_lock);
    return f;
}

void snd_closeResourceFile(SndResFile* file) {
    lock_acquire(&table_lock);
    close_locked(file);
    lock_release(&table_lock);
}

SndResFile* snd_currentResourceFile() {
    lock_acquire(&table_lock);
    SndResFile* f = table_count ? table[0] : nullptr;
    lock_release(&table_lock);
    return f;
}

void snd_setCurrentResourceFile(SndResFile* file) {
    lock_acquire(&table_lock);
    for (u32 i = 1; i < table_count; i++) {
        if (table[i] != file) continue;
        table[i] = table[0];
        table[0] = file;
        break;
    }
    lock_release(&table_lock);
}

u32 snd_resourceFileCount() {
    return table_count;
}

void* snd_getResource(u32 type, s32 id, u32* length) {
    void* data = nullptr;
    lock_acquire(&table_lock);
    for (u32 i = 0; i < table_count && !data; i++)
        data = snd_resFind(table[i], type, id, nullptr, length, SND_RES_COPY);
    lock_release(&table_lock);
    return data;
}

void* snd_getIndexedResource(u32 type, u32 index, s32* id, u8* name, u32* length) {
    void* data = nullptr;
    lock_acquire(&table_lock);
    for (u32 i = 0; i < table_count && !data; i++)
        data = snd_resFindIndexed(table[i], type, index, id, name, length);
    lock_release(&table_lock);
    return data;
}

void snd_getResourceName(u32 type, s32 id, char* name) {
    name[0] = 0;
    u8 pascal[256];
    lock_acquire(&table_lock);
    for (u32 i = 0; i < table_count; i++) {
        if (!snd_resFind(table[i], type, id, pascal, nullptr, SND_RES_NAME)) continue;
        memcpy(name, pascal + 1, pascal[0]);
        name[pascal[0]] = 0;
        break;
    }
    lock_release(&table_lock);
}
