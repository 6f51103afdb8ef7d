// Inside the flash file system: geometry, drivers, volume state, handles and the routines that
// the file calls, the commit and the mount share.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/fs/ffs/ffs.h"

// Cluster chain values.
constexpr u16 kChainEnd = 0xFFF0, kChainBad = 0xFFF1, kChainReleased = 0xFFF2,
              kChainJournal = 0xFFF3, kChainDirUnit = 0xFFF8, kChainFree = 0xFFFF;
constexpr u32 kHeaderTag = 0x92AB52EDu;
constexpr u32 kNoUnit = 0xFFFFFFFFu;

// Driver operations (each gets the volume number first).
struct FfsPhyOps {
    u32 (*read)(u32 vol, void* buf, u32 unit, u32 offset, u32 len);
    u32 (*erase)(u32 vol, u32 unit);
    u32 (*write)(u32 vol, const void* buf, u32 unit, u32 cluster, u32 len, u32 tag);
    u32 (*verify)(u32 vol, const void* data, u32 unit, u32 cluster, u32 len, u32 offset);
    u32 (*clear)(u32 vol, u32 unit);
    u32 (*tag_read)(u32 vol, u32 unit);
    u32 (*write_pages)(u32 vol, const void* buf, u32 unit, u32 first, u32 count);
};

struct FfsGeometry {
    u32 units, unit_size, cluster_size, clusters_per_unit, first_unit, image_size;
    u32 first_header, last_header, dir_unit, journal_size, pages_per_unit, page_size;
    FfsPhyOps ops;
};

using FfsGeometryFn = u32 (*)(u32 vol, FfsGeometry* g);
u32 ffs_phy_mdoc_g3(u32 vol, FfsGeometry* g);
u32 ffs_phy_nand_K9F(u32 vol, FfsGeometry* g);
// Bytes of state the variant's mount carves for a volume; 0 when the driver refuses.
u32 ffs_state_size(u32 vol, FfsGeometryFn fn);

struct FfsDirEntry {
    u8 flags;
    char name[13];
    u16 cont;
    u32 mtime;
    u16 first;
    u16 parent;
    u32 length;
    u32 attr;
};
static_assert(sizeof(FfsDirEntry) == 32);

struct FfsNameSlot {
    u8 flags;
    u8 pad[3];
    u16 cont_a, cont_b;
    char part[2][12];
};
static_assert(sizeof(FfsNameSlot) == 32);

constexpr u8 kEntInUse = 1, kEntDir = 2, kEntContA = 0x10, kEntContB = 0x20;
constexpr u8 kSlotA = 4, kSlotB = 8;
constexpr u32 kNameMax = 252, kNameFirst = 13, kNamePiece = 12;
constexpr u16 kParentDeleted = 0xFFFF;

struct FfsVolumeState;
struct FfsFile {
    FfsDirEntry* entry;
    u32 cluster_pos; // file offset of the current cluster
    u32 offset;      // inside the current cluster
    u32 mode;        // 0 closed, 1 r, 2 r+, 3 w, 4 w+, 5 a, 6 a+, 7 failed
    u32 refs;
    u32 vol;
    u8* buf;
    u32 dirty;
    u16 head, replaced_head, replaced_tail, pad;
    u16* link; // slot holding the current cluster number
    u32 length;
    u32 list_state; // 0 file; 3 opened, 4 listing, 5 ended
    u32 list_index;
    FfsFile* next;
    u32 gap; // bytes past the length that a seek left pending
};

struct FfsVariant {
    u32 (*commit)(FfsVolumeState* v);
    u32 (*write_cluster)(FfsVolumeState* v, FfsFile* f, const u8* buf, u32 size);
    u32 (*read_cluster)(FfsVolumeState* v, u32 cluster, void* buf, u32 offset, u32 len);
    u32 (*format)(FfsVolumeState* v);
};

