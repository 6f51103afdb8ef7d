// Directory calls: delete, mkdir, rmdir, rename, stat, attributes, listings, format, space and
// the master-reset marker.
#include <cstring>

#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/fs/ffs/ffs_internal.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

void ffs_volume_formatted(u32 vol);

namespace {

// Resolves a path to an entry index: 0 for the root, -1 when absent (v->parent and v->path[1]
// then name where it would be).
ErrorCode find(FfsVolumeState* v, const char* path, s32* index, bool* trailing = nullptr) {
    bool t;
    ErrorCode e = ffs_resolve(v, path, &t);
    if (trailing) *trailing = t;
    if (e) return e;
    *index = v->path[1][0] ? ffs_lookup(v, v->parent, v->path[1]) : 0;
    return 0;
}

// find for an entry that must exist: kFfsErrNoEntry when it does not.
ErrorCode find_existing(FfsVolumeState* v, const char* path, s32* index) {
    ErrorCode e = find(v, path, index);
    if (e) return e;
    return *index < 0 ? kFfsErrNoEntry : 0;
}

bool has_children(FfsVolumeState* v, u32 dir) {
    for (u32 i = 1; i < v->ndir; i++)
        if ((v->dir[i].flags & kEntInUse) && v->dir[i].parent == dir) return true;
    return false;
}

bool is_open(FfsVolumeState* v, const FfsDirEntry* e, bool listings) {
    for (FfsFile* f = v->open; f; f = f->next)
        if (f->entry == e && (listings ? f->list_state != 0 : f->list_state == 0)) return true;
    return false;
}

ErrorCode commit_checked(FfsVolumeState* v) {
    return ffs_commit(v);
}

ErrorCode delete_lk(FfsVolumeState* v, const char* path) {
    s32 i;
    ErrorCode e = find(v, path, &i);
    if (e) return e;
    if (i == 0) return kFfsErrName;
    if (i < 0) return kFfsErrNoEntry;
    FfsDirEntry& ent = v->dir[i];
    if (ent.flags & kEntDir) return kFfsErrIsDir;
    if (v->readonly) return kFfsErrReadOnly;
    v->dir[ent.parent].mtime = ffs_now();
    ffs_mark_dir(v, ent.parent);
    ffs_index_remove(v, u32(i));
    ffs_name_free(v, &ent);
    if (is_open(v, &ent, false)) {
        ent.parent = kParentDeleted;
        ffs_mark_dir(v, u32(i));
    } else {
        ffs_free_entry(v, u32(i));
    }
    return commit_checked(v);
}

ErrorCode rmdir_lk(FfsVolumeState* v, const char* path) {
    s32 i;
    ErrorCode e = find(v, path, &i);
    if (e) return e;
    if (i < 0) return kFfsErrNoEntry;
    if (i == 0) return kFfsErrName;
    FfsDirEntry& ent = v->dir[i];
    if (!(ent.flags & kEntDir)) return kFfsErrNotDir;
    if (has_children(v, u32(i))) return kFfsErrNotEmpty;
    if (is_open(v, &ent, true)) return kFfsErrBusy;
    if (v->readonly) return kFfsErrReadOnly;
    u16 parent = ent.parent;
    ffs_free_entry(v, u32(i));
    v->dir[parent].mtime = ffs_now();
    ffs_mark_dir(v, parent);
    return commit_checked(v);
}

ErrorCode rmdir_recurs_lk(FfsVolumeState* v, const char* path, u32 depth) {
    s32 i;
    ErrorCode e = find(v, path, &i);
    if (e) return e;
    if (i < 0) return kFfsErrNoEntry;
    if (!(v->dir[i].flags & kEntDir)) {
        e = delete_lk(v, path);
        if (e) kprintf("%s(%s):%d %R\n", "ffs_rmdir_recurs_lk", path, 3902, e);
        return e;
    }
    if (depth > 64) return kFfsErrLoop;
    // Children are found by index, so the walk needs no listing handle.
    u32 len = u32(strlen(path));
    char* child = static_cast<char*>(emalloc(len + kNameMax + 2));
    if (is_error_ptr(child)) return u32(reinterpret_cast<uptr>(child));
    u32 dir = u32(i);
    for (u32 k = 1; k < v->ndir; k++) {
        FfsDirEntry& c = v->dir[k];
        if (!(c.flags & kEntInUse) || c.parent != dir) continue;
        memcpy(child, path, len);
        child[len] = '/';
        ffs_name_get(v, &c, child + len + 1, kNameMax + 1);
        e = rmdir_recurs_lk(v, child, depth + 1);
        if (e) break;
    }
    efree(child);
    if (e) return e;
    if (dir == 0) return 0;
    e = rmdir_lk(v, path);
    if (e) kprintf("%s(%s) %R\n", "ffs_rmdir_recurs_lk", path, e);
    return e;
}

} // namespace

