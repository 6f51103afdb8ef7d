// Rebuilding the RAM file system from the pages that survived a reset.
#include "ruda/arm/panic.h"
#include "ruda/port/heap.h"
#include "ruda/port/new_ramfs/ramfs_internal.h"
#include "ruda/port/new_ramfs/ramfs_pages.h"
#include "ruda/port/print.h"

namespace {

struct Piece {
    u32 id;
    u32 key; // 0 for the header page, else the sequence number
    u8* page;
};

bool before(const Piece& a, const Piece& b) {
    return a.id != b.id ? a.id < b.id : a.key < b.key;
}

void sort_pieces(Piece* p, u32 n) {
    for (u32 gap = n / 2; gap; gap /= 2)
        for (u32 i = gap; i < n; i++)
            for (u32 j = i; j >= gap && before(p[j], p[j - gap]); j -= gap) {
                Piece t = p[j];
                p[j] = p[j - gap];
                p[j - gap] = t;
            }
}

void print_name(const u8* header) {
    stdio_printf("RAMFS Recovery: <");
    const u16* name = page_name(header);
    for (u32 i = 0; i < page_name_length(header); i++)
        stdio_printf("%c", int(name[i]));
}

void free_pieces(Piece* p, u32 from, u32 to) {
    for (u32 i = from; i < to; i++)
        ramfs_page_free(p[i].page);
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

// Puts the file of pieces [from, to) (sorted by key) back into the tree.
void restore(Piece* p, u32 from, u32 to) {
    u8* header = p[from].page;
    if (p[from].key != 0 || pg32(header, kPageMagic) != kRamfsHeaderMagic) {
        free_pieces(p, from, to);
        return;
    }
    RamfsNode* parent = parent_for(header);
    if (!parent) {
        free_pieces(p, from, to);
        return;
    }
    u32 n = page_name_length(header);
    const u16* name = page_name(header);
    u32 slash = n;
    while (slash > 1 && name[slash - 1] != '/')
        slash--;
    if (slash <= 1) slash = 0;
    RamfsNode* existing = ramfs_find_child(parent, name + slash, n - slash);
    if (!is_error_ptr(existing)) {
        ramfs_unref(existing);
        ramfs_unref(parent);
        free_pieces(p, from, to);
        return;
    }
    RamfsNode* node = static_cast<RamfsNode*>(emallocz(sizeof(RamfsNode)));
    if (is_error_ptr(node)) {
        ramfs_unref(parent);
        free_pieces(p, from, to);
        return;
    }
    rw_init(&node->lock);
    node->page = header;
    node->refs = 1;
    node->sibling = parent->child;
    parent->child = node;

    s64 remaining = s64(s32(pg32(header, kPageSizeOrSeq))) - page_capacity(header);
    u32 expected = 1, i = from + 1;
    u8* last = header;
    for (; i < to && p[i].key == expected; i++, expected++) {
        pg32_set(last, kPageNext, ptr_word(p[i].page));
        last = p[i].page;
        remaining -= page_capacity(last);
    }
    if (i < to) {
        print_name(header);
        stdio_printf("> missing block(s) %d to %d\n", int(expected - 1), int(p[i].key));
        ramfs_unlink(parent, node);
        free_pieces(p, i, to);
    } else if (remaining > 0) {
        print_name(header);
        stdio_printf("> missing block(s) at end of file (%d bytes of data)\n", int(remaining));
        ramfs_unlink(parent, node);
    }
    ramfs_unref(parent);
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

    u32 capacity = 0, count = 0;
    Piece* pieces = nullptr;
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
        // A capacity that does not fit the page cannot be the file system's.
        bool fits = header
                        ? cap <= 4060 && cap % 2 == 0 && page_name_length(page) <= (4060 - cap) / 2
                        : cap == kRamfsDataCapacity;
        if ((!header && magic != kRamfsDataMagic) || !fits ||
            (header && page_name_length(page) == 0)) {
            ramfs_page_free(page);
            continue;
        }
        pg32_set(page, kPageNext, 0);
        pg32_set(page, kPageData, ptr_word(page + kRamfsPageSize - cap));
        if (count == capacity) {
            u32 grown = capacity ? 2 * capacity : 64;
            Piece* more = static_cast<Piece*>(emalloc(grown * sizeof(Piece)));
            if (is_error_ptr(more)) {
                ramfs_page_free(page);
                continue;
            }
            if (pieces) memcpy(more, pieces, count * sizeof(Piece));
            efree(pieces);
            pieces = more;
            capacity = grown;
        }
        u32 id = pg32(page, kPageId);
        pieces[count++] = {id, header ? 0 : pg32(page, kPageSizeOrSeq), page};
        if (header && id >= ramfs_next_id) ramfs_next_id = id + 1;
    }
    sort_pieces(pieces, count);
    for (u32 from = 0; from < count;) {
        u32 to = from + 1;
        while (to < count && pieces[to].id == pieces[from].id)
            to++;
        restore(pieces, from, to);
        from = to;
    }
    efree(pieces);
    return root;
}