struct FfsVolumeState {
    u32 vol;
    volatile LockWord lock;
    FfsFile* open;
    FfsDirEntry* dir;
    u32 ndir;
    u32 csize;
    u16* committed;
    u16* working;
    u16* map;
    u8* image;
    u8* sh_image;
    u8* sh_dir;
    u8* sh_journal;
    u32 jpos, jremain, jseq, jphys;
    u32 jerased; // the shadow journal holds only 0xFF from here to its end
    u32 wunit;
    u32* bitmap;
    u8* cbuf;
    char path[2][512];
    u32 parent;
    FfsGeometry geo;
    u32 U, C, K, S;
    u32 off_chain;
    bool readonly;
    const FfsVariant* variant;
    // What changed since the shadow was last brought level with the live tables: one bit per 32
    // bytes of the image and per directory slot. A commit compares only these with the shadow.
    u32* image_dirty;
    u32* dir_dirty;
    u32 sh_dir_crc; // CRC-32 of the shadow's directory table
    // The names index, in RAM only: entries in use chained by a hash of (parent, name).
    u16* name_bucket; // kNameBuckets heads, kNoSlot when empty
    u16* name_next;   // per directory slot: the next entry of its chain
    u32* name_hash;   // per directory slot: its hash while it is in the index
    u8* name_indexed; // per directory slot: 1 while it is in the index
};

constexpr u32 kNameBuckets = 4096;
constexpr u16 kNoSlot = 0xFFFF;

// Change tracking. Every write to the image (header words, unit map, committed chain table) or
// to the directory table goes with one of these, so that a commit finds what changed.
inline void ffs_mark_image(FfsVolumeState* v, u32 offset, u32 len) {
    for (u32 b = offset / 32, last = (offset + len - 1) / 32; b <= last; b++)
        v->image_dirty[b / 32] |= 1u << (b % 32);
}
inline void ffs_mark_dir(FfsVolumeState* v, u32 index) {
    v->dir_dirty[index / 32] |= 1u << (index % 32);
}
// Marks the slot e points to, when it is one of the table's (not a copy elsewhere).
inline void ffs_mark_entry(FfsVolumeState* v, const void* e) {
    const u8* p = static_cast<const u8*>(e);
    const u8* base = reinterpret_cast<const u8*>(v->dir);
    if (p >= base && p < base + v->ndir * 32) ffs_mark_dir(v, u32(p - base) / 32);
}
inline u32 ffs_image_dirty_words(u32 image_size) {
    return ((image_size + 31) / 32 + 31) / 32;
}
inline u32 ffs_dir_dirty_words(u32 ndir) {
    return (ndir + 31) / 32;
}
inline void ffs_mark_all(FfsVolumeState* v) {
    for (u32 i = 0; i < ffs_image_dirty_words(v->S); i++)
        v->image_dirty[i] = ~0u;
    for (u32 i = 0; i < ffs_dir_dirty_words(v->ndir); i++)
        v->dir_dirty[i] = ~0u;
}
inline void ffs_set_chain(FfsVolumeState* v, u32 c, u16 value) {
    v->committed[c] = value;
    ffs_mark_image(v, v->off_chain + 2 * c, 2);
}
inline void ffs_set_map(FfsVolumeState* v, u32 i, u16 value) {
    v->map[i] = value;
    ffs_mark_image(v, 16 + 2 * i, 2);
}
inline void ffs_set_image_word(FfsVolumeState* v, u32 i, u32 value) {
    reinterpret_cast<u32*>(v->image)[i] = value;
    ffs_mark_image(v, 4 * i, 4);
}
// Nothing differs from the shadow any more (after a commit, a mount or a replay into both).
void ffs_clear_dirty(FfsVolumeState* v);
// Tests: every commit also checks that the tables differ from the shadow only where marked.
extern bool ffs_check_tracking;
// Bytes the change bitmaps and the names index take for a geometry.
u32 ffs_tracking_size(u32 image_size, u32 ndir);

