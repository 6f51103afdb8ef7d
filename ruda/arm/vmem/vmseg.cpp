// The first- and second-level page tables, the buddy allocator of 1 MB sections whose free lists
// live in the first-level table itself, the pool of second-level tables and translation.
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/vmem/vm_internal.h"
#include "ruda/port/mem/zone.h"

alignas(16384) u32 vm_l1[4096];
alignas(16384) u32 vm_l2va[4096];
u32 vm_l1_virt;
Zone* vm_pte2_zone;
AddressSpace vm_pte2_space;

namespace {

constexpr u32 kOrders = 12;
constexpr u32 kNone = 4096;
constexpr u32 kFreeBit = 0x200;
constexpr u32 kInsideFree = 0x20000200u;
u32 free_heads[kOrders];
LockWord sections_lock;

bool is_free_marker(u32 e) {
    return (e & 0x203) == kFreeBit;
}

// Unlink exactly the free block at index of the given order; false when it is not on the list.
bool take_exact(u32 index, u32 order, u32 domain) {
    u32 prev = kNone, cur = free_heads[order];
    while (cur != kNone) {
        u32 next = vm_l1[cur] >> 16;
        if (cur == index) {
            if (prev == kNone)
                free_heads[order] = next;
            else
                vm_l1[prev] = (next << 16) | kFreeBit;
            for (u32 i = 0; i < (1u << order); i++)
                vm_l1[index + i] = domain << 5;
            return true;
        }
        prev = cur;
        cur = next;
    }
    return false;
}

void give_back_table(u32 section) {
    if ((vm_l1[section] & 3) != 1) return;
    u32 table = vm_l2va[section];
    vm_l2va[section] = 0;
    vm_l1[section] = kInsideFree;
    if (vm_paging_on) vm_tlb_invalidate(section << 20);
    if (table && vm_pte2_zone) zone_free(vm_pte2_zone, word_ptr(table));
}

} // namespace

void section_lock() {
    lock_acquire(&sections_lock);
}
void section_unlock() {
    lock_release(&sections_lock);
}

s32 section_take(u32 index, u32 order, u32 domain) {
    if (order >= kOrders) return -1;
    if (index != kSectionAny) {
        if (index >= 4096 || index + (1u << order) > 4096 || (index & ((1u << order) - 1)))
            return -1;
        if (!is_free_marker(vm_l1[index]) || !is_free_marker(vm_l1[index + (1u << order) - 1]))
            return -1;
        if (take_exact(index, order, domain)) return s32(index);
        if (order + 1 >= kOrders) return -1;
        u32 parent = index & ~((2u << order) - 1);
        if (section_take(parent, order + 1, domain) < 0) return -1;
        section_free(index ^ (1u << order), order);
        return s32(index);
    }
    u32 head = free_heads[order];
    if (head != kNone) {
        take_exact(head, order, domain);
        return s32(head);
    }
    s32 b = section_take(kSectionAny, order + 1, domain);
    if (b < 0) return -1;
    section_free(u32(b) + (1u << order), order);
    return b;
}

void section_free(u32 index, u32 order) {
    for (u32 i = 0; i < (1u << order); i++)
        give_back_table(index + i);
    while (order <= 10) {
        u32 buddy = index ^ (1u << order);
        if (!is_free_marker(vm_l1[buddy]) || !take_exact(buddy, order, 0)) break;
        if (buddy < index) index = buddy;
        order++;
    }
    for (u32 i = 1; i < (1u << order); i++)
        vm_l1[index + i] = kInsideFree;
    vm_l1[index] = (free_heads[order] << 16) | kFreeBit;
    free_heads[order] = index;
}

void sections_init() {
    for (u32& h : free_heads)
        h = kNone;
    section_free(2048, 11);
    section_free(0, 11);
}

void rangefree() {
    section_lock();
    u32 used = 0, free = 0;
    for (u32 k = 0; k < kOrders; k++) {
        u32 n = 0;
        for (u32 cur = free_heads[k]; cur != kNone; cur = vm_l1[cur] >> 16)
            n++;
        kprintf("rangefree %p: %d (%p)\n", (void*)(uptr(SECTION_SIZE) << k), int(n),
                (void*)(uptr(n) << (20 + k)));
        free += n << k;
    }
    used = 4096 - free;
    section_unlock();
    kprintf("total range used: %8.8#ux, free: %8.8#ux\n", used << 20, free << 20);
}

u32* vm_table(u32 section, bool create) {
    u32 e = vm_l1[section];
    switch (e & 3) {
    case 1:
        return word_ptr<u32>(vm_l2va[section]);
    case 0:
        break;
    default:
        panic(__FILE__, __LINE__, "trashed L1 pagetable");
    }
    if (!create || (e & kFreeBit) || !vm_pte2_zone) return nullptr;
    void* t = zone_alloc_raw(vm_pte2_zone);
    if (is_error_ptr(t)) return nullptr;
    u32* table = static_cast<u32*>(t);
    for (u32 i = 0; i < 256; i++)
        table[i] = VM_ENTRY_EMPTY;
    u32 pa = vm_virt_to_phys(ptr_word(t));
    vm_l2va[section] = ptr_word(t);
    vm_l1[section] = (pa & ~0x3FFu) | (e & 0x1E0) | 1;
    return table;
}

u32* vm_entry(u32 va, bool create) {
    u32* t = vm_table(va >> 20, create);
    return t ? &t[(va >> 12) & 0xFF] : nullptr;
}

void vm_tlb_invalidate(u32 va) {
    cp15_write(CP15_TLB_INV_MVA, va & ~0xFFFu);
}

u32 vm_virt_to_phys(u32 va) {
    if (!vm_l1_virt) return va;
    u32 e = word_ptr<u32>(vm_l1_virt)[va >> 20];
    switch (e & 3) {
    case 2:
        return (e & 0xFFF00000u) | (va & 0xFFFFFu);
    case 1: {
        u32 t = vm_l2va[va >> 20];
        if (!t) return ~0u;
        u32 p = word_ptr<u32>(t)[(va >> 12) & 0xFF];
        switch (p & 3) {
        case 0:
            return ~0u;
        case 1:
            return (p & 0xFFFF0000u) | (va & 0xFFFFu);
        default:
            return (p & 0xFFFFF000u) | (va & 0xFFFu);
        }
    }
    default:
        return ~0u;
    }
}

u32 vm_phys_contiguous(u32 va, u32 length) {
    u32 first = vm_virt_to_phys(va);
    if (first == ~0u) return 0;
    u32 done = PAGESIZE - (va & 0xFFF);
    while (done < length) {
        u32 p = vm_virt_to_phys(va + done);
        if (p != first + done) return done;
        done += PAGESIZE;
    }
    return length;
}

void vm_set_page_attributes(u32 va, u32 length, u32 attrs) {
    u32 end = va + length;
    for (u32 p = va & ~0xFFFu; p < end && p >= (va & ~0xFFFu); p += PAGESIZE) {
        u32* e = vm_entry(p, false);
        if (!e || (*e & 3) != 2) continue;
        *e = vm_small_page(*e, attrs);
        if (vm_paging_on) vm_tlb_invalidate(p);
    }
}
