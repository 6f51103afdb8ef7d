// Open files: the open rules, reads and writes through the sector cache (whole sectors straight
// to and from the caller's buffer, in runs across clusters that follow on the medium), seeking,
// lengths and closing. An open file's clusters come from its chain table; a writer's new links
// and its directory entry reach the medium at close, so a medium that goes before then still
// holds the file as it was. Without a table (a directory handle) the chain is walked in the FAT.
#include <cstring>

#include "ruda/port/block/block.h"
#include "ruda/port/fat/fat_internal.h"
#include "ruda/port/mem/heap.h"

namespace {

u32 cluster_bytes(FatVolume* v) {
    return v->sectors_per_cluster * 512;
}

// The cluster at index in the file's chain (0 when the chain is shorter), kept in the handle.
// FAT sectors are read through the caller's window when it has one.
u32 cluster_at(FatFile* f, u32 index, u32* out, FatWindow* w = nullptr) {
    FatVolume* v = f->entry->volume;
    if (f->entry->chain) {
        *out = fat_chain_cluster(f->entry, index, &f->cursor);
        f->cluster = *out;
        f->cluster_index = index;
        return 0;
    }
    if (!f->cluster || index < f->cluster_index) {
        f->cluster = f->entry->first_cluster;
        f->cluster_index = 0;
    }
    if (!fat_cluster_valid(v, f->cluster)) {
        f->cluster = 0;
        *out = 0;
        return 0;
    }
    while (f->cluster_index < index) {
        u32 next = v->read_entry(v, w, f->cluster);
        if (is_error(next)) return next;
        if (!fat_cluster_valid(v, next) || next == v->bad_mark) {
            *out = 0;
            return 0;
        }
        f->cluster = next;
        f->cluster_index++;
    }
    *out = f->cluster;
    return 0;
}

// The cluster at index, allocated and linked when the chain ends just before it.
u32 cluster_for_write(FatFile* f, u32 index, FatWindow* w, u32* out) {
    FatVolume* v = f->entry->volume;
    if (u32 e = cluster_at(f, index, out, w)) return e;
    if (*out) return 0;
    if (FatEntry* e = f->entry; e->chain) {
        if (index != fat_chain_clusters(e)) return kFatMountFailed;
        ErrorCode c = fat_alloc_cluster(v);
        if (is_error(c)) return c;
        if (ErrorCode err = fat_chain_append(e, c)) {
            fat_free_cluster(v, w, c);
            return err;
        }
        f->cluster = c;
        f->cluster_index = index;
        *out = c;
        return 0;
    }
    bool first = f->entry->first_cluster == 0;
    if (!first && f->cluster_index + 1 != index) return kFatMountFailed;
    ErrorCode c = fat_alloc_cluster(v);
    if (is_error(c)) return c;
    ErrorCode e = v->write_entry(v, w, c, v->end_of_chain);
    if (!e && !first) e = v->write_entry(v, w, f->cluster, c);
    if (e) {
        fat_free_cluster(v, w, c);
        return e;
    }
    if (first) f->entry->first_cluster = c;
    f->cluster = c;
    f->cluster_index = index;
    *out = c;
    return 0;
}

s32 write_locked(FatFile* f, const u8* in, u32 count) {
    FatEntry* e = f->entry;
    FatVolume* v = e->volume;
    u32 cb = cluster_bytes(v);
    FatWindow w{};
    u32 done = 0;
    ErrorCode err = 0;
    while (done < count) {
        u32 pos = f->position, c;
        if ((err = cluster_for_write(f, pos / cb, &w, &c))) break;
        u32 in_cluster = pos % cb, byte = pos % 512;
        u32 sector = fat_cluster_sector(v, c) + in_cluster / 512;
        u32 left = count - done, n;
        if (byte == 0 && left >= 512) {
            u32 sectors = ((cb - in_cluster) < left ? cb - in_cluster : left) / 512;
            // The run goes on into the next clusters while they follow on the medium (an
            // allocation that fails or lands elsewhere ends it; the next piece meets it).
            for (u32 index = pos / cb, last = c;;) {
                u32 ran = in_cluster + sectors * 512, rest = left - sectors * 512, next;
                if (ran % cb || rest < 512 || cluster_for_write(f, index + 1, &w, &next) ||
                    next != last + 1)
                    break;
                index++;
                last = next;
                sectors += (rest < cb ? rest : cb) / 512;
            }
            if ((err = block_write_n(v->device, sector, sectors, in + done))) break;
            n = sectors * 512;
        } else {
            n = 512 - byte < left ? 512 - byte : left;
            if (pos - byte < e->size) {
                u8* s = block_get(v->device, sector, 1);
                if (is_error_ptr(s)) {
                    err = ptr_word(s);
                    break;
                }
                memcpy(s + byte, in + done, n);
                if ((err = block_put(s))) break;
            } else {
                // No file data in this sector yet: the rest of it is zeros. The sector stays
                // in the cache, so the write that goes on in it reads nothing.
                u8* s = block_get_blank(v->device, sector);
                if (ptr_word(s) == kBlockNoBuffer) { // every buffer held: straight to the medium
                    u8 fresh[512] = {};
                    memcpy(fresh + byte, in + done, n);
                    if ((err = block_write(v->device, sector, fresh))) break;
                } else if (is_error_ptr(s)) {
                    err = ptr_word(s);
                    break;
                } else {
                    memcpy(s + byte, in + done, n);
                    if ((err = block_put(s))) break;
                }
            }
        }
        done += n;
        f->position += n;
        if (f->position > e->size) e->size = f->position;
    }
    ErrorCode flushed = fat_window_flush(v, &w);
    if (!err) err = flushed;
    if (!e->chain) {
        ErrorCode dirent = fat_dirent_write(e);
        if (!err) err = dirent;
    }
    if (err && !done) return s32(err);
    return s32(done);
}

// Zeros from the end of the file up to position (write handles only).
ErrorCode extend_locked(FatFile* f, u32 position) {
    FatEntry* e = f->entry;
    FatVolume* v = e->volume;
    if (u64(v->sectors_per_cluster) * v->free_count < (u64(position) - e->size) / 512)
        return kFatFull;
    static const u8 zero[4096] = {};
    f->position = e->size;
    while (f->position < position) {
        u32 n = position - f->position < 4096 ? position - f->position : 4096;
        s32 r = write_locked(f, zero, n);
        if (r < 0) return u32(r);
        if (r == 0) return kFatFull;
    }
    return 0;
}

// Takes the handle's lock and its volume's; 0, or the error (nothing held then).
ErrorCode enter(FatFile* f) {
    lock_acquire(&f->lock);
    if (!f->mode) {
        lock_release(&f->lock);
        return kFatNotOpen;
    }
    if (ErrorCode e = fat_vol_lock(f->entry->volume)) {
        lock_release(&f->lock);
        return e;
    }
    return 0;
}

void leave(FatFile* f) {
    lock_release(&f->entry->volume->lock);
    lock_release(&f->lock);
}

} // namespace

