// The tree of the RAM file system: nodes and references, lookups, creation, deletion, renames,
// times and flags.
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs_internal.h"
#include "ruda/port/new_ramfs/ramfs_pages.h"

namespace {

constexpr u32 kHeaderSpace = 4060;
constexpr u32 kMaxNameUnits = (kHeaderSpace) / 2;

// The last "/" after the first unit, or -1.
s32 last_slash(const u16* path, u32 n) {
    for (u32 i = n; i-- > 1;)
        if (path[i] == '/') return s32(i);
    return -1;
}

bool writer_holds(RamfsNode* node) {
    return node->lock.state < 0;
}

// The parent directory of the path's last component, with a reference: the root, or the lookup
// of the part before the last "/".
RamfsNode* parent_of(const u16* path, s32 slash) {
    if (slash < 0) {
        ramfs_ref(ramfs_root_node);
        return ramfs_root_node;
    }
    return ramfs_lookup(ramfs_root_node, path, u32(slash));
}

RamfsNode* create_by_path(const u16* path, u32 n, u16 flags) {
    if (!ramfs_root_node) return word_ptr<RamfsNode>(kRamfsNoSpace);
    if (n > 64) {
        u32 slashes = 0;
        for (u32 i = 1; i < n; i++)
            slashes += path[i] == '/';
        if (slashes > 32) return word_ptr<RamfsNode>(kRamfsBadName);
    }
    // A name must leave its header page room (the name lives there).
    if (n == 0 || n > kMaxNameUnits) return word_ptr<RamfsNode>(kRamfsBadName);
    s32 slash = last_slash(path, n);
    RamfsNode* parent = parent_of(path, slash);
    if (is_error_ptr(parent)) return parent;
    if (!node_is_directory(parent)) {
        ramfs_unref(parent);
        return word_ptr<RamfsNode>(kRamfsNotDirectory);
    }
    if (rw_write_lock(&parent->lock) != 0) {
        ramfs_unref(parent);
        return word_ptr<RamfsNode>(kRamfsInterrupted);
    }
    u32 start = u32(slash + 1);
    RamfsNode* existing = ramfs_find_child(parent, path + start, n - start);
    RamfsNode* result;
    if (!is_error_ptr(existing)) {
        ramfs_unref(existing);
        result = word_ptr<RamfsNode>(kRamfsExists);
    } else {
        result = ramfs_node_create(parent, path, n, flags);
    }
    rw_write_unlock(&parent->lock);
    ramfs_unref(parent);
    return result;
}

} // namespace

void ramfs_ref(RamfsNode* node) {
    lock_acquire(&ramfs_refs_lock);
    node->refs++;
    lock_release(&ramfs_refs_lock);
}

void ramfs_unref(RamfsNode* node) {
    lock_acquire(&ramfs_refs_lock);
    u32 left = --node->refs;
    lock_release(&ramfs_refs_lock);
    if (left) return;
    // Whatever its flags say, every page chained to the header goes with it (recovery chains a
    // file's data pages by their id alone).
    ramfs_free_chain(node->page);
    efree(node);
}

RamfsNode* ramfs_node_create(RamfsNode* parent, const u16* name, u32 n, u16 flags) {
    RamfsNode* node = static_cast<RamfsNode*>(emallocz(sizeof(RamfsNode)));
    if (is_error_ptr(node)) return word_ptr<RamfsNode>(kRamfsNoNode);
    u8* page = ramfs_page_alloc();
    if (is_error_ptr(page)) {
        efree(node);
        return word_ptr<RamfsNode>(ptr_word(page));
    }
    rw_init(&node->lock);
    memset(page, 0, kRamfsPageSize);
    pg32_set(page, kPageMagic, parent ? kRamfsHeaderMagic : 0);
    lock_acquire(&ramfs_id_lock);
    pg32_set(page, kPageId, ramfs_next_id++);
    lock_release(&ramfs_id_lock);
    u32 capacity = kHeaderSpace - 2 * n;
    pg32_set(page, kPageCapacity, capacity);
    u32 now = ramfs_clock_seconds();
    pg32_set(page, kPageMtime, now);
    pg16_set(page, kPageFlags, u16((flags & 0x18) | 3));
    pg16_set(page, kPageNameLength, u16(n));
    memcpy(page + kPageName, name, 2 * n);
    ramfs_seal(page);
    pg32_set(page, kPageData, ptr_word(page + kRamfsPageSize - capacity));
    node->page = page;
    node->refs = 1; // the caller's
    if (parent) {
        node->refs++; // the parent list's
        node->sibling = parent->child;
        parent->child = node;
        pg32_set(parent->page, kPageMtime, now);
        ramfs_seal(parent->page);
    }
    return node;
}

