// What the RAM file system needs from the kernel's memory: pages of its own virtual range, the
// list of pages that a reset left with a file-system magic, data-cache cleaning, the clock and
// the page figures.
#pragma once

#include "ruda/port/types.h"

// A mapped, page-aligned page of the file system's range, or an ErrorCode.
u8* ramfs_page_get();
void ramfs_page_put(u8* page);
// Cleans the data cache over a page, so that it is in RAM.
void ramfs_page_clean(u8* page);
// The pages that survived a reset, each mapped and taken off the list (null when none is left).
u8* ramfs_rescued_next();
// Page figures: all pages, pages reserved by the system, and pages now free.
u32 ramfs_total_pages();
u32 ramfs_reserved_pages();
u32 ramfs_free_pages();
// The real-time clock's seconds and their conversion to and from true time.
u32 ramfs_clock_seconds();
u32 ramfs_rtc_to_true(u32 seconds);
u32 ramfs_true_to_rtc(u32 seconds);
