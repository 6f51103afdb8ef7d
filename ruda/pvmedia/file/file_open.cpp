// Opening, closing and deleting media files on the flash, FAT and RAM file systems.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/print/print.h"
#include "ruda/pvmedia/file/veltra_file.h"

namespace {

bool failed_ptr(const void* p) {
    return !p || is_error_ptr(p);
}

// The error of a failed call's result, or the generic one when there is none.
u32 error_of(const void* p) {
    return p && is_error_ptr(p) ? ptr_word(p) : VFILE_E_GENERIC;
}

VeltraFile* as_result(u32 error) {
    return word_ptr<VeltraFile>(error);
}

bool mode_writes(const char* mode) {
    if (!mode || !mode[0]) return true;
    if (mode[0] == 'r') return mode[1] == 'w' || mode[1] == '+';
    return true;
}

// Splits the relative path at its last '/': the directory part and the name.
void split_last(const u16* path, u32 length, u32* dir_length, const u16** name, u32* name_length) {
    u32 cut = length;
    while (cut > 0 && path[cut - 1] != '/')
        cut--;
    *dir_length = cut > 0 ? cut - 1 : 0;
    *name = path + cut;
    *name_length = length - cut;
}

u32 open_fat(VeltraFile* f, const VeltraPath& p, bool writes, bool truncates) {
    FatEntry* root = fat_lookup(nullptr, nullptr, 0);
    if (failed_ptr(root)) return error_of(root);
    u32 dir_length, name_length;
    const u16* name;
    split_last(p.relative, p.relative_length, &dir_length, &name, &name_length);
    FatEntry* dir = root;
    if (dir_length > 0) {
        dir = fat_lookup(root, p.relative, dir_length);
        fat_entry_put(root);
        if (failed_ptr(dir)) return error_of(dir);
    }
    FatEntry* entry = fat_lookup(dir, name, name_length);
    if (is_error_ptr(entry) && writes && (ptr_word(entry) & 0xFFFF0000u) == VFILE_E_NOT_FOUND)
        entry = fat_create(dir, name, name_length);
    fat_entry_put(dir);
    if (failed_ptr(entry)) return error_of(entry);
    // A writing handle reads too ("w+", "r+", "a+").
    FatFile* file = fat_entry_open(entry, writes ? kFatRead | kFatWrite : kFatRead);
    if (failed_ptr(file)) {
        fat_entry_put(entry);
        return error_of(file);
    }
    if (truncates) fat_set_length(file, 0);
    f->handle = entry;
    f->fat_file = file;
    return 0;
}

void print_ramfs(const u16* s, u32 n) {
    for (u32 i = 0; i < n; i++)
        kprintf("%lc", u32(s[i]));
}

u32 open_ram(VeltraFile* f, const VeltraPath& p, bool writes, bool truncates) {
    print_ramfs(p.relative, p.relative_length);
    kprintf("\" (%d characters)\n", s32(p.relative_length));
    u32 dir_length, name_length;
    const u16* name;
    split_last(p.relative, p.relative_length, &dir_length, &name, &name_length);
    RamfsNode* dir = ramfs_lookup(ramfs_root(), p.relative, dir_length);
    if (failed_ptr(dir)) {
        kprintf("Directory not found (%R): /ramfs/", error_of(dir));
        print_ramfs(p.relative, dir_length);
        kprintf("\n");
        return error_of(dir);
    }
    RamfsNode* node = ramfs_lookup(dir, name, name_length);
    if (failed_ptr(node)) {
        if (!writes) {
            kprintf("File not found (no such file or directory): /ramfs/");
            print_ramfs(p.relative, p.relative_length);
            kprintf("\n");
            ramfs_unref(dir);
            return error_of(node);
        }
        // The file's full name from the RAM file system root.
        node = ramfs_create(p.relative, p.relative_length);
        if (failed_ptr(node)) {
            kprintf("Cannot create file: /ramfs/");
            print_ramfs(p.relative, p.relative_length);
            kprintf("\n");
            ramfs_unref(dir);
            return error_of(node);
        }
    }
    ramfs_unref(dir);
    RamfsFile* file = ramfs_open(node, writes ? kRamfsModeReadWrite : kRamfsModeRead);
    ramfs_unref(node);
    if (failed_ptr(file)) return error_of(file);
    if (truncates) ramfs_set_length(file, 0);
    f->handle = file;
    f->skip_check = 1;
    return 0;
}

u32 open_ffs(VeltraFile* f, const VeltraPath& p, const char* mode) {
    FfsFile* file = ffs_open_w(p.volume, p.relative, p.relative_length, mode);
    if (failed_ptr(file)) return error_of(file);
    f->handle = file;
    f->volume = p.volume;
    // Every writing mode keeps the high-water mark, "w" and "w+" as well as appends.
    return 0;
}

void close_native(VeltraFile* f) {
    switch (f->kind) {
    case VFILE_FFS:
        ffs_close(static_cast<FfsFile*>(f->handle));
        break;
    case VFILE_FAT:
        fat_file_close(f->fat_file);
        fat_file_release(f->fat_file);
        fat_entry_put(static_cast<FatEntry*>(f->handle));
        break;
    case VFILE_RAM:
        ramfs_close(static_cast<RamfsFile*>(f->handle));
        break;
    }
}

} // namespace