FatFile* fat_entry_open(FatEntry* e, u32 mode) {
    if (e->attributes & kFatAttrDirectory) return word_ptr<FatFile>(kFatIsDirectory);
    bool write = mode & kFatWrite;
    if (write && (e->attributes & kFatAttrReadOnly)) return word_ptr<FatFile>(kFatNoWrite);
    if (e->deleted) return word_ptr<FatFile>(kFatNotFound);
    FatVolume* v = e->volume;
    FatFile* f = static_cast<FatFile*>(emallocz(sizeof(FatFile)));
    if (is_error_ptr(f)) return f;
    if (ErrorCode err = fat_vol_lock(v)) {
        efree(f);
        return word_ptr<FatFile>(err);
    }
    ErrorCode err = 0;
    if (e->open_state < 0 || (write && e->open_state != 0)) err = kFatNoWrite;
    if (!err && !e->chain && (write || fat_cluster_valid(v, e->first_cluster)))
        err = fat_chain_build(e);
    if (!err) {
        e->open_state = write ? -1 : s16(e->open_state + 1);
        e->refs++;
    }
    lock_release(&v->lock);
    if (err) {
        efree(f);
        return word_ptr<FatFile>(err);
    }
    f->entry = e;
    f->mode = u16(write ? kFatWrite | (mode & kFatRead) : kFatRead);
    f->refs = 1;
    return f;
}

