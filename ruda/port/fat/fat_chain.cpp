// The chain table of an open file: the clusters that follow its first cluster, in order, read
// from the FAT once at the first open. Readers share it to find a position's cluster without
// walking the FAT; a writer extends it in memory and writes the links it changed into the FAT
// when it closes, so until then the medium keeps the file as it was before the open.
#include "ruda/port/fat/fat_internal.h"
#include "ruda/port/mem/heap.h"

namespace {

// A zeroed block, or the heap's ErrorCode.
FatChainBlock* new_block() {
    return static_cast<FatChainBlock*>(emallocz(sizeof(FatChainBlock)));
}

u32 item_value(u32 item) {
    return item & ~kFatLinkChanged;
}

// Item i's slot: the block holding it, found from the cursor when the cursor is not past it.
u32* item_at(FatEntry* e, u32 i, FatChainCursor* cur) {
    FatChainBlock* b = e->chain;
    u32 base = 0;
    if (cur && cur->block && cur->base <= i) {
        b = cur->block;
        base = cur->base;
    }
    while (b && i - base >= kFatChainItems) {
        b = b->next;
        base += kFatChainItems;
    }
    if (!b) return nullptr;
    if (cur) {
        cur->block = b;
        cur->base = base;
    }
    return &b->item[i - base];
}

ErrorCode push(FatEntry* e, u32 value) {
    u32 at = e->chain_items % kFatChainItems;
    if (at == 0 && e->chain_items) {
        FatChainBlock* b = new_block();
        if (is_error_ptr(b)) return ptr_word(b);
        e->chain_tail->next = b;
        e->chain_tail = b;
    }
    e->chain_tail->item[at] = value;
    e->chain_items++;
    return 0;
}

} // namespace

ErrorCode fat_chain_build(FatEntry* e) {
    FatVolume* v = e->volume;
    FatChainBlock* b = new_block();
    if (is_error_ptr(b)) return ptr_word(b);
    e->chain = e->chain_tail = b;
    e->chain_items = 0;
    u32 c = e->first_cluster;
    if (!fat_cluster_valid(v, c)) return 0;
    for (u32 steps = 0;; steps++) {
        u32 next = steps > v->cluster_count ? kFatMountFailed : v->read_entry(v, nullptr, c);
        ErrorCode err = is_error(next) ? next : push(e, next);
        if (err) {
            fat_chain_free(e);
            return err;
        }
        if (!fat_cluster_valid(v, next)) return 0;
        c = next;
    }
}

void fat_chain_free(FatEntry* e) {
    for (FatChainBlock* b = e->chain; b;) {
        FatChainBlock* next = b->next;
        efree(b);
        b = next;
    }
    e->chain = e->chain_tail = nullptr;
    e->chain_items = 0;
}

u32 fat_chain_cluster(FatEntry* e, u32 index, FatChainCursor* cur) {
    FatVolume* v = e->volume;
    if (!fat_cluster_valid(v, e->first_cluster)) return 0;
    if (index == 0) return e->first_cluster;
    if (index - 1 >= e->chain_items) return 0;
    u32* item = item_at(e, index - 1, cur);
    u32 c = item ? item_value(*item) : 0;
    return fat_cluster_valid(v, c) ? c : 0;
}

u32 fat_chain_clusters(FatEntry* e) {
    if (!fat_cluster_valid(e->volume, e->first_cluster)) return 0;
    return e->chain_items ? e->chain_items : 1;
}

ErrorCode fat_chain_append(FatEntry* e, u32 c) {
    u32 end = e->volume->end_of_chain | kFatLinkChanged;
    if (!fat_cluster_valid(e->volume, e->first_cluster)) {
        // The file's first cluster: the table holds only the end of its chain.
        for (FatChainBlock* b = e->chain->next; b;) {
            FatChainBlock* next = b->next;
            efree(b);
            b = next;
        }
        e->chain->next = nullptr;
        e->chain_tail = e->chain;
        e->chain_items = 0;
        if (ErrorCode err = push(e, end)) return err;
        e->first_cluster = c;
        return 0;
    }
    if (e->chain_items == 0) {
        if (ErrorCode err = push(e, c | kFatLinkChanged)) return err;
        return push(e, end);
    }
    u32* last = &e->chain_tail->item[(e->chain_items - 1) % kFatChainItems]; // the old end
    if (ErrorCode err = push(e, end)) return err;
    *last = c | kFatLinkChanged;
    return 0;
}

ErrorCode fat_chain_write_links(FatVolume* v, FatWindow* w, FatEntry* e) {
    u32 prev = e->first_cluster;
    FatChainBlock* b = e->chain;
    for (u32 i = 0; i < e->chain_items; i++) {
        if (i && i % kFatChainItems == 0) b = b->next;
        u32& item = b->item[i % kFatChainItems];
        if (item & kFatLinkChanged) {
            if (ErrorCode err = v->write_entry(v, w, prev, item_value(item))) return err;
            item = item_value(item);
        }
        prev = item_value(item);
    }
    return 0;
}

ErrorCode fat_chain_free_clusters(FatVolume* v, FatWindow* w, FatEntry* e) {
    u32 c = e->first_cluster;
    FatChainBlock* b = e->chain;
    for (u32 i = 0; fat_cluster_valid(v, c); i++) {
        if (ErrorCode err = fat_free_cluster(v, w, c)) return err;
        if (i >= e->chain_items) break;
        if (i && i % kFatChainItems == 0) b = b->next;
        c = item_value(b->item[i % kFatChainItems]);
    }
    return 0;
}