bool veltra_file_path_split(const u16* path, s32 length, VeltraPath* out) {
    *out = {};
    if (length < 0 || length > VFILE_PATH_MAX) return false;
    u32 bytes = veltra_path_buffer_bytes(u32(length));
    u16* buffer = static_cast<u16*>(emalloc(bytes));
    if (failed_ptr(buffer)) return false;
    if (!veltra_path_parse(path, length, buffer, bytes, out)) {
        efree(buffer);
        *out = {};
        return false;
    }
    return true;
}

void veltra_file_path_free(VeltraPath* path) {
    if (path->text) efree(path->text);
    *path = {};
}

VeltraFile* veltra_file_open(const u16* path, s32 length, const char* mode, bool use_writer) {
    VeltraPath p;
    if (!veltra_file_path_split(path, length, &p)) return nullptr;
    auto* f = static_cast<VeltraFile*>(emallocz(sizeof(VeltraFile)));
    if (failed_ptr(f)) {
        veltra_file_path_free(&p);
        return nullptr;
    }
    f->kind = p.kind;
    bool writes = mode_writes(mode);
    // "w" and "w+" start the file anew, as the flash file system does.
    bool truncates = mode && mode[0] == 'w';
    u32 e = 0;
    switch (p.kind) {
    case VFILE_FAT:
        e = open_fat(f, p, writes, truncates);
        break;
    case VFILE_RAM:
        e = open_ram(f, p, writes, truncates);
        break;
    case VFILE_FFS:
        e = open_ffs(f, p, mode ? mode : "");
        break;
    }
    veltra_file_path_free(&p);
    if (e != 0) {
        efree(f);
        return as_result(e);
    }
    if (mode && mode[0] == 'a') veltra_file_seek(f, 0, 2);
    if (use_writer && !veltra_writer_open_init(f, 1)) {
        close_native(f);
        efree(f);
        return as_result(VFILE_E_GENERIC);
    }
    return f;
}

VeltraFile* veltra_file_open_plain(const u16* path, s32 length, const char* mode) {
    return veltra_file_open(path, length, mode, false);
}

VeltraFile* veltra_file_open_mode(const u16* path, s32 length, const char* mode) {
    return veltra_file_open(path, length, mode, mode && mode[0] == 'w');
}

s32 veltra_file_close(VeltraFile* f) {
    if (!veltra_file_is_open(f)) return -1;
    if (f->writer) {
        veltra_writer_flush(f->writer);
        veltra_writer_close(f->writer);
    }
    s32 r = 0;
    switch (f->kind) {
    case VFILE_FFS:
        r = s32(ffs_close(static_cast<FfsFile*>(f->handle)));
        break;
    case VFILE_FAT:
    case VFILE_RAM:
        close_native(f);
        break;
    default:
        return -1;
    }
    efree(f);
    return r;
}

u32 veltra_file_delete(const u16* path, s32 length) {
    VeltraPath p;
    if (!veltra_file_path_split(path, length, &p)) return VFILE_E_NOT_FOUND;
    u32 r = VFILE_E_NOT_FOUND;
    if (p.kind == VFILE_FAT) {
        FatEntry* e = fat_lookup(nullptr, p.relative, p.relative_length);
        if (failed_ptr(e)) {
            r = error_of(e);
        } else {
            r = fat_remove(e);
            fat_entry_put(e);
        }
    } else if (p.kind == VFILE_FFS) {
        // The path on the volume: the volume name is not part of it.
        r = ffs_delete_w(p.volume, p.relative, p.relative_length);
    }
    veltra_file_path_free(&p);
    return r;
}