// Slots and the global lock.
struct FfsSlot {
    const FfsVariant* variant;
    FfsVolumeState* state;
    u32 status; // 0 mounted, 1 not mounted, 2 needs format, 3 out of memory, 5 driver unusable
};
extern FfsSlot ffs_slots[kFfsVolumes];
ErrorCode ffs_volume_get(u32 vol, FfsVolumeState** out);
// A mounted volume's state with its lock held for the scope (err: the volume's error instead).
struct FfsLocked {
    FfsVolumeState* v = nullptr;
    ErrorCode err = 0;
    explicit FfsLocked(u32 vol) {
        err = ffs_volume_get(vol, &v);
        if (!err) lock_acquire(&v->lock);
    }
    ~FfsLocked() {
        if (!err) lock_release(&v->lock);
    }
    FfsLocked(const FfsLocked&) = delete;
    FfsLocked& operator=(const FfsLocked&) = delete;
};

// Image words.
inline u32* image_words(FfsVolumeState* v) {
    return reinterpret_cast<u32*>(v->image);
}
u32 ffs_image_crc(const u8* image, u32 size);
inline u32 ffs_seq_base(u32 gen) {
    return ((gen % 2048) << 17) | 0x10000;
}

// Type-2 variant.
extern const FfsVariant ffs_variant_g3;
u32 ffs_g3_mount(FfsVolumeState* v);
u32 ffs_g3_format(FfsVolumeState* v);
u32 ffs_g3_commit(FfsVolumeState* v);
u32 ffs_g3_write_cluster(FfsVolumeState* v, FfsFile* f, const u8* buf, u32 size);
u32 ffs_g3_read_cluster(FfsVolumeState* v, u32 cluster, void* buf, u32 offset, u32 len);
// Journal replay from the current position into the shadow; see the mount.
enum FfsReplay { kReplayEnd, kReplayBad, kReplayDamaged };
FfsReplay ffs_replay(FfsVolumeState* v);
void ffs_journal_reset(FfsVolumeState* v);

// Core routines.
ErrorCode ffs_commit(FfsVolumeState* v);
ErrorCode ffs_read_cluster(FfsVolumeState* v, u32 cluster, void* buf);
ErrorCode ffs_flush_buffer(FfsVolumeState* v, FfsFile* f);
void ffs_link_cluster(FfsVolumeState* v, FfsFile* f, u16 n);
void ffs_release_chains(FfsVolumeState* v, FfsFile* f);
void ffs_merge_chains(FfsVolumeState* v, FfsFile* f);
// The clusters the file's writes replaced: released in the committed table, free in the working
// one.
void ffs_release_replaced(FfsVolumeState* v, FfsFile* f);
void ffs_release_committed(FfsVolumeState* v, u16 first);
bool ffs_cluster_free(FfsVolumeState* v, u32 c);

// Names and paths.
u32 ffs_name_get(FfsVolumeState* v, const FfsDirEntry* e, char* out, u32 size);
bool ffs_name_set(FfsVolumeState* v, FfsDirEntry* e, const char* name, u32 len);
void ffs_name_free(FfsVolumeState* v, FfsDirEntry* e);
// Splits and resolves path: the parent index in v->parent, the final name in v->path[1].
// Returns 0, kFfsErrName or kFfsErrNoEntry; *trailing tells whether the path ended with "/".
ErrorCode ffs_resolve(FfsVolumeState* v, const char* path, bool* trailing);
// Index of the entry named name in directory parent (the lowest index when a damaged table
// holds the name twice), or -1.
s32 ffs_lookup(FfsVolumeState* v, u32 parent, const char* name);
// The same, never answering the entry skip.
s32 ffs_lookup_other(FfsVolumeState* v, u32 parent, const char* name, u32 skip);
// The names index: built from the table at mount and format; an entry leaves it before its name
// or parent change or it is freed, and joins it again after.
void ffs_index_build(FfsVolumeState* v);
void ffs_index_add(FfsVolumeState* v, u32 index);
void ffs_index_remove(FfsVolumeState* v, u32 index);
// A new entry in directory parent; an error when no slot or the name does not fit.
ErrorCode ffs_add_entry(FfsVolumeState* v, u32 parent, const char* name, u8 flags, u32* index);
u32 ffs_now();
void ffs_free_entry(FfsVolumeState* v, u32 index);

void ffs_post_add(u32 vol);
