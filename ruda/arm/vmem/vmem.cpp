// The virtual-memory system calls on page runs: allocation with fresh, physical, aliased or
// listed pages, release, in-place resize, join, split and partial unmapping; the boot allocator
// that serves them while the memory-management unit is off.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/vmem/vm_internal.h"

extern "C" char _end[];

u32 vm_paging_on;

namespace {

// --- the boot allocator -----------------------------------------------------------------------

u32 boot_end;
u32 boot_limit = 0xFFFFFFFFu;

struct BootAlloc {
    u32 address, size, attrs;
};
constexpr u32 kMaxBootAllocs = 64;
BootAlloc boot_allocs[kMaxBootAllocs];
u32 boot_alloc_count;

// --- producers of the pages of a run ----------------------------------------------------------

enum Producer { FRESH, PHYSICAL, TABLE, ALIAS };

u32 produce(Producer kind, u32 arg, u32 i, u32 attrs) {
    switch (kind) {
    case FRESH:
        return pagemap_alloc_page(attrs);
    case PHYSICAL:
        return ((arg & ~0xFFFu) + i * PAGESIZE) | 2;
    case TABLE:
        return (word_ptr<const u32>(arg)[i] & ~0xFFFu) | 2;
    case ALIAS: {
        u32 pa = vm_virt_to_phys((arg & ~0xFFFu) + i * PAGESIZE);
        return pa == ~0u ? VM_E_BAD_RANGE : (pa | 2);
    }
    }
    return VM_E_BAD_RANGE;
}

// Map pages [p, p + n) of the range; on a failure the pages mapped so far are undone. Fresh
// pages are placed from the run's last page down: the free lists hand out falling addresses
// (after a rebuild, and after a run was given back in rising order), so the run's pages come out
// in rising physical order, one contiguous piece wherever the lists allow.
u32 map_run(AddressSpace* as, u32 p, u32 n, Producer kind, u32 arg, u32 attrs) {
    bool down = kind == FRESH;
    for (u32 k = 0; k < n; k++) {
        u32 i = down ? n - 1 - k : k;
        u32 pa = produce(kind, arg, i, attrs);
        u32* e = is_error(pa) ? nullptr : range_entry(as, p + i, true);
        if (!e) {
            if (!is_error(pa) && kind == FRESH) pagemap_release_page(pa);
            if (down) range_unmap(as, p + i + 1, n - 1 - i, 0);
            else range_unmap(as, p, i, 0);
            return is_error(pa) ? pa : VM_E_NO_PHYS;
        }
        *e = vm_small_page(pa, attrs);
    }
    return 0;
}

u32 pages_for(u32 offset, u32 size) {
    return u32((u64(offset) + size + 0xFFF) >> 12);
}

bool inside(AddressSpace* as, u32 va) {
    return va >= as->lo && va < as->hi;
}

// va 0 means anywhere, unless the run must be fixed and 0 lies in the range (the null page).
s32 wanted_page(AddressSpace* as, u32 va, bool fixed) {
    return (va || fixed) && inside(as, va) ? s32((va - as->base) >> 12) : -1;
}

// A run allocated and mapped in the range; the result keeps the offset.
u32 alloc_mapped(AddressSpace* as, u32 va, u32 offset, u32 size, u32 attrs, Producer kind,
                 u32 arg) {
    if (!as || size == 0 || u64(offset) + size > u64(as->hi - as->lo))
        return as ? VM_E_NO_VIRT : VM_E_BAD_RANGE;
    u32 n = pages_for(offset, size);
    lock_acquire(&as->lock);
    s32 p = run_alloc(as, n, wanted_page(as, va, attrs & VM_FIXED), attrs & VM_FIXED);
    if (p < 0) {
        lock_release(&as->lock);
        return VM_E_NO_VIRT;
    }
    u32 err = map_run(as, u32(p), n, kind, arg, attrs);
    if (err) {
        run_release(as, u32(p) - 1, n);
        lock_release(&as->lock);
        return err;
    }
    lock_release(&as->lock);
    return as->base + (u32(p) << 12) + offset;
}

// The page index of the block that starts at va, or -1 when va starts no block.
s32 block_at(AddressSpace* as, u32 va) {
    if (!as || !inside(as, va)) return -1;
    u32 p = (va - as->base) >> 12;
    u32 h = range_get(as, p - 1);
    if ((h & 0x1FFF) || h == VM_ENTRY_SPARE || (h >> 13) == 0) return -1;
    u32 first = range_get(as, p);
    if ((first & 3) == 0 && (first & 0x1000)) return -1; // a free run
    if (p + (h >> 13) > as->first_page + range_page_count(as)) return -1;
    return s32(p);
}

u32 block_len(AddressSpace* as, u32 p) {
    return range_get(as, p - 1) >> 13;
}

// Grow or shrink the block at p in place towards want pages, not below min; *reached gets the
// pages it has. Added pages are reserved, not mapped.
u32 resize_pages(AddressSpace* as, u32 p, u32 want, u32 min, u32* reached) {
    u32 len = block_len(as, p);
    u32 old = len;
    *reached = len;
    if (want == len) return 0;
    if (want < len) {
        range_unmap(as, p + want, len - want, VM_ENTRY_EMPTY);
        range_set(as, p - 1, want << 13);
        run_release(as, p + want, len - want - 1);
        *reached = want;
        return 0;
    }
    u32 last = as->first_page + range_page_count(as);
    u32 end = p + len;
    if (end < last && range_get(as, end) == VM_ENTRY_SPARE) {
        range_set(as, end, 0);
        len++;
        end++;
        range_set(as, p - 1, len << 13);
    }
    if (len < want && end + 1 < last) {
        u32 hdr = range_get(as, end);
        u32 first = range_get(as, end + 1);
        bool free_run = !(hdr & 0x1FFF) && hdr != VM_ENTRY_SPARE && (hdr >> 13) &&
                        (first & 3) == 0 && (first & 0x1000);
        if (free_run) {
            u32 run = hdr >> 13;
            u32 target = want < len + run + 1 ? want : len + run + 1;
            u32 take = target - len; // pages beyond the block, the first is the run's header
            if (take == 1) {
                // Only the header page: the run's first page becomes the new header.
                s32 got = run_alloc(as, 1, s32(end + 1), true);
                if (got >= 0) {
                    range_set(as, end + 1, VM_ENTRY_SPARE);
                    range_set(as, end, 0);
                    len += 1;
                }
            } else {
                s32 got = run_alloc(as, take - 1, s32(end + 1), true);
                if (got >= 0) {
                    range_set(as, end, 0);
                    len += take;
                }
            }
            range_set(as, p - 1, len << 13);
        }
    }
    *reached = len;
    // A partial growth succeeds with what it reached; no growth at all only when that suffices.
    if (len == old && min > old) return VM_E_NO_VIRT;
    return 0;
}

u32 page_offset(u32 va) {
    return va & 0xFFF;
}

// --- handlers -----------------------------------------------------------------------------------

void irqs_on() {
    arm_cpsr_write(arm_cpsr_read() & ~PSR_I);
}

u64 h_alloc(u32 va, u32 size, u32 range, u32 attrs) {
    irqs_on();
    return alloc_mapped(word_ptr<AddressSpace>(range), va, page_offset(va), size, attrs, FRESH, 0);
}

u64 h_map_physical(u32 va, u32 pa, u32 size, u32 attrs) {
    irqs_on();
    if (page_offset(va) != page_offset(pa)) va = 0;
    return alloc_mapped(vm_current_space(), va, page_offset(pa), size, attrs, PHYSICAL, pa);
}

u64 h_map_physical_in(u32 pa, u32 size, u32 range, u32 attrs) {
    irqs_on();
    return alloc_mapped(word_ptr<AddressSpace>(range), 0, page_offset(pa), size, attrs & ~VM_FIXED,
                        PHYSICAL, pa);
}

u64 h_map_alias(u32 va, u32 source, u32 size, u32 attrs) {
    irqs_on();
    if (page_offset(va) != page_offset(source)) va = 0;
    return alloc_mapped(vm_current_space(), va, page_offset(source), size, attrs, ALIAS, source);
}

u64 h_map_table(u32 table, u32 size, u32 range, u32 attrs) {
    irqs_on();
    if (!table || is_error(table)) return VM_E_BAD_RANGE;
    return alloc_mapped(word_ptr<AddressSpace>(range), 0, 0, size, attrs & ~VM_FIXED, TABLE, table);
}

u64 h_free(u32 va, u32 range, u32, u32) {
    irqs_on();
    auto* as = word_ptr<AddressSpace>(range);
    if (!as) return VM_E_BAD_RANGE;
    lock_acquire(&as->lock);
    s32 p = block_at(as, va);
    if (p < 0) {
        lock_release(&as->lock);
        return VM_E_BAD_RANGE;
    }
    u32 len = block_len(as, u32(p));
    range_unmap(as, u32(p), len, VM_ENTRY_EMPTY);
    run_release(as, u32(p) - 1, len);
    lock_release(&as->lock);
    return 0;
}

// The block that holds va, for a resize that reports the size reached through size_ptr: its
// index with the range's space locked, or -1 (nothing locked) for a bad range, size word or va.
s32 lock_resized_block(u32 range, u32 va, u32 size_ptr, AddressSpace** space) {
    auto* as = word_ptr<AddressSpace>(range);
    if (!as || !word_ptr<u32>(size_ptr) || is_error(size_ptr)) return -1;
    lock_acquire(&as->lock);
    s32 p = block_at(as, va & ~0xFFFu);
    if (p < 0) lock_release(&as->lock);
    *space = as;
    return p;
}

u64 h_resize(u32 va, u32 size_ptr, u32 wanted, u32 range) {
    irqs_on();
    AddressSpace* as;
    s32 p = lock_resized_block(range, va, size_ptr, &as);
    if (p < 0) return VM_E_BAD_RANGE;
    u32* size = word_ptr<u32>(size_ptr);
    u32 old = block_len(as, u32(p));
    u32 want = pages_for(0, wanted ? wanted : 1), min = pages_for(0, *size);
    if (min > want) min = want;
    u32 reached;
    u32 err = resize_pages(as, u32(p), want, min, &reached);
    if (err) {
        if (reached > old) resize_pages(as, u32(p), old, old, &reached);
        *size = old * PAGESIZE;
        lock_release(&as->lock);
        return err;
    }
    if (reached > old) {
        err = map_run(as, u32(p) + old, reached - old, FRESH, 0, 0xF);
        if (err) {
            resize_pages(as, u32(p), old, old, &reached);
            *size = old * PAGESIZE;
            lock_release(&as->lock);
            return err;
        }
    }
    *size = reached * PAGESIZE;
    lock_release(&as->lock);
    return va;
}

u64 h_resize_reservation(u32 range, u32 va, u32 size_ptr, u32 new_size) {
    irqs_on();
    AddressSpace* as;
    s32 p = lock_resized_block(range, va, size_ptr, &as);
    if (p < 0) return VM_E_BAD_RANGE;
    u32* size = word_ptr<u32>(size_ptr);
    u32 reached;
    u32 want = new_size >> 12;
    if (want == 0) want = 1;
    u32 err = resize_pages(as, u32(p), want, 0, &reached);
    *size = reached * PAGESIZE; // the size reached, also when the growth stopped short
    lock_release(&as->lock);
    return err ? err : va;
}

u64 h_join(u32 range, u32 a, u32 b, u32) {
    irqs_on();
    auto* as = word_ptr<AddressSpace>(range);
    if (!as) return VM_E_BAD_RANGE;
    lock_acquire(&as->lock);
    s32 pa = block_at(as, a), pb = block_at(as, b);
    if (pa < 0 || pb < 0 || u32(pa) + block_len(as, u32(pa)) + 1 != u32(pb)) {
        lock_release(&as->lock);
        return VM_E_BAD_RANGE;
    }
    u32 total = block_len(as, u32(pa)) + block_len(as, u32(pb)) + 1;
    range_set(as, u32(pb) - 1, 0);
    range_set(as, u32(pa) - 1, total << 13);
    lock_release(&as->lock);
    return a;
}

u64 h_split(u32 range, u32 va, u32 split, u32) {
    irqs_on();
    auto* as = word_ptr<AddressSpace>(range);
    if (!as) return VM_E_BAD_RANGE;
    lock_acquire(&as->lock);
    s32 p = block_at(as, va);
    u32 s = inside(as, split) ? (split - as->base) >> 12 : 0;
    // The split page must leave at least one page in the first block.
    if (p < 0 || s < u32(p) + 2 || s >= u32(p) + block_len(as, u32(p))) {
        lock_release(&as->lock);
        return VM_E_BAD_RANGE;
    }
    u32 len = block_len(as, u32(p));
    range_unmap(as, s - 1, 1, 0);
    range_set(as, u32(p) - 1, (s - 1 - u32(p)) << 13);
    range_set(as, s - 1, (u32(p) + len - s) << 13);
    lock_release(&as->lock);
    return as->base + (s << 12);
}

u64 h_unmap(u32 range, u32 va, u32 block, u32 count) {
    irqs_on();
    auto* as = word_ptr<AddressSpace>(range);
    if (!as) return VM_E_BAD_RANGE;
    lock_acquire(&as->lock);
    s32 p = block_at(as, block);
    if (p < 0 || va < block) {
        lock_release(&as->lock);
        return VM_E_BAD_RANGE;
    }
    u32 first = (va - as->base) >> 12, end = u32(p) + block_len(as, u32(p));
    if (first >= end) {
        lock_release(&as->lock);
        return 0;
    }
    if (count > end - first) count = end - first;
    range_unmap(as, first, count, 0);
    lock_release(&as->lock);
    return count;
}

u64 h_unimplemented(u32, u32, u32, u32) {
    panic(__FILE__, __LINE__, "unimplemented");
}

u32 low(u64 v) {
    return swi_result_low(v);
}

} // namespace

