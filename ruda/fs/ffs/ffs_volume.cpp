// Volume slots, the mount list and the generic mount; the DiskOnChip variant's mount, journal
// replay and format.
#include <zlib.h>

#include <cstring>

#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/fs/ffs/ffs_internal.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

FfsSlot ffs_slots[kFfsVolumes];

namespace {

volatile LockWord g_fs_lock;    // status changes of the slot table
volatile LockWord g_mount_lock; // the mount list and its event
u32 g_mount_list[kFfsVolumes];
u32 g_mount_count;
bool g_slots_ready;

void slots_ready() {
    if (g_slots_ready) return;
    g_slots_ready = true;
    for (auto& s : ffs_slots)
        s = FfsSlot{nullptr, nullptr, 1};
}

u32 round4(u32 n) {
    return (n + 3) & ~3u;
}

void set_status(u32 vol, u32 status) {
    lock_acquire(&g_fs_lock);
    ffs_slots[vol].status = status;
    lock_release(&g_fs_lock);
}

void list_append(u32 vol) {
    lock_acquire(&g_mount_lock);
    bool listed = false;
    for (u32 i = 0; i < g_mount_count; i++)
        listed |= g_mount_list[i] == vol;
    if (!listed && g_mount_count < kFfsVolumes) {
        ffs_post_add(vol);
        g_mount_list[g_mount_count++] = vol;
    }
    lock_release(&g_mount_lock);
}

// Carves the state block's pieces; false when the block is too small.
bool carve(FfsVolumeState* v, u32 block_size) {
    u8* base = reinterpret_cast<u8*>(v);
    u32 used = round4(sizeof(FfsVolumeState));
    auto take = [&](u32 n) -> u8* {
        n = round4(n);
        if (used + n > block_size) return nullptr;
        u8* p = base + used;
        used += n;
        return p;
    };
    const FfsGeometry& g = v->geo;
    u32 d = v->ndir;
    v->sh_image = take(v->S);
    v->sh_journal = take(g.unit_size);
    v->sh_dir = take(d * 32);
    v->bitmap = reinterpret_cast<u32*>(take((v->K / 32 + 1) * 4));
    v->image = take(v->S);
    v->dir = reinterpret_cast<FfsDirEntry*>(take(d * 32));
    v->working = reinterpret_cast<u16*>(take(2 * v->C));
    v->cbuf = take(v->csize);
    v->image_dirty = reinterpret_cast<u32*>(take(4 * ffs_image_dirty_words(v->S)));
    v->dir_dirty = reinterpret_cast<u32*>(take(4 * ffs_dir_dirty_words(d)));
    v->name_bucket = reinterpret_cast<u16*>(take(2 * kNameBuckets));
    v->name_next = reinterpret_cast<u16*>(take(2 * d));
    v->name_hash = reinterpret_cast<u32*>(take(4 * d));
    v->name_indexed = take(d);
    return v->sh_image && v->sh_journal && v->sh_dir && v->bitmap && v->image && v->dir &&
           v->working && v->cbuf && v->image_dirty && v->dir_dirty && v->name_bucket &&
           v->name_next && v->name_hash && v->name_indexed;
}

// The image's words are trusted only within the volume's bounds.
bool image_sane(FfsVolumeState* v) {
    for (u32 i = 0; i < v->U; i++)
        if (v->map[i] >= v->U) return false;
    for (u32 c = 0; c < v->C; c++) {
        u16 x = v->committed[c];
        if (x >= v->C && x < kChainEnd) return false;
    }
    return true;
}

bool dir_sane(FfsVolumeState* v) {
    for (u32 i = 0; i < v->ndir; i++) {
        FfsDirEntry& e = v->dir[i];
        if (!(e.flags & kEntInUse)) continue;
        if (i && e.parent != kParentDeleted && e.parent >= v->ndir) return false;
        if (e.first >= v->C && e.first != kChainEnd) return false;
    }
    return (v->dir[0].flags & (kEntInUse | kEntDir)) == (kEntInUse | kEntDir);
}

s32 find_marked(FfsVolumeState* v, u16 mark) {
    for (u32 c = 0; c < v->C; c++)
        if (v->committed[c] == mark) return s32(c);
    return -1;
}

bool header_valid(FfsVolumeState* v, u32 place, u8* into) {
    if (v->geo.ops.read(v->vol, into, place, 0, v->S)) return false;
    u32 crc;
    memcpy(&crc, into, 4);
    return crc == ffs_image_crc(into, v->S);
}

enum Load { kLoadOk, kLoadDamaged, kLoadIo };

// Loads the directory and journal units that the image in v->image names, and replays.
Load load_units(FfsVolumeState* v, bool* journal_damaged) {
    if (!image_sane(v)) return kLoadDamaged;
    s32 dc = find_marked(v, kChainDirUnit);
    if (dc < 0) return kLoadDamaged;
    u32 dphys = v->map[u32(dc) / v->K];
    if (v->geo.ops.read(v->vol, v->dir, dphys, 0, v->ndir * 32)) return kLoadIo;
    if (u32(crc32(0, reinterpret_cast<u8*>(v->dir), v->ndir * 32)) != image_words(v)[3])
        return kLoadDamaged;
    s32 jc = find_marked(v, kChainJournal);
    if (jc < 0) return kLoadDamaged;
    v->jphys = v->map[u32(jc) / v->K];
    memcpy(v->sh_image, v->image, v->S);
    memcpy(v->sh_dir, v->dir, v->ndir * 32);
    const FfsGeometry& g = v->geo;
    for (u32 p = 0; p < g.pages_per_unit; p++) {
        u32 r = g.ops.read(v->vol, v->sh_journal + p * g.page_size, v->jphys, p * g.page_size,
                           g.page_size);
        if (r == 0xFFFFFFFFu)
            memset(v->sh_journal + p * g.page_size, 0xFF, g.page_size);
        else if (r) {
            // An unreadable page ends what can be replayed; the rest is kept out of use.
            memset(v->sh_journal + p * g.page_size, 0xFF, g.unit_size - p * g.page_size);
            *journal_damaged = true;
            break;
        }
    }
    v->jpos = 0;
    v->jerased = g.unit_size;
    v->jremain = g.unit_size;
    v->jseq = ffs_seq_base(image_words(v)[1] - 1);
    FfsReplay r = ffs_replay(v);
    if (r == kReplayDamaged) *journal_damaged = true;
    if (r == kReplayBad)
        kprintf("FFS vol%d: journal damaged at offset %u: the changes behind it are lost\n",
                int(v->vol), v->jpos);
    memcpy(v->image, v->sh_image, v->S);
    memcpy(v->dir, v->sh_dir, v->ndir * 32);
    ffs_clear_dirty(v);
    v->sh_dir_crc = u32(crc32(0, v->sh_dir, v->ndir * 32));
    if (!image_sane(v) || !dir_sane(v)) return kLoadDamaged;
    if (*journal_damaged) ffs_journal_reset(v);
    return kLoadOk;
}

// True when the logical unit holds clusters of committed files in the loaded image.
bool unit_holds_data(FfsVolumeState* v, u32 lu) {
    for (u32 i = 0; i < v->K; i++) {
        u16 x = v->committed[lu * v->K + i];
        if (x < v->C || x == kChainEnd) return true;
    }
    return false;
}

// Before the older header place serves a read-only mount: the newer place (its image with as
// much of its journal as replays) must map every logical unit that holds the older state's data
// to the same physical unit, or a later unit switch has reused that unit and the older state
// would read another unit's bytes. Uses the shadow tables as scratch (a read-only volume never
// commits).
bool older_units_current(FfsVolumeState* v, u32 newer_place) {
    bool any = false;
    for (u32 lu = 0; lu + 1 < v->U; lu++)
        any |= unit_holds_data(v, lu);
    if (!any) return true;
    u8* newer = v->sh_image;
    if (!header_valid(v, newer_place, newer)) return false;
    u16* nmap = reinterpret_cast<u16*>(newer + 16);
    u16* nchain = reinterpret_cast<u16*>(newer + v->off_chain);
    for (u32 i = 0; i < v->U; i++)
        if (nmap[i] >= v->U) return false;
    s32 jc = -1;
    for (u32 c = 0; c < v->C && jc < 0; c++)
        if (nchain[c] == kChainJournal) jc = s32(c);
    if (jc >= 0) {
        const FfsGeometry& g = v->geo;
        u32 jphys = nmap[u32(jc) / v->K];
        bool readable = true;
        for (u32 p = 0; p < g.pages_per_unit && readable; p++) {
            u8* page = v->sh_journal + p * g.page_size;
            u32 r = g.ops.read(v->vol, page, jphys, p * g.page_size, g.page_size);
            if (r == 0xFFFFFFFFu)
                memset(page, 0xFF, g.page_size);
            else if (r) {
                memset(page, 0xFF, g.unit_size - p * g.page_size);
                readable = false;
            }
        }
        u32 saved[3] = {v->jpos, v->jremain, v->jseq};
        u32 gen;
        memcpy(&gen, newer + 4, 4);
        v->jpos = 0;
        v->jerased = g.unit_size;
        v->jseq = ffs_seq_base(gen);
        memset(v->sh_dir, 0, v->ndir * 32); // directory records land in scratch
        ffs_replay(v);
        v->jpos = saved[0], v->jremain = saved[1], v->jseq = saved[2];
    }
    bool same = true;
    for (u32 lu = 0; lu + 1 < v->U && same; lu++)
        if (unit_holds_data(v, lu) && (nmap[lu] >= v->U || nmap[lu] != v->map[lu])) same = false;
    memcpy(v->sh_image, v->image, v->S);
    memcpy(v->sh_dir, v->dir, v->ndir * 32);
    return same;
}

} // namespace

