// Entry pools: fixed-size entries in the pages of a virtual range, each page described by a
// 16-byte descriptor kept in the range after the pages. Pages are mapped when first needed.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/vmem/vm_internal.h"

#include <cstring>

namespace {

constexpr u32 kDescriptorBytes = 16;

struct Descriptor {
    u16 entries;
    u16 free;
    u32 free_ptr;
    u32 next;
    u32 page;
};
static_assert(sizeof(Descriptor) == kDescriptorBytes);

Descriptor* desc(u32 w) {
    return word_ptr<Descriptor>(w);
}

void init_page(Descriptor* d) {
    d->free = d->entries;
    d->free_ptr = d->page;
    d->next = 0;
    memset(word_ptr(d->page), 0, PAGESIZE);
}

u32 map_page(u32 page) {
    u32 end = vmem_map_fresh(page, PAGESIZE);
    return is_error(end) ? end : 0;
}

} // namespace

u32 vmpool_init(VMPool* pool, u32 entry_size, u32 preload) {
    if (entry_size == 0 || (entry_size & (entry_size - 1)) || entry_size >= PAGESIZE)
        panic(
            __FILE__, __LINE__,
            "VMPool: entry size of %ud not supported; must be a power of 2 and less than PAGESIZE\n",
            entry_size);
    AddressSpace* r = &pool->range;
    u32 n = (r->hi - r->lo) / (PAGESIZE + kDescriptorBytes);
    u32 descriptors = r->lo + n * PAGESIZE;
    u32 dbytes = n * kDescriptorBytes;
    u32 err = 0;
    u32 end = vmem_map_fresh(descriptors, dbytes);
    if (is_error(end)) return end;
    memset(word_ptr(descriptors), 0, dbytes);
    pool->entry_size = u16(entry_size);
    pool->pages = word_ptr<VMPoolPage>(descriptors);
    pool->head = pool->tail = pool->idle = nullptr;
    pool->lock = 0;
    u32 preload_pages = preload / PAGESIZE;
    Descriptor* last_free = nullptr;
    Descriptor* last_idle = nullptr;
    for (u32 i = 0; i < n; i++) {
        Descriptor* d = desc(descriptors + i * kDescriptorBytes);
        d->entries = u16(PAGESIZE / entry_size);
        d->page = r->lo + i * PAGESIZE;
        if (i < preload_pages && !(err = map_page(d->page))) {
            init_page(d);
            if (last_free)
                last_free->next = ptr_word(d);
            else
                pool->head = reinterpret_cast<VMPoolPage*>(d);
            last_free = d;
            pool->tail = reinterpret_cast<VMPoolPage*>(d);
        } else {
            if (last_idle)
                last_idle->next = ptr_word(d);
            else
                pool->idle = reinterpret_cast<VMPoolPage*>(d);
            last_idle = d;
        }
    }
    return err;
}

void* vmpool_alloc(VMPool* pool) {
    lock_acquire(&pool->lock);
    auto* d = reinterpret_cast<Descriptor*>(pool->head);
    if (!d) {
        d = reinterpret_cast<Descriptor*>(pool->idle);
        if (!d) {
            lock_release(&pool->lock);
            kprintf("VMPool: cannot expand\n");
            return word_ptr(VM_E_NO_VIRT);
        }
        u32 err = map_page(d->page);
        if (err) {
            lock_release(&pool->lock);
            kprintf("VMPool: cannot mappage\n");
            return word_ptr(err);
        }
        pool->idle = reinterpret_cast<VMPoolPage*>(word_ptr(d->next));
        init_page(d);
        d->next = ptr_word(pool->head);
        pool->head = reinterpret_cast<VMPoolPage*>(d);
        if (!pool->tail) pool->tail = pool->head;
    }
    u32 e = d->free_ptr;
    u32 link = *word_ptr<u32>(e);
    d->free_ptr = link ? link : e + pool->entry_size;
    if (--d->free == 0) {
        pool->head = reinterpret_cast<VMPoolPage*>(word_ptr(d->next));
        if (!pool->head) pool->tail = nullptr;
        d->next = 0;
    }
    memset(word_ptr(e), 0, pool->entry_size);
    lock_release(&pool->lock);
    return word_ptr(e);
}

void vmpool_free(VMPool* pool, void* entry) {
    if (!entry || is_error_ptr(entry)) return;
    u32 e = ptr_word(entry);
    AddressSpace* r = &pool->range;
    u32 n = (r->hi - r->lo) / (PAGESIZE + kDescriptorBytes);
    if (e < r->lo || e >= r->lo + n * PAGESIZE) return;
    lock_acquire(&pool->lock);
    Descriptor* d = desc(ptr_word(pool->pages) + ((e - r->lo) / PAGESIZE) * kDescriptorBytes);
    bool was_full = d->free == 0;
    d->free++;
    if (was_full) {
        d->next = 0;
        if (pool->tail)
            reinterpret_cast<Descriptor*>(pool->tail)->next = ptr_word(d);
        else
            pool->head = reinterpret_cast<VMPoolPage*>(d);
        pool->tail = reinterpret_cast<VMPoolPage*>(d);
    }
    if (d->free == d->entries && pool->release_empty) {
        // Unlink from the free list, back to idle, page released.
        Descriptor* prev = nullptr;
        for (Descriptor* c = reinterpret_cast<Descriptor*>(pool->head); c; c = desc(c->next)) {
            if (c == d) {
                if (prev)
                    prev->next = d->next;
                else
                    pool->head = reinterpret_cast<VMPoolPage*>(word_ptr(d->next));
                if (reinterpret_cast<Descriptor*>(pool->tail) == d)
                    pool->tail = reinterpret_cast<VMPoolPage*>(prev);
                break;
            }
            prev = c;
            if (!c->next) break;
        }
        d->next = ptr_word(pool->idle);
        pool->idle = reinterpret_cast<VMPoolPage*>(d);
        vmem_release_pages(d->page, PAGESIZE);
    } else {
        *word_ptr<u32>(e) = d->free_ptr;
        d->free_ptr = e;
    }
    lock_release(&pool->lock);
}
