// Open files: open, read, write, seek, truncate, flush and close.
#include <cstring>

#include "ruda/fs/ffs/ffs_internal.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

ErrorCode handle_volume(FfsFile* f, FfsVolumeState** v) {
    if (!f) return kFfsErrPosition;
    return ffs_volume_get(f->vol, v);
}

bool writable(u32 mode) {
    return mode >= 2 && mode <= 6;
}
bool readable(u32 mode) {
    return mode == 1 || mode == 2 || mode == 4 || mode == 6;
}

u32 parse_mode(const char* m, bool* create_rplus) {
    *create_rplus = false;
    if (!m) return 0;
    if (!strcmp(m, "r")) return 1;
    if (!strcmp(m, "r+")) return 2;
    if (!strcmp(m, "r+c")) {
        *create_rplus = true;
        return 2;
    }
    if (!strcmp(m, "w")) return 3;
    if (!strcmp(m, "w+")) return 4;
    if (!strcmp(m, "a")) return 5;
    if (!strcmp(m, "a+")) return 6;
    return 0;
}

// Copies the committed chain into the working table, checking it against the length.
bool load_chain(FfsVolumeState* v, FfsFile* f) {
    u32 need = (f->length + v->csize - 1) / v->csize, n = 0;
    u16 c = f->entry->first;
    f->head = c;
    while (c != kChainEnd) {
        if (c >= v->C || n >= need) return false;
        v->working[c] = v->committed[c];
        c = v->committed[c];
        n++;
    }
    return n == need;
}

void rewind(FfsVolumeState* v, FfsFile* f) {
    f->link = &f->head;
    f->cluster_pos = 0;
    f->offset = 0;
    f->gap = 0;
    (void)v;
}

// Loads the cluster at the link slot into the buffer (zeros past the chain's end).
ErrorCode load_current(FfsVolumeState* v, FfsFile* f) {
    if (*f->link == kChainEnd) {
        memset(f->buf, 0, v->csize);
        return 0;
    }
    return ffs_read_cluster(v, *f->link, f->buf);
}

// Moves to the start of the next cluster after a full one.
ErrorCode advance(FfsVolumeState* v, FfsFile* f) {
    u16 c = *f->link;
    if (c >= v->C) return kFfsErrGeneric;
    f->link = &v->working[c];
    f->cluster_pos += v->csize;
    f->offset = 0;
    return load_current(v, f);
}

bool conflicts(FfsVolumeState* v, FfsDirEntry* e, u32 mode) {
    for (FfsFile* o = v->open; o; o = o->next) {
        if (o->entry != e || o->list_state || o->mode == 0) continue;
        if (mode != 1 || (o->mode >= 2 && o->mode <= 7)) return true;
    }
    return false;
}

void unlink_handle(FfsVolumeState* v, FfsFile* f) {
    for (FfsFile** p = &v->open; *p; p = &(*p)->next)
        if (*p == f) {
            *p = f->next;
            return;
        }
}

// Writes n bytes (zeros when src is null) at the position.
u32 write_bytes(FfsVolumeState* v, FfsFile* f, const u8* src, u32 n, ErrorCode* err) {
    u32 done = 0;
    while (done < n) {
        u32 room = v->csize - f->offset, k = n - done < room ? n - done : room;
        if (src)
            memcpy(f->buf + f->offset, src + done, k);
        else
            memset(f->buf + f->offset, 0, k);
        f->dirty = 1;
        f->offset += k;
        done += k;
        u32 pos = f->cluster_pos + f->offset;
        if (pos > f->length) f->length = pos;
        if (f->offset == v->csize) {
            *err = ffs_flush_buffer(v, f);
            if (*err) return done;
            *err = advance(v, f);
            if (*err) {
                kprintf(src ? "4 %R\n" : "2 %R\n", *err);
                ffs_release_chains(v, f);
                *err = kFfsErrNoSpace;
                return done;
            }
        }
    }
    return done;
}

ErrorCode seek_to(FfsVolumeState* v, FfsFile* f, u32 target) {
    u32 t = target < f->length ? target : f->length;
    f->gap = target - t;
    if (t >= f->cluster_pos && t < f->cluster_pos + v->csize) {
        f->offset = t - f->cluster_pos;
        return 0;
    }
    ErrorCode e = ffs_flush_buffer(v, f);
    if (e) return e;
    rewind(v, f);
    f->gap = target - t;
    for (u32 i = 0; i < t / v->csize; i++) {
        u16 c = *f->link;
        if (c >= v->C) return kFfsErrShortChain;
        f->link = &v->working[c];
        f->cluster_pos += v->csize;
    }
    f->offset = t - f->cluster_pos;
    return load_current(v, f) ? kFfsErrGeneric : 0;
}

