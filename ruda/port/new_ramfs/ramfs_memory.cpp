// The RAM file system's pages: safe pages mapped one at a time into the file system's own range,
// and the rescued pages of the page maps mapped back after a reset.
#include "ruda/arm/vmem/vm_internal.h"
#include "ruda/port/board/cache.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/mmgr.h"
#include "ruda/port/new_ramfs/ramfs_internal.h"
#include "ruda/port/new_ramfs/ramfs_pages.h"
#include "ruda/port/time/timeconv.h"

AddressSpace ramfs_range;

namespace {
// Read-write, cached and buffered, from the safe pages.
constexpr u32 kPageAttributes = VM_SAFE | VM_CACHEABLE | VM_BUFFERABLE | 3;
// Whether the range was placed: until then (or when placing failed) no page can be mapped, since
// the record's bounds are only offsets.
bool range_placed;
} // namespace

void ramfs_range_init() {
    ramfs_range = {};
    ramfs_range.size = vm_stats.total_pages * PAGESIZE;
    ramfs_range.lo = SECTION_SIZE;
    ramfs_range.hi = ramfs_range.size - 2 * SECTION_SIZE;
    ramfs_range.domain = 0;
    range_placed = vmrange_alloc(&ramfs_range) == 0;
}

u8* ramfs_page_get() {
    u32 advice = mmgr_gc_advice(PAGESIZE);
    if (advice) heap_run_gc(advice == 2);
    if (!mmgr_may_expand(PAGESIZE)) return word_ptr<u8>(kRamfsNoSpace);
    if (!range_placed) return word_ptr<u8>(VM_E_NO_VIRT);
    return word_ptr<u8>(vmem_alloc(0, PAGESIZE, &ramfs_range, kPageAttributes));
}

void ramfs_page_put(u8* page) {
    vmem_free(ptr_word(page), &ramfs_range);
}

void ramfs_page_clean(u8*) {
    dcache_clean_all();
}

u8* ramfs_rescued_next() {
    u32 pa = pagemap_rescued_head;
    if (!pa || !range_placed) return nullptr;
    u32 va = vmem_map_physical_in(pa, PAGESIZE, &ramfs_range, kPageAttributes);
    if (is_error(va)) return nullptr;
    u8* page = word_ptr<u8>(va);
    pagemap_rescued_head = pg32(page, kPageNext);
    return page;
}

u32 ramfs_total_pages() {
    return vm_stats.total_pages;
}
u32 ramfs_reserved_pages() {
    return vm_stats.reserved_pages;
}
u32 ramfs_free_pages() {
    return vm_stats.free_pages;
}
u32 ramfs_group_reserve() {
    return vm_group_reserve_pages();
}

u32 ramfs_clock_seconds() {
    return rtc_get_seconds();
}
u32 ramfs_rtc_to_true(u32 seconds) {
    return time_rtc_to_true(seconds);
}
u32 ramfs_true_to_rtc(u32 seconds) {
    return time_true_to_rtc(seconds);
}
