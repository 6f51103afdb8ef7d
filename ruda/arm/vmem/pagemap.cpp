// Physical page maps: one word per page of a memory bank, whose free words are the free lists
// themselves (a normal and a safe list per bank), allocation, release, reservation, contiguous
// runs under memory pressure, and the pages of the RAM file system that survived a reset.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/paging/vmipaging.h"
#include "ruda/arm/vmem/vm_internal.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/mmgr.h"
#include "ruda/port/print/print.h"

VmStatsObject vm_stats_object;
VmStats& vm_stats = vm_stats_object.stats;
u32 pagemap_rescued_head;

namespace {

constexpr u32 kEnd = 0x3FFFFFFFu;
constexpr u32 kRescued = 0x72667302u;

struct PageMap {
    u32* map;
    u32 base;
    u32 count;
    u32 normal_head, normal_w1, normal_w2;
    u32 safe_head, safe_w1, safe_w2;
    u32 free;
    u32 spare;
    PageMap* next;
};
static_assert(sizeof(void*) == 8 || sizeof(PageMap) == 48);

PageMap* maps;
PageMap* current;
LockWord pagemap_lock;

bool word_free(u32 w) {
    return w & 1;
}

void push(PageMap* m, u32 i, bool safe) {
    u32& head = safe ? m->safe_head : m->normal_head;
    m->map[i] = (head << 2) | 1 | (safe ? 2 : 0);
    head = i;
    m->free++;
}

void rebuild(PageMap* m) {
    m->normal_head = m->safe_head = kEnd;
    m->normal_w1 = m->normal_w2 = m->safe_w1 = m->safe_w2 = kEnd;
    vm_stats.free_pages -= m->free;
    m->free = 0;
    for (u32 i = 0; i < m->count; i++)
        if (word_free(m->map[i])) push(m, i, m->map[i] & 2);
    vm_stats.free_pages += m->free;
}

PageMap* map_holding(u32 pa, u32 length) {
    for (PageMap* m = maps; m; m = m->next)
        if (pa >= m->base && u64(pa) + length <= u64(m->base) + u64(m->count) * PAGESIZE) return m;
    return nullptr;
}

bool take_from(PageMap* m, bool safe, u32* pa) {
    u32& head = safe ? m->safe_head : m->normal_head;
    if (head == kEnd) return false;
    u32 i = head;
    u32 w = m->map[i];
    head = w >> 2;
    m->map[i] = vm_group_owner() | (w & 2);
    m->free--;
    vm_stats.free_pages--;
    current = m;
    *pa = m->base + i * PAGESIZE;
    return true;
}

bool take_any(bool safe, u32* pa) {
    if (!current) return false;
    PageMap* m = current;
    do {
        if (take_from(m, safe, pa)) return true;
        m = m->next ? m->next : maps;
    } while (m != current);
    return false;
}

// Reserve (to = true) or unreserve whole pages of [pa, pa + length).
void change_reservation(u32 pa, u32 length, bool reserve) {
    u32 first = pa & ~0xFFFu;
    u32 end = (pa + length + 0xFFF) & ~0xFFFu;
    if (end <= first) return;
    lock_acquire(&pagemap_lock);
    PageMap* m = map_holding(first, end - first);
    if (!m) {
        lock_release(&pagemap_lock);
        panic(__FILE__, __LINE__,
              reserve ? "can't find physical memory to reserve"
                      : "can't find physical memory to release");
    }
    u32 a = (first - m->base) / PAGESIZE, b = (end - m->base) / PAGESIZE;
    for (u32 i = a; i < b; i++) {
        u32 w = m->map[i];
        if (reserve ? !word_free(w) : (w != 0 && w != 2)) {
            lock_release(&pagemap_lock);
            panic(__FILE__, __LINE__,
                  reserve ? "trying to reserve an allocated page"
                          : "trying to release a page that wasn't reserved");
        }
    }
    for (u32 i = a; i < b; i++)
        m->map[i] = reserve ? (m->map[i] & 2) : ((m->map[i] & 2) | 1);
    if (reserve)
        vm_stats.reserved_pages += b - a;
    else
        vm_stats.reserved_pages -= b - a;
    rebuild(m);
    lock_release(&pagemap_lock);
}

} // namespace

