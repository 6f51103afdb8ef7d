// Shared parts of the RAM file system: page fields, sealing, page allocation and node records.
#pragma once

#include <cstring>

#include "ruda/port/new_ramfs/ramfs.h"

inline u32 pg32(const u8* page, u32 at) {
    u32 v;
    memcpy(&v, page + at, 4);
    return v;
}
inline void pg32_set(u8* page, u32 at, u32 v) {
    memcpy(page + at, &v, 4);
}
inline u16 pg16(const u8* page, u32 at) {
    u16 v;
    memcpy(&v, page + at, 2);
    return v;
}
inline void pg16_set(u8* page, u32 at, u16 v) {
    memcpy(page + at, &v, 2);
}

inline u32 page_capacity(const u8* p) {
    return pg32(p, kPageCapacity);
}
inline u8* page_data(const u8* p) {
    return word_ptr<u8>(pg32(p, kPageData));
}
inline u8* page_next(const u8* p) {
    return word_ptr<u8>(pg32(p, kPageNext));
}
inline bool page_is_header(const u8* p) {
    return pg32(p, kPageMagic) != kRamfsDataMagic;
}
inline void page_changed(u8* p) {
    pg32_set(p, kPageCrc, 0);
}
inline const u16* page_name(const u8* p) {
    return reinterpret_cast<const u16*>(p + kPageName);
}
inline u32 page_name_length(const u8* p) {
    return pg16(p, kPageNameLength);
}
inline u16 page_flags(const u8* p) {
    return pg16(p, kPageFlags);
}

inline s32 node_size(const RamfsNode* n) {
    return s32(pg32(n->page, kPageSizeOrSeq));
}
inline void node_set_size(RamfsNode* n, s32 size) {
    pg32_set(n->page, kPageSizeOrSeq, u32(size));
}
inline bool node_is_directory(const RamfsNode* n) {
    return page_flags(n->page) & kRamfsDirectory;
}

// The CRC of a page with its CRC, link and data-address words taken as 0.
u32 ramfs_page_crc(u8* page);
// Computes and stores the CRC and cleans the page to RAM.
void ramfs_seal(u8* page);
// A page counted against the limit, or an ErrorCode.
u8* ramfs_page_alloc();
void ramfs_page_free(u8* page);
// Appends a data page behind last (the chain's last page) for file id; the page, or an ErrorCode.
u8* ramfs_append_page(u8* last);
// Frees every page of the chain starting at page.
void ramfs_free_chain(u8* page);
void ramfs_mark_header_changed(RamfsNode* node);

// A new node with a sealed header page: in parent's child list when a parent is given, with the
// caller's reference. Magic 0 for the root. The node, or an ErrorCode.
RamfsNode* ramfs_node_create(RamfsNode* parent, const u16* name, u32 length, u16 flags);
// The child of directory named by component (with a reference), or kRamfsNotFound.
RamfsNode* ramfs_find_child(RamfsNode* directory, const u16* component, u32 length);
// Takes child out of parent's list, dropping the list's reference.
void ramfs_unlink(RamfsNode* parent, RamfsNode* child);

extern RamfsNode* ramfs_root_node;
extern u32 ramfs_next_id;
extern LockWord ramfs_id_lock;
extern LockWord ramfs_refs_lock;
extern u32 ramfs_page_limit;