u32 ffs_tracking_size(u32 image_size, u32 ndir) {
    return round4(4 * ffs_image_dirty_words(image_size)) + round4(4 * ffs_dir_dirty_words(ndir)) +
           round4(2 * kNameBuckets) + round4(2 * ndir) + round4(4 * ndir) + round4(ndir);
}

void ffs_clear_dirty(FfsVolumeState* v) {
    memset(v->image_dirty, 0, 4 * ffs_image_dirty_words(v->S));
    memset(v->dir_dirty, 0, 4 * ffs_dir_dirty_words(v->ndir));
}

u32 ffs_image_crc(const u8* image, u32 size) {
    return u32(crc32(0, image + 4, size - 4));
}

void ffs_volumes_init() {
    slots_ready();
}

void ffs_volumes_reset() {
    slots_ready();
    for (auto& s : ffs_slots) {
        if (s.state) efree(s.state);
        s = FfsSlot{nullptr, nullptr, 1};
    }
    g_mount_count = 0;
}

ErrorCode ffs_volume_get(u32 vol, FfsVolumeState** out) {
    slots_ready();
    if (vol >= kFfsVolumes) return kFfsErrVolume;
    u32 st = ffs_slots[vol].status;
    if (st == 0) {
        if (out) *out = ffs_slots[vol].state;
        return 0;
    }
    return st == 2 ? kFfsErrFormat : kFfsErrVolume;
}