void vm_lock_pagemaps() {
    lock_acquire(&pagemap_lock);
}
void vm_unlock_pagemaps() {
    lock_release(&pagemap_lock);
}
u32 vm_free_bytes() {
    return vm_stats.free_pages * PAGESIZE;
}
u32 vm_total_bytes() {
    return vm_stats.total_pages * PAGESIZE;
}

u32 pagemap_alloc_page(u32 attrs) {
    u32 pa;
    lock_acquire(&pagemap_lock);
    bool ok = (!(attrs & VM_SAFE) && take_any(false, &pa)) || take_any(true, &pa);
    lock_release(&pagemap_lock);
    return ok ? (pa | 2) : VM_E_NO_PHYS;
}

void pagemap_release_page(u32 pa) {
    pa &= ~0xFFFu;
    if (vmip_frame_release(pa)) return;
    lock_acquire(&pagemap_lock);
    PageMap* m =
        current && map_holding(pa, PAGESIZE) == current ? current : map_holding(pa, PAGESIZE);
    if (!m) {
        lock_release(&pagemap_lock);
        return;
    }
    u32 i = (pa - m->base) / PAGESIZE;
    u32 w = m->map[i];
    if (word_free(w)) {
        // Linking a free page a second time would hand it out twice.
        lock_release(&pagemap_lock);
        panic(__FILE__, __LINE__, "releasing physical page %p that is already free",
              (void*)uptr(pa));
    }
    if (w == 0 || w == 2) vm_stats.reserved_pages--;
    current = m;
    push(m, i, w & 2);
    vm_stats.free_pages++;
    lock_release(&pagemap_lock);
}

u32 pagemap_owner(u32 pa) {
    lock_acquire(&pagemap_lock);
    PageMap* m = map_holding(pa & ~0xFFFu, PAGESIZE);
    u32 w = m ? m->map[((pa & ~0xFFFu) - m->base) / PAGESIZE] : 0;
    lock_release(&pagemap_lock);
    // Free, reserved and rescued pages have no owner.
    if (word_free(w) || w == kRescued) return 0;
    return w & ~3u;
}

void pagemap_add(u32 pa, u32 length) {
    u32 start = (pa + 0xFFF) & ~0xFFFu;
    u32 skipped = start - pa;
    if (length < skipped || length - skipped < PAGESIZE) return;
    u32 count = (length - skipped) / PAGESIZE;
    auto* m = word_ptr<PageMap>(prevm_malloc(sizeof(PageMap), 8));
    m->map = word_ptr<u32>(prevm_malloc(count * 4, 4));
    m->base = start;
    m->count = count;
    m->free = 0;
    lock_acquire(&pagemap_lock);
    for (u32 i = 0; i < count; i++)
        m->map[i] = 1;
    m->next = maps;
    maps = m;
    current = m;
    rebuild(m);
    lock_release(&pagemap_lock);
    vm_stats.total_pages += count;
}

void pagemap_mark_safe(u32 pa, u32 length) {
    u32 first = pa & ~0xFFFu, end = (pa + length + 0xFFF) & ~0xFFFu;
    if (end <= first) return;
    lock_acquire(&pagemap_lock);
    PageMap* m = map_holding(first, end - first);
    if (!m) {
        lock_release(&pagemap_lock);
        panic(__FILE__, __LINE__, "can't find physical memory to mark safe");
    }
    for (u32 i = (first - m->base) / PAGESIZE; i < (end - m->base) / PAGESIZE; i++)
        m->map[i] |= 2;
    rebuild(m);
    lock_release(&pagemap_lock);
}

void pagemap_reserve(u32 pa, u32 length) {
    change_reservation(pa, length, true);
}
void vm_freephys(u32 pa, u32 length) {
    change_reservation(pa, length, false);
}

