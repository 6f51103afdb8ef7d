// The kernel heap: a boundary-tag allocator with size bins over a grow-only region, blocks of
// 64 KB and more in their own mappings. Each call returns memory or an ErrorCode in its place.
#pragma once

#include "ruda/port/errors/errors.h"

void* emalloc(u32 n);
void* emallocz(u32 n);
void* emalloc_nogc(u32 n);
void* emallocz_nogc(u32 n);
void* emalloc_fromgc(u32 n);
void efree_fromgc(void* p);
void efree(void* p);
void* erealloc(void* p, u32 n);
void heap_release_pages();
// After a collection: gives back the pages the heap has not needed for a few collections (and
// all that heap_release_pages would when physical memory runs short).
void heap_release_idle_pages();
void heap_dump();
void heap_init();

enum : u32 {
    HEAP_E_MISC = 0x801F0000u,
    HEAP_E_FROMGC_TOO_LARGE = 0x8011A003u,
    HEAP_E_TOO_LARGE = 0x8011A004u,
    HEAP_E_REALLOC_TOO_LARGE = 0x8011A005u,
};

// The garbage collector of the Java heap (set by the virtual machine when it exists).
extern void (*heap_gc_hook)(bool full);
// Run the collector (if any) and tell the memory manager that it ran.
void heap_run_gc(bool full);
// Usable bytes of a live block (for tests and statistics).
u32 heap_block_size(const void* p);
