// Directory entries: names with continuation pieces, lookup by full name, path resolution,
// adding and freeing entries.
#include <cstring>

#include "ruda/fs/ffs/ffs_internal.h"
#include "ruda/port/print/print.h"

namespace {

FfsNameSlot* slot(FfsVolumeState* v, u32 i) {
    return reinterpret_cast<FfsNameSlot*>(&v->dir[i]);
}

// Finds a free 12-byte piece: (slot, part), or false.
bool free_piece(FfsVolumeState* v, u32* si, u32* part) {
    for (u32 i = 1; i < v->ndir; i++) {
        FfsNameSlot* s = slot(v, i);
        if (s->flags == 0) {
            *si = i;
            *part = 0;
            return true;
        }
        if (s->flags & kEntInUse) continue;
        if (!(s->flags & kSlotA)) {
            *si = i;
            *part = 0;
            return true;
        }
        if (!(s->flags & kSlotB)) {
            *si = i;
            *part = 1;
            return true;
        }
    }
    return false;
}

u32 count_free_pieces(FfsVolumeState* v, u32 need) {
    u32 n = 0;
    for (u32 i = 1; i < v->ndir && n < need; i++) {
        FfsNameSlot* s = slot(v, i);
        if (s->flags == 0)
            n += 2;
        else if (!(s->flags & kEntInUse))
            n += !(s->flags & kSlotA) + !(s->flags & kSlotB);
    }
    return n;
}

} // namespace

u32 ffs_name_get(FfsVolumeState* v, const FfsDirEntry* e, char* out, u32 size) {
    u32 n = 0;
    auto put = [&](const char* src, u32 max) -> bool { // true when the piece ended the name
        for (u32 i = 0; i < max; i++) {
            if (!src[i]) return true;
            if (n + 1 < size) out[n] = src[i];
            n++;
        }
        return false;
    };
    bool ended = put(e->name, kNameFirst);
    u32 si = e->cont;
    u32 part = (e->flags & kEntContA) ? 0 : (e->flags & kEntContB) ? 1 : 2;
    for (u32 steps = 0; !ended && part < 2 && steps < kNameMax / kNamePiece; steps++) {
        if (si == 0 || si >= v->ndir) break;
        FfsNameSlot* s = slot(v, si);
        if (s->flags & kEntInUse) break;
        ended = put(s->part[part], kNamePiece);
        u8 fl = s->flags;
        u32 next = part == 0 ? s->cont_a : s->cont_b;
        u8 a = part == 0 ? 0x10 : 0x40, b = part == 0 ? 0x20 : 0x80;
        part = (fl & a) ? 0 : (fl & b) ? 1 : 2;
        si = next;
    }
    if (size) out[n < size ? n : size - 1] = 0;
    return n;
}

bool ffs_name_set(FfsVolumeState* v, FfsDirEntry* e, const char* name, u32 len) {
    if (len == 0 || len > kNameMax) return false;
    u32 pieces = len > kNameFirst ? (len - kNameFirst + kNamePiece - 1) / kNamePiece : 0;
    if (count_free_pieces(v, pieces) < pieces) return false;
    memset(e->name, 0, sizeof e->name);
    memcpy(e->name, name, len < kNameFirst ? len : kNameFirst);
    e->flags &= u8(~(kEntContA | kEntContB));
    e->cont = 0;
    ffs_mark_entry(v, e);
    u8* flags = &e->flags;
    u16* cont = &e->cont;
    u8 fa = kEntContA, fb = kEntContB;
    u32 done = kNameFirst;
    while (done < len) {
        u32 si, part;
        if (!free_piece(v, &si, &part)) return false;
        FfsNameSlot* s = slot(v, si);
        *flags |= part == 0 ? fa : fb;
        *cont = u16(si);
        ffs_mark_entry(v, flags);
        s->flags |= part == 0 ? kSlotA : kSlotB;
        ffs_mark_dir(v, si);
        u32 n = len - done < kNamePiece ? len - done : kNamePiece;
        memset(s->part[part], 0, kNamePiece);
        memcpy(s->part[part], name + done, n);
        done += n;
        flags = &s->flags;
        cont = part == 0 ? &s->cont_a : &s->cont_b;
        fa = part == 0 ? 0x10 : 0x40;
        fb = part == 0 ? 0x20 : 0x80;
        *flags &= u8(~(fa | fb));
    }
    return true;
}

