// Provisional FAT volume until the volumes on the SD card land: the default volume is a table of
// read-only files in memory behind the FAT layer's own calls, with their reference counting and
// closed-handle rules.
#include <cstring>

#include "ruda/arm/lock.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/heap.h"

struct FatEntry {
    s32 index; // into the file table; -1 for the root
    u32 refs;
};

struct FatFile {
    LockWord lock;
    FatEntry* entry;
    s32 position;
    u16 mode;
    u16 refs;
};

namespace {

const FatStandinFile* table;
u32 table_count;
LockWord refs_lock;

FatEntry* new_entry(s32 index) {
    FatEntry* e = static_cast<FatEntry*>(emallocz(sizeof(FatEntry)));
    if (is_error_ptr(e)) return e;
    e->index = index;
    e->refs = 1;
    return e;
}

bool same(const char* name, const u16* path, u32 length) {
    for (u32 i = 0; i < length; i++)
        if (!name[i] || u8(name[i]) != path[i]) return false;
    return name[length] == 0;
}

s32 file_size(const FatFile* f) {
    return f->entry->index < 0 ? 0 : s32(table[f->entry->index].size);
}

} // namespace

void fat_standin_mount(const FatStandinFile* files, u32 count) {
    table = count ? files : nullptr;
    table_count = count;
}

FatEntry* fat_lookup(FatEntry* directory, const u16* path, u32 length) {
    if (!table) return word_ptr<FatEntry>(kFatNoVolume);
    if (directory && directory->index >= 0) return word_ptr<FatEntry>(kFatNotDirectory);
    if (length == 0) return new_entry(-1);
    for (u32 i = 0; i < table_count; i++)
        if (same(table[i].path, path, length)) return new_entry(s32(i));
    return word_ptr<FatEntry>(kFatNotFound);
}

void fat_entry_put(FatEntry* entry) {
    lock_acquire(&refs_lock);
    u32 left = --entry->refs;
    lock_release(&refs_lock);
    if (!left) efree(entry);
}

FatFile* fat_entry_open(FatEntry* entry, u32 mode) {
    if (entry->index < 0) return word_ptr<FatFile>(kFatIsDirectory);
    if (mode & kFatWrite) return word_ptr<FatFile>(kFatNoWrite); // a read-only volume
    FatFile* f = static_cast<FatFile*>(emallocz(sizeof(FatFile)));
    if (is_error_ptr(f)) return f;
    f->entry = entry;
    f->mode = u16(mode);
    f->refs = 1;
    lock_acquire(&refs_lock);
    entry->refs++;
    lock_release(&refs_lock);
    return f;
}

s32 fat_read(FatFile* f, void* buffer, s32 count) {
    lock_acquire(&f->lock);
    s32 rc;
    if (!f->mode) {
        rc = s32(kFatNotOpen);
    } else if (count <= 0) {
        rc = 0;
    } else {
        s32 left = file_size(f) - f->position;
        rc = left <= 0 ? -1 : (count < left ? count : left);
        if (rc > 0) {
            memcpy(buffer, static_cast<const u8*>(table[f->entry->index].data) + f->position,
                   u32(rc));
            f->position += rc;
        }
    }
    lock_release(&f->lock);
    return rc;
}

s32 fat_seek(FatFile* f, s32 position) {
    lock_acquire(&f->lock);
    s32 rc;
    if (!f->mode)
        rc = s32(kFatNotOpen);
    else if (position < 0 || position > file_size(f))
        rc = s32(kFatNotPermitted); // growing needs a writable volume
    else
        rc = f->position = position;
    lock_release(&f->lock);
    return rc;
}

s32 fat_tell(FatFile* f) {
    return f->mode ? f->position : s32(kFatNotOpen);
}

s32 fat_size(FatFile* f) {
    return f->mode ? file_size(f) : s32(kFatNotOpen);
}

ErrorCode fat_file_close(FatFile* f) {
    lock_acquire(&f->lock);
    FatEntry* entry = f->mode ? f->entry : nullptr;
    f->mode = 0;
    lock_release(&f->lock);
    if (entry) fat_entry_put(entry);
    return 0;
}

void fat_file_release(FatFile* f) {
    lock_acquire(&refs_lock);
    u32 left = --f->refs;
    lock_release(&refs_lock);
    if (left) return;
    fat_file_close(f);
    efree(f);
}
