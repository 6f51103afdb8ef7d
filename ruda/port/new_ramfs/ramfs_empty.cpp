// Emptying a directory: everything below it deleted, children before their directory.
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/new_ramfs/ramfs_internal.h"

namespace {

// The live children of dir, each referenced, counted into out (at most max); taken under the
// directory's reader lock. -1 when the lock could not be had.
s32 take_children(RamfsNode* dir, RamfsNode** out, u32 max) {
    if (rw_read_lock(&dir->lock) != 0) return -1;
    u32 n = 0;
    for (RamfsNode* c = dir->child; c && n < max; c = c->sibling) {
        if (c->deleted) continue;
        ramfs_ref(c);
        out[n++] = c;
    }
    rw_read_unlock(&dir->lock);
    return s32(n);
}

} // namespace

void ramfs_empty_tree(RamfsNode* dir) {
    // In batches, so that a directory of any size is emptied with a bounded array; a child that
    // cannot be deleted (a directory still holding a writer) ends the pass over this directory.
    constexpr u32 kBatch = 32;
    RamfsNode* batch[kBatch];
    for (;;) {
        s32 n = take_children(dir, batch, kBatch);
        if (n <= 0) return;
        bool stuck = false;
        for (s32 i = 0; i < n; i++) {
            RamfsNode* c = batch[i];
            if (node_is_directory(c)) ramfs_empty_tree(c);
            u32 length;
            const u16* name = ramfs_node_name(c, &length);
            if (ramfs_delete(name, length) != 1) stuck = true;
            ramfs_unref(c);
        }
        if (stuck) return;
    }
}