void ffs_name_free(FfsVolumeState* v, FfsDirEntry* e) {
    u32 si = e->cont;
    u32 part = (e->flags & kEntContA) ? 0 : (e->flags & kEntContB) ? 1 : 2;
    e->flags &= u8(~(kEntContA | kEntContB));
    e->cont = 0;
    ffs_mark_entry(v, e);
    for (u32 steps = 0; part < 2 && steps < kNameMax / kNamePiece; steps++) {
        if (si == 0 || si >= v->ndir) break;
        FfsNameSlot* s = slot(v, si);
        if (s->flags & kEntInUse) break;
        ffs_mark_dir(v, si);
        u8 fl = s->flags;
        u32 next = part == 0 ? s->cont_a : s->cont_b;
        u8 a = part == 0 ? 0x10 : 0x40, b = part == 0 ? 0x20 : 0x80;
        u32 npart = (fl & a) ? 0 : (fl & b) ? 1 : 2;
        s->flags &= u8(~((part == 0 ? kSlotA : kSlotB) | a | b));
        memset(s->part[part], 0, kNamePiece);
        if (part == 0)
            s->cont_a = 0;
        else
            s->cont_b = 0;
        if (!(s->flags & (kSlotA | kSlotB))) memset(s, 0, sizeof *s);
        part = npart;
        si = next;
    }
}

namespace {

// FNV-1a over the parent's index and the name's bytes.
u32 name_hash(u32 parent, const char* name, u32 len) {
    u32 h = 2166136261u;
    for (int i = 0; i < 2; i++) {
        h ^= (parent >> (8 * i)) & 0xFF;
        h *= 16777619u;
    }
    for (u32 i = 0; i < len; i++) {
        h ^= u8(name[i]);
        h *= 16777619u;
    }
    return h;
}

u32 bucket_of(u32 h) {
    return (h ^ (h >> 16)) & (kNameBuckets - 1);
}

} // namespace

void ffs_index_add(FfsVolumeState* v, u32 i) {
    FfsDirEntry& e = v->dir[i];
    if (i == 0 || i >= v->ndir || v->name_indexed[i] || !(e.flags & kEntInUse)) return;
    char buf[kNameMax + 1];
    u32 n = ffs_name_get(v, &e, buf, sizeof buf);
    if (n > kNameMax) return; // a damaged name no path can hold: never found by a lookup
    u32 h = name_hash(e.parent, buf, n);
    u16& head = v->name_bucket[bucket_of(h)];
    v->name_hash[i] = h;
    v->name_next[i] = head;
    v->name_indexed[i] = 1;
    head = u16(i);
}

void ffs_index_remove(FfsVolumeState* v, u32 i) {
    if (i >= v->ndir || !v->name_indexed[i]) return;
    for (u16* p = &v->name_bucket[bucket_of(v->name_hash[i])]; *p != kNoSlot; p = &v->name_next[*p])
        if (*p == i) {
            *p = v->name_next[i];
            break;
        }
    v->name_indexed[i] = 0;
}

void ffs_index_build(FfsVolumeState* v) {
    for (u32 b = 0; b < kNameBuckets; b++)
        v->name_bucket[b] = kNoSlot;
    memset(v->name_indexed, 0, v->ndir);
    // Added from the last slot down, so that each chain lists lower indices first.
    for (u32 i = v->ndir; i-- > 1;)
        ffs_index_add(v, i);
}