// Makes the file's state durable and keeps it open: its chain goes into the committed table
// and stays in the working one.
ErrorCode flush_lk(FfsVolumeState* v, FfsFile* f) {
    ErrorCode e = ffs_flush_buffer(v, f);
    if (e) return e;
    u16 c = f->head;
    for (u32 steps = 0; c < v->C && steps <= v->C; steps++) {
        ffs_set_chain(v, c, v->working[c]);
        c = v->working[c];
    }
    ffs_release_replaced(v, f);
    f->entry->length = f->length;
    f->entry->first = f->head;
    f->entry->mtime = ffs_now();
    ffs_mark_entry(v, f->entry);
    e = ffs_commit(v);
    if (e) ffs_release_chains(v, f);
    return e;
}

// Drops one reference; the last one closes: the changes are merged and committed, the handle
// freed. While others hold the handle, a writer's changes are only flushed.
ErrorCode do_close(FfsVolumeState* v, FfsFile* f) {
    if (f->refs > 1) {
        f->refs--;
        return writable(f->mode) ? flush_lk(v, f) : 0;
    }
    ErrorCode r = 0;
    if (f->mode == 1) {
        ffs_release_chains(v, f);
    } else if (f->mode == 7) {
        r = ffs_commit(v);
    } else {
        r = ffs_flush_buffer(v, f);
        if (!r) {
            FfsDirEntry* e = f->entry;
            e->length = f->length;
            e->first = f->head;
            e->mtime = ffs_now();
            ffs_mark_entry(v, e);
            ffs_merge_chains(v, f);
            r = ffs_commit(v);
        } else {
            ffs_commit(v);
        }
    }
    if (f->refs) f->refs--;
    if (f->refs == 0) {
        FfsDirEntry* e = f->entry;
        unlink_handle(v, f);
        f->mode = 0;
        bool still_open = false;
        for (FfsFile* o = v->open; o; o = o->next)
            still_open |= o->entry == e;
        if (e && e->parent == kParentDeleted && !still_open) {
            ffs_free_entry(v, u32(e - v->dir));
            ffs_commit(v);
        }
        efree(f);
    }
    return r;
}

} // namespace

FfsFile* ffs_open(u32 vol, const char* path, const char* mode_str) {
    FfsLocked l(vol);
    if (l.err) return word_ptr<FfsFile>(l.err);
    FfsVolumeState* v = l.v;
    bool rplusc;
    u32 mode = parse_mode(mode_str, &rplusc);
    if (!mode) return word_ptr<FfsFile>(kFfsErrMode);
    if (mode >= 2 && v->readonly) return word_ptr<FfsFile>(kFfsErrReadOnly);
    bool trailing;
    ErrorCode e = ffs_resolve(v, path, &trailing);
    if (e) return word_ptr<FfsFile>(e);
    if (!v->path[1][0]) return word_ptr<FfsFile>(kFfsErrName);
    void* mem = emallocz(sizeof(FfsFile) + v->csize);
    if (is_error_ptr(mem)) return static_cast<FfsFile*>(mem);
    auto* f = static_cast<FfsFile*>(mem);
    f->buf = reinterpret_cast<u8*>(f + 1);
    f->vol = vol;
    f->head = f->replaced_head = f->replaced_tail = kChainEnd;
    rewind(v, f);
    s32 idx = ffs_lookup(v, v->parent, v->path[1]);
    auto fail = [&](ErrorCode code) {
        efree(f);
        return word_ptr<FfsFile>(code);
    };
    if (idx >= 0) {
        FfsDirEntry* ent = &v->dir[idx];
        if (ent->flags & kEntDir) return fail(kFfsErrIsDir);
        if (conflicts(v, ent, mode)) return fail(kFfsErrBusy);
        f->entry = ent;
        f->length = ent->length;
        if (!load_chain(v, f)) {
            f->head = kChainEnd;
            return fail(kFfsErrGeneric);
        }
        if (mode == 3 || mode == 4) {
            // The old content stays committed until the new one is: its clusters move to the
            // replaced list and the entry changes only at close.
            f->mode = mode;
            u16 c = f->head;
            f->head = kChainEnd;
            for (u32 steps = 0; c < v->C && steps <= v->C; steps++) {
                u16 next = v->working[c];
                v->working[c] = kChainEnd;
                if (f->replaced_head == kChainEnd)
                    f->replaced_head = c;
                else
                    v->working[f->replaced_tail] = c;
                f->replaced_tail = c;
                c = next;
            }
            f->length = 0;
        } else if (load_current(v, f)) {
            ffs_release_chains(v, f);
            return fail(kFfsErrGeneric);
        }
    } else {
        if (mode == 1 || (mode == 2 && !rplusc)) return fail(kFfsErrNoEntry);
        if (trailing) return fail(kFfsErrName);
        u32 ni;
        e = ffs_add_entry(v, v->parent, v->path[1], 0, &ni);
        if (e) return fail(e);
        f->entry = &v->dir[ni];
        f->length = 0;
    }
    f->mode = mode;
    f->refs = 1;
    f->next = v->open;
    v->open = f;
    if (mode == 5 || mode == 6) {
        e = seek_to(v, f, f->length);
        if (e) {
            do_close(v, f);
            return word_ptr<FfsFile>(e);
        }
    }
    return f;
}

