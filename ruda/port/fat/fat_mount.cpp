// Mounting, unmounting and the volume list.
#include "ruda/port/block/partition.h"
#include "ruda/port/block/storage_system.h"
#include "ruda/port/fat/fat_internal.h"
#include "ruda/port/mem/heap.h"

LockWord fat_list_lock;
FatVolume* fat_volumes;

ErrorCode fat_mount(BlockDevice* device, u32 first_sector, u32 sector_count, u32 type) {
    (void)type;
    FatVolume* v = static_cast<FatVolume*>(emallocz(sizeof(FatVolume)));
    if (is_error_ptr(v)) return ptr_word(v);
    v->device = device;
    v->partition_start = first_sector;
    ErrorCode rc = kFatMountFailed;
    if (fat_check_bpb(v, sector_count) > 0) {
        u32 words = ((v->cluster_count + 7) / 8 + 3) / 4;
        v->free_map = static_cast<u32*>(emallocz(words ? words * 4 : 4));
        if (!is_error_ptr(v->free_map)) {
            fat_install_width(v);
            rc = fat_check_volume(v);
        } else {
            v->free_map = nullptr;
        }
    }
    if (rc) {
        if (v->free_map) efree(v->free_map);
        efree(v);
        storage_post_event("fatfs", "bad", -1);
        return kFatMountFailed;
    }
    lock_acquire(&fat_list_lock);
    FatVolume** at = &fat_volumes;
    while (*at)
        at = &(*at)->next;
    *at = v;
    lock_release(&fat_list_lock);
    usbms_set_local_mount(1);
    storage_post_event("fatfs", "add", int(ptr_word(v)));
    return 0;
}

void fat_unmount_device(BlockDevice* device) {
    lock_acquire(&fat_list_lock);
    FatVolume** at = &fat_volumes;
    while (*at) {
        FatVolume* v = *at;
        if (v->device != device) {
            at = &v->next;
            continue;
        }
        usbms_set_local_mount(0);
        storage_post_event("fatfs", "rem", int(ptr_word(v)));
        fat_fsinfo_store(v);
        v->device = nullptr;
        efree(v->free_map);
        v->free_map = nullptr;
        if (v->open_entries || v->pins) {
            lock_release(&v->lock);
            at = &v->next;
        } else {
            *at = v->next;
            efree(v);
        }
    }
    lock_release(&fat_list_lock);
}

void fat_lock_device(BlockDevice* device) {
    lock_acquire(&fat_list_lock);
    for (FatVolume* v = fat_volumes; v; v = v->next)
        if (v->device == device) lock_acquire(&v->lock);
    lock_release(&fat_list_lock);
}

void fat_unlock_device(BlockDevice* device) {
    lock_acquire(&fat_list_lock);
    for (FatVolume* v = fat_volumes; v; v = v->next)
        if (v->device == device) lock_release(&v->lock);
    lock_release(&fat_list_lock);
}

FatVolume* fat_volume_at(u32 n) {
    lock_acquire(&fat_list_lock);
    FatVolume* v = fat_volumes;
    for (; v; v = v->next)
        if (v->device && n-- == 0) break;
    lock_release(&fat_list_lock);
    return v;
}

namespace {
// Whether v is a volume of the list (its record is freed once its medium is gone and no entry
// holds it); the list lock is held.
bool listed(const FatVolume* v) {
    for (FatVolume* w = fat_volumes; w; w = w->next)
        if (w == v && w->device) return true;
    return false;
}
} // namespace

// The record is pinned while its root is taken: an unmount then leaves it to the last pin.
FatEntry* fat_volume_root(FatVolume* v) {
    lock_acquire(&fat_list_lock);
    bool ok = v && listed(v);
    if (ok) v->pins++;
    lock_release(&fat_list_lock);
    if (!ok) return word_ptr<FatEntry>(kFatNoVolume);
    FatEntry* r = fat_root(v);
    lock_acquire(&fat_list_lock);
    // Without a device no entry can be added: open_entries only shrinks now.
    bool gone = --v->pins == 0 && !v->device && !v->open_entries;
    if (gone)
        for (FatVolume** p = &fat_volumes; *p; p = &(*p)->next)
            if (*p == v) {
                *p = v->next;
                break;
            }
    lock_release(&fat_list_lock);
    if (gone) efree(v);
    return r;
}

ErrorCode fat_volume_space(const FatVolume* v, u32* sectors_per_cluster, u32* clusters,
                           u32* free_clusters) {
    lock_acquire(&fat_list_lock);
    bool ok = v && listed(v);
    if (ok) {
        *sectors_per_cluster = v->sectors_per_cluster;
        *clusters = v->cluster_count;
        *free_clusters = v->free_count;
    }
    lock_release(&fat_list_lock);
    return ok ? 0 : kFatNoVolume;
}

ErrorCode fat_volume_media_id(const FatVolume* v, u32* id) {
    lock_acquire(&fat_list_lock);
    bool ok = v && listed(v);
    if (ok) {
        BlockDevice* d = v->device;
        *id = d->media_id ? d->media_id(d) : 0;
    }
    lock_release(&fat_list_lock);
    return ok ? 0 : kFatNoVolume;
}

u32 fat_cluster_bytes(const FatVolume* v) {
    return v->sectors_per_cluster * kBlockSectorSize;
}
