// The data-abort handler of the virtual-memory layer: error codes used as pointers, heap pages
// mapped again on demand, stack growth of kernel and Java stacks with their guard pages.
#include "ruda/arm/paging/vmipaging.h"
#include "ruda/arm/vmem/vm_internal.h"
#include "ruda/port/print/print.h"

u32 vm_global_ref_area;

namespace {

AddressSpace* heap_region;

s32 map_on_demand(u32 va) {
    u32* e = vm_entry(va, false);
    if (!e) return -1;
    // A mapped page that still faults is refused by its rights or its domain: retrying would
    // fault for ever.
    if (vm_entry_mapped(*e)) return -1;
    u32 pa = pagemap_alloc_page(0x10F);
    if (is_error(pa)) return -1;
    *e = vm_small_page(pa, 0xF);
    return 0;
}

} // namespace

void vm_heap_region_set(AddressSpace* region) {
    heap_region = region;
}

s32 vm_data_abort(u32 a, u32 pc) {
    if (vmip_in_region(a)) return handle_ipagefault(a, pc);
    if (a >= 0x80000000u && a < 0x81000000u) {
        kprintf("** Unchecked reference, program used error code %x as pointer (pc= %p)\n", a,
                (void*)uptr(pc));
        return -1;
    }
    if (heap_region && a >= heap_region->lo && a < heap_region->first_page) {
        s32 r = map_on_demand(a);
        if (r == 0) vm_stats.heap_bytes += PAGESIZE;
        return r;
    }
    u32 ks = vm_thread_stack_base();
    if (ks && a >= ks && a < ks + 0xF000) {
        s32 r = map_on_demand(a);
        if (r == 0) {
            vm_stats.stack_pages++;
            *word_ptr<u32>(ks + 0xEFF8) = a;
        }
        return r;
    }
    u32 j = vm_thread_java_stack_base();
    if (!j) return -1;
    if (a >= j && a < j + 0xDFF8) {
        s32 r = map_on_demand(a);
        if (r == 0) {
            vm_stats.stack_pages++;
            *word_ptr<u32>(j - 8) = a;
        }
        return r;
    }
    if (a >= j + 0xDFF8 && a < j + 0xFFF8) {
        bool first_guard = a < j + 0xEFF8;
        s32 r = map_on_demand(a);
        if (r != 0) return r;
        vm_thread_post_java_error(first_guard ? 1 : 2);
        ++*word_ptr<u16>(j - 2);
        vm_stats.stack_pages++;
        if (first_guard) *word_ptr<u32>(j - 8) = a;
        return 0;
    }
    u32 g = vm_global_ref_area;
    if (g && a >= g && a < g + 0xF000) {
        s32 r = map_on_demand(a);
        if (r == 0) vm_stats.stack_pages++;
        return r;
    }
    return -1;
}