u32 prevm_malloc(u32 size, u32 align) {
    if (!boot_end) boot_end = ptr_word(_end);
    if (align < 4) align = 4;
    u32 at = (boot_end + align - 1) & ~(align - 1);
    if (u64(at) + size > boot_limit) panic(__FILE__, __LINE__, "out of memory");
    boot_end = at + size;
    return at;
}

u32 vm_boot_end() {
    if (!boot_end) boot_end = ptr_word(_end);
    return boot_end;
}

void vm_boot_close() {
    boot_limit = (vm_boot_end() + 0xFFF) & ~0xFFFu;
}

void vm_boot_apply_attributes() {
    for (u32 i = 0; i < boot_alloc_count; i++)
        vm_set_page_attributes(boot_allocs[i].address, boot_allocs[i].size, boot_allocs[i].attrs);
}

void vmem_register_calls() {
    swi_register(0x1a, h_alloc);
    swi_register(0x1b, h_map_physical);
    swi_register(0x1c, h_map_physical_in);
    swi_register(0x1d, h_map_alias);
    swi_register(0x1e, h_free);
    swi_register(0x1f, h_resize);
    swi_register(0x20, h_resize_reservation);
    swi_register(0x21, h_join);
    swi_register(0x22, h_split);
    swi_register(0x23, h_unimplemented);
    swi_register(0x24, h_unmap);
    swi_register(0x3b, h_map_table);
}