s32 fat_read(FatFile* f, void* buffer, s32 count) {
    if (ErrorCode e = enter(f)) return s32(e);
    FatEntry* e = f->entry;
    FatVolume* v = e->volume;
    s32 rc;
    if (count <= 0) {
        rc = 0;
    } else if (f->position >= e->size) {
        rc = -1;
    } else {
        u32 want = e->size - f->position < u32(count) ? e->size - f->position : u32(count);
        u8* out = static_cast<u8*>(buffer);
        u32 cb = cluster_bytes(v), done = 0;
        ErrorCode err = 0;
        while (done < want) {
            u32 pos = f->position, c;
            if ((err = cluster_at(f, pos / cb, &c))) break;
            if (!c) {
                err = kFatMountFailed; // the chain ends before the size
                break;
            }
            u32 in_cluster = pos % cb, byte = pos % 512;
            u32 sector = fat_cluster_sector(v, c) + in_cluster / 512;
            u32 left = want - done, n;
            if (byte == 0 && left >= 512 && !(uptr(out + done) & 1)) {
                u32 sectors = ((cb - in_cluster) < left ? cb - in_cluster : left) / 512;
                // On into the next clusters while they follow on the medium.
                for (u32 index = pos / cb, last = c;;) {
                    u32 ran = in_cluster + sectors * 512, rest = left - sectors * 512, next;
                    if (ran % cb || rest < 512 || cluster_at(f, index + 1, &next) ||
                        next != last + 1)
                        break;
                    index++;
                    last = next;
                    sectors += (rest < cb ? rest : cb) / 512;
                }
                ErrorCode r = block_read_n(v->device, sector, sectors, out + done);
                if (r > 1) {
                    err = r;
                    break;
                }
                n = sectors * 512;
            } else {
                n = 512 - byte < left ? 512 - byte : left;
                u8* s = block_get(v->device, sector, 0);
                if (is_error_ptr(s)) {
                    err = ptr_word(s);
                    break;
                }
                memcpy(out + done, s + byte, n);
                block_put(s);
            }
            done += n;
            f->position += n;
        }
        rc = err && !done ? s32(err) : s32(done);
    }
    leave(f);
    return rc;
}

s32 fat_write(FatFile* f, const void* buffer, s32 count) {
    if (ErrorCode e = enter(f)) return s32(e);
    s32 rc = !(f->mode & kFatWrite) ? s32(kFatNoWrite)
             : count <= 0           ? 0
                                    : write_locked(f, static_cast<const u8*>(buffer), u32(count));
    leave(f);
    return rc;
}

s32 fat_seek(FatFile* f, s32 position) {
    if (ErrorCode e = enter(f)) return s32(e);
    s32 rc = position;
    if (position < 0) {
        rc = s32(kFatInvalid);
    } else if (u32(position) <= f->entry->size) {
        f->position = u32(position);
    } else if (!(f->mode & kFatWrite)) {
        rc = s32(kFatNotPermitted); // a read handle never grows the file
    } else if (ErrorCode e = extend_locked(f, u32(position))) {
        rc = s32(e);
    }
    leave(f);
    return rc;
}

s32 fat_skip(FatFile* f, s32 count) {
    s32 at = fat_tell(f);
    if (at < 0 || count <= 0) return at < 0 ? at : 0;
    s32 left = fat_available(f);
    if (left < 0) return left;
    s32 n = count < left ? count : left;
    s32 r = fat_seek(f, at + n);
    return r < 0 ? r : n;
}

s32 fat_tell(FatFile* f) {
    return f->mode ? s32(f->position) : s32(kFatNotOpen);
}