ErrorCode ffs_close(FfsFile* f) {
    FfsVolumeState* v;
    ErrorCode e = handle_volume(f, &v);
    if (e) return e;
    if (f->mode == 0 || f->mode > 7 || f->list_state)
        return f->list_state ? kFfsErrNotDir : kFfsErrNotOpen;
    lock_acquire(&v->lock);
    ErrorCode r = do_close(v, f);
    lock_release(&v->lock);
    return r;
}

ErrorCode ffs_fclose(FfsFile* f) {
    return ffs_close(f);
}

ErrorCode ffs_release(FfsFile* f) {
    FfsVolumeState* v;
    ErrorCode e = handle_volume(f, &v);
    if (e) return e;
    if (f->mode == 0 || f->mode > 7) return kFfsErrNotOpen;
    lock_acquire(&v->lock);
    ErrorCode r = 0;
    if (f->refs > 1)
        f->refs--;
    else
        r = do_close(v, f);
    lock_release(&v->lock);
    return r;
}

ErrorCode ffs_addref(FfsFile* f) {
    FfsVolumeState* v;
    ErrorCode e = handle_volume(f, &v);
    if (e) return e;
    lock_acquire(&v->lock);
    f->refs++;
    lock_release(&v->lock);
    return 0;
}

u32 fs_read(void* buffer, u32 size, u32 count, FfsFile* f) {
    FfsVolumeState* v;
    if (handle_volume(f, &v) || !buffer || f->list_state) return 0;
    if (s32(size) < 1 || s32(count) < 1) return 0;
    lock_acquire(&v->lock);
    u32 got = 0;
    if (readable(f->mode)) {
        u64 want = u64(size) * count;
        u32 pos = f->cluster_pos + f->offset;
        if (f->gap || pos >= f->length)
            want = 0;
        else if (want > f->length - pos)
            want = f->length - pos;
        u8* dst = static_cast<u8*>(buffer);
        while (got < want) {
            u32 k = v->csize - f->offset;
            if (k > want - got) k = u32(want - got);
            memcpy(dst + got, f->buf + f->offset, k);
            f->offset += k;
            got += k;
            if (f->offset == v->csize) {
                if (ffs_flush_buffer(v, f)) break;
                u16 c = *f->link;
                if (c >= v->C || (v->working[c] == kChainEnd && got < want)) {
                    kprintf("%s(..) f->sector>=FS_FAT_EOF how to read next?\n", "fs_read");
                    break;
                }
                if (advance(v, f)) {
                    ffs_release_chains(v, f);
                    break;
                }
            }
        }
    }
    lock_release(&v->lock);
    return got;
}

u32 ffs_write(const void* buffer, u32 size, u32 count, FfsFile* f) {
    FfsVolumeState* v;
    ErrorCode e = handle_volume(f, &v);
    if (e) return e;
    if (f->list_state) return kFfsErrIsDir;
    if (!writable(f->mode)) return kFfsErrReadOnly;
    u64 n = u64(size) * count;
    if (s32(size) < 1 || s32(count) < 1 || n > 0x7FFFFFFF || !buffer) return kFfsErrInvalid;
    lock_acquire(&v->lock);
    u32 r;
    if (f->gap) {
        u32 gap = f->gap;
        f->gap = 0;
        write_bytes(v, f, nullptr, gap, &e);
    }
    if (e) {
        r = e;
    } else {
        u32 done = write_bytes(v, f, static_cast<const u8*>(buffer), u32(n), &e);
        r = e ? e : done;
    }
    lock_release(&v->lock);
    return r;
}

