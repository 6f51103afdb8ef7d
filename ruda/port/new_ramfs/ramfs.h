// The RAM file system: files and directories in RAM pages that carry their own magic, file id,
// sequence number and CRC, so that the tree can be rebuilt from the pages a warm reset left.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/threads/rwlock.h"

constexpr u32 kRamfsPageSize = 4096;
constexpr u32 kRamfsHeaderMagic = 0x72667348u; // "Hsfr"
constexpr u32 kRamfsDataMagic = 0x72667344u;   // "Dsfr"
constexpr u32 kRamfsDataCapacity = 4068;

enum : u16 {
    kRamfsReadable = 0x01,
    kRamfsWritable = 0x02,
    kRamfsHidden = 0x04,
    kRamfsRegular = 0x08,
    kRamfsDirectory = 0x10,
};

enum : u16 { kRamfsModeRead = 1, kRamfsModeWrite = 2, kRamfsModeReadWrite = 3 };

// Fields of a page (byte offsets).
enum : u32 {
    kPageMagic = 0x00,
    kPageId = 0x04,
    kPageCapacity = 0x08,
    kPageCrc = 0x0C,
    kPageNext = 0x10,
    kPageData = 0x14,
    kPageSizeOrSeq = 0x18, // header: file size; data page: sequence number
    kPageMtime = 0x1C,     // header only
    kPageFlags = 0x20,
    kPageNameLength = 0x22,
    kPageName = 0x24,
};

struct RamfsNode {
    RwLock lock;
    u8* page; // header page
    u32 deleted;
    RamfsNode* child; // newest first
    RamfsNode* sibling;
    u32 refs;
};

struct RamfsFile {
    LockWord lock;
    RamfsNode* node;
    s32 position;
    u32 offset; // of the position inside the current page's data area
    u8* page;   // current page
    u16 mode;   // 0 closed
    u16 refs;
};

constexpr ErrorCode kRamfsExists = 0x80710000u;
constexpr ErrorCode kRamfsNotFound = 0x80720000u;
constexpr ErrorCode kRamfsIsDirectory = 0x80730000u;
constexpr ErrorCode kRamfsNotDirectory = 0x80740000u;
constexpr ErrorCode kRamfsNotEmpty = 0x80760000u;
constexpr ErrorCode kRamfsNoSpace = 0x80770000u;
constexpr ErrorCode kRamfsInvalid = 0x80780000u;
constexpr ErrorCode kRamfsBadName = 0x80785000u;
constexpr ErrorCode kRamfsNotPermitted = 0x80790000u;
constexpr ErrorCode kRamfsNoWrite = 0x80791000u;
constexpr ErrorCode kRamfsNotOpen = 0x807A0000u;
constexpr ErrorCode kRamfsNoNode = 0x80110000u;
constexpr ErrorCode kRamfsInterrupted = 0x80800000u;

// Tree.
RamfsNode* ramfs_root();
RamfsNode* ramfs_lookup(RamfsNode* directory, const u16* path, u32 length);
RamfsNode* ramfs_create(const u16* path, u32 length);
RamfsNode* ramfs_mkdir(const u16* path, u32 length);
u32 ramfs_delete(const u16* path, u32 length);
RamfsNode* ramfs_rename(RamfsNode* node, const u16* name, u32 length);
// Deletes everything below the directory, children before their directory; the directory stays.
void ramfs_empty_tree(RamfsNode* directory);
void ramfs_ref(RamfsNode* node);
void ramfs_unref(RamfsNode* node);
u32 ramfs_get_mtime(RamfsNode* node);
void ramfs_set_mtime(RamfsNode* node, u32 seconds);
void ramfs_set_flags(RamfsNode* node, u16 bits);
void ramfs_clear_flags(RamfsNode* node, u16 bits);
u32 ramfs_free_bytes();
u32 ramfs_pages_in_use();

// What callers may read of a node: its full name from the root (UTF-16), flags and size.
inline const u16* ramfs_node_name(const RamfsNode* node, u32* length) {
    u16 n;
    __builtin_memcpy(&n, node->page + kPageNameLength, 2);
    *length = n;
    return reinterpret_cast<const u16*>(node->page + kPageName);
}
inline u16 ramfs_node_flags(const RamfsNode* node) {
    u16 f;
    __builtin_memcpy(&f, node->page + kPageFlags, 2);
    return f;
}
inline s32 ramfs_node_size(const RamfsNode* node) {
    s32 n;
    __builtin_memcpy(&n, node->page + kPageSizeOrSeq, 4);
    return n;
}

// Files.
RamfsFile* ramfs_open(RamfsNode* node, u16 mode);
s32 ramfs_read(RamfsFile* file, void* buffer, s32 n);
s32 ramfs_write(RamfsFile* file, const void* data, s32 n);
s32 ramfs_seek(RamfsFile* file, s32 position);
s32 ramfs_skip(RamfsFile* file, s32 n);
s32 ramfs_tell(RamfsFile* file);
s32 ramfs_available(RamfsFile* file);
s32 ramfs_size(RamfsFile* file);
s32 ramfs_set_length(RamfsFile* file, s32 length);
u32 ramfs_fsync(RamfsFile* file);
void ramfs_close(RamfsFile* file);
u32 ramfs_dup(RamfsFile* file, bool for_writing);
void ramfs_release(RamfsFile* file);

// Recovery and start-up.
// Kernel init routine: places the file system's virtual range.
void ramfs_range_init();
RamfsNode* ramfs_recover();
void ramfs_clear();
// The id the next new file gets (the crash file page copies it).
u32 ramfs_next_file_id();