u32 vm_allocmaxphys(u32* min_size, u32 max_size) {
    if (!min_size) return VM_E_BAD_RANGE;
    u32 m = (*min_size + 0xFFF) / PAGESIZE, M = (max_size + 0xFFF) / PAGESIZE;
    if (m == 0) m = 1;
    if (M < m) M = m;
    u32 advice = mmgr_gc_advice(m * PAGESIZE);
    bool full = false;
    if (advice) {
        full = advice == 2;
        kprintf("vm_allocmaxphys(%d,%d) forcing gc(%d)\n", int(m), int(M), full ? 1 : 0);
        heap_run_gc(full);
    }
    if (!mmgr_may_expand(m * PAGESIZE)) {
        if (full) {
            kprintf("vm_allocmaxphys(%d,%d) failing (fullgc), limit=%d, free=%d\n", int(m), int(M),
                    int(vm_group_reserve_pages()), int(vm_stats.free_pages));
            return VM_E_NO_PHYS;
        }
        kprintf("vm_allocmaxphys(%d,%d) really forcing gc(%d)\n", int(m), int(M), 1);
        heap_run_gc(true);
        if (!mmgr_may_expand(m * PAGESIZE)) {
            kprintf("vm_allocmaxphys(%d,%d) failing (not fullgc), limit=%d, free=%d\n", int(m),
                    int(M), int(vm_group_reserve_pages()), int(vm_stats.free_pages));
            return VM_E_NO_PHYS;
        }
    }
    lock_acquire(&pagemap_lock);
    for (PageMap* pm = maps; pm; pm = pm->next) {
        if (pm->free < m) continue;
        u32 goal = pm->free < M ? pm->free : M;
        u32 best_len = 0, best_start = 0, run = 0;
        for (u32 i = pm->count; i-- > 0;) {
            if (!word_free(pm->map[i])) {
                run = 0;
                continue;
            }
            run++;
            if (run > best_len) {
                best_len = run;
                best_start = i;
            }
            if (best_len >= goal) break;
        }
        if (best_len < m) continue;
        for (u32 i = best_start; i < best_start + best_len; i++)
            pm->map[i] &= 2;
        vm_stats.reserved_pages += best_len;
        rebuild(pm);
        lock_release(&pagemap_lock);
        *min_size = best_len * PAGESIZE;
        return pm->base + best_start * PAGESIZE;
    }
    lock_release(&pagemap_lock);
    kprintf("vm_allocmaxphys(%d,%d) failing (no bestpm), limit=%d, free=%d\n", int(m), int(M),
            int(vm_group_reserve_pages()), int(vm_stats.free_pages));
    return VM_E_NO_PHYS;
}

u32 vm_allocphys(u32 size) {
    u32 min = size;
    return vm_allocmaxphys(&min, size);
}

u32 vm_allocphys_aligned(u32 size, u32 alignment) {
    if (alignment < PAGESIZE || (alignment & (alignment - 1))) alignment = PAGESIZE;
    size = (size + 0xFFF) & ~0xFFFu;
    u32 total = size + alignment;
    u32 pa = vm_allocphys(total);
    if (is_error(pa)) return pa;
    u32 start = (pa + alignment - 1) & ~(alignment - 1);
    if (start > pa) vm_freephys(pa, start - pa);
    if (pa + total > start + size) vm_freephys(start + size, pa + total - (start + size));
    return start;
}

void pagemap_rescue() {
    lock_acquire(&pagemap_lock);
    for (PageMap* m = maps; m; m = m->next) {
        for (u32 i = 0; i < m->count; i++) {
            u32 w = m->map[i];
            if (!word_free(w) || !(w & 2)) continue;
            u32 pa = m->base + i * PAGESIZE;
            u32 first = *word_ptr<volatile u32>(pa);
            if (first != 0x72667344u && first != 0x72667348u) continue; // "Dsfr", "Hsfr"
            m->map[i] = kRescued;
            *word_ptr<u32>(pa + 16) = pagemap_rescued_head;
            pagemap_rescued_head = pa;
        }
        rebuild(m);
    }
    lock_release(&pagemap_lock);
}

void vm_stats_print() {
    lock_acquire(&pagemap_lock);
    kprintf("vm_stats:\n");
    for (PageMap* m = maps; m; m = m->next)
        kprintf("pagemap %p: base=%p npages=%d nfree=%d map=%p\n", (void*)m, (void*)uptr(m->base),
                int(m->count), int(m->free), (void*)m->map);
    lock_release(&pagemap_lock);
}