RamfsNode* ramfs_find_child(RamfsNode* directory, const u16* component, u32 m) {
    for (RamfsNode* c = directory->child; c; c = c->sibling) {
        const u16* name = page_name(c->page);
        u32 len = page_name_length(c->page);
        u32 i = 0;
        while (i < m && i < len && component[m - 1 - i] == name[len - 1 - i])
            i++;
        if (i == m && (len == m || (len > m && name[len - 1 - m] == '/'))) {
            ramfs_ref(c);
            return c;
        }
    }
    return word_ptr<RamfsNode>(kRamfsNotFound);
}

void ramfs_unlink(RamfsNode* parent, RamfsNode* child) {
    for (RamfsNode** link = &parent->child; *link; link = &(*link)->sibling) {
        if (*link == child) {
            *link = child->sibling;
            child->sibling = nullptr;
            ramfs_unref(child);
            return;
        }
    }
}

RamfsNode* ramfs_root() {
    return ramfs_root_node;
}

RamfsNode* ramfs_lookup(RamfsNode* directory, const u16* path, u32 n) {
    if (n == 0) {
        ramfs_ref(directory);
        return directory;
    }
    if (rw_read_lock(&directory->lock) != 0) return word_ptr<RamfsNode>(kRamfsInterrupted);
    u32 slash = 0;
    while (slash < n && path[slash] != '/')
        slash++;
    RamfsNode* result;
    if (slash == n) {
        result = ramfs_find_child(directory, path, n);
    } else {
        RamfsNode* child = ramfs_find_child(directory, path, slash);
        if (is_error_ptr(child)) {
            result = child;
        } else if (!node_is_directory(child)) {
            ramfs_unref(child);
            result = word_ptr<RamfsNode>(kRamfsNotDirectory);
        } else {
            result = ramfs_lookup(child, path + slash + 1, n - slash - 1);
            ramfs_unref(child);
        }
    }
    rw_read_unlock(&directory->lock);
    return result;
}

RamfsNode* ramfs_create(const u16* path, u32 n) {
    return create_by_path(path, n, kRamfsRegular);
}
RamfsNode* ramfs_mkdir(const u16* path, u32 n) {
    return create_by_path(path, n, kRamfsDirectory);
}

u32 ramfs_delete(const u16* path, u32 n) {
    if (!ramfs_root_node) return kRamfsNotFound;
    s32 slash = last_slash(path, n);
    RamfsNode* parent = parent_of(path, slash);
    if (is_error_ptr(parent)) return ptr_word(parent);
    if (rw_write_lock(&parent->lock) != 0) {
        ramfs_unref(parent);
        return kRamfsInterrupted;
    }
    u32 start = u32(slash + 1);
    RamfsNode* child = ramfs_find_child(parent, path + start, n - start);
    u32 rc = 1;
    if (is_error_ptr(child)) {
        rc = ptr_word(child);
    } else {
        lock_acquire(&child->lock.guard);
        // Only a directory is refused: a file open for writing is deleted like any other, its
        // handles go on working on it.
        bool busy = node_is_directory(child) && (child->child || writer_holds(child));
        if (!busy) {
            pg32_set(child->page, kPageMagic, 0);
            ramfs_page_clean(child->page);
            child->deleted = 1;
        }
        lock_release(&child->lock.guard);
        if (busy)
            rc = kRamfsNotEmpty;
        else
            ramfs_unlink(parent, child);
        ramfs_unref(child);
    }
    rw_write_unlock(&parent->lock);
    ramfs_unref(parent);
    return rc;
}

