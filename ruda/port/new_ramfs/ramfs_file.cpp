// Open files of the RAM file system: reading, writing, seeking and lengths along a page chain.
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs_internal.h"
#include "ruda/port/new_ramfs/ramfs_pages.h"

namespace {

bool writes(const RamfsFile* f) {
    return f->mode & kRamfsModeWrite;
}

void seal_changed(RamfsNode* node) {
    for (u8* p = node->page; p; p = page_next(p))
        if (pg32(p, kPageCrc) == 0) ramfs_seal(p);
}

// The position walk of seek and skip, with the handle locked.
s32 walk_to(RamfsFile* f, s32 target) {
    if (target == f->position) return target;
    RamfsNode* node = f->node;
    if (target > node_size(node) && !writes(f)) return s32(kRamfsNotPermitted);
    u8* page = f->page;
    s64 start = s64(f->position) - f->offset;
    if (start > target) {
        page = node->page;
        start = 0;
    }
    while (start + page_capacity(page) < s64(target)) {
        u8* next = page_next(page);
        if (!next) {
            next = ramfs_append_page(page);
            if (is_error_ptr(next)) {
                s64 end = start + page_capacity(page);
                if (node_size(node) < end) {
                    node_set_size(node, s32(end));
                    ramfs_mark_header_changed(node);
                }
                f->page = page;
                f->offset = page_capacity(page);
                f->position = s32(end);
                return s32(ptr_word(next));
            }
        }
        start += page_capacity(page);
        page = next;
    }
    if (node_size(node) < start) {
        node_set_size(node, s32(start));
        ramfs_mark_header_changed(node);
    }
    f->page = page;
    f->offset = u32(target - start);
    f->position = target;
    return 0;
}

} // namespace

RamfsFile* ramfs_open(RamfsNode* node, u16 mode) {
    if (node_is_directory(node)) return word_ptr<RamfsFile>(kRamfsIsDirectory);
    bool write = mode & kRamfsModeWrite;
    if (write && !(page_flags(node->page) & kRamfsWritable))
        return word_ptr<RamfsFile>(kRamfsNoWrite);
    if ((write ? rw_write_lock(&node->lock) : rw_read_lock(&node->lock)) != 0)
        return word_ptr<RamfsFile>(kRamfsInterrupted);
    RamfsFile* f = static_cast<RamfsFile*>(emallocz(sizeof(RamfsFile)));
    if (is_error_ptr(f)) {
        if (write)
            rw_write_unlock(&node->lock);
        else
            rw_read_unlock(&node->lock);
        return f;
    }
    ramfs_ref(node);
    f->node = node;
    f->page = node->page;
    f->mode = mode;
    f->refs = 1;
    return f;
}

s32 ramfs_read(RamfsFile* f, void* buffer, s32 n) {
    lock_acquire(&f->lock);
    if (!f->mode) {
        lock_release(&f->lock);
        return s32(kRamfsNotOpen);
    }
    if (n == 0) {
        lock_release(&f->lock);
        return 0;
    }
    s32 left = node_size(f->node) - f->position;
    s32 count = n < left ? n : left;
    if (count <= 0) {
        lock_release(&f->lock);
        return -1;
    }
    u8* out = static_cast<u8*>(buffer);
    s32 remaining = count;
    while (remaining > 0) {
        if (f->offset == page_capacity(f->page)) {
            u8* next = page_next(f->page);
            if (!next) break;
            f->page = next;
            f->offset = 0;
        }
        u32 room = page_capacity(f->page) - f->offset;
        u32 chunk = u32(remaining) < room ? u32(remaining) : room;
        memcpy(out, page_data(f->page) + f->offset, chunk);
        out += chunk;
        f->offset += chunk;
        f->position += s32(chunk);
        remaining -= s32(chunk);
    }
    lock_release(&f->lock);
    return count - remaining;
}

s32 ramfs_write(RamfsFile* f, const void* data, s32 n) {
    lock_acquire(&f->lock);
    if (!f->mode) {
        lock_release(&f->lock);
        return s32(kRamfsNotOpen);
    }
    if (!writes(f)) {
        lock_release(&f->lock);
        return s32(kRamfsNotPermitted);
    }
    const u8* in = static_cast<const u8*>(data);
    s32 rc = n;
    for (s32 left = n; left > 0;) {
        if (f->offset == page_capacity(f->page)) {
            u8* next = page_next(f->page);
            if (!next) next = ramfs_append_page(f->page);
            if (is_error_ptr(next)) {
                rc = s32(ptr_word(next));
                break;
            }
            f->page = next;
            f->offset = 0;
        }
        u32 room = page_capacity(f->page) - f->offset;
        u32 chunk = u32(left) < room ? u32(left) : room;
        page_changed(f->page);
        memcpy(page_data(f->page) + f->offset, in, chunk);
        in += chunk;
        f->offset += chunk;
        f->position += s32(chunk);
        left -= s32(chunk);
    }
    RamfsNode* node = f->node;
    if (f->position > node_size(node)) node_set_size(node, f->position);
    ramfs_mark_header_changed(node);
    lock_release(&f->lock);
    return rc;
}

