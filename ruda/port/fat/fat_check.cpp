// The consistency check of every mount: the directory tree walked breadth-first with a map of
// the clusters it references, file chains repaired to their sizes, lost clusters freed, the
// free map built, FSInfo corrected and the clean flag kept.
#include <cstring>

#include "ruda/port/block/block.h"
#include "ruda/port/fat/fat_internal.h"
#include "ruda/port/mem/heap.h"

namespace {

enum : u8 { kRefDir = 0x10, kRefFile = 0x21 };

struct QueueItem {
    u32 cluster; // 0: the FAT12/16 root area
    u32 parent;
    u32 path_length;
};

struct Checker {
    FatVolume* v;
    u8* refs;
    QueueItem* queue;
    u32 queue_size, queue_head, queue_tail;
    u32 warnings;
    bool error;
    bool labelled;
};

LockWord checker_lock;

void warn(Checker* c) {
    if (++c->warnings > 11) c->error = true;
}

bool enqueue(Checker* c, QueueItem item) {
    if (c->queue_tail == c->queue_size) {
        u32 n = c->queue_size + 256;
        QueueItem* q = static_cast<QueueItem*>(erealloc(c->queue, n * sizeof(QueueItem)));
        if (is_error_ptr(q)) return false;
        c->queue = q;
        c->queue_size = n;
    }
    c->queue[c->queue_tail++] = item;
    return true;
}

// Writes the short entry at (sector, offset) with a new first cluster and size.
void rewrite_entry(Checker* c, u32 sector, u32 offset, u32 cluster, u32 size) {
    u8* s = block_get(c->v->device, sector, 1);
    if (is_error_ptr(s)) {
        c->error = true;
        return;
    }
    fat_put16(s + offset + 20, c->v->width == 32 ? cluster >> 16 : 0);
    fat_put16(s + offset + 26, cluster & 0xFFFF);
    fat_put32(s + offset + 28, size);
    if (block_put(s)) c->error = true;
}

// Follows a file's chain for its size. Broken or over-long chains are cut at the last good
// cluster and the size reduced to what the chain holds; a cluster that another file or
// directory uses as well fails the check.
void check_file(Checker* c, const FatDirItem* item) {
    FatVolume* v = c->v;
    u32 size = fat_get32(item->raw + 28);
    u32 first = fat_item_cluster(v, item->raw);
    u32 cluster_bytes = v->sectors_per_cluster * 512;
    if (size == 0) {
        if (first) {
            // A cluster with no length would be freed below while the entry still names it.
            warn(c);
            rewrite_entry(c, item->sector, item->offset, 0, 0);
        }
        return;
    }
    if (!fat_cluster_valid(v, first)) {
        warn(c); // a damaged first cluster cannot be repaired
        rewrite_entry(c, item->sector, item->offset, 0, 0);
        return;
    }
    u32 need = u32((u64(size) + cluster_bytes - 1) / cluster_bytes);
    u32 cl = first, held = 0;
    bool cut = false;
    for (;;) {
        if (c->refs[cl]) {
            c->error = true; // cross-linked
            return;
        }
        c->refs[cl] = kRefFile;
        held++;
        u32 next = v->read_entry(v, nullptr, cl);
        if (is_error(next)) {
            c->error = true;
            return;
        }
        if (held == need) {
            if (!fat_chain_end(v, next)) {
                cut = true; // longer than the size
                if (v->write_entry(v, nullptr, cl, v->end_of_chain)) c->error = true;
            }
            break;
        }
        if (fat_chain_end(v, next) || !fat_cluster_valid(v, next) || next == v->bad_mark) {
            cut = true;
            if (v->write_entry(v, nullptr, cl, v->end_of_chain)) c->error = true;
            break;
        }
        cl = next;
    }
    if (cut) warn(c);
    if (held < need) rewrite_entry(c, item->sector, item->offset, first, held * cluster_bytes);
}

// Behind a directory's end mark at p: a non-empty entry in the rest of the mark's cluster (or of
// the root area) is one warning, and so are clusters of the chain after the mark's cluster.
void check_after_end(Checker* c, FatSlotPos p, u32 last_cluster) {
    FatVolume* v = c->v;
    if (p.offset >= 512) return; // the chain ended without an end mark
    u8 first;
    {
        u8* s = block_get(v->device, fat_slot_sector(v, &p), 0);
        if (is_error_ptr(s)) {
            c->error = true;
            return;
        }
        first = s[p.offset];
        block_put(s);
    }
    if (first != 0) return;
    u32 mark_cluster = p.cluster;
    for (;;) {
        u32 r = fat_slot_next(v, &p);
        if (r == 1 || p.cluster != mark_cluster) break;
        if (r) {
            c->error = true;
            return;
        }
        u8* s = block_get(v->device, fat_slot_sector(v, &p), 0);
        if (is_error_ptr(s)) {
            c->error = true;
            return;
        }
        bool used = false;
        for (u32 i = 0; i < 32; i++)
            used |= s[p.offset + i] != 0;
        block_put(s);
        if (used) {
            warn(c); // a non-empty entry after the end of the directory
            break;
        }
    }
    if (p.start && mark_cluster != last_cluster) warn(c); // more clusters after the end
}

// One directory of the queue: its chain marked, its entries checked.
void check_directory(Checker* c, QueueItem dir) {
    FatVolume* v = c->v;
    bool root = dir.cluster == 0 || (v->width == 32 && dir.cluster == v->root_cluster);
    u32 last_cluster = 0;
    if (dir.cluster) {
        u32 cl = dir.cluster;
        for (;;) {
            if (!fat_cluster_valid(v, cl) || c->refs[cl]) {
                c->error = true; // beyond the volume, a loop, or shared with a file
                return;
            }
            c->refs[cl] = kRefDir;
            u32 next = v->read_entry(v, nullptr, cl);
            if (is_error(next)) {
                c->error = true;
                return;
            }
            if (fat_chain_end(v, next)) break;
            cl = next;
        }
        last_cluster = cl;
    }
    FatSlotPos p;
    fat_slot_start(v, dir.cluster, &p);
    bool started = false;
    FatDirItem item;
    for (;;) {
        u32 r = fat_dir_next(v, &p, &started, &item);
        if (r == 1) {
            check_after_end(c, p, last_cluster);
            break;
        }
        if (r) {
            c->error = true;
            return;
        }
        const u8* e = item.raw;
        u8 attr = e[11];
        for (u32 w = 0; w < item.lfn_warnings; w++)
            warn(c);
        if (item.lfn_error) c->error = true;
        if (attr >= 64) continue;
        if ((attr & 0x18) == 0x18) {
            c->error = true;
            continue;
        }
        if (attr & kFatAttrLabel) {
            if (!root || fat_item_cluster(v, e) || c->labelled) c->error = true;
            c->labelled = true;
            continue;
        }
        if (item.name_length > kFatNameMax || dir.path_length + item.name_length > 259) warn(c);
        bool dot = e[0] == '.' && (e[1] == ' ' || (e[1] == '.' && e[2] == ' '));
        if (dot) {
            u32 want = e[1] == '.' ? dir.parent : (root ? 0 : dir.cluster);
            if (fat_item_cluster(v, e) != want && !root) {
                warn(c);
                rewrite_entry(c, item.sector, item.offset, want, 0);
            }
            continue;
        }
        if (attr & kFatAttrDirectory) {
            u32 sub = fat_item_cluster(v, e);
            if (!fat_cluster_valid(v, sub)) {
                c->error = true;
                continue;
            }
            if (!enqueue(c,
                         {sub, root ? 0 : dir.cluster, dir.path_length + item.name_length + 1u})) {
                c->error = true;
                return;
            }
            continue;
        }
        check_file(c, &item);
        if (c->error) return;
    }
}

// The FAT in pieces of 12 sectors: lost clusters freed in both copies, the free map built.
void scan_fat(Checker* c, bool* unclean) {
    FatVolume* v = c->v;
    constexpr u32 kPiece = 12;
    static u8 active[kPiece * 512], mirror[kPiece * 512];
    u32 per_piece = kPiece * 512 * 8 / v->width;
    u32 last = v->cluster_count + 2;
    FatWindow w{};
    for (u32 piece = 0; piece * per_piece < last && !c->error; piece++) {
        u32 sector = piece * kPiece;
        u32 n = v->sectors_per_fat - sector < kPiece ? v->sectors_per_fat - sector : kPiece;
        if (ErrorCode e = fat_window_flush(v, &w)) {
            (void)e;
            c->error = true;
            break;
        }
        if (block_read_n(v->device, v->fat_active + sector, n, active) > 1 ||
            (v->fat_mirror && block_read_n(v->device, v->fat_mirror + sector, n, mirror) > 1)) {
            c->error = true;
            break;
        }
        if (v->fat_mirror && memcmp(active, mirror, 512)) warn(c);
        if (piece == 0 && v->width != 12) {
            u32 bit = v->width == 16 ? 0x80 : 0x08, at = v->width == 16 ? 3 : 7;
            if (!(active[at] & bit) || (v->fat_mirror && !(mirror[at] & bit))) *unclean = true;
        }
        u32 base = piece * per_piece;
        for (u32 i = 0; i < per_piece && base + i < last; i++) {
            u32 cl = base + i;
            if (cl < 2) continue;
            u32 value;
            if (v->width == 12) {
                u32 at = i + i / 2;
                u32 x = active[at] | u32(active[at + 1]) << 8;
                value = cl & 1 ? x >> 4 : x & 0xFFF;
            } else if (v->width == 16) {
                value = fat_get16(active + 2 * i);
            } else {
                value = fat_get32(active + 4 * i) & 0x0FFFFFFF;
            }
            bool used = c->refs[cl];
            if (value && !used && value != v->bad_mark) {
                if (v->write_entry(v, &w, cl, 0)) {
                    c->error = true;
                    break;
                }
                value = 0;
            }
            if (value == 0) {
                if (used) {
                    // Referenced yet free: it must never be handed out again.
                    c->error = true;
                    break;
                }
                v->free_map[(cl - 2) / 32] |= 1u << ((cl - 2) % 32);
                if (!v->free_count++) v->first_free = cl;
            }
        }
    }
    if (fat_window_flush(v, &w)) c->error = true;
}

void check_fsinfo(Checker* c) {
    FatVolume* v = c->v;
    if (v->fsinfo <= 0) return;
    u8 s[512];
    if (block_read(v->device, u32(v->fsinfo), s)) {
        c->error = true;
        return;
    }
    if (fat_get32(s) != 0x41615252 || fat_get32(s + 484) != 0x61417272 ||
        fat_get32(s + 508) != 0xAA550000) {
        v->fsinfo = 0;
        return;
    }
    u32 count = fat_get32(s + 488), hint = fat_get32(s + 492);
    bool changed = false;
    if (count == 0xFFFFFFFFu) {
        v->fsinfo = -v->fsinfo;
    } else if (count != v->free_count) {
        fat_put32(s + 488, v->free_count);
        changed = true;
    }
    if (hint != 0xFFFFFFFFu && !fat_cluster_valid(v, hint)) {
        fat_put32(s + 492, v->first_free);
        changed = true;
    }
    if (changed && block_write(v->device, u32(v->fsinfo < 0 ? -v->fsinfo : v->fsinfo), s))
        c->error = true;
}

// Sets (or clears) the clean flag in entry 1 of the active copy and, when asked, the mirror.
void set_clean(FatVolume* v, bool clean, bool both) {
    if (v->width == 12) return;
    u32 at = v->width == 16 ? 3 : 7;
    u8 bit = v->width == 16 ? 0x80 : 0x08;
    u32 fats[2] = {v->fat_active, both ? v->fat_mirror : 0};
    for (u32 f : fats) {
        if (!f) continue;
        u8* s = block_get(v->device, f, 1);
        if (is_error_ptr(s)) continue;
        s[at] = clean ? u8(s[at] | bit) : u8(s[at] & ~bit);
        block_put(s);
    }
}

} // namespace