RamfsNode* ramfs_rename(RamfsNode* node, const u16* name, u32 n) {
    u8* header = node->page;
    const u16* old = page_name(header);
    u32 old_len = page_name_length(header);
    s32 new_dir = last_slash(name, n), old_dir = last_slash(old, old_len);
    u32 new_dir_len = new_dir < 0 ? 0 : u32(new_dir), old_dir_len = old_dir < 0 ? 0 : u32(old_dir);
    if (new_dir_len != old_dir_len || memcmp(name, old, 2 * new_dir_len) != 0)
        return word_ptr<RamfsNode>(kRamfsInvalid);
    if (n == 0 || n > kMaxNameUnits) return word_ptr<RamfsNode>(kRamfsBadName);
    lock_acquire(&node->lock.guard);
    bool busy = (node_is_directory(node) && node->child) || writer_holds(node);
    lock_release(&node->lock.guard);
    if (busy) return word_ptr<RamfsNode>(kRamfsNotEmpty);
    if (rw_write_lock(&node->lock) != 0) return word_ptr<RamfsNode>(kRamfsInterrupted);

    u32 k = u32(page_data(header) - (header + kPageName)) / 2;
    if (n <= k) {
        memcpy(header + kPageName, name, 2 * n);
        pg16_set(header, kPageNameLength, u16(n));
        ramfs_seal(header);
        rw_write_unlock(&node->lock);
        return node;
    }
    // The data moves d bytes along the chain to make room for the longer name.
    u32 d = 2 * (n - k);
    u8* last = header;
    u32 before = 0;
    while (page_next(last)) {
        before += page_capacity(last);
        last = page_next(last);
    }
    s32 size = node_size(node);
    u32 used = size > s32(before) ? u32(size) - before : 0;
    u8* appended = nullptr;
    if (used + d > page_capacity(last)) {
        appended = ramfs_append_page(last);
        if (is_error_ptr(appended)) {
            rw_write_unlock(&node->lock);
            return word_ptr<RamfsNode>(ptr_word(appended));
        }
    }
    u8 carry[2 * kMaxNameUnits], next_carry[2 * kMaxNameUnits];
    memcpy(header + kPageName, name, 2 * k);
    memcpy(carry, name + k, d);
    for (u8* p = header; p; p = page_next(p)) {
        u8* data = page_data(p);
        u32 cap = page_capacity(p);
        if (p == appended) {
            memcpy(data, carry, d);
        } else {
            memcpy(next_carry, data + cap - d, d);
            memmove(data + d, data, cap - d);
            memcpy(data, carry, d);
            memcpy(carry, next_carry, d);
        }
        if (p != header) ramfs_seal(p);
    }
    u32 capacity = kHeaderSpace - 2 * n;
    pg32_set(header, kPageCapacity, capacity);
    pg32_set(header, kPageData, ptr_word(header + kRamfsPageSize - capacity));
    pg16_set(header, kPageNameLength, u16(n));
    ramfs_seal(header);
    rw_write_unlock(&node->lock);
    return node;
}

u32 ramfs_get_mtime(RamfsNode* node) {
    return ramfs_rtc_to_true(pg32(node->page, kPageMtime));
}

void ramfs_set_mtime(RamfsNode* node, u32 seconds) {
    pg32_set(node->page, kPageMtime, ramfs_true_to_rtc(seconds));
    ramfs_seal(node->page);
}

void ramfs_set_flags(RamfsNode* node, u16 bits) {
    pg16_set(node->page, kPageFlags, u16(page_flags(node->page) | bits));
    ramfs_seal(node->page);
}

void ramfs_clear_flags(RamfsNode* node, u16 bits) {
    pg16_set(node->page, kPageFlags, u16(page_flags(node->page) & ~bits));
    ramfs_seal(node->page);
}