bool ffs_volume_readonly(u32 vol) {
    FfsVolumeState* v;
    return ffs_volume_get(vol, &v) == 0 && v->readonly;
}

ErrorCode ffs_volume_index(u32 vol) {
    lock_acquire(&g_mount_lock);
    ErrorCode r = kFfsErrInvalid;
    for (u32 i = 0; i < g_mount_count; i++)
        if (g_mount_list[i] == vol) r = i;
    lock_release(&g_mount_lock);
    return r;
}

ErrorCode ffs_volume_at(u32 position) {
    lock_acquire(&g_mount_lock);
    ErrorCode r = position < g_mount_count ? g_mount_list[position] : kFfsErrInvalid;
    lock_release(&g_mount_lock);
    return r;
}

const FfsVariant ffs_variant_g3 = {ffs_g3_commit, ffs_g3_write_cluster, ffs_g3_read_cluster,
                                   ffs_g3_format};

ErrorCode ffs_mount_volume(u32 vol, u32 force) {
    (void)force; // only NOR volumes keep stored parameters
    slots_ready();
    if (vol >= kFfsVolumes) return kFfsErrVolume;
    if (vol >= u32(kFfsBoardVolumes)) return kFfsErrGeneric;
    FfsSlot& slot = ffs_slots[vol];
    if (slot.status == 0) return kFfsErrMounted;
    if (slot.status == 2) return kFfsErrFormat;
    if (slot.status == 3 || slot.status == 5)
        return slot.status == 3 ? kFfsErrNoMemory : kFfsErrGeneric;
    u32 type = ffs_board_volumes[vol].flash_type;
    FfsGeometryFn geo_fn;
    if (type == 2)
        geo_fn = ffs_phy_mdoc_g3;
    else if (type == 1)
        geo_fn = ffs_phy_nand_K9F;
    else if (type == 0) {
        kprintf("No NOR flash present\n");
        return kFfsErrGeneric;
    } else {
        kprintf("bogus flash type: 0x%08x\n", type);
        return kFfsErrGeneric;
    }
    u32 size = ffs_state_size(vol, geo_fn);
    if (!size) return kFfsErrGeneric;
    if (size < 1152) return kFfsErrNoMemory;
    void* block = emallocz(size);
    if (is_error_ptr(block)) return kFfsErrNoMemory;
    auto* v = static_cast<FfsVolumeState*>(block);
    v->vol = vol;
    v->wunit = kNoUnit;
    geo_fn(vol, &v->geo);
    const FfsGeometry& g = v->geo;
    u32 status = 0;
    if (type == 1) {
        // The raw NAND variant finds its header units by their tag; this board's probe never
        // reports one, so such a volume always needs formatting.
        u32 found = 0;
        for (u32 u = 0; u < g.units && g.ops.tag_read; u++)
            found += g.ops.tag_read(vol, u) == kHeaderTag;
        status = found ? 5 : 2;
        v->variant = nullptr;
    } else {
        v->variant = &ffs_variant_g3;
        if (!g.ops.read || !g.ops.erase || !g.ops.write || !g.ops.clear || !g.ops.write_pages ||
            g.pages_per_unit * g.page_size != g.unit_size ||
            g.unit_size / g.cluster_size != g.clusters_per_unit || g.units < 3) {
            status = 5;
        } else {
            v->U = g.units;
            v->K = g.clusters_per_unit;
            v->C = v->K * (v->U - 1);
            v->S = g.image_size;
            v->csize = g.cluster_size;
            v->ndir = g.unit_size / 32;
            v->geo.journal_size = g.unit_size;
            if (!carve(v, size))
                status = 3;
            else
                status = ffs_g3_mount(v);
        }
    }
    if (status == 0) {
        for (u32 c = 0; c < v->C; c++)
            v->working[c] = kChainFree;
        if (!v->variant->commit || !v->variant->write_cluster || !v->variant->read_cluster ||
            !v->variant->format)
            status = 5;
    }
    if (status == 0) {
        ffs_index_build(v);
        for (u32 c = 0; c < v->C; c++)
            if (v->committed[c] == kChainReleased) ffs_set_chain(v, c, kChainFree);
        for (u32 i = 1; i < v->ndir; i++) {
            FfsDirEntry& e = v->dir[i];
            if ((e.flags & kEntInUse) && e.parent == kParentDeleted) {
                ffs_free_entry(v, i);
                if (!v->readonly) ffs_commit(v);
            }
        }
    }
    lock_acquire(&g_fs_lock);
    slot.variant = v->variant;
    slot.status = status;
    if (status == 0 || status == 2) slot.state = v;
    lock_release(&g_fs_lock);
    if (status != 0 && status != 2) efree(v);
    switch (status) {
    case 0:
        break;
    case 2:
        return kFfsErrFormat; // formatting is the caller's explicit choice
    case 3:
        return kFfsErrNoMemory;
    default:
        return kFfsErrGeneric;
    }
    list_append(vol);
    return 0;
}

