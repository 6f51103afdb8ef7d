// Storage of class archives: flash files, FAT files and the built-in archive; creating and freeing
// archive records.
#include <cstring>

#include "jvm/veltra/vrep.h"
#include "jvm/veltra/vrep_volume.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"

namespace {

bool inside(const VrepArchive* a, u32 offset, u32 length) {
    return u64(offset) + length <= a->size;
}

void drop_index(VrepArchive* a) {
    efree(a->index);
    efree(a->entries);
    a->index = nullptr;
    a->entries = nullptr;
    a->index_count = 0;
    a->entry_count = 0;
}

// FAT files: the size kept in the open file's record, reads through the FAT layer.
FatFile* fat_file(VrepArchive* a) {
    return static_cast<FatFile*>(a->handle);
}
u32 fat_open(VrepArchive* a) {
    if (!a->handle) return 1;
    s32 size = fat_size(fat_file(a));
    if (size < 0) return 1;
    a->size = u32(size);
    return 0;
}
void* fat_fill(VrepArchive* a, u32 offset, void* buffer, u32 length) {
    if (!inside(a, offset, length) || !a->handle || length > 0x7FFFFFFFu) return nullptr;
    if (fat_seek(fat_file(a), s32(offset)) != s32(offset)) return nullptr;
    if (fat_read_upto(fat_file(a), buffer, length) != s32(length)) return nullptr;
    return buffer;
}
void fat_close(VrepArchive* a, u32 flags) {
    if ((flags & 3) != 3) return;
    if (a->handle) {
        fat_file_close(fat_file(a));
        fat_file_release(fat_file(a));
    }
    a->handle = nullptr;
    drop_index(a);
}

u32 flash_open(VrepArchive* a) {
    a->size = vrep_volume_ops()->size(a->handle);
    return 0;
}

void* flash_fill(VrepArchive* a, u32 offset, void* buffer, u32 length) {
    if (!inside(a, offset, length) || !a->handle) return nullptr;
    if (vrep_volume_ops()->read(a->handle, offset, buffer, length) != 0) return nullptr;
    return buffer;
}

void flash_close(VrepArchive* a, u32 flags) {
    if ((flags & 3) != 3) return;
    if (a->handle) vrep_volume_ops()->close(a->handle);
    a->handle = nullptr;
    drop_index(a);
}

u32 builtin_open(VrepArchive*) {
    return 0;
}

void* builtin_fill(VrepArchive* a, u32 offset, void* buffer, u32 length) {
    if (!inside(a, offset, length) || !a->handle) return nullptr;
    memcpy(buffer, static_cast<const u8*>(a->handle) + offset, length);
    return buffer;
}

void builtin_close(VrepArchive* a, u32) {
    drop_index(a);
}

u32 name_units(const u16* name) {
    u32 n = 0;
    while (name[n])
        n++;
    return n;
}

} // namespace

const VrepArchiveOps vrep_archive_ops[3] = {
    {fat_open, fat_fill, fat_close},
    {flash_open, flash_fill, flash_close},
    {builtin_open, builtin_fill, builtin_close},
};

VrepArchive* vrep_newArchive(const u16* name, const VrepArchiveOps* ops, void* handle) {
    VrepArchive* a = static_cast<VrepArchive*>(emallocz(sizeof(VrepArchive)));
    if (is_error_ptr(a)) return a;
    u32 units = name_units(name) + 1;
    a->name = static_cast<u16*>(emalloc(units * 2));
    if (is_error_ptr(a->name)) {
        ErrorCode code = ptr_word(a->name);
        efree(a);
        return word_ptr<VrepArchive>(code);
    }
    memcpy(a->name, name, units * 2);
    a->ops = ops;
    a->handle = handle;
    return a;
}

void vrep_freeArchive(VrepArchive* archive) {
    efree(archive->name);
    efree(archive->index);
    efree(archive->entries);
    efree(archive);
}
