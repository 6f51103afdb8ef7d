// Page runs inside an address range: every block of pages is preceded by a header page whose
// entry holds the block's length; free runs are linked in page order through their first entry.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/vmem/vm_internal.h"

namespace {

constexpr u32 kEndOfList = VM_ENTRY_EMPTY;
constexpr s32 kNoRun = -1;

u32 link_word(s32 next) {
    return next < 0 ? kEndOfList : ((u32(next) + 1) << 13) | 0x1000;
}
s32 link_target(u32 w) {
    return (w >> 13) == 0 ? kNoRun : s32((w >> 13) - 1);
}

// The word that links to a run: the range's head, or the first entry of the previous run.
struct LinkSlot {
    AddressSpace* as;
    s32 prev; // -1: the head
    u32 get() const { return prev < 0 ? as->free_head : range_get(as, u32(prev)); }
    void set(u32 v) const {
        if (prev < 0)
            as->free_head = v;
        else
            range_set(as, u32(prev), v);
    }
};

u32 header_len(AddressSpace* as, u32 run) {
    return range_get(as, run - 1) >> 13;
}

bool tables_for(AddressSpace* as, u32 first, u32 last) {
    if (first + 1 == as->first_page) first++; // the first header lives in the range record
    if (s32(last) < s32(first)) return true;
    for (u32 mb = first >> 8; mb <= last >> 8; mb++)
        if (!range_entry(as, mb << 8, true)) return false;
    return true;
}

} // namespace

u32 range_page_count(const AddressSpace* as) {
    return (as->hi - as->lo) >> 12;
}

u32* range_entry(AddressSpace* as, u32 page, bool create) {
    u32 mb = page >> 8;
    if (as->cached_mb == mb && as->cached_table)
        return word_ptr<u32>(as->cached_table) + (page & 0xFF);
    u32 section = (as->base >> 20) + mb;
    if (section >= 4096) return nullptr;
    u32* t = vm_table(section, create);
    if (!t) return nullptr;
    as->cached_mb = mb;
    as->cached_table = ptr_word(t);
    return t + (page & 0xFF);
}

u32 range_get(AddressSpace* as, u32 page) {
    if (page + 1 == as->first_page) return as->first_header;
    u32* e = range_entry(as, page, false);
    return e ? *e : VM_ENTRY_EMPTY;
}

bool range_set(AddressSpace* as, u32 page, u32 value) {
    if (page + 1 == as->first_page) {
        as->first_header = value;
        return true;
    }
    u32* e = range_entry(as, page, true);
    if (!e) return false;
    *e = value;
    return true;
}

void range_setup_runs(AddressSpace* as, u32 lo_off, u32 hi_off) {
    u32 lo = lo_off & ~0xFFFu, hi = (hi_off + 0xFFF) & ~0xFFFu;
    as->lo = as->base + lo;
    as->hi = as->base + hi;
    as->first_page = lo >> 12;
    u32 n = (hi >> 12) - as->first_page;
    as->first_header = n << 13;
    as->free_head = link_word(s32(as->first_page));
    as->free_pages = n;
    as->cached_mb = ~0u;
    as->cached_table = 0;
    // The first run's link and the rest of its pages read as empty without a table.
    if (u32* e = range_entry(as, as->first_page, false)) *e = kEndOfList;
}