// Mount of a DiskOnChip volume: header places 0 and 1 chosen by generation, the directory and
// journal units, the journal replayed. A damaged newest state never leads to a format: the
// other header place is tried and mounted read-only, or the volume reports its damage.
u32 ffs_g3_mount(FfsVolumeState* v) {
    v->map = reinterpret_cast<u16*>(v->image + 16);
    v->off_chain = 16 + round4(2 * v->U);
    v->committed = reinterpret_cast<u16*>(v->image + v->off_chain);
    if (v->off_chain + round4(2 * v->C) > v->S) return 5;
    bool valid0 = header_valid(v, 0, v->image);
    bool valid1 = header_valid(v, 1, v->sh_image);
    u32 gen0 = 0, gen1 = 0;
    memcpy(&gen0, v->image + 4, 4);
    memcpy(&gen1, v->sh_image + 4, 4);
    int order[2] = {-1, -1};
    if (valid0 && valid1) {
        if (gen0 == gen1 + 1)
            order[0] = 0, order[1] = 1;
        else if (gen1 == gen0 + 1)
            order[0] = 1, order[1] = 0;
        else {
            kprintf("FFS vol%d: header generations %u and %u are not one apart\n", int(v->vol),
                    gen0, gen1);
            return 2;
        }
    } else if (valid0)
        order[0] = 0;
    else if (valid1)
        order[0] = 1;
    else
        return 2;
    for (int i = 0; i < 2 && order[i] >= 0; i++) {
        u32 place = u32(order[i]);
        if (!header_valid(v, place, v->image)) continue;
        u32* w = image_words(v);
        w[1] += 1;
        w[2] = place == 0 ? 1 : 0;
        bool journal_damaged = false;
        Load r = load_units(v, &journal_damaged);
        if (r == kLoadOk && i > 0 && !older_units_current(v, u32(order[0]))) {
            kprintf("FFS vol%d: header place %d names units reused since: volume damaged\n",
                    int(v->vol), int(place));
            return 2;
        }
        if (r == kLoadOk) {
            if (i > 0 || journal_damaged) {
                v->readonly = true;
                kprintf("FFS vol%d: damaged metadata, mounted read-only from header place %d\n",
                        int(v->vol), int(place));
            }
            return 0;
        }
        kprintf("FFS vol%d: header place %d names damaged units\n", int(v->vol), int(place));
    }
    return 2;
}