ErrorCode ffs_delete(u32 vol, const char* path) {
    FfsLocked l(vol);
    return l.err ? l.err : delete_lk(l.v, path);
}

ErrorCode ffs_mkdir(u32 vol, const char* path) {
    FfsLocked l(vol);
    if (l.err) return l.err;
    s32 i;
    ErrorCode e = find(l.v, path, &i);
    if (e) return e;
    if (i >= 0) return kFfsErrExists;
    if (l.v->readonly) return kFfsErrReadOnly;
    u32 ni;
    e = ffs_add_entry(l.v, l.v->parent, l.v->path[1], kEntDir, &ni);
    return e ? e : commit_checked(l.v);
}

ErrorCode ffs_rmdir(u32 vol, const char* path) {
    FfsLocked l(vol);
    return l.err ? l.err : rmdir_lk(l.v, path);
}

ErrorCode ffs_rmdir_tree(u32 vol, const char* path) {
    FfsLocked l(vol);
    return l.err ? l.err : rmdir_recurs_lk(l.v, path, 0);
}

ErrorCode ffs_rename(u32 vol, const char* from, const char* to) {
    FfsLocked l(vol);
    if (l.err) return l.err;
    FfsVolumeState* v = l.v;
    s32 oi;
    ErrorCode e = find(v, from, &oi);
    if (e) return e;
    if (oi <= 0) return oi == 0 ? kFfsErrName : kFfsErrNoEntry;
    s32 ni;
    bool trailing;
    e = find(v, to, &ni, &trailing);
    if (e) return e;
    if (!v->path[1][0]) return kFfsErrName;
    if (ni >= 0) return kFfsErrExists;
    FfsDirEntry& ent = v->dir[oi];
    u32 np = v->parent;
    for (u32 p = np, steps = 0; steps <= v->ndir; steps++) {
        if (p == u32(oi)) return kFfsErrLoop;
        if (p == 0 || p >= v->ndir) break;
        p = v->dir[p].parent;
    }
    if (trailing && !(ent.flags & kEntDir)) return kFfsErrName;
    if (v->readonly) return kFfsErrReadOnly;
    // The new name takes its pieces before the old ones are freed; on failure nothing changed.
    FfsDirEntry saved = ent;
    char name[kNameMax + 1];
    memcpy(name, v->path[1], sizeof name);
    FfsDirEntry probe = ent;
    probe.flags &= u8(~(kEntContA | kEntContB));
    if (!ffs_name_set(v, &probe, name, u32(strlen(name)))) {
        ffs_name_free(v, &probe);
        return kFfsErrNoMeta;
    }
    ffs_index_remove(v, u32(oi));
    ffs_name_free(v, &saved);
    ent = probe;
    u16 old_parent = ent.parent;
    ent.parent = u16(np);
    ffs_mark_dir(v, u32(oi));
    ffs_index_add(v, u32(oi));
    u32 now = ffs_now();
    v->dir[np].mtime = now;
    v->dir[old_parent].mtime = now;
    ffs_mark_dir(v, np);
    ffs_mark_dir(v, old_parent);
    return commit_checked(v);
}

ErrorCode ffs_stat(u32 vol, const char* path, FfsStat* st) {
    FfsLocked l(vol);
    if (l.err) return l.err;
    if (!st) return kFfsErrInvalid;
    s32 i;
    ErrorCode e = find_existing(l.v, path, &i);
    if (e) return e;
    FfsDirEntry& ent = l.v->dir[i];
    bool dir = ent.flags & kEntDir;
    st->length = dir ? 0 : ent.length;
    st->mode = dir ? 7 : 6;
    st->mtime = ent.mtime;
    u32 cs = l.v->csize;
    st->allocated = dir ? 0 : (ent.length + cs - 1) / cs * cs;
    return 0;
}

ErrorCode ffs_isdir(u32 vol, const char* path) {
    FfsStat st;
    ErrorCode e = ffs_stat(vol, path, &st);
    return e ? e : (st.mode & 1);
}

u32 ffs_exists(u32 vol, const char* path) {
    FfsStat st;
    if (ffs_stat(vol, path, &st)) return 0;
    return (st.mode & 1) ? 2 : 1;
}

