// Grow-only regions: a range used with a break instead of page runs. Pages below the break are
// mapped, or mapped again on demand after a release.
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/vmem/vm_internal.h"

namespace {

constexpr u32 kRegionPage = 0xFFE;
constexpr u32 kBreakUnit = 64u << 10;

// Map fresh pages over [va, va + length); the first error stops (earlier pages stay).
u32 map_fresh(u32 va, u32 length, u32* mapped) {
    *mapped = 0;
    for (u32 a = va & ~0xFFFu; a < va + length; a += PAGESIZE) {
        u32* e = vm_entry(a, true);
        if (!e) return VM_E_NO_PHYS;
        if (vm_entry_mapped(*e)) continue;
        u32 pa = pagemap_alloc_page(0xF);
        if (is_error(pa)) return pa;
        *e = (pa & ~0xFFFu) | kRegionPage;
        (*mapped)++;
    }
    return 0;
}

u32 release(u32 va, u32 length) {
    u32 count = 0;
    bool cleaned = false;
    for (u32 a = va & ~0xFFFu; a < va + length && a >= (va & ~0xFFFu); a += PAGESIZE) {
        u32* e = vm_entry(a, false);
        if (!e || *e == VM_ENTRY_EMPTY) continue;
        if (!cleaned) {
            cp15_write(CP15_DCACHE_CLEAN_ALL, 0);
            cleaned = true;
        }
        u32 old = *e;
        *e = VM_ENTRY_EMPTY;
        vm_tlb_invalidate(a);
        if (vm_entry_mapped(old)) {
            pagemap_release_page(old & ~0xFFFu);
            count++;
        }
    }
    return count;
}

u64 h_break(u32 region, u32 bytes, u32, u32) {
    arm_cpsr_write(arm_cpsr_read() & ~PSR_I);
    auto* r = word_ptr<AddressSpace>(region);
    if (!r) return VM_E_BAD_RANGE;
    s32 n = s32(bytes);
    lock_acquire(&r->lock);
    u32 brk = r->first_page;
    if (n > 0) {
        u32 grow = (u32(n) + kBreakUnit - 1) & ~(kBreakUnit - 1);
        if (grow == 0 || u64(brk) + grow > r->hi) {
            lock_release(&r->lock);
            return VM_E_TOO_LARGE;
        }
        u32 mapped;
        u32 err = map_fresh(brk, grow, &mapped);
        if (err) {
            release(brk, grow);
            lock_release(&r->lock);
            return err;
        }
        vm_stats.heap_bytes += s32(grow);
        r->first_page = brk + grow;
    } else if (n < 0) {
        u32 shrink = u32(-s64(n)) & ~(kBreakUnit - 1);
        if (shrink <= brk - r->lo) {
            // Pages given back earlier below the break are not counted again.
            u32 count = release(brk - shrink, shrink);
            vm_stats.heap_bytes -= s32(count * PAGESIZE);
            r->first_page = brk - shrink;
        }
    }
    brk = r->first_page;
    lock_release(&r->lock);
    return brk;
}

// Whether [va, va + length) lies between the region's bottom and its break.
bool below_break(const AddressSpace* r, u32 va, u32 length) {
    return length <= r->first_page - r->lo && va >= r->lo &&
           va - r->lo <= r->first_page - r->lo - length;
}

u64 h_region_release(u32 region, u32 va, u32 length, u32) {
    arm_cpsr_write(arm_cpsr_read() & ~PSR_I);
    auto* r = word_ptr<AddressSpace>(region);
    if (!r) return VM_E_BAD_RANGE;
    lock_acquire(&r->lock);
    if (!below_break(r, va, length)) {
        lock_release(&r->lock);
        return VM_E_TOO_LARGE;
    }
    u32 count = release(va, length);
    vm_stats.heap_bytes -= s32(count * PAGESIZE);
    lock_release(&r->lock);
    return count;
}

// Pages given back below the break mapped again now, so that a full memory shows as an error here
// rather than as a fault when they are first touched.
u64 h_region_commit(u32 region, u32 va, u32 length, u32) {
    arm_cpsr_write(arm_cpsr_read() & ~PSR_I);
    auto* r = word_ptr<AddressSpace>(region);
    if (!r) return VM_E_BAD_RANGE;
    lock_acquire(&r->lock);
    if (!below_break(r, va, length)) {
        lock_release(&r->lock);
        return VM_E_TOO_LARGE;
    }
    u32 mapped;
    u32 err = map_fresh(va, length, &mapped);
    vm_stats.heap_bytes += s32(mapped * PAGESIZE);
    lock_release(&r->lock);
    return err;
}

u64 h_map_fresh(u32, u32 va, u32 length, u32) {
    arm_cpsr_write(arm_cpsr_read() & ~PSR_I);
    u32 mapped;
    u32 err = map_fresh(va, length, &mapped);
    return err ? err : va + length;
}

u64 h_release_pages(u32, u32 va, u32 length, u32) {
    arm_cpsr_write(arm_cpsr_read() & ~PSR_I);
    return release(va, length);
}

} // namespace

void vm_region_calls_init() {
    swi_register(0x27, h_break);
    swi_register(0x28, h_region_release);
    swi_register(0x29, h_map_fresh);
    swi_register(0x2a, h_release_pages);
    swi_register(0x2b, h_region_commit);
}

// A grow-only region: lo is its start and the initial break, hi its limit.
u32 vm_region_init(AddressSpace* region, u32 size) {
    *region = {};
    region->size = size;
    region->lo = 0;
    region->hi = size;
    u32 err = vmrange_alloc(region);
    if (err) return err;
    region->first_page = region->lo; // the break
    return 0;
}

u32 vmem_region_break(AddressSpace* region, s32 bytes) {
    return swi_result_low(swi_call(0x27, h_break, ptr_word(region), u32(bytes)));
}
u32 vmem_region_release(AddressSpace* region, u32 va, u32 length) {
    return swi_result_low(swi_call(0x28, h_region_release, ptr_word(region), va, length));
}
u32 vmem_region_commit(AddressSpace* region, u32 va, u32 length) {
    return swi_result_low(swi_call(0x2b, h_region_commit, ptr_word(region), va, length));
}
u32 vmem_map_fresh(u32 va, u32 length) {
    return swi_result_low(swi_call(0x29, h_map_fresh, 0, va, length));
}
u32 vmem_release_pages(u32 va, u32 length) {
    return swi_result_low(swi_call(0x2a, h_release_pages, 0, va, length));
}