s32 fat_available(FatFile* f) {
    if (!f->mode) return s32(kFatNotOpen);
    if (f->entry->attributes & kFatAttrDirectory) return 0;
    return s32(f->entry->size - (f->position < f->entry->size ? f->position : f->entry->size));
}

s32 fat_size(FatFile* f) {
    if (!f->mode) return s32(kFatNotOpen);
    return f->entry->attributes & kFatAttrDirectory ? 0 : s32(f->entry->size);
}

ErrorCode fat_set_length(FatFile* f, s32 length) {
    if (ErrorCode e = enter(f)) return e;
    FatEntry* e = f->entry;
    FatVolume* v = e->volume;
    ErrorCode rc = 0;
    if (!(f->mode & kFatWrite) || length < 0) {
        rc = length < 0 ? kFatInvalid : kFatNotPermitted;
    } else if (u32(length) > e->size) {
        u32 keep = f->position;
        rc = extend_locked(f, u32(length));
        f->position = keep;
    } else if (u32(length) < e->size) {
        u32 cb = cluster_bytes(v);
        u32 keep = (u32(length) + cb - 1) / cb;
        FatWindow w{};
        // The FAT first holds the whole chain, so the cut leaves a consistent medium.
        if (e->chain) rc = fat_chain_write_links(v, &w, e);
        if (rc) {
        } else if (keep == 0) {
            rc = fat_free_chain(v, &w, e->first_cluster);
            e->first_cluster = 0;
        } else {
            u32 last;
            rc = cluster_at(f, keep - 1, &last, &w);
            if (!rc && last) {
                u32 rest = v->read_entry(v, &w, last);
                if (is_error(rest)) rc = rest;
                if (!rc && !fat_chain_end(v, rest)) {
                    rc = v->write_entry(v, &w, last, v->end_of_chain);
                    if (!rc) rc = fat_free_chain(v, &w, rest);
                }
            }
        }
        ErrorCode flushed = fat_window_flush(v, &w);
        if (!rc) rc = flushed;
        e->size = u32(length);
        ErrorCode d = fat_dirent_write(e);
        if (!rc) rc = d;
        if (e->chain) {
            fat_chain_free(e);
            ErrorCode built = fat_chain_build(e); // without a table the FAT serves
            if (!rc) rc = built;
        }
        f->cluster = 0;
        f->cursor = {};
        if (f->position > u32(length)) f->position = u32(length);
    }
    leave(f);
    return rc;
}

ErrorCode fat_file_close(FatFile* f) {
    lock_acquire(&f->lock);
    if (!f->mode) {
        lock_release(&f->lock);
        return kFatNotOpen;
    }
    FatEntry* e = f->entry;
    FatVolume* v = e->volume;
    lock_acquire(&v->lock);
    ErrorCode rc = 0;
    if (!(e->attributes & kFatAttrDirectory)) {
        if (e->open_state < 0) {
            if (e->chain && v->device) {
                FatWindow w{};
                rc = fat_chain_write_links(v, &w, e);
                ErrorCode flushed = fat_window_flush(v, &w);
                if (!rc) rc = flushed;
                ErrorCode d = fat_dirent_write(e);
                if (!rc) rc = d;
            }
            e->open_state = 0;
        } else if (e->open_state > 0) {
            e->open_state--;
        }
        if (e->open_state == 0) fat_chain_free(e);
    }
    f->mode = 0;
    f->cursor = {};
    lock_release(&v->lock);
    lock_release(&f->lock);
    fat_entry_put(e);
    return rc;
}

ErrorCode fat_file_dup(FatFile* f, u32 for_writing) {
    lock_acquire(&f->lock);
    ErrorCode rc = !f->mode ? kFatNotOpen : for_writing && !(f->mode & kFatWrite) ? kFatNoWrite : 0;
    if (!rc) f->refs++;
    lock_release(&f->lock);
    return rc;
}

void fat_file_release(FatFile* f) {
    lock_acquire(&f->lock);
    u32 left = --f->refs;
    lock_release(&f->lock);
    if (left) return;
    if (f->mode) fat_file_close(f);
    efree(f);
}
