// Rebuilding the RAM file system from the pages that survived a reset: the pages are grouped by
// file id in a hash table of binary heaps keyed by sequence number (0 for the header page).
#include "ruda/arm/crash/panic.h"
#include "ruda/port/lib/bheap.h"
#include "ruda/port/lib/hashtable.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs_internal.h"
#include "ruda/port/new_ramfs/ramfs_pages.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kGroupSlots = 64;
constexpr u32 kGroupPages = 64;

u8* page_of(const HeapEntry& e) {
    return word_ptr<u8>(e.value);
}

// Frees every page left in a file's group.
void free_group(BinaryHeap* group) {
    while (!heap_empty(group))
        ramfs_page_free(page_of(heap_delete_min(group)));
}

void print_name(const u8* header) {
    stdio_printf("RAMFS Recovery: <");
    const u16* name = page_name(header);
    for (u32 i = 0; i < page_name_length(header); i++)
        stdio_printf("%c", int(name[i]));
}

// The directory that holds the entry named by header's stored path, with a reference; missing
// directories on the way are created. Null when one cannot be made.
RamfsNode* parent_for(const u8* header) {
    const u16* name = page_name(header);
    u32 n = page_name_length(header);
    s32 last = -1;
    for (u32 i = n; i-- > 1;)
        if (name[i] == '/') {
            last = s32(i);
            break;
        }
    RamfsNode* dir = ramfs_root_node;
    ramfs_ref(dir);
    u32 start = 0;
    while (last >= 0 && start < u32(last)) {
        u32 end = start;
        while (end < u32(last) && name[end] != '/')
            end++;
        RamfsNode* next = ramfs_lookup(dir, name + start, end - start);
        if (is_error_ptr(next))
            next = ramfs_node_create(dir, name, end, kRamfsDirectory);
        else if (!node_is_directory(next)) {
            ramfs_unref(next);
            next = word_ptr<RamfsNode>(kRamfsNotDirectory);
        }
        ramfs_unref(dir);
        if (is_error_ptr(next)) return nullptr;
        dir = next;
        start = end + 1;
    }
    return dir;
}

// Puts the file whose pages are in group (keyed 0 for the header, else by sequence number) back
// into the tree, or frees its pages.
void restore(BinaryHeap* group) {
    HeapEntry first = heap_delete_min(group);
    u8* header = page_of(first);
    if (first.key != 0 || pg32(header, kPageMagic) != kRamfsHeaderMagic) {
        ramfs_page_free(header);
        free_group(group);
        return;
    }
    RamfsNode* parent = parent_for(header);
    if (!parent) {
        ramfs_page_free(header);
        free_group(group);
        return;
    }
    u32 n = page_name_length(header);
    const u16* name = page_name(header);
    u32 slash = n;
    while (slash > 1 && name[slash - 1] != '/')
        slash--;
    if (slash <= 1) slash = 0;
    RamfsNode* existing = ramfs_find_child(parent, name + slash, n - slash);
    RamfsNode* node = nullptr;
    if (is_error_ptr(existing)) node = static_cast<RamfsNode*>(emallocz(sizeof(RamfsNode)));
    if (!is_error_ptr(existing) || is_error_ptr(node)) {
        if (!is_error_ptr(existing)) ramfs_unref(existing);
        ramfs_unref(parent);
        ramfs_page_free(header);
        free_group(group);
        return;
    }
    rw_init(&node->lock);
    node->page = header;
    node->refs = 1;
    node->sibling = parent->child;
    parent->child = node;

    s64 remaining = s64(s32(pg32(header, kPageSizeOrSeq))) - page_capacity(header);
    s32 expected = 1;
    u8* last = header;
    for (; !heap_empty(group) && heap_find_min(group).key == expected; expected++) {
        u8* page = page_of(heap_delete_min(group));
        pg32_set(last, kPageNext, ptr_word(page));
        last = page;
        remaining -= page_capacity(last);
    }
    if (!heap_empty(group)) {
        print_name(header);
        stdio_printf("> missing block(s) %d to %d\n", int(expected - 1),
                     int(heap_find_min(group).key));
        ramfs_unlink(parent, node);
        free_group(group);
    } else if (remaining > 0) {
        print_name(header);
        stdio_printf("> missing block(s) at end of file (%d bytes of data)\n", int(remaining));
        ramfs_unlink(parent, node);
    }
    ramfs_unref(parent);
}