u32 ffs_fwrite(const void* buffer, u32 size, u32 count, FfsFile* f) {
    return ffs_write(buffer, size, count, f);
}

u32 ffs_putc(int c, FfsFile* f) {
    u8 b = u8(c);
    return ffs_write(&b, 1, 1, f);
}

u32 ffs_getc(FfsFile* f) {
    u8 b;
    return fs_read(&b, 1, 1, f) == 1 ? b : 0xFF;
}

ErrorCode ffs_seek(FfsFile* f, s32 offset, u32 whence) {
    FfsVolumeState* v;
    ErrorCode e = handle_volume(f, &v);
    if (e) return e;
    if (f->mode < 1 || f->mode > 6 || f->list_state) return kFfsErrNotOpen;
    lock_acquire(&v->lock);
    s64 base = whence == 0   ? 0
               : whence == 1 ? s64(f->cluster_pos + f->offset + f->gap)
               : whence == 2 ? s64(f->length)
                             : -1;
    if (base < 0) {
        lock_release(&v->lock);
        return kFfsErrSeekType;
    }
    s64 t = base + offset;
    if (t < 0) t = 0;
    if (t > 0x7FFFFFFF) t = 0x7FFFFFFF;
    e = seek_to(v, f, u32(t));
    lock_release(&v->lock);
    return e;
}

u32 ffs_tell(FfsFile* f) {
    return f ? f->cluster_pos + f->offset + f->gap : 0;
}
u32 ffs_size(FfsFile* f) {
    return f ? f->length : 0;
}
u32 ffs_eof(FfsFile* f) {
    return f && ffs_tell(f) >= f->length ? 1 : 0;
}
u32 ffs_mode(FfsFile* f) {
    return f ? f->mode : 0;
}
u32 ffs_is_open(FfsFile* f) {
    return f && f->mode >= 1 && f->mode <= 6;
}
u32 ffs_is_readable(FfsFile* f) {
    return f && readable(f->mode);
}
u32 ffs_is_writable(FfsFile* f) {
    return f && writable(f->mode);
}

ErrorCode ffs_truncate(FfsFile* f, u32 length) {
    FfsVolumeState* v;
    ErrorCode e = handle_volume(f, &v);
    if (e) return e;
    if (f->mode < 1 || f->mode > 6) return kFfsErrNotOpen;
    if (length > f->length) return kFfsErrPosition;
    if (length == f->length) return 0;
    if (!writable(f->mode)) return kFfsErrReadOnly;
    lock_acquire(&v->lock);
    u32 pos = f->cluster_pos + f->offset;
    e = ffs_flush_buffer(v, f);
    if (!e) {
        u32 keep = (length + v->csize - 1) / v->csize;
        u16* slotp = &f->head;
        for (u32 i = 0; i < keep && *slotp < v->C; i++)
            slotp = &v->working[*slotp];
        u16 c = *slotp;
        *slotp = kChainEnd;
        for (u32 steps = 0; c < v->C && steps <= v->C; steps++) {
            u16 next = v->working[c];
            if (v->committed[c] == kChainFree) {
                v->working[c] = kChainFree;
            } else {
                v->working[c] = kChainEnd;
                if (f->replaced_head == kChainEnd)
                    f->replaced_head = c;
                else
                    v->working[f->replaced_tail] = c;
                f->replaced_tail = c;
            }
            c = next;
        }
        f->length = length;
        rewind(v, f);
        f->cluster_pos = 0xFFFFFFFFu; // forces the walk
        e = seek_to(v, f, pos < length ? pos : length);
    }
    lock_release(&v->lock);
    return e;
}

ErrorCode ffs_flush(FfsFile* f) {
    FfsVolumeState* v;
    ErrorCode e = handle_volume(f, &v);
    if (e) return e;
    if (!writable(f->mode)) return kFfsErrNotOpen;
    lock_acquire(&v->lock);
    e = flush_lk(v, f);
    lock_release(&v->lock);
    return e;
}

ErrorCode ffs_fsetattr(u32 mask, const u32* value, FfsFile* f) {
    FfsVolumeState* v;
    ErrorCode e = handle_volume(f, &v);
    if (e) return e;
    if (!value) return kFfsErrInvalid;
    if (f->mode < 1 || f->mode > 6) return kFfsErrNotOpen;
    lock_acquire(&v->lock);
    f->entry->attr = (f->entry->attr & ~mask) | (*value & mask);
    ffs_mark_entry(v, f->entry);
    e = v->readonly ? kFfsErrReadOnly : ffs_commit(v);
    lock_release(&v->lock);
    return e;
}
