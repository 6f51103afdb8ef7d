// Creating entries: short names for long ones, free slots found (a cluster directory grows),
// long-name and short slots written; directories, moves, deletion through the trash, and
// attributes.
#include <cstring>

#include "ruda/port/block/block.h"
#include "ruda/port/fat/fat_internal.h"
#include "ruda/port/mem/heap.h"

namespace {

u32 trash_counter;

const char* const kReserved[] = {"CON",  "PRN",  "NUL",  "AUX",  "COM1", "COM2", "COM3", "COM4",
                                 "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                 "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

u8 short_char(u16 c) {
    if (c >= 0x61 && c <= 0x7A) return u8(c - 0x20);
    if (c == 0x21 || (c >= 0x23 && c <= 0x29) || c == 0x2D || (c >= 0x30 && c <= 0x39) ||
        (c >= 0x40 && c <= 0x5A) || c == 0x5E || c == 0x5F || c == 0x60 || c == 0x7B || c == 0x7D ||
        c == 0x7E)
        return u8(c);
    return 0x5F;
}

// The 8.3 basis of a long name; its name part's length in *base_length.
void short_basis(const u16* name, u32 length, u8* out, u32* base_length) {
    memset(out, ' ', 11);
    u32 i = 0;
    while (i < length && (name[i] == '.' || name[i] == ' '))
        i++;
    s32 last_dot = -1;
    for (u32 k = i; k < length; k++)
        if (name[k] == '.') last_dot = s32(k);
    u32 n = 0;
    for (u32 k = i; k < length && name[k] != '.' && n < 8; k++)
        if (name[k] != ' ') out[n++] = short_char(name[k]);
    *base_length = n;
    if (last_dot >= s32(i)) {
        u32 e = 0;
        for (u32 k = u32(last_dot) + 1; k < length && e < 3; k++)
            if (name[k] != ' ' && name[k] != '.') out[8 + e++] = short_char(name[k]);
    }
}

bool reserved(const u8* sn) {
    for (const char* r : kReserved) {
        u8 padded[8];
        memset(padded, ' ', 8);
        memcpy(padded, r, strlen(r));
        if (!memcmp(padded, sn, 8)) return true;
    }
    return false;
}

// 1 when a short slot of the directory has these 11 bytes, 0 when none, else an ErrorCode.
u32 short_taken(FatVolume* v, u32 first, const u8* sn) {
    FatSlotPos p;
    fat_slot_start(v, first, &p);
    for (;;) {
        u8* s = block_get(v->device, fat_slot_sector(v, &p), 0);
        if (is_error_ptr(s)) return ptr_word(s);
        const u8* raw = s + p.offset;
        bool end = raw[0] == 0;
        bool same = !end && raw[0] != 0xE5 && raw[11] != kFatAttrLongName && !memcmp(raw, sn, 11);
        block_put(s);
        if (end) return 0;
        if (same) return 1;
        u32 r = fat_slot_next(v, &p);
        if (r == 1) return 0;
        if (r) return r;
    }
}

// A unique short name: the basis itself, else the basis with a numeric tail "~N" that grows
// as needed; no two slots of a directory get the same 11 bytes.
ErrorCode unique_short(FatVolume* v, u32 dir, const u16* name, u32 length, u8* sn) {
    u32 base_length;
    short_basis(name, length, sn, &base_length);
    if (base_length == 0) sn[base_length++] = '_';
    if (reserved(sn)) return kFatBadName;
    u32 r = short_taken(v, dir, sn);
    if (is_error(r)) return r;
    u8 basis[11];
    memcpy(basis, sn, 11);
    for (u32 k = 1; r == 1 && k < 1000000; k++) {
        char tail[8];
        u32 t = 0;
        for (u32 x = k; x; x /= 10)
            tail[t++] = char('0' + x % 10);
        u32 at = base_length < 7 - t ? base_length : 7 - t;
        memcpy(sn, basis, 11);
        memset(sn + at, ' ', 8 - at);
        sn[at] = '~';
        for (u32 d = 0; d < t; d++)
            sn[at + 1 + d] = u8(tail[t - 1 - d]);
        r = short_taken(v, dir, sn);
        if (is_error(r)) return r;
    }
    return r == 1 ? kFatExists : 0;
}

bool bad_name(const u16* name, u32 length) {
    if (length == 0 || length > kFatNameMax) return true;
    bool only_dots = true;
    for (u32 i = 0; i < length; i++) {
        u16 c = name[i];
        if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|')
            return true;
        if (c != '.' && c != ' ') only_dots = false;
    }
    return only_dots;
}

ErrorCode write_slot(FatVolume* v, u32 sector, u32 offset, const u8* raw) {
    u8* s = block_get(v->device, sector, 1);
    if (is_error_ptr(s)) return ptr_word(s);
    memcpy(s + offset, raw, 32);
    return block_put(s);
}

// Adds a zeroed cluster at the end of a cluster directory whose last cluster is last.
ErrorCode grow_directory(FatVolume* v, u32 last) {
    ErrorCode c = fat_alloc_cluster(v);
    if (is_error(c)) return c;
    FatWindow w{};
    ErrorCode e = v->write_entry(v, &w, c, v->end_of_chain);
    if (!e) e = v->write_entry(v, &w, last, c);
    ErrorCode f = fat_window_flush(v, &w);
    if (!e) e = f;
    if (!e) e = fat_zero_sectors(v, fat_cluster_sector(v, c), v->sectors_per_cluster);
    fat_fsinfo_invalidate(v);
    return e;
}

// count consecutive free slots of the directory: their first position.
u32 find_slots(FatVolume* v, u32 first, u32 count, FatSlotPos* out) {
    FatSlotPos p, run{};
    fat_slot_start(v, first, &p);
    u32 have = 0;
    for (;;) {
        u8* s = block_get(v->device, fat_slot_sector(v, &p), 0);
        if (is_error_ptr(s)) return ptr_word(s);
        const u8* raw = s + p.offset;
        bool free_slot = raw[0] == 0xE5 || (raw[0] == 0 && raw[1] == 0);
        block_put(s);
        if (free_slot) {
            if (!have++) run = p;
            if (have == count) {
                *out = run;
                return 0;
            }
        } else {
            have = 0;
        }
        FatSlotPos before = p;
        u32 r = fat_slot_next(v, &p);
        if (r == 1) {
            if (p.start == 0 && v->width != 32) return kFatFull;
            if (ErrorCode e = grow_directory(v, before.cluster)) return e;
            r = fat_slot_next(v, &p);
        }
        if (r) return r;
    }
}

void put_time(u8* raw, u32 at_time, u32 at_date) {
    u16 date, time;
    fat_time_now(&date, &time);
    fat_put16(raw + at_time, time);
    fat_put16(raw + at_date, date);
}

void short_slot(FatVolume* v, u8* raw, const u8* sn, u8 attributes, u32 cluster, u32 size) {
    memset(raw, 0, 32);
    memcpy(raw, sn, 11);
    raw[11] = attributes;
    put_time(raw, 14, 16);
    put_time(raw, 22, 24);
    fat_put16(raw + 20, v->width == 32 ? cluster >> 16 : 0);
    fat_put16(raw + 26, cluster & 0xFFFF);
    fat_put32(raw + 28, size);
}

// Creation under the volume lock: the new entry (linked into the open list when asked, with a
// reference for the caller), or an ErrorCode. An existing entry of the name is kFatExists, except
// renaming, the entry being renamed itself (a new case of the same name).
FatEntry* create_locked(FatEntry* d, const u16* name, u32 length, u8 attributes, u32 cluster,
                        u32 size, bool link, const FatEntry* renaming = nullptr) {
    FatVolume* v = d->volume;
    if (!(d->attributes & kFatAttrDirectory)) return word_ptr<FatEntry>(kFatNotDirectory);
    if (bad_name(name, length)) return word_ptr<FatEntry>(kFatBadName);
    FatEntry* found = fat_find_in(d, name, length);
    if (!is_error_ptr(found)) {
        bool itself = renaming && found->short_sector == renaming->short_sector &&
                      found->short_offset == renaming->short_offset;
        fat_entry_release_locked(found);
        if (!itself) return word_ptr<FatEntry>(kFatExists);
    } else if (ptr_word(found) != kFatNotFound) {
        return found;
    }
    u8 sn[11];
    if (ErrorCode e = unique_short(v, d->first_cluster, name, length, sn))
        return word_ptr<FatEntry>(e);
    u8 sum = fat_name_checksum(sn);
    u32 pieces = (length + 12) / 13;
    FatSlotPos p;
    if (ErrorCode e = find_slots(v, d->first_cluster, pieces + 1, &p)) return word_ptr<FatEntry>(e);
    FatEntry* e = static_cast<FatEntry*>(emallocz(sizeof(FatEntry)));
    if (is_error_ptr(e)) return e;
    e->volume = v;
    e->lfn_cluster = p.cluster;
    e->lfn_sector = u16(p.sector_index);
    e->lfn_offset = u16(p.offset);
    static const u8 kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    ErrorCode err = 0;
    for (u32 seq = pieces; seq >= 1 && !err; seq--) {
        u8 raw[32] = {};
        raw[0] = u8(seq | (seq == pieces ? 0x40 : 0));
        raw[11] = kFatAttrLongName;
        raw[13] = sum;
        for (u32 i = 0; i < 13; i++) {
            u32 at = (seq - 1) * 13 + i;
            u16 unit = at < length ? name[at] : at == length ? 0 : 0xFFFF;
            fat_put16(raw + kAt[i], unit);
        }
        err = write_slot(v, fat_slot_sector(v, &p), p.offset, raw);
        if (!err) {
            u32 r = fat_slot_next(v, &p);
            if (r) err = r == 1 ? kFatMountFailed : r;
        }
    }
    u8 raw[32];
    short_slot(v, raw, sn, attributes, cluster, size);
    if (!err) err = write_slot(v, fat_slot_sector(v, &p), p.offset, raw);
    fat_fsinfo_invalidate(v);
    if (err) {
        efree(e);
        return word_ptr<FatEntry>(err);
    }
    e->short_sector = fat_slot_sector(v, &p);
    e->short_offset = p.offset;
    e->first_cluster = cluster;
    e->size = size;
    e->attributes = attributes;
    e->write_time = u16(fat_get16(raw + 22));
    e->write_date = u16(fat_get16(raw + 24));
    memcpy(e->name, name, length * 2);
    e->name[length] = 0;
    e->name_length = u16(length);
    e->refs = 1;
    if (link) fat_entry_link(e);
    return e;
}

// Points a directory's ".." slot at parent_cluster.
ErrorCode set_dotdot(FatVolume* v, u32 dir_cluster, u32 parent_cluster) {
    u8* s = block_get(v->device, fat_cluster_sector(v, dir_cluster), 1);
    if (is_error_ptr(s)) return ptr_word(s);
    fat_put16(s + 32 + 20, v->width == 32 ? parent_cluster >> 16 : 0);
    fat_put16(s + 32 + 26, parent_cluster & 0xFFFF);
    return block_put(s);
}

bool is_root(FatEntry* e) {
    return e->short_sector == 0;
}

u32 dir_ref(FatEntry* d) {
    return is_root(d) ? 0 : d->first_cluster;
}

// True when directory d is dir or lies below it (following ".." upward).
bool inside(FatVolume* v, FatEntry* d, FatEntry* dir) {
    if (d == dir) return true;
    u32 c = dir_ref(d);
    for (u32 steps = 0; c && steps <= v->cluster_count; steps++) {
        if (c == dir->first_cluster) return true;
        if (v->width == 32 && c == v->root_cluster) return false;
        u8* s = block_get(v->device, fat_cluster_sector(v, c), 0);
        if (is_error_ptr(s)) return true;
        c = fat_item_cluster(v, s + 32);
        block_put(s);
    }
    return false;
}

FatEntry* move_locked(FatEntry* d, const u16* name, u32 length, FatEntry* e) {
    FatVolume* v = e->volume;
    if (d->volume != v || is_root(e)) return word_ptr<FatEntry>(kFatInvalid);
    if ((e->attributes & kFatAttrDirectory) && inside(v, d, e))
        return word_ptr<FatEntry>(kFatInvalid);
    FatEntry* t =
        create_locked(d, name, length, e->attributes, e->first_cluster, e->size, false, e);
    if (is_error_ptr(t)) return t;
    FatEntry old = *e;
    e->lfn_cluster = t->lfn_cluster;
    e->lfn_sector = t->lfn_sector;
    e->lfn_offset = t->lfn_offset;
    e->short_sector = t->short_sector;
    e->short_offset = t->short_offset;
    e->dot = 0;
    memcpy(e->name, t->name, sizeof e->name);
    e->name_length = t->name_length;
    efree(t);
    ErrorCode err = fat_dirent_write(e);
    if (!err && (e->attributes & kFatAttrDirectory) && e->first_cluster)
        err = set_dotdot(v, e->first_cluster, dir_ref(d));
    ErrorCode erase = fat_dirent_erase(&old);
    if (!err) err = erase;
    return err ? word_ptr<FatEntry>(err) : e;
}

} // namespace

FatEntry* fat_create(FatEntry* d, const u16* name, u32 length) {
    if (!d) return word_ptr<FatEntry>(kFatInvalid);
    FatVolume* v = d->volume;
    if (ErrorCode e = fat_vol_lock(v)) return word_ptr<FatEntry>(e);
    FatEntry* r = create_locked(d, name, length, kFatAttrArchive, 0, 0, true);
    lock_release(&v->lock);
    return r;
}

FatEntry* fat_mkdir(FatEntry* d, const u16* name, u32 length) {
    if (!d) return word_ptr<FatEntry>(kFatInvalid);
    FatVolume* v = d->volume;
    if (ErrorCode e = fat_vol_lock(v)) return word_ptr<FatEntry>(e);
    FatEntry* r;
    ErrorCode c = bad_name(name, length) ? kFatBadName : fat_alloc_cluster(v);
    if (is_error(c)) {
        r = word_ptr<FatEntry>(c);
    } else {
        fat_fsinfo_invalidate(v);
        ErrorCode err = v->write_entry(v, nullptr, c, v->end_of_chain);
        u8 first[512] = {};
        u8 dot[11], dotdot[11];
        memset(dot, ' ', 11);
        memset(dotdot, ' ', 11);
        dot[0] = dotdot[0] = dotdot[1] = '.';
        short_slot(v, first, dot, kFatAttrDirectory, c, 0);
        short_slot(v, first + 32, dotdot, kFatAttrDirectory, dir_ref(d), 0);
        if (!err) err = block_write(v->device, fat_cluster_sector(v, c), first);
        if (!err && v->sectors_per_cluster > 1)
            err = fat_zero_sectors(v, fat_cluster_sector(v, c) + 1, v->sectors_per_cluster - 1);
        r = err ? word_ptr<FatEntry>(err)
                : create_locked(d, name, length, kFatAttrDirectory, c, 0, true);
        if (is_error_ptr(r)) fat_free_cluster(v, nullptr, c);
    }
    lock_release(&v->lock);
    return r;
}

FatEntry* fat_move(FatEntry* d, const u16* name, u32 length, FatEntry* e) {
    if (!d || !e) return word_ptr<FatEntry>(kFatInvalid);
    FatVolume* v = e->volume;
    if (ErrorCode err = fat_vol_lock(v)) return word_ptr<FatEntry>(err);
    FatEntry* r = move_locked(d, name, length, e);
    lock_release(&v->lock);
    return r;
}

ErrorCode fat_set_attr(FatEntry* e, u8 attributes) {
    FatVolume* v = e->volume;
    if (is_root(e) || e->dot) return kFatInvalid;
    if (ErrorCode err = fat_vol_lock(v)) return err;
    e->attributes = u8((attributes & ~0x18) | (e->attributes & 0x18));
    ErrorCode rc = fat_dirent_write(e);
    lock_release(&v->lock);
    return rc;
}

ErrorCode fat_set_write_time(FatEntry* e, u16 date, u16 time) {
    FatVolume* v = e->volume;
    if (is_root(e) || e->dot) return kFatInvalid;
    if (ErrorCode err = fat_vol_lock(v)) return err;
    e->write_date = date;
    e->write_time = time;
    ErrorCode rc = fat_dirent_store(e);
    lock_release(&v->lock);
    return rc;
}

namespace {

// Only deleted slots and dot entries before the end mark.
u32 directory_empty(FatVolume* v, u32 first) {
    FatSlotPos p;
    fat_slot_start(v, first, &p);
    for (;;) {
        u8* s = block_get(v->device, fat_slot_sector(v, &p), 0);
        if (is_error_ptr(s)) return ptr_word(s);
        u8 c = s[p.offset];
        block_put(s);
        if (c == 0) return 1;
        if (c != 0xE5 && c != '.') return 0;
        u32 r = fat_slot_next(v, &p);
        if (r == 1) return 1;
        if (r) return r;
    }
}

} // namespace

ErrorCode fat_remove(FatEntry* e) {
    FatVolume* v = e->volume;
    if (is_root(e) || e->dot) return kFatNotEmpty;
    static const u16 kTrash[] = {'t', 'r', 'a', 's', 'h'};
    FatEntry* root = fat_root(v);
    if (is_error_ptr(root)) return ptr_word(root);
    FatEntry* trash = fat_lookup(root, kTrash, 5);
    if (is_error_ptr(trash) && ptr_word(trash) == kFatNotFound) {
        trash = fat_mkdir(root, kTrash, 5);
        if (!is_error_ptr(trash)) fat_set_attr(trash, kFatAttrDirectory | kFatAttrHidden);
    }
    fat_entry_put(root);
    if (is_error_ptr(trash)) return ptr_word(trash);
    ErrorCode rc = fat_vol_lock(v);
    if (!rc) {
        if (e->attributes & kFatAttrDirectory) {
            u32 empty = e->first_cluster ? directory_empty(v, e->first_cluster) : 0;
            if (e == trash || empty != 1) rc = is_error(empty) ? empty : kFatNotEmpty;
        }
        if (!rc && !e->deleted) {
            e->deleted = 1;
            rc = kFatExists;
            for (u32 tries = 0; tries < 1000 && rc == kFatExists; tries++) {
                u16 name[11] = {'d', 'e', 'l', 'e', 't', 'e', 'd', '.'};
                name[8] = u16('0' + trash_counter / 100);
                name[9] = u16('0' + trash_counter / 10 % 10);
                name[10] = u16('0' + trash_counter % 10);
                FatEntry* r = move_locked(trash, name, 11, e);
                rc = is_error_ptr(r) ? ptr_word(r) : 0;
                if (rc == kFatExists) trash_counter = (trash_counter + 1) % 1000;
            }
            if (rc) e->deleted = 0;
        }
        lock_release(&v->lock);
    }
    fat_entry_put(trash);
    return rc;
}