// Puts a page into the group of its file in the table (creating the group, and the table itself
// when there is none); false when memory runs out.
bool add_to_group(HashTable** table, u32 id, s32 key, u8* page) {
    if (!*table) *table = hash_create(kGroupSlots);
    if (!*table) return false;
    int slot = hash_find_slot(id, *table);
    BinaryHeap* group;
    if (hash_slot_empty(slot, *table)) {
        group = heap_create(kGroupPages);
        if (!group) return false;
        if (!hash_insert(id, ptr_word(group), table)) {
            heap_destroy(group);
            return false;
        }
    } else {
        group = word_ptr<BinaryHeap>(hash_get(slot, *table).value);
    }
    return heap_insert(key, ptr_word(page), group) == 1;
}

} // namespace

RamfsNode* ramfs_recover() {
    if (ramfs_root_node) panic("ruda/port/new_ramfs", 1, "ramfs_recover called twice??\n");
    s32 usable = s32(ramfs_total_pages()) - s32(ramfs_reserved_pages()) - 2048;
    ramfs_page_limit = usable > 0 ? u32(s64(usable) * 100 / 128) : 0;
    static const u16 kEmpty[1] = {0};
    RamfsNode* root = ramfs_node_create(nullptr, kEmpty, 0, kRamfsDirectory);
    if (is_error_ptr(root)) return root;
    ramfs_root_node = root;

    HashTable* table = hash_create(kGroupSlots);
    for (u8* page = ramfs_rescued_next(); page; page = ramfs_rescued_next()) {
        vm_stats.ramfs_pages++;
        u32 stored = pg32(page, kPageCrc), computed = ramfs_page_crc(page);
        if (stored != computed) {
            stdio_printf("RAMFS Recovery: CRC mismatch (pa %p is %p should be %p)\n",
                         reinterpret_cast<void*>(uptr(vm_virt_to_phys(ptr_word(page)))),
                         reinterpret_cast<void*>(uptr(stored)),
                         reinterpret_cast<void*>(uptr(computed)));
            ramfs_page_free(page);
            continue;
        }
        u32 magic = pg32(page, kPageMagic);
        u32 cap = page_capacity(page);
        bool header = magic == kRamfsHeaderMagic;
        // A capacity that does not fit the page, a file size or a sequence number below zero
        // cannot be the file system's.
        bool fits = pg32(page, kPageSizeOrSeq) < 0x80000000u &&
                    (header ? cap <= 4060 && cap % 2 == 0 &&
                                  page_name_length(page) <= (4060 - cap) / 2
                            : cap == kRamfsDataCapacity);
        if ((!header && magic != kRamfsDataMagic) || !fits ||
            (header && page_name_length(page) == 0)) {
            ramfs_page_free(page);
            continue;
        }
        pg32_set(page, kPageNext, 0);
        pg32_set(page, kPageData, ptr_word(page + kRamfsPageSize - cap));
        u32 id = pg32(page, kPageId);
        if (!add_to_group(&table, id, header ? 0 : s32(pg32(page, kPageSizeOrSeq)), page)) {
            ramfs_page_free(page);
            continue;
        }
        if (header && id >= ramfs_next_id) ramfs_next_id = id + 1;
    }
    for (int slot = table ? hash_next_used(0, table) : -1; slot >= 0;
         slot = hash_next_used(slot + 1, table)) {
        BinaryHeap* group = word_ptr<BinaryHeap>(hash_get(slot, table).value);
        restore(group);
        heap_destroy(group);
    }
    if (table) hash_destroy(table);
    return root;
}