void ffs_journal_reset(FfsVolumeState* v) {
    v->jremain = 0;
}

namespace {

u32 rd(const u8* p) {
    u32 w;
    memcpy(&w, p, 4);
    return w;
}

enum Check { kCheckEnd, kCheckBad, kCheckOk };

// Header checks of the record at pos; its length in *len.
Check check_record(FfsVolumeState* v, u32 pos, u32 expect_seq, u32* len) {
    u32 unit = v->geo.unit_size;
    if (pos + 4 > unit) return kCheckEnd;
    const u8* r = v->sh_journal + pos;
    u32 seqw = rd(r);
    if (seqw == 0xFFFFFFFFu) return kCheckEnd;
    if ((seqw & 0x0FFFFFFFu) != (expect_seq & 0x0FFFFFFFu)) return kCheckEnd;
    if (pos + 16 > unit) return kCheckBad;
    u32 l = rd(r + 4);
    if (l < 16 || l > unit - pos) return kCheckBad;
    if (u32(crc32(0, r, l - 4)) != rd(r + (l & ~3u) - 4)) return kCheckBad;
    *len = l;
    return kCheckOk;
}

// Applies a checked record's runs; false when they do not fit their table or the record.
bool apply_record(FfsVolumeState* v, u32 pos, u32 len) {
    const u8* r = v->sh_journal + pos;
    bool to_dir = rd(r) & 0x80000000u;
    if (to_dir && !v->geo.dir_unit) return false;
    u8* target = to_dir ? v->sh_dir : v->sh_image;
    u32 words = (to_dir ? v->ndir * 32 : v->S) / 4;
    u32 runs = rd(r + 8);
    u32 p = 12, end = (len & ~3u) - 4;
    for (u32 i = 0; i < runs; i++) {
        if (p + 4 > end) return false;
        u32 w = rd(r + p);
        p += 4;
        u32 first = w >> 16, count = w & 0xFFFF;
        if (first + count > words || p + count * 4 > end) return false;
        memcpy(target + first * 4, r + p, count * 4);
        p += count * 4;
    }
    return p == end;
}

} // namespace