s32 run_alloc(AddressSpace* as, u32 n, s32 want, bool fixed) {
    if (n == 0) return kNoRun;
    s32 chosen = kNoRun, best = kNoRun, prev = -1, best_prev = -1, chosen_prev = -1;
    u32 best_len = 0;
    for (s32 cur = link_target(as->free_head); cur != kNoRun;) {
        u32 len = header_len(as, u32(cur));
        if (want >= 0 && cur <= want && u64(want) + n <= u64(cur) + len) {
            chosen = cur;
            chosen_prev = prev;
            break;
        }
        if (!fixed && len >= n && (best == kNoRun || len < best_len)) {
            best = cur;
            best_len = len;
            best_prev = prev;
            if (len == n && want < 0) break;
        }
        prev = cur;
        cur = link_target(range_get(as, u32(cur)));
    }
    if (chosen == kNoRun) {
        if (fixed || best == kNoRun) return kNoRun;
        chosen = best;
        chosen_prev = best_prev;
    }
    u32 r = u32(chosen), len = header_len(as, r);
    u32 start = (want >= 0 && u32(want) >= r && u64(want) + n <= u64(r) + len) ? u32(want) : r;
    u32 end = r + len;
    u32 touched_end = start + n + 1 < end ? start + n + 1 : end;
    if (!tables_for(as, r - 1, r) || !tables_for(as, start - 1, touched_end)) return kNoRun;
    s32 next = link_target(range_get(as, r));
    LinkSlot slot{as, chosen_prev};
    as->free_pages -= len; // taken off whole; what stays free is added back below
    s32 first_linked = kNoRun, last_linked = kNoRun;
    auto link_run = [&](u32 s) {
        if (first_linked == kNoRun)
            first_linked = s32(s);
        else
            range_set(as, u32(last_linked), link_word(s32(s)));
        last_linked = s32(s);
    };
    if (start >= r + 2) {
        range_set(as, r - 1, (start - 1 - r) << 13);
        as->free_pages += start - 1 - r;
        link_run(r);
    } else if (start == r + 1) {
        range_set(as, r - 1, VM_ENTRY_SPARE);
    }
    range_set(as, start - 1, n << 13);
    for (u32 p = start; p < start + n; p++)
        range_set(as, p, 0);
    u32 rem = end - (start + n);
    u32 q = start + n;
    if (rem == 1) {
        u32 last = as->first_page + range_page_count(as);
        if (q + 1 < last && range_get(as, q + 1) == VM_ENTRY_SPARE) {
            range_set(as, q, 1u << 13);
            as->free_pages += 1;
            link_run(q + 1);
        } else {
            range_set(as, q, VM_ENTRY_SPARE);
        }
    } else if (rem > 1) {
        range_set(as, q, (rem - 1) << 13);
        as->free_pages += rem - 1;
        link_run(q + 1);
    }
    if (first_linked == kNoRun) {
        slot.set(link_word(next));
    } else {
        slot.set(link_word(first_linked));
        range_set(as, u32(last_linked), link_word(next));
    }
    return s32(start);
}

void run_release(AddressSpace* as, u32 header, u32 pages) {
    u32 last = as->first_page + range_page_count(as);
    u32 h = header, end = header + 1 + pages; // [h + 1, end) are the run's pages
    if (end < last && range_get(as, end) == VM_ENTRY_SPARE) {
        range_set(as, end, VM_ENTRY_EMPTY);
        end++;
    }
    if (h >= as->first_page && range_get(as, h - 1) == VM_ENTRY_SPARE) {
        range_set(as, h, VM_ENTRY_EMPTY);
        h--;
    }
    u32 count = end - (h + 1);
    if (count == 0) {
        range_set(as, h, VM_ENTRY_SPARE);
        return;
    }
    for (u32 p = h + 2; p < end; p++)
        range_set(as, p, VM_ENTRY_EMPTY);
    // Find the neighbours in the sorted list.
    s32 prev = -1, cur = link_target(as->free_head);
    while (cur != kNoRun && u32(cur) < h + 1) {
        prev = cur;
        cur = link_target(range_get(as, u32(cur)));
    }
    as->free_pages += count;
    u32 start = h + 1;
    s32 next = cur;
    if (next != kNoRun && u32(next) - 1 == end) {
        // The next run's header is the page right after: it becomes an ordinary page.
        u32 nlen = header_len(as, u32(next));
        s32 after = link_target(range_get(as, u32(next)));
        range_set(as, u32(next), VM_ENTRY_EMPTY);
        range_set(as, end, VM_ENTRY_EMPTY);
        count += nlen + 1;
        as->free_pages += 1;
        next = after;
    }
    if (prev >= 0 && u32(prev) + header_len(as, u32(prev)) == h) {
        u32 plen = header_len(as, u32(prev));
        range_set(as, h, VM_ENTRY_EMPTY);
        range_set(as, start, VM_ENTRY_EMPTY);
        range_set(as, u32(prev) - 1, (plen + 1 + count) << 13);
        as->free_pages += 1;
        range_set(as, u32(prev), link_word(next));
        return;
    }
    range_set(as, h, count << 13);
    range_set(as, start, link_word(next));
    LinkSlot{as, prev}.set(link_word(s32(start)));
}