ErrorCode ffs_getattr(u32 vol, const char* path, u32* value) {
    FfsLocked l(vol);
    if (l.err) return l.err;
    s32 i;
    ErrorCode e = find_existing(l.v, path, &i);
    if (e) return e;
    if (value) *value = l.v->dir[i].attr;
    return 0;
}

ErrorCode ffs_setattr(u32 vol, const char* path, u32 mask, const u32* value) {
    FfsLocked l(vol);
    if (l.err) return l.err;
    if (!value) return kFfsErrInvalid;
    s32 i;
    ErrorCode e = find_existing(l.v, path, &i);
    if (e) return e;
    if (l.v->readonly) return kFfsErrReadOnly;
    l.v->dir[i].attr = (l.v->dir[i].attr & ~mask) | (*value & mask);
    ffs_mark_dir(l.v, u32(i));
    return commit_checked(l.v);
}

FfsDirList* ffs_opendir(u32 vol, const char* path, FfsDirList* reuse) {
    FfsLocked l(vol);
    if (l.err) return word_ptr<FfsDirList>(l.err);
    s32 i;
    ErrorCode e = find(l.v, path, &i);
    if (e) return word_ptr<FfsDirList>(e);
    if (i < 0) return word_ptr<FfsDirList>(kFfsErrNoEntry);
    if (!(l.v->dir[i].flags & kEntDir)) return word_ptr<FfsDirList>(kFfsErrNotDir);
    FfsDirList* d = reuse;
    if (!d) {
        void* p = emallocz(sizeof(FfsFile));
        if (is_error_ptr(p)) return static_cast<FfsDirList*>(p);
        d = static_cast<FfsDirList*>(p);
    } else {
        memset(d, 0, sizeof *d);
    }
    d->entry = &l.v->dir[i];
    d->mode = 1;
    d->refs = 1;
    d->vol = vol;
    d->list_state = 3;
    d->list_index = u32(i);
    d->head = d->replaced_head = d->replaced_tail = kChainEnd;
    d->next = l.v->open;
    l.v->open = d;
    return d;
}

namespace {

// A damaged directory can hold entries that no path names: an empty name, one with a "/", or
// the same name as an earlier entry of the directory (which a lookup finds instead). A listing
// leaves them out, so that every name it gives leads to the entry it was read from.
bool listable(FfsVolumeState* v, u32 dir, u32 index, const char* name, u32 n) {
    if (n == 0 || n > kNameMax || memchr(name, '/', n)) return false;
    s32 first = ffs_lookup_other(v, dir, name, dir);
    return first < 0 || u32(first) >= index;
}

} // namespace

s32 ffs_readdir(char* buffer, s32 size, FfsDirList* d) {
    if (!d) return s32(kFfsErrPosition);
    FfsLocked l(d->vol);
    if (l.err) return s32(l.err);
    if (!d->list_state) return s32(kFfsErrNotDir);
    FfsVolumeState* v = l.v;
    u32 dir = u32(d->entry - v->dir);
    u32 start = d->list_state == 3 ? 0 : d->list_state == 4 ? d->list_index : v->ndir;
    for (u32 i = start; i < v->ndir; i++) {
        FfsDirEntry& e = v->dir[i];
        if (i == 0 || i == dir || !(e.flags & kEntInUse) || e.parent != dir) continue;
        d->list_state = 4;
        d->list_index = i + 1;
        char name[kNameMax + 1];
        u32 n = ffs_name_get(v, &e, name, sizeof name);
        if (!listable(v, dir, i, name, n)) continue;
        if (size <= 0 || !buffer) return 0;
        u32 k = n < u32(size - 1) ? n : u32(size - 1);
        memcpy(buffer, name, k);
        buffer[k] = 0;
        return s32(k);
    }
    d->list_state = 5;
    if (size > 0 && buffer) buffer[0] = 0;
    return -1;
}

ErrorCode ffs_closedir(FfsDirList* d) {
    if (!d) return kFfsErrPosition;
    FfsVolumeState* v;
    ErrorCode e = ffs_volume_get(d->vol, &v);
    if (e) return e;
    if (!d->list_state) return kFfsErrNotDir;
    lock_acquire(&v->lock);
    for (FfsFile** p = &v->open; *p; p = &(*p)->next)
        if (*p == d) {
            *p = d->next;
            break;
        }
    lock_release(&v->lock);
    efree(d);
    return 0;
}

