// The FAT layer's records and the calls its files share.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/fat/fat.h"

struct FatWindow {
    u8* data; // the FAT sector held exclusively, or null
    u32 sector;
};

using FatReadFn = u32 (*)(FatVolume* v, FatWindow* w, u32 cluster);
using FatWriteFn = ErrorCode (*)(FatVolume* v, FatWindow* w, u32 cluster, u32 value);

struct FatVolume {
    BlockDevice* device; // null once the medium is gone
    FatVolume* next;
    LockWord lock;
    FatEntry* open_entries;
    u32 sectors_per_cluster;
    u32 cluster_count;
    u32 total_sectors;
    u32 bad_mark;
    u32 end_of_chain;
    u32 partition_start;
    u32 fat_active;
    u32 fat_mirror; // 0: no mirror
    u32 root_area;
    u32 data_start;
    s32 fsinfo; // absolute; 0 or negative: not maintained
    u32 root_cluster;
    u32 free_count;
    u32 first_free;
    u32* free_map;
    FatReadFn read_entry;
    FatWriteFn write_entry;
    u32 width;
    u32 sectors_per_fat;
    u32 root_sectors;
    u8 fsinfo_invalid; // the medium's FSInfo already says "not known"
    u16 pins;          // callers between finding the record and holding an entry (list lock)
};

// A block of a file's chain table: item i is the FAT entry of the cluster before it (the file's
// first cluster for item 0); the last item ends the chain. Bit 31 marks a link that the FAT
// does not hold yet.
constexpr u32 kFatChainItems = 128;
constexpr u32 kFatLinkChanged = 0x80000000u;
struct FatChainBlock {
    FatChainBlock* next;
    u32 item[kFatChainItems];
};
// Where a handle is in a chain table: the block holding items base to base + 127.
struct FatChainCursor {
    FatChainBlock* block;
    u32 base;
};

constexpr u16 kFatNoLongName = 0xFFFF;
constexpr u32 kFatNameMax = 255;

struct FatEntry {
    FatVolume* volume;
    FatEntry* next;
    LockWord lock;
    u32 first_cluster;
    FatChainBlock* chain; // null, or the chain table while the file is open
    FatChainBlock* chain_tail;
    u32 chain_items;
    u32 lfn_cluster; // long-name position
    u16 lfn_sector;
    u16 lfn_offset;   // kFatNoLongName without a long name
    u32 short_sector; // 0 for a root
    u32 short_offset;
    u16 write_time;
    u16 write_date;
    u32 size;
    u8 attributes;
    u8 dot;
    u16 name[kFatNameMax + 1];
    u16 name_length;
    s16 open_state;
    u16 refs;
    u8 deleted;
};

struct FatFile {
    LockWord lock;
    FatEntry* entry;
    u32 cluster; // the cluster of cluster_index in the chain (0: none yet)
    u32 cluster_index;
    FatChainCursor cursor;
    u32 position;
    u16 mode;
    u16 refs;
};

// The FAT and clusters (fat_table.cpp).
void fat_install_width(FatVolume* v);
ErrorCode fat_window_flush(FatVolume* v, FatWindow* w);
ErrorCode fat_alloc_cluster(FatVolume* v); // the cluster, or an ErrorCode
ErrorCode fat_free_cluster(FatVolume* v, FatWindow* w, u32 cluster);
ErrorCode fat_free_chain(FatVolume* v, FatWindow* w, u32 first);
u32 fat_cluster_sector(FatVolume* v, u32 cluster);
void fat_fsinfo_invalidate(FatVolume* v);
// At unmount: the exact free count and hint (the volume's counts are exact while mounted).
void fat_fsinfo_store(FatVolume* v);
ErrorCode fat_zero_sectors(FatVolume* v, u32 first, u32 count);
ErrorCode fat_vol_lock(FatVolume* v);
bool fat_chain_end(FatVolume* v, u32 value);
bool fat_cluster_valid(FatVolume* v, u32 cluster);

// Chain tables (fat_chain.cpp); the volume lock is held.
ErrorCode fat_chain_build(FatEntry* e); // an empty table for a file without clusters
void fat_chain_free(FatEntry* e);
// The cluster at index of the file's chain (0: the first cluster); 0 past the chain's end.
u32 fat_chain_cluster(FatEntry* e, u32 index, FatChainCursor* cursor);
u32 fat_chain_clusters(FatEntry* e);
// Cluster c follows the chain's last cluster (or becomes the first); the links are marked.
ErrorCode fat_chain_append(FatEntry* e, u32 c);
// The marked links into the FAT through the window; they are unmarked.
ErrorCode fat_chain_write_links(FatVolume* v, FatWindow* w, FatEntry* e);
ErrorCode fat_chain_free_clusters(FatVolume* v, FatWindow* w, FatEntry* e);

// Mount-time checks (fat_bpb.cpp, fat_check.cpp).
s32 fat_check_bpb(FatVolume* v, u32 partition_sectors); // the width, or -1
ErrorCode fat_check_volume(FatVolume* v);

// Directory slots (fat_dirent.cpp).
struct FatSlotPos {
    u32 start;   // directory's first cluster (0: the FAT12/16 root area)
    u32 cluster; // current cluster (root area: 0)
    u32 sector_index;
    u32 offset;
};
void fat_slot_start(FatVolume* v, u32 first_cluster, FatSlotPos* p);
u32 fat_slot_sector(FatVolume* v, const FatSlotPos* p);
// 0: moved to the next slot; 1: the directory ends; else an ErrorCode.
u32 fat_slot_next(FatVolume* v, FatSlotPos* p);
u8 fat_name_checksum(const u8* short_name);
// A directory's next named item: a short entry with the name built from its long-name slots
// (checked) or from the short name.
struct FatDirItem {
    u8 raw[32];
    u32 sector, offset; // short entry position
    u32 lfn_cluster;
    u16 lfn_sector, lfn_offset;
    u16 name[kFatNameMax + 1];
    u16 name_length;
    u8 lfn_warnings; // damaged long-name slots met before this entry (the mount check counts
    u8 lfn_error;    // them; an offset beyond 260 characters fails it)
};
// 0: an item; 1: the end of the directory; else an ErrorCode. Holds no lock of its own.
u32 fat_dir_next(FatVolume* v, FatSlotPos* p, bool* started, FatDirItem* item);
u32 fat_item_cluster(FatVolume* v, const u8* raw);
FatEntry* fat_entry_from_item(FatVolume* v, const FatDirItem* item);
FatEntry* fat_entry_find_open(FatVolume* v, u32 sector, u32 offset);
void fat_entry_link(FatEntry* e);
ErrorCode fat_dirent_write(FatEntry* e);
// The same with the entry's own write time and date (not stamped with the time now).
ErrorCode fat_dirent_store(FatEntry* e);
ErrorCode fat_dirent_erase(FatEntry* e);
// Looks name up in directory d (volume lock held): an entry with a reference, or an ErrorCode.
// Names match without regard to the case of ASCII letters, as other systems read the medium:
// README.TXT, readme.txt and Readme.Txt are one name.
FatEntry* fat_find_in(FatEntry* d, const u16* name, u32 length);
bool fat_names_match(const u16* a, const u16* b, u32 length);
void fat_entry_release_locked(FatEntry* e);

// Times (fat_time.cpp).
void fat_time_now(u16* date, u16* time);

u32 fat_get16(const u8* p);
u32 fat_get32(const u8* p);
void fat_put16(u8* p, u32 v);
void fat_put32(u8* p, u32 v);

extern LockWord fat_list_lock;
extern FatVolume* fat_volumes;
