// Virtual memory: address ranges with page runs, page tables, the section allocator, physical
// page maps, stack slots, grow-only regions, entry pools and the data-abort handler.
#pragma once

#include "ruda/arm/cpu.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/errors/errors.h"

constexpr u32 PAGESIZE = 4096;
constexpr u32 SECTION_SIZE = 1u << 20;

// Error codes of the virtual-memory layer.
enum : u32 {
    VM_E_NO_PHYS = 0x80114000u,    // "out of physical memory"
    VM_E_HIT_LIMIT = 0x80115000u,  // "out of physical memory (hit limit)"
    VM_E_NO_VIRT = 0x80118000u,    // "out of virtual memory"
    VM_E_RANGE_USED = 0x80119000u, // "virtual address range already used"
    VM_E_TOO_LARGE = 0x8011A000u,  // "out of virtual memory (request too large)"
    VM_E_BAD_RANGE = 0x8011C000u,  // "bad virtual address range"
};

// Attribute word of the map calls.
enum : u32 {
    VM_AP_MASK = 3,
    VM_BUFFERABLE = 1u << 2,
    VM_CACHEABLE = 1u << 3,
    VM_FIXED = 1u << 8,
    VM_SAFE = 1u << 9,
};

// Page-entry bookkeeping values (entries with the two low bits 00).
constexpr u32 VM_ENTRY_EMPTY = 0x1000;      // no table yet / free page / end of the free list
constexpr u32 VM_ENTRY_SPARE = 0xFFFFE000u; // a header slot between two blocks

// One virtual range (kernel words, lock last).
struct AddressSpace {
    u32 base;
    u32 size;
    u32 lo, hi;
    u32 domain;
    u32 free_head;
    u32 first_header;
    u32 first_page; // for a grow-only region: the break
    u32 free_pages;
    u32 cached_mb;
    u32 cached_table;
    LockWord lock;
};

// Kernel memory statistics (the crash dump prints some of them).
struct VmStats {
    s32 heap_bytes; // heap pages mapped on demand or by region breaks
    u32 stack_pages;
    u32 free_pages;
    u32 reserved_pages;
    u32 total_pages;
    u32 paged_code_pages, frames_in_service, evictions, soft_faults;
    // Kernel heap and zones.
    u32 kalloc_count, kalloc_bytes;
    u32 jalloc_count, jalloc_bytes;
    u32 large_bytes, large_count;
    u32 zone_bytes, zone_wasted_bytes;
    // Owned by the Java heap, the RAM file system and the memory manager.
    u32 jalloc_count_after_gc, jalloc_bytes_after_gc;
    u32 handles_used, handles_total;
    u32 ramfs_pages;
    u32 low_memory_entries, critical_reports;
    // The latest garbage collection: its start (ms of kernel time), the time the other Java
    // threads were stopped for its marking and the time of the rest (us).
    u32 gc_start_ms, gc_stopped_us, gc_rest_us;
};
// The record is also the instance data of the Java side's memory object (whose fields read the
// counters live), so a monitor word lies in front of it as in front of every object's data.
struct VmStatsObject {
    u32 monitor;
    VmStats stats;
};
extern VmStatsObject vm_stats_object;
extern VmStats& vm_stats;

// --- the kernel address space and its start ---------------------------------------------------

void vmem_init();
// The vector page at 0xFFFF0000 (and the null page); called by the exception-vector set-up.
void vmem_map_vectors();
void mmu_enable(u32 l1_phys);
extern "C" void mmu_disable();
u32 prevm_malloc(u32 size, u32 align);
extern u32 vm_paging_on;

// --- the system calls (dual stubs) ------------------------------------------------------------