s32 ramfs_seek(RamfsFile* f, s32 position) {
    lock_acquire(&f->lock);
    s32 rc = f->mode ? walk_to(f, position < 0 ? 0 : position) : s32(kRamfsNotOpen);
    lock_release(&f->lock);
    return rc;
}

s32 ramfs_skip(RamfsFile* f, s32 n) {
    lock_acquire(&f->lock);
    s32 rc;
    if (!f->mode) {
        rc = s32(kRamfsNotOpen);
    } else {
        s64 target = s64(f->position) + n;
        s32 size = node_size(f->node);
        if (target > size) target = size;
        if (target < 0) target = 0;
        rc = walk_to(f, s32(target));
    }
    lock_release(&f->lock);
    return rc;
}

s32 ramfs_tell(RamfsFile* f) {
    return f->mode ? f->position : s32(kRamfsNotOpen);
}
s32 ramfs_size(RamfsFile* f) {
    return f->mode ? node_size(f->node) : s32(kRamfsNotOpen);
}
s32 ramfs_available(RamfsFile* f) {
    return f->mode ? node_size(f->node) - f->position : s32(kRamfsNotOpen);
}

s32 ramfs_set_length(RamfsFile* f, s32 length) {
    lock_acquire(&f->lock);
    if (!f->mode || !writes(f)) {
        lock_release(&f->lock);
        return s32(f->mode ? kRamfsNotPermitted : kRamfsNotOpen);
    }
    if (length < 0) length = 0;
    RamfsNode* node = f->node;
    s32 size = node_size(node);
    s32 rc = length;
    if (length == size) {
        lock_release(&f->lock);
        return length;
    }
    if (length < size) {
        u8* page = node->page;
        s64 start = 0;
        while (start + page_capacity(page) < s64(length) && page_next(page)) {
            start += page_capacity(page);
            page = page_next(page);
        }
        if (f->position > length) {
            f->page = page;
            f->offset = u32(length - start);
            f->position = length;
        }
        ramfs_free_chain(page_next(page));
        pg32_set(page, kPageNext, 0);
    } else {
        if (u32(length - size) / kRamfsPageSize > ramfs_free_pages()) {
            lock_release(&f->lock);
            return s32(kRamfsNoSpace);
        }
        u8* page = node->page;
        s64 end = page_capacity(page);
        for (; page_next(page); page = page_next(page))
            end += page_capacity(page_next(page));
        while (end < length) {
            u8* next = ramfs_append_page(page);
            if (is_error_ptr(next)) {
                rc = s32(ptr_word(next));
                length = s32(end);
                break;
            }
            page = next;
            end += page_capacity(page);
        }
    }
    node_set_size(node, length);
    ramfs_mark_header_changed(node);
    lock_release(&f->lock);
    return rc;
}

u32 ramfs_fsync(RamfsFile* f) {
    lock_acquire(&f->lock);
    u32 rc = f->mode ? 0 : kRamfsNotOpen;
    if (f->mode && writes(f)) seal_changed(f->node);
    lock_release(&f->lock);
    return rc;
}

void ramfs_close(RamfsFile* f) {
    lock_acquire(&f->lock);
    if (!f->mode) {
        lock_release(&f->lock);
        return;
    }
    RamfsNode* node = f->node;
    if (writes(f)) {
        seal_changed(node);
        rw_write_unlock(&node->lock);
    } else {
        rw_read_unlock(&node->lock);
    }
    f->mode = 0;
    f->node = nullptr;
    lock_release(&f->lock);
    ramfs_unref(node);
}

u32 ramfs_dup(RamfsFile* f, bool for_writing) {
    lock_acquire(&f->lock);
    u32 rc = 0;
    if (!f->mode)
        rc = kRamfsNotOpen;
    else if (for_writing && !writes(f))
        rc = kRamfsNotPermitted;
    else
        f->refs++;
    lock_release(&f->lock);
    return rc;
}

void ramfs_release(RamfsFile* f) {
    lock_acquire(&f->lock);
    u32 left = --f->refs;
    lock_release(&f->lock);
    if (left) return;
    ramfs_close(f);
    efree(f);
}
