// Copying a NOR flash area of the first NOR device into a FAT file of the default volume.
#include "ruda/port/fat/fat.h"
#include "ruda/port/flash/flash.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/sysmgr/condialog.h"
#include "ruda/sysmgr/flash-fat/flash_fat.h"

namespace {

constexpr u32 kPiece = 8192;
constexpr ErrorCode kNoRoom = 0x80770000u, kFailed = 0x80700000u;

u32 clusters_for(u64 bytes, u32 cluster) {
    return u32((bytes + cluster - 1) / cluster);
}

// The entry named name in the root, creating it (in the directory before its last "/") when it
// is not there; null after telling the user why not.
FatEntry* target_entry(FatEntry* root, const u16* name, u32 length, ErrorCode* why) {
    u32 n = wstrlen(name);
    u32 cluster = fat_volume_cluster_bytes(root);
    FatEntry* e = fat_lookup(root, name, n);
    if (!is_error_ptr(e)) {
        u32 have = clusters_for(fat_entry_size(e), cluster) + fat_volume_free_clusters(root);
        if (!con_confirm("Overwrite file from flash")) {
            fat_entry_put(e);
            *why = kFailed;
            return nullptr;
        }
        if (have < clusters_for(length, cluster) + 1) {
            con_error("Not enough free space on fat filesystem");
            fat_entry_put(e);
            *why = kNoRoom;
            return nullptr;
        }
        return e;
    }
    u32 slash = n;
    while (slash > 0 && name[slash - 1] != '/')
        slash--;
    FatEntry* dir = root;
    if (slash > 0) {
        dir = fat_lookup(root, name, slash - 1);
        if (is_error_ptr(dir)) {
            con_error("Unable to find directory");
            *why = ptr_word(dir);
            return nullptr;
        }
    }
    FatEntry* created = nullptr;
    if (fat_volume_free_clusters(root) < clusters_for(length, cluster) + 4) {
        con_error("Not enough free space on fat filesystem");
        *why = kNoRoom;
    } else {
        created = fat_create(dir, name + slash, n - slash);
        if (is_error_ptr(created)) {
            con_error("Unable to create file");
            *why = ptr_word(created);
            created = nullptr;
        }
    }
    if (dir != root) fat_entry_put(dir);
    return created;
}

} // namespace

s32 flash_to_fat(u32 offset, u32 length, const u16* name, s32 flags) {
    FatEntry* root = fat_lookup(nullptr, nullptr, 0);
    if (is_error_ptr(root)) {
        con_error_code("No FAT filesystems present", ptr_word(root));
        return s32(ptr_word(root));
    }
    if (flash_device_count() == 0) {
        con_error(kNoNorFlash);
        fat_entry_put(root);
        return -1;
    }
    ErrorCode why = 0;
    FatEntry* entry = target_entry(root, name, length, &why);
    fat_entry_put(root);
    if (!entry) return s32(why);
    FatFile* file = fat_entry_open(entry, kFatWrite);
    if (is_error_ptr(file)) {
        con_error("can not open directory for writing");
        fat_entry_put(entry);
        return s32(ptr_word(file));
    }
    con_progress_show("Truncating file ...", -1, -1);
    s32 rc = fat_set_length(file, 0);
    if (flags & 1) {
        u32 stored;
        if (flash_read_linear(offset, &stored, 4) == 0 && stored < length) {
            offset += 4;
            length = stored;
        }
    }
    u32 device0 = flash_device_size(flash_device(0));
    u8* piece = rc == 0 ? static_cast<u8*>(emalloc(kPiece)) : nullptr;
    if (rc == 0 && is_error_ptr(piece)) {
        con_error("Out of memory");
        rc = s32(ptr_word(piece));
        piece = nullptr;
    }
    if (piece && (offset > device0 || length > device0 - offset)) {
        con_error("flash read error");
        rc = -1;
    }
    for (u32 done = 0; piece && rc == 0 && done < length;) {
        con_progress_show("Copying from flash to file ...", s32(done), s32(length));
        u32 n = length - done < kPiece ? length - done : kPiece;
        if (flash_read_linear(offset + done, piece, n) != 0) {
            con_error("flash read error");
            rc = -1;
            break;
        }
        if (fat_write(file, piece, s32(n)) != s32(n)) {
            con_error("FAT write error");
            rc = s32(kNoRoom);
            break;
        }
        done += n;
    }
    if (piece) efree(piece);
    con_progress_done();
    ErrorCode closed = fat_file_close(file);
    if (rc == 0 && closed) rc = s32(closed);
    fat_file_release(file);
    fat_entry_put(entry);
    return rc;
}
