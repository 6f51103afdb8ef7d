// Stack slots of 64 KB for kernel stacks (growing down, guard page at the bottom) and Java
// stacks (growing up, two guard pages at the top), mapped on demand by the data-abort handler.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/vmem/vm_internal.h"

AddressSpace vm_stack_space;

namespace {

constexpr u32 kSlots = 4096;
u8 slot_bitmap[4096]; // bit 7 of byte 0 is slot 0; 1 = free
LockWord slots_lock;

constexpr u32 kStackPage = 0xFFE; // small page, AP 3 in all fields, cacheable, bufferable

struct StackRecord {
    u32 mapped; // kernel: lowest mapped address; Java: highest mapped page
    u16 guards;
    u16 hits;
};

s32 take_slot() {
    for (u32 i = 0; i < kSlots / 8; i++) {
        if (!slot_bitmap[i]) continue;
        for (u32 b = 0; b < 8; b++)
            if (slot_bitmap[i] & (0x80u >> b)) {
                slot_bitmap[i] &= u8(~(0x80u >> b));
                return s32(i * 8 + b);
            }
    }
    return -1;
}

void give_slot(u32 n) {
    slot_bitmap[n / 8] |= u8(0x80u >> (n % 8));
}

u32 slot_address(u32 n) {
    return vm_stack_space.base + n * STACK_SLOT;
}

bool valid_slot(u32 slot) {
    return slot >= vm_stack_space.base && slot - vm_stack_space.base < kSlots * STACK_SLOT &&
           !(slot & (STACK_SLOT - 1));
}

u32 map_fresh_page(u32 va) {
    u32* e = vm_entry(va, true);
    if (!e) return VM_E_NO_PHYS;
    u32 pa = pagemap_alloc_page(0xF);
    if (is_error(pa)) return pa;
    *e = (pa & ~0xFFFu) | kStackPage;
    vm_stats.stack_pages++;
    return 0;
}

void unmap_page(u32 va, u32 value) {
    u32* e = vm_entry(va, false);
    if (!e) return;
    u32 old = *e;
    *e = value;
    vm_tlb_invalidate(va);
    if (vm_entry_mapped(old)) {
        pagemap_release_page(old & ~0xFFFu);
        vm_stats.stack_pages--;
    }
}

StackRecord* record_of(u32 slot, bool java) {
    return word_ptr<StackRecord>(java ? slot : slot + STACK_SLOT - 8);
}

void rearm(u32 slot, bool java, u32 sp) {
    StackRecord* rec = record_of(slot, java);
    if (rec->hits == 0) return;
    u32 first = java ? slot + 0xE000 : slot, count = java ? 2 : 1;
    u16 containing = 0;
    for (u32 i = 0; i < count; i++) {
        u32 g = first + i * PAGESIZE;
        if (sp >= g && sp < g + PAGESIZE) {
            containing++;
            continue;
        }
        unmap_page(g, 0);
    }
    rec->hits = containing;
}

u64 h_stack_alloc(u32 kind, u32 pages, u32, u32) {
    arm_cpsr_write(arm_cpsr_read() & ~PSR_I);
    if (!vm_stack_space.size) return VM_E_NO_VIRT; // virtual memory not started
    bool java = (kind & 0xFF) != 0;
    u32 max = java ? 14 : 15;
    if (pages == 0) pages = 1;
    if (pages > max) pages = max;
    lock_acquire(&slots_lock);
    s32 n = take_slot();
    if (n < 0) {
        lock_release(&slots_lock);
        return VM_E_NO_VIRT;
    }
    u32 slot = slot_address(u32(n));
    if (!vm_table(slot >> 20, true)) {
        give_slot(u32(n));
        lock_release(&slots_lock);
        return VM_E_NO_PHYS;
    }
    lock_release(&slots_lock);
    u32 mapped = 0;
    for (u32 i = 0; i < pages; i++) {
        u32 va = java ? slot + i * PAGESIZE : slot + STACK_SLOT - (i + 1) * PAGESIZE;
        u32 err = map_fresh_page(va);
        if (err) {
            if (mapped == 0) {
                lock_acquire(&slots_lock);
                give_slot(u32(n));
                lock_release(&slots_lock);
                return err;
            }
            break;
        }
        mapped++;
    }
    if (java) {
        *vm_entry(slot + 0xE000, false) = 0;
        *vm_entry(slot + 0xF000, false) = 0;
        *record_of(slot, true) = {slot + mapped * PAGESIZE - PAGESIZE, 2, 0};
        return slot;
    }
    *vm_entry(slot, false) = 0;
    *record_of(slot, false) = {slot + STACK_SLOT - mapped * PAGESIZE, 1, 0};
    return slot + PAGESIZE;
}

u64 h_stack_trim(u32 slot, u32 kind, u32 sp, u32 mode) {
    arm_cpsr_write(arm_cpsr_read() & ~PSR_I);
    if (!vm_stack_space.size) return VM_E_BAD_RANGE;
    bool java = (kind & 0xFF) != 0;
    slot &= ~(STACK_SLOT - 1);
    if (!valid_slot(slot)) return VM_E_BAD_RANGE;
    if (sp == 0) {
        cp15_write(CP15_DCACHE_CLEAN_ALL, 0);
        for (u32 i = 0; i < 16; i++)
            unmap_page(slot + i * PAGESIZE, VM_ENTRY_EMPTY);
        lock_acquire(&slots_lock);
        give_slot((slot - vm_stack_space.base) / STACK_SLOT);
        lock_release(&slots_lock);
        return 0;
    }
    if (sp < slot || sp >= slot + STACK_SLOT) return VM_E_BAD_RANGE;
    rearm(slot, java, sp);
    if (mode != 1) return 0;
    StackRecord* rec = record_of(slot, java);
    if (java) {
        u32 end = (rec->mapped + PAGESIZE) & ~0xFFFu;
        u32 from = (sp + 0xFFF) & ~0xFFFu;
        if (end > slot + 0xE000) end = slot + 0xE000;
        for (u32 p = from; p < end; p += PAGESIZE)
            unmap_page(p, VM_ENTRY_EMPTY);
        rec->mapped = sp;
    } else {
        u32 from = rec->mapped & ~0xFFFu;
        if (from < slot + PAGESIZE) from = slot + PAGESIZE;
        for (u32 p = from; p < (sp & ~0xFFFu); p += PAGESIZE)
            unmap_page(p, VM_ENTRY_EMPTY);
    }
    return 0;
}

} // namespace

void vm_stack_area_init() {
    vm_stack_space = {};
    vm_stack_space.size = 256u << 20;
    vm_stack_space.lo = 0;
    vm_stack_space.hi = 256u << 20;
    vm_stack_space.domain = 0;
    if (vmrange_alloc(&vm_stack_space)) panic(__FILE__, __LINE__, "no room for the stack area");
    for (u32 i = 0; i < kSlots / 8; i++)
        slot_bitmap[i] = 0xFF;
    swi_register(0x25, h_stack_alloc);
    swi_register(0x26, h_stack_trim);
}

u32 vmem_stack_alloc(u32 kind, u32 pages) {
    return swi_result_low(swi_call(0x25, h_stack_alloc, kind & 0xFF, pages));
}

u32 vmem_stack_trim(u32 slot, u32 kind, u32 sp, u32 mode) {
    return swi_result_low(swi_call(0x26, h_stack_trim, slot, kind & 0xFF, sp, mode));
}