// One second-level table at a time: its entries are all written before their pages' TLB
// entries are invalidated and the pages released, so that the first invalidation finds the
// pages after it already unmapped (the memory unit may drop them together).
void range_unmap(AddressSpace* as, u32 p, u32 count, u32 value) {
    if (!count) return;
    cp15_write(CP15_DCACHE_CLEAN_ALL, 0);
    u32 end = p + count;
    for (u32 page = p; page < end;) {
        u32 stop = (page | 0xFF) + 1 < end ? (page | 0xFF) + 1 : end;
        u32* e = range_entry(as, page, false);
        if (!e) { // no table: skip the rest of the MB
            page = stop;
            continue;
        }
        u32 old[256];
        u32 n = stop - page;
        for (u32 i = 0; i < n; i++) {
            old[i] = e[i];
            e[i] = value;
        }
        for (u32 i = 0; i < n; i++)
            if (vm_entry_mapped(old[i])) {
                if (vm_paging_on) vm_tlb_invalidate(as->base + ((page + i) << 12));
                pagemap_release_page(old[i] & ~0xFFFu);
            }
        page = stop;
    }
}

u32 vm_unmap_pages(u32 va, u32 count, u32 value, bool release) {
    u32 mapped = 0;
    for (u32 i = 0; i < count; i++) {
        u32 a = va + i * PAGESIZE;
        u32* e = vm_entry(a, false);
        if (!e) continue;
        u32 old = *e;
        *e = value;
        if (vm_entry_mapped(old)) {
            mapped++;
            vm_tlb_invalidate(a);
            if (release) pagemap_release_page(old & ~0xFFFu);
        }
    }
    return mapped;
}

u32 vmrange_alloc(AddressSpace* as) {
    if (!as || as->lo >= as->hi || as->size == 0 || as->domain > 15) return VM_E_BAD_RANGE;
    u32 mbs = (as->size - 1) >> 20;
    u32 k = 0;
    while ((1u << k) <= mbs)
        k++;
    // The usable part must fit the block the size selects: a request may give the size of its
    // usable part (a thread group asks for 31 MB from offset 1 MB to 32 MB of a 32 MB block).
    if (u64(as->hi) > u64(SECTION_SIZE) << k) return VM_E_BAD_RANGE;
    section_lock();
    s32 b = section_take(kSectionAny, k, as->domain);
    section_unlock();
    if (b < 0) return VM_E_NO_VIRT;
    as->base = u32(b) << 20;
    as->size = SECTION_SIZE << k;
    as->lock = 0;
    range_setup_runs(as, as->lo, as->hi);
    return 0;
}

u32 vmrange_init_fixed(AddressSpace* as) {
    if (!as || as->lo >= as->hi || as->lo < as->base || u64(as->base) + as->size < as->hi ||
        as->domain > 15)
        return VM_E_BAD_RANGE;
    u32 base = as->base & ~(SECTION_SIZE - 1);
    u64 end = (u64(as->base) + as->size + SECTION_SIZE - 1) & ~u64(SECTION_SIZE - 1);
    u32 first = base >> 20, count = u32((end >> 20) - first);
    section_lock();
    u32 at = first, left = count;
    while (left) {
        u32 k = 11;
        while (((1u << k) > left) || (at & ((1u << k) - 1)))
            k--;
        if (section_take(at, k, as->domain) < 0) {
            // Give back what this placement took.
            for (u32 s = first; s < at;) {
                u32 kk = 11;
                while (((1u << kk) > at - s) || (s & ((1u << kk) - 1)))
                    kk--;
                section_free(s, kk);
                s += 1u << kk;
            }
            section_unlock();
            return VM_E_RANGE_USED;
        }
        at += 1u << k;
        left -= 1u << k;
    }
    section_unlock();
    as->base = base;
    as->size = count << 20;
    as->lock = 0;
    range_setup_runs(as, as->lo - base, as->hi - base);
    return 0;
}

void vmrange_release(AddressSpace* as) {
    lock_acquire(&as->lock);
    u32 first = as->first_page, last = first + range_page_count(as);
    range_unmap(as, first, last - first, VM_ENTRY_EMPTY);
    lock_release(&as->lock);
    section_lock();
    u32 s = as->base >> 20, left = as->size >> 20;
    while (left) {
        u32 k = 11;
        while (((1u << k) > left) || (s & ((1u << k) - 1)))
            k--;
        section_free(s, k);
        s += 1u << k;
        left -= 1u << k;
    }
    section_unlock();
}
