// Entry objects: roots, path lookup, directory handles and the release of the last reference
// (which frees a deleted entry's clusters and slots).
#include <cstring>

#include "ruda/port/block/storage_system.h"
#include "ruda/port/fat/fat_internal.h"
#include "ruda/port/mem/heap.h"

namespace {

FatEntry* root_locked(FatVolume* v) {
    if (FatEntry* e = fat_entry_find_open(v, 0, 0)) {
        e->refs++;
        return e;
    }
    FatEntry* e = static_cast<FatEntry*>(emallocz(sizeof(FatEntry)));
    if (is_error_ptr(e)) return e;
    e->volume = v;
    e->first_cluster = v->width == 32 ? v->root_cluster : 0;
    e->attributes = kFatAttrDirectory;
    e->lfn_offset = kFatNoLongName;
    e->refs = 1;
    fat_entry_link(e);
    return e;
}

void free_volume(FatVolume* v) {
    lock_acquire(&fat_list_lock);
    if (v->pins) { // the last pin frees it
        lock_release(&fat_list_lock);
        return;
    }
    for (FatVolume** p = &fat_volumes; *p; p = &(*p)->next)
        if (*p == v) {
            *p = v->next;
            break;
        }
    lock_release(&fat_list_lock);
    efree(v);
}

} // namespace

FatEntry* fat_root(FatVolume* v) {
    if (ErrorCode e = fat_vol_lock(v)) return word_ptr<FatEntry>(e);
    FatEntry* r = root_locked(v);
    lock_release(&v->lock);
    return r;
}

// With the volume lock held: one reference less; the last one frees the object (and, for a
// deleted entry, its clusters and slots).
void fat_entry_release_locked(FatEntry* e) {
    FatVolume* v = e->volume;
    if (--e->refs > 1) return;
    FatEntry** p = &v->open_entries;
    while (*p && *p != e)
        p = &(*p)->next;
    if (!*p)
        storage_fatal("ruda/port/fat", __LINE__,
                      "fat_rm_allfiles not in allfiles, but should be \n");
    *p = e->next;
    e->refs = 0;
    if (e->deleted && v->device) {
        FatWindow w{};
        if (e->chain)
            fat_chain_free_clusters(v, &w, e);
        else
            fat_free_chain(v, &w, e->first_cluster);
        fat_window_flush(v, &w);
        fat_fsinfo_invalidate(v);
        fat_dirent_erase(e);
    }
    fat_chain_free(e);
    efree(e);
}

void fat_entry_put(FatEntry* e) {
    if (!e || is_error_ptr(e)) return;
    FatVolume* v = e->volume;
    lock_acquire(&v->lock);
    fat_entry_release_locked(e);
    bool gone = !v->device && !v->open_entries;
    lock_release(&v->lock);
    if (gone) free_volume(v);
}

FatEntry* fat_lookup(FatEntry* directory, const u16* path, u32 length) {
    FatVolume* v = directory ? directory->volume : fat_volume_at(0);
    if (!v) return word_ptr<FatEntry>(kFatNoVolume);
    if (ErrorCode err = fat_vol_lock(v)) return word_ptr<FatEntry>(err);
    FatEntry* at;
    if (directory) {
        at = directory;
        at->refs++;
    } else {
        at = root_locked(v);
    }
    u32 i = 0;
    while (!is_error_ptr(at) && i < length) {
        if (path[i] == '/') {
            i++;
            continue;
        }
        u32 end = i;
        while (end < length && path[end] != '/')
            end++;
        FatEntry* next = fat_find_in(at, path + i, end - i);
        fat_entry_release_locked(at);
        at = next;
        i = end;
    }
    if (!is_error_ptr(at) && length && path[length - 1] == '/' &&
        !(at->attributes & kFatAttrDirectory)) {
        fat_entry_release_locked(at);
        at = word_ptr<FatEntry>(kFatNotDirectory);
    }
    lock_release(&v->lock);
    return at;
}

FatEntry* fat_lookup_utf8(FatEntry* directory, const char* path, u32 length) {
    u16 units[1024];
    if (length > 1024) return word_ptr<FatEntry>(kFatBadName);
    for (u32 i = 0; i < length; i++)
        units[i] = u8(path[i]);
    return fat_lookup(directory, units, length);
}

FatFile* fat_opendir(FatEntry* d, u32 mode) {
    (void)mode;
    if (!(d->attributes & kFatAttrDirectory)) return word_ptr<FatFile>(kFatNotDirectory);
    FatFile* h = static_cast<FatFile*>(emallocz(sizeof(FatFile)));
    if (is_error_ptr(h)) return h;
    FatVolume* v = d->volume;
    if (ErrorCode err = fat_vol_lock(v)) {
        efree(h);
        return word_ptr<FatFile>(err);
    }
    d->refs++;
    lock_release(&v->lock);
    h->entry = d;
    h->mode = kFatRead;
    h->refs = 1;
    fat_dir_rewind(h);
    return h;
}

void fat_dir_rewind(FatFile* h) {
    h->cluster = h->entry->first_cluster;
    h->cluster_index = 0;
    h->position = 0;
}

FatEntry* fat_readdir(FatFile* h) {
    if (!h->mode) return word_ptr<FatEntry>(kFatNotOpen);
    FatVolume* v = h->entry->volume;
    if (ErrorCode err = fat_vol_lock(v)) return word_ptr<FatEntry>(err);
    FatEntry* result = nullptr;
    if (h->position != 0xFFFFFFFFu) {
        FatSlotPos p{h->entry->first_cluster, h->cluster, h->cluster_index, h->position};
        bool ended = false;
        FatDirItem item;
        for (;;) {
            u32 r = fat_dir_next(v, &p, &ended, &item);
            if (r) {
                if (r != 1) result = word_ptr<FatEntry>(r);
                break;
            }
            if ((item.raw[11] & kFatAttrLabel) && !(item.raw[11] & kFatAttrDirectory)) continue;
            result = fat_entry_from_item(v, &item);
            break;
        }
        h->cluster = p.cluster;
        h->cluster_index = p.sector_index;
        h->position = ended ? 0xFFFFFFFFu : p.offset;
    }
    lock_release(&v->lock);
    return result;
}

void fat_closedir(FatFile* h) {
    fat_file_release(h);
}

u8 fat_entry_attributes(const FatEntry* e) {
    return e->attributes;
}
u32 fat_entry_size(const FatEntry* e) {
    return e->size;
}
const u16* fat_entry_name(const FatEntry* e, u32* length) {
    if (length) *length = e->name_length;
    return e->name;
}
u16 fat_entry_write_date(const FatEntry* e) {
    return e->write_date;
}
u16 fat_entry_write_time(const FatEntry* e) {
    return e->write_time;
}
u8 fat_entry_is_dot(const FatEntry* e) {
    return e->dot;
}
u32 fat_volume_free_clusters(const FatEntry* e) {
    return e->volume->free_count;
}
u32 fat_volume_cluster_bytes(const FatEntry* e) {
    return e->volume->sectors_per_cluster * kBlockSectorSize;
}
u8 fat_entry_removed(const FatEntry* e) {
    return e->deleted;
}
u32 fat_medium_read_only(FatEntry* e) {
    BlockDevice* d = e->volume->device;
    return d && d->write_protected ? 1 : 0;
}