u32 vmem_alloc(u32 va, u32 size, AddressSpace* range, u32 attrs) {
    if (!vm_paging_on) {
        // Before the unit is on: physical pages from the boot allocator, recorded.
        if (size == 0) return VM_E_BAD_RANGE;
        u32 a = prevm_malloc((size + 0xFFF) & ~0xFFFu, PAGESIZE);
        if (boot_alloc_count < kMaxBootAllocs) boot_allocs[boot_alloc_count++] = {a, size, attrs};
        return a;
    }
    return low(swi_call(0x1a, h_alloc, va, size, ptr_word(range), attrs));
}
u32 vmem_map_physical(u32 va, u32 pa, u32 size, u32 attrs) {
    return low(swi_call(0x1b, h_map_physical, va, pa, size, attrs));
}
u32 vmem_map_physical_in(u32 pa, u32 size, AddressSpace* range, u32 attrs) {
    return low(swi_call(0x1c, h_map_physical_in, pa, size, ptr_word(range), attrs));
}
u32 vmem_map_alias(u32 va, u32 source, u32 size, u32 attrs) {
    return low(swi_call(0x1d, h_map_alias, va, source, size, attrs));
}
u32 vmem_free(u32 va, AddressSpace* range) {
    return low(swi_call(0x1e, h_free, va, ptr_word(range)));
}
u32 vmem_resize(u32 va, u32* size, u32 wanted, AddressSpace* range) {
    return low(swi_call(0x1f, h_resize, va, ptr_word(size), wanted, ptr_word(range)));
}
u32 vmem_resize_reservation(AddressSpace* range, u32 va, u32* size, u32 new_size) {
    return low(swi_call(0x20, h_resize_reservation, ptr_word(range), va, ptr_word(size), new_size));
}
u32 vmem_join(AddressSpace* range, u32 a, u32 b) {
    return low(swi_call(0x21, h_join, ptr_word(range), a, b));
}
u32 vmem_split(AddressSpace* range, u32 va, u32 split) {
    return low(swi_call(0x22, h_split, ptr_word(range), va, split));
}
u32 vmem_unmap(AddressSpace* range, u32 va, u32 block, u32 count) {
    return low(swi_call(0x24, h_unmap, ptr_word(range), va, block, count));
}
u32 vmem_map_table(const u32* table, u32 size, AddressSpace* range, u32 attrs) {
    return low(swi_call(0x3b, h_map_table, ptr_word(table), size, ptr_word(range), attrs));
}