static bool all_erased(const u8* p, u32 n) {
    for (; n && (reinterpret_cast<uptr>(p) & 7); n--, p++)
        if (*p != 0xFF) return false;
    for (; n >= 8; n -= 8, p += 8) {
        u64 w;
        memcpy(&w, p, 8);
        if (w != ~u64(0)) return false;
    }
    for (; n; n--, p++)
        if (*p != 0xFF) return false;
    return true;
}

// Replays whole commits: a directory record counts only with the image record behind it, so a
// commit torn between its two records leaves neither applied.
FfsReplay ffs_replay(FfsVolumeState* v) {
    u32 page = v->geo.page_size;
    for (;;) {
        u32 pos = v->jpos, len = 0;
        Check c = check_record(v, pos, v->jseq + 1, &len);
        if (c == kCheckEnd) {
            // The journal ends only where the unit is erased to its end. Anything else there
            // (a damaged page, records of later commits behind it) must not have a commit
            // appended in front of it, where the next replay would run on into the old records.
            // Behind jerased the shadow is known to be erased.
            u32 end = v->jerased < v->geo.unit_size ? v->jerased : v->geo.unit_size;
            if (pos < end && !all_erased(v->sh_journal + pos, end - pos)) {
                ffs_journal_reset(v);
                return kReplayBad;
            }
            break;
        }
        if (c == kCheckBad) {
            ffs_journal_reset(v);
            return kReplayBad;
        }
        bool dir_record = rd(v->sh_journal + pos) & 0x80000000u;
        u32 ipos = pos, ilen = len, seq = v->jseq + 1;
        if (dir_record) {
            ipos = pos + len;
            c = check_record(v, ipos, v->jseq + 2, &ilen);
            if (c != kCheckOk || (rd(v->sh_journal + ipos) & 0x80000000u)) {
                ffs_journal_reset(v);
                return kReplayBad;
            }
            seq++;
            if (!apply_record(v, pos, len)) return kReplayDamaged;
        }
        if (!apply_record(v, ipos, ilen)) return kReplayDamaged;
        v->jseq = seq;
        u32 next = ipos + ilen;
        next = (next + page - 1) / page * page;
        v->jpos = next;
        v->jremain = v->geo.unit_size > next ? v->geo.unit_size - next : 0;
    }
    v->jremain = v->geo.unit_size > v->jpos ? v->geo.unit_size - v->jpos : 0;
    return kReplayEnd;
}

u32 ffs_g3_format(FfsVolumeState* v) {
    if (v->U < 3) return 1;
    v->map = reinterpret_cast<u16*>(v->image + 16);
    v->off_chain = 16 + round4(2 * v->U);
    v->committed = reinterpret_cast<u16*>(v->image + v->off_chain);
    memset(v->image, 0, v->S);
    for (u32 c = 0; c < v->C; c++)
        v->committed[c] = kChainFree;
    memset(v->dir, 0, v->ndir * 32);
    FfsDirEntry& root = v->dir[0];
    root.flags = kEntInUse | kEntDir;
    root.mtime = ffs_now();
    root.first = kChainEnd;
    for (u32 i = 0; i < v->U; i++)
        v->map[i] = u16(i);
    for (u32 c = 0; c < 2 * v->K; c++)
        v->committed[c] = kChainBad;
    for (u32 i = 0; i <= v->K / 32; i++)
        v->bitmap[i] = 0;
    v->wunit = kNoUnit;
    v->readonly = false;
    image_words(v)[1] = 0;
    image_words(v)[2] = 0;
    ffs_mark_all(v);
    ffs_index_build(v);
    ffs_journal_reset(v);
    if (ffs_commit(v)) return 1;
    ffs_journal_reset(v);
    if (ffs_commit(v)) return 1;
    return 0;
}

void ffs_volume_formatted(u32 vol);
void ffs_volume_formatted(u32 vol) {
    set_status(vol, 0);
    list_append(vol);
}
