// Pages of the RAM file system: allocation against the page limit, release, sealing and chains.
#include <zlib.h>

#include "ruda/port/new_ramfs/ramfs_internal.h"
#include "ruda/port/new_ramfs/ramfs_pages.h"

RamfsNode* ramfs_root_node;
u32 ramfs_next_id;
LockWord ramfs_id_lock;
LockWord ramfs_refs_lock;
u32 ramfs_page_limit;

namespace {
LockWord count_lock;
}

u32 ramfs_page_crc(u8* page) {
    u32 crc = pg32(page, kPageCrc), next = pg32(page, kPageNext), data = pg32(page, kPageData);
    pg32_set(page, kPageCrc, 0);
    pg32_set(page, kPageNext, 0);
    pg32_set(page, kPageData, 0);
    u32 value = u32(crc32(0, page, kRamfsPageSize));
    pg32_set(page, kPageCrc, crc);
    pg32_set(page, kPageNext, next);
    pg32_set(page, kPageData, data);
    return value;
}

void ramfs_seal(u8* page) {
    pg32_set(page, kPageCrc, ramfs_page_crc(page));
    ramfs_page_clean(page);
}

u8* ramfs_page_alloc() {
    if (vm_stats.ramfs_pages >= ramfs_page_limit) return word_ptr<u8>(kRamfsNoSpace);
    u8* page = ramfs_page_get();
    if (is_error_ptr(page)) return page;
    lock_acquire(&count_lock);
    vm_stats.ramfs_pages++;
    lock_release(&count_lock);
    return page;
}

void ramfs_page_free(u8* page) {
    pg32_set(page, kPageMagic, 0);
    ramfs_page_clean(page);
    ramfs_page_put(page);
    lock_acquire(&count_lock);
    vm_stats.ramfs_pages--;
    lock_release(&count_lock);
}

u8* ramfs_append_page(u8* last) {
    u8* page = ramfs_page_alloc();
    if (is_error_ptr(page)) return page;
    memset(page, 0, kRamfsPageSize);
    pg32_set(page, kPageMagic, kRamfsDataMagic);
    pg32_set(page, kPageId, pg32(last, kPageId));
    pg32_set(page, kPageCapacity, kRamfsDataCapacity);
    pg32_set(page, kPageData, ptr_word(page + kPageSizeOrSeq + 4));
    pg32_set(page, kPageSizeOrSeq, page_is_header(last) ? 1 : pg32(last, kPageSizeOrSeq) + 1);
    pg32_set(last, kPageNext, ptr_word(page));
    return page;
}

void ramfs_free_chain(u8* page) {
    while (page) {
        u8* next = page_next(page);
        ramfs_page_free(page);
        page = next;
    }
}

void ramfs_mark_header_changed(RamfsNode* node) {
    page_changed(node->page);
    pg32_set(node->page, kPageMtime, ramfs_clock_seconds());
}

u32 ramfs_pages_in_use() {
    return vm_stats.ramfs_pages;
}

u32 ramfs_free_bytes() {
    if (vm_stats.ramfs_pages >= ramfs_page_limit) return 0;
    u32 left = ramfs_page_limit - vm_stats.ramfs_pages;
    u32 free = ramfs_free_pages();
    if (free < ramfs_group_reserve()) return 0;
    return (left < free ? left : free) * kRamfsPageSize;
}

void ramfs_clear() {
    for (u8* page = ramfs_rescued_next(); page; page = ramfs_rescued_next()) {
        lock_acquire(&count_lock);
        vm_stats.ramfs_pages++;
        lock_release(&count_lock);
        ramfs_page_free(page);
    }
}
