// Internals shared by the virtual-memory files: the two first-level tables, the section
// allocator, second-level tables and page-entry access.
#pragma once

#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/print/print.h"

struct Zone;

extern u32 vm_l1[4096];   // first-level table (physical = virtual: image data)
extern u32 vm_l2va[4096]; // virtual address of each section's second-level table, 0 when none
extern u32 vm_l1_virt;    // 0 while the unit is off: translation is the identity
extern Zone* vm_pte2_zone;
extern AddressSpace vm_pte2_space;

constexpr u32 kSectionAny = 0xFFFFFFFFu;
// Take a block of 2^order sections (a given index, or any) tagged with the domain; -1 on failure.
s32 section_take(u32 index, u32 order, u32 domain);
void section_free(u32 index, u32 order);
void sections_init();
void section_lock();
void section_unlock();

// The second-level table of a section (creating it when asked), or nullptr.
u32* vm_table(u32 section, bool create);
// The small-page descriptor for a physical page with the attributes.
inline u32 vm_small_page(u32 pa, u32 attrs) {
    u32 ap = attrs & VM_AP_MASK;
    return (pa & ~0xFFFu) | (ap << 4) | (ap << 6) | (ap << 8) | (ap << 10) |
           (attrs & (VM_BUFFERABLE | VM_CACHEABLE)) | 2;
}
inline bool vm_entry_mapped(u32 e) {
    return (e & 3) != 0;
}
// Entry of an absolute virtual page: pointer, or nullptr when its section has no table (and
// create is false or fails).
u32* vm_entry(u32 va, bool create);
void vm_tlb_invalidate(u32 va);

// Range page entries, by page index relative to the range's base.
u32* range_entry(AddressSpace* as, u32 page, bool create);
u32 range_get(AddressSpace* as, u32 page);
bool range_set(AddressSpace* as, u32 page, u32 value);
u32 range_page_count(const AddressSpace* as);
void range_setup_runs(AddressSpace* as, u32 lo_off, u32 hi_off);
s32 run_alloc(AddressSpace* as, u32 n, s32 want, bool fixed);
void run_release(AddressSpace* as, u32 header, u32 pages);
// Unmap count pages from page index p (releasing their physical pages); entries become value.
void range_unmap(AddressSpace* as, u32 p, u32 count, u32 value);
// Unmap by absolute address (entries become value); returns pages that were mapped.
u32 vm_unmap_pages(u32 va, u32 count, u32 value, bool release);

// The running thread group and thread: owner word of pages handed out, the group's page
// reserve, the kernel and Java stacks the fault handler grows.
u32 vm_group_owner();
u32 vm_group_reserve_pages();
u32 vm_thread_stack_base();
u32 vm_thread_java_stack_base();
void vm_thread_post_java_error(u32 which); // 1 StackOverflowError, 2 ThreadDeath
extern u32 vm_global_ref_area;