ErrorCode ffs_format(u32 vol) {
    FfsVolumeState* v = nullptr;
    ErrorCode e = ffs_volume_get(vol, &v);
    if (e == kFfsErrFormat)
        v = ffs_slots[vol].state;
    else if (e)
        return e;
    if (!v || !v->variant) return kFfsErrFormat;
    lock_acquire(&v->lock);
    for (FfsFile* f = v->open; f; f = f->next) {
        kprintf("WARNING: formating flash while file %p is open\n", static_cast<void*>(f));
        f->mode = 0;
    }
    v->open = nullptr;
    for (u32 c = 0; c < v->C; c++)
        v->working[c] = kChainFree;
    ffs_slots[vol].status = 2;
    u32 r = v->variant->format(v);
    lock_release(&v->lock);
    if (r) return is_error(r) ? r : u32(kFfsErrFormat);
    ffs_volume_formatted(vol);
    return 0;
}

ErrorCode ffs_space(u32 vol, u64* total, u64* free, u64* used) {
    FfsLocked l(vol);
    if (l.err) return l.err;
    FfsVolumeState* v = l.v;
    u64 bad = 0, nfree = 0;
    for (u32 c = 0; c < v->C; c++) {
        if (v->committed[c] == kChainBad || v->working[c] == kChainBad)
            bad++;
        else if (ffs_cluster_free(v, c))
            nfree++;
    }
    u64 t = (u64(v->C) - bad) * v->csize;
    if (total) *total = t;
    if (free) *free = nfree * v->csize;
    if (used) *used = t - nfree * v->csize;
    return 0;
}

bool ffs_check_master_reset() {
    int vol = ffs_system_volume();
    if (vol < 0) return false;
    if (ffs_exists(u32(vol), "MasterReset") != 1) return false;
    ErrorCode e = ffs_delete(u32(vol), "MasterReset");
    if (e) {
        kprintf("%s: delete /ffs%d/%s: <%R> (<%p>)\n", "ffs_check_master_reset",
                int(ffs_volume_index(u32(vol))), "MasterReset", e, word_ptr(e));
    }
    return true;
}

bool ffs_name_ok(const char* name) {
    for (const char* p = name; p && *p; p++)
        if (strchr("/:<>\\|", *p)) return false;
    return name != nullptr;
}

bool ffs_name_ok_nowild(const char* name) {
    if (!ffs_name_ok(name)) return false;
    for (const char* p = name; *p; p++)
        if (*p == '*' || *p == '?') return false;
    return true;
}

char ffs_toupper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

u32 ffs_filesize(u32 vol, const char* path) {
    FfsStat st;
    if (ffs_stat(vol, path, &st) || (st.mode & 1)) return 0;
    return st.length;
}

ErrorCode ffs_create(u32 vol, const char* path) {
    FfsLocked l(vol);
    if (l.err) return l.err;
    s32 i;
    bool trailing;
    ErrorCode e = find(l.v, path, &i, &trailing);
    if (e) return e;
    if (i >= 0) return 0;
    if (!l.v->path[1][0] || trailing) return kFfsErrName;
    if (l.v->readonly) return kFfsErrReadOnly;
    u32 ni;
    e = ffs_add_entry(l.v, l.v->parent, l.v->path[1], 0, &ni);
    return e ? e : commit_checked(l.v);
}

u32 ffs_count(u32 vol, const char* path) {
    FfsLocked l(vol);
    if (l.err) return 0;
    s32 i;
    if (find(l.v, path, &i) || i < 0 || !(l.v->dir[i].flags & kEntDir)) return 0;
    u32 n = 0;
    for (u32 k = 1; k < l.v->ndir; k++)
        n += (l.v->dir[k].flags & kEntInUse) && l.v->dir[k].parent == u32(i);
    return n;
}

ErrorCode ffs_getmtime(u32 vol, const char* path, u32* seconds) {
    FfsLocked l(vol);
    if (l.err) return l.err;
    s32 i;
    ErrorCode e = find_existing(l.v, path, &i);
    if (e) return e;
    if (seconds) *seconds = l.v->dir[i].mtime;
    return 0;
}

ErrorCode ffs_setmtime(u32 vol, const char* path, u32 seconds) {
    FfsLocked l(vol);
    if (l.err) return l.err;
    s32 i;
    ErrorCode e = find_existing(l.v, path, &i);
    if (e) return e;
    if (l.v->readonly) return kFfsErrReadOnly;
    l.v->dir[i].mtime = seconds;
    ffs_mark_dir(l.v, u32(i));
    return commit_checked(l.v);
}