u32 vmem_alloc(u32 va, u32 size, AddressSpace* range, u32 attrs);
u32 vmem_map_physical(u32 va, u32 pa, u32 size, u32 attrs);
u32 vmem_map_physical_in(u32 pa, u32 size, AddressSpace* range, u32 attrs);
u32 vmem_map_alias(u32 va, u32 source, u32 size, u32 attrs);
u32 vmem_free(u32 va, AddressSpace* range);
u32 vmem_resize(u32 va, u32* size, u32 wanted, AddressSpace* range);
u32 vmem_resize_reservation(AddressSpace* range, u32 va, u32* size, u32 new_size);
u32 vmem_join(AddressSpace* range, u32 a, u32 b);
u32 vmem_split(AddressSpace* range, u32 va, u32 split);
u32 vmem_unmap(AddressSpace* range, u32 va, u32 block, u32 count);
u32 vmem_stack_alloc(u32 kind, u32 pages);
u32 vmem_stack_trim(u32 slot, u32 kind, u32 sp, u32 mode);
u32 vmem_region_break(AddressSpace* region, s32 bytes);
u32 vmem_region_release(AddressSpace* region, u32 va, u32 length);
u32 vmem_region_commit(AddressSpace* region, u32 va, u32 length);
u32 vmem_map_fresh(u32 va, u32 length);
u32 vmem_release_pages(u32 va, u32 length);
u32 vmem_map_table(const u32* table, u32 size, AddressSpace* range, u32 attrs);

// Kernel conveniences.
u32 vmem_kalloc(u32 va, u32 size);
u32 vmem_kresize(u32 va, u32 size, AddressSpace* range);
u32 vmem_kfree(u32 va);
AddressSpace* vm_current_space(); // the running thread group's range
AddressSpace* vm_kernel_space();  // the kernel's own ("init"'s) range

// Block queries.
u32 vmem_block_size(AddressSpace* range, u32 va);
u32 vmem_next_block(AddressSpace* range, u32 va);
u32 vmem_next_free(AddressSpace* range, u32 va);
bool vmem_page_free(AddressSpace* range, u32 va);

// Ranges.
u32 vmrange_alloc(AddressSpace* range);
u32 vmrange_init_fixed(AddressSpace* range);
void vmrange_release(AddressSpace* range);

// Stack area (64 KB slots).
constexpr u32 STACK_SLOT = 0x10000;
extern AddressSpace vm_stack_space;

// --- page tables, sections, physical pages ----------------------------------------------------

u32 vm_virt_to_phys(u32 va);
u32 vm_phys_contiguous(u32 va, u32 length);
void vm_set_page_attributes(u32 va, u32 length, u32 attrs);
u32 pagemap_alloc_page(u32 attrs);
void pagemap_release_page(u32 pa);
// The thread group a physical page was handed to (its record), 0 for a page nobody owns.
u32 pagemap_owner(u32 pa);
void pagemap_add(u32 pa, u32 length);
void pagemap_mark_safe(u32 pa, u32 length);
void pagemap_reserve(u32 pa, u32 length);
void vm_freephys(u32 pa, u32 length);
u32 vm_allocmaxphys(u32* min_size, u32 max_size);
u32 vm_allocphys(u32 size);
u32 vm_allocphys_aligned(u32 size, u32 alignment);
void pagemap_rescue();
extern u32 pagemap_rescued_head;
void vm_stats_print();
void rangefree();
void vm_lock_pagemaps();
void vm_unlock_pagemaps();
u32 vm_free_bytes();
u32 vm_total_bytes();

s32 vm_data_abort(u32 address, u32 pc);
void vm_heap_region_set(AddressSpace* region);

// --- entry pools ------------------------------------------------------------------------------

struct VMPoolPage {
    u16 entries;
    u16 free;
    u32 free_ptr;
    u32 next;
    u32 page;
};
struct VMPool {
    u8 release_empty;
    u16 entry_size;
    VMPoolPage* pages;
    VMPoolPage* head;
    VMPoolPage* tail;
    VMPoolPage* idle;
    AddressSpace range;
    LockWord lock;
};
u32 vmpool_init(VMPool* pool, u32 entry_size, u32 preload_bytes);
void* vmpool_alloc(VMPool* pool);
void vmpool_free(VMPool* pool, void* entry);