// Names compare on their full length: a 12-byte component matches only the same 12-byte name.
// Of two entries with the same name and parent (a damaged table), the lower index is found.
s32 ffs_lookup_other(FfsVolumeState* v, u32 parent, const char* name, u32 skip) {
    char buf[kNameMax + 1];
    u32 len = u32(strlen(name));
    u32 h = name_hash(parent, name, len);
    s32 found = -1;
    for (u32 i = v->name_bucket[bucket_of(h)]; i != kNoSlot; i = v->name_next[i]) {
        FfsDirEntry& e = v->dir[i];
        if (i == skip || v->name_hash[i] != h || e.parent != parent || e.name[0] != name[0])
            continue;
        if (found >= 0 && s32(i) > found) continue;
        u32 n = ffs_name_get(v, &e, buf, sizeof buf);
        if (n == len && memcmp(buf, name, len) == 0) found = s32(i);
    }
    return found;
}

s32 ffs_lookup(FfsVolumeState* v, u32 parent, const char* name) {
    return ffs_lookup_other(v, parent, name, kNoSlot);
}

u32 ffs_now();

ErrorCode ffs_resolve(FfsVolumeState* v, const char* path, bool* trailing) {
    if (!path) return kFfsErrName;
    u32 len = u32(strnlen(path, 1024));
    if (len >= 1024) return kFfsErrName;
    *trailing = len > 0 && path[len - 1] == '/';
    while (len > 0 && path[len - 1] == '/')
        len--;
    u32 slash = len;
    while (slash > 0 && path[slash - 1] != '/')
        slash--;
    u32 name_len = len - slash;
    if (name_len > kNameMax - 1) return kFfsErrName;
    u32 dir_len = slash;
    while (dir_len > 0 && path[dir_len - 1] == '/')
        dir_len--;
    if (dir_len > 509) return kFfsErrName;
    memcpy(v->path[1], path + slash, name_len);
    v->path[1][name_len] = 0;
    u32 cur = 0;
    u32 i = 0;
    while (i < dir_len) {
        while (i < dir_len && path[i] == '/')
            i++;
        u32 s = i;
        while (i < dir_len && path[i] != '/')
            i++;
        if (i == s) break;
        if (i - s > kNameMax) return kFfsErrNoEntry;
        memcpy(v->path[0], path + s, i - s);
        v->path[0][i - s] = 0;
        s32 e = ffs_lookup(v, cur, v->path[0]);
        if (e < 0 || !(v->dir[e].flags & kEntDir)) return kFfsErrNoEntry;
        cur = u32(e);
    }
    v->parent = cur;
    return 0;
}

ErrorCode ffs_add_entry(FfsVolumeState* v, u32 parent, const char* name, u8 flags, u32* index) {
    u32 i = 1;
    while (i < v->ndir && v->dir[i].flags != 0)
        i++;
    if (i >= v->ndir) {
        kprintf("%s: \"%.99s\" Too many dirs vi->maxdirentry:%ld \n", "_fs_addentry", name,
                long(v->ndir));
        return kFfsErrNoMeta;
    }
    FfsDirEntry& e = v->dir[i];
    memset(&e, 0, sizeof e);
    e.flags = u8(kEntInUse | flags); // claims the slot before the name takes pieces
    ffs_mark_dir(v, i);
    if (!ffs_name_set(v, &e, name, u32(strlen(name)))) {
        ffs_name_free(v, &e);
        memset(&e, 0, sizeof e);
        kprintf("%s: \"%.99s\" is bad name\n", "_fs_addentry", name);
        return kFfsErrNoMeta;
    }
    e.parent = u16(parent);
    e.first = kChainEnd;
    e.mtime = ffs_now();
    v->dir[parent].mtime = e.mtime;
    ffs_mark_dir(v, i);
    ffs_mark_dir(v, parent);
    ffs_index_add(v, i);
    *index = i;
    return 0;
}

void ffs_free_entry(FfsVolumeState* v, u32 index) {
    FfsDirEntry& e = v->dir[index];
    ffs_index_remove(v, index);
    ffs_name_free(v, &e);
    if (!(e.flags & kEntDir)) ffs_release_committed(v, e.first);
    memset(&e, 0, sizeof e);
    ffs_mark_dir(v, index);
}