ErrorCode fat_check_volume(FatVolume* v) {
    lock_acquire(&checker_lock);
    Checker c{};
    c.v = v;
    c.refs = static_cast<u8*>(emallocz(v->cluster_count + 2));
    c.queue = static_cast<QueueItem*>(emalloc(256 * sizeof(QueueItem)));
    c.queue_size = 256;
    bool unclean = false;
    if (is_error_ptr(c.refs) || is_error_ptr(c.queue)) {
        c.error = true;
    } else if (is_error(v->read_entry(v, nullptr, 0)) || is_error(v->read_entry(v, nullptr, 1))) {
        c.error = true;
    } else {
        u32 root = v->width == 32 ? v->root_cluster : 0;
        if (v->width == 32 && !fat_cluster_valid(v, root)) c.error = true;
        if (!c.error) enqueue(&c, {root, 0, 0});
        while (!c.error && c.queue_head < c.queue_tail)
            check_directory(&c, c.queue[c.queue_head++]);
        if (!c.error) scan_fat(&c, &unclean);
        if (!c.error) check_fsinfo(&c);
    }
    if (c.error)
        set_clean(v, false, false);
    else if (unclean)
        set_clean(v, true, true);
    if (!is_error_ptr(c.refs)) efree(c.refs);
    if (!is_error_ptr(c.queue)) efree(c.queue);
    lock_release(&checker_lock);
    return c.error ? kFatMountFailed : 0;
}
