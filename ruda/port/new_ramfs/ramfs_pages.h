// What the RAM file system takes from the kernel's memory: safe pages of its own virtual range
// (allocation after the memory manager's advice, release), the pages that a reset left with a
// file-system magic, data-cache cleaning, the page figures of VmStats and the clock.
#pragma once

#include "ruda/arm/vmem/vmem.h"

// The file system's virtual range, placed by ramfs_range_init.
extern AddressSpace ramfs_range;

// A fresh page mapped in the range (after a collection when the memory manager advises one), or
// an ErrorCode: 0x80770000 when the memory manager refuses more pages.
u8* ramfs_page_get();
void ramfs_page_put(u8* page);
// Cleans the data cache, so that a page is in RAM.
void ramfs_page_clean(u8* page);
// The next page of the rescued list, taken off the list and mapped in the range; null when the
// list is empty (or its head cannot be mapped, which leaves it there).
u8* ramfs_rescued_next();
// Page figures: all pages, pages reserved by the system, pages now free, and the current
// thread group's reserve.
u32 ramfs_total_pages();
u32 ramfs_reserved_pages();
u32 ramfs_free_pages();
u32 ramfs_group_reserve();
// The real-time clock's seconds and their conversion to and from true time.
u32 ramfs_clock_seconds();
u32 ramfs_rtc_to_true(u32 seconds);
u32 ramfs_true_to_rtc(u32 seconds);