u32 vmem_kalloc(u32 va, u32 size) {
    return vmem_alloc(va, size, vm_current_space(), 0xF);
}
u32 vmem_kresize(u32 va, u32 size, AddressSpace* range) {
    u32 min = size;
    return vmem_resize(va, &min, size, range ? range : vm_current_space());
}
u32 vmem_kfree(u32 va) {
    return vmem_free(va, vm_current_space());
}

u32 vmem_block_size(AddressSpace* as, u32 va) {
    lock_acquire(&as->lock);
    s32 p = block_at(as, va);
    u32 r = p < 0 ? 0 : block_len(as, u32(p)) * PAGESIZE;
    lock_release(&as->lock);
    return r;
}

u32 vmem_next_block(AddressSpace* as, u32 va) {
    lock_acquire(&as->lock);
    u32 last = as->first_page + range_page_count(as);
    u32 p;
    if (va == ~0u) {
        p = as->first_page;
        while (p < last && block_at(as, as->base + (p << 12)) < 0)
            p++;
    } else {
        s32 b = block_at(as, va);
        p = b < 0 ? last : u32(b);
    }
    u32 r = as->base - PAGESIZE;
    if (p < last) {
        for (u32 q = p + block_len(as, p) + 1; q < last; q++)
            if (block_at(as, as->base + (q << 12)) >= 0) {
                r = as->base + (q << 12);
                break;
            }
    }
    lock_release(&as->lock);
    return r;
}

u32 vmem_next_free(AddressSpace* as, u32 va) {
    lock_acquire(&as->lock);
    u32 w = as->free_head;
    if (va != ~0u) {
        u32 p = (va - as->base) >> 12;
        w = range_get(as, p);
    }
    u32 t = w >> 13;
    lock_release(&as->lock);
    return t == 0 ? as->base - PAGESIZE : as->base + ((t - 1) << 12);
}

bool vmem_page_free(AddressSpace* as, u32 va) {
    if (!inside(as, va)) return false;
    lock_acquire(&as->lock);
    u32 target = (va - as->base) >> 12;
    bool found = false;
    u32 w = as->free_head;
    while ((w >> 13) != 0) {
        u32 run = (w >> 13) - 1;
        u32 len = range_get(as, run - 1) >> 13;
        if (target >= run && target < run + len) {
            found = true;
            break;
        }
        if (run > target) break;
        w = range_get(as, run);
    }
    lock_release(&as->lock);
    return found;
}
