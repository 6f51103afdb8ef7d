// Cluster allocation and commit of the DiskOnChip variant: data never overwrites a committed
// cluster; metadata becomes durable as journal records or as a full image with new journal and
// directory units.
#include <zlib.h>

#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/fs/ffs/ffs_internal.h"
#include "ruda/port/print/print.h"

namespace {

u32 rd(const u8* p) {
    u32 w;
    memcpy(&w, p, 4);
    return w;
}
void wr(u8* p, u32 w) {
    memcpy(p, &w, 4);
}

bool bit(const u32* bm, u32 i) {
    return bm[i / 32] >> (i % 32) & 1;
}
void set_bit(u32* bm, u32 i) {
    bm[i / 32] |= 1u << (i % 32);
}
void clear_bit(u32* bm, u32 i) {
    bm[i / 32] &= ~(1u << (i % 32));
}
void clear_bitmap(FfsVolumeState* v) {
    for (u32 i = 0; i <= v->K / 32; i++)
        v->bitmap[i] = 0;
}

bool unit_free(FfsVolumeState* v, u32 lu) {
    for (u32 i = 0; i < v->K; i++)
        if (!ffs_cluster_free(v, lu * v->K + i)) return false;
    return true;
}

u32 free_units(FfsVolumeState* v) {
    u32 n = 0;
    for (u32 lu = 0; lu + 1 < v->U; lu++)
        n += unit_free(v, lu);
    return n;
}

// An entirely free logical unit other than the current write unit, or kNoUnit.
u32 pick_free_unit(FfsVolumeState* v) {
    for (u32 lu = 0; lu + 1 < v->U; lu++)
        if (lu != v->wunit && unit_free(v, lu)) return lu;
    return kNoUnit;
}

// Parks the spare physical unit, which failed, under a free logical unit never used again.
bool park_spare(FfsVolumeState* v) {
    u32 lu = pick_free_unit(v);
    if (lu == kNoUnit) return false;
    for (u32 i = 0; i < v->K; i++)
        ffs_set_chain(v, lu * v->K + i, kChainBad);
    u16 t = v->map[lu];
    ffs_set_map(v, lu, v->map[v->U - 1]);
    ffs_set_map(v, v->U - 1, t);
    return true;
}

bool block_dirty(const u32* dirty, u32 b) {
    return dirty[b / 32] >> (b % 32) & 1;
}

// The first marked 32-byte block at or after block b, or `blocks` when none is.
u32 next_dirty(const u32* dirty, u32 b, u32 blocks) {
    while (b < blocks) {
        u32 w = dirty[b / 32] >> (b % 32);
        if (w) return b + u32(__builtin_ctz(w));
        b = (b / 32 + 1) * 32;
    }
    return blocks;
}

// Appends one record built from the differences of cur against shadow (n bytes) at pos of the
// shadow journal; returns its length, or 0 when it does not fit. Only the marked blocks can
// differ, so only they are compared; the runs come out as a comparison of every word gives
// them, since a run never spans the eight equal words of an unmarked block.
u32 build_record(FfsVolumeState* v, u32 pos, u32 seqword, const u8* cur, const u8* shadow, u32 n,
                 const u32* dirty, bool force) {
    u32 words = n / 4, blocks = (n + 31) / 32, limit = v->geo.unit_size;
    u8* out = v->sh_journal + pos;
    u32 p = 12, runs = 0;
    auto diff = [&](u32 i) {
        return block_dirty(dirty, i / 8) && rd(cur + 4 * i) != rd(shadow + 4 * i);
    };
    for (u32 i = 0; i < words;) {
        if (!block_dirty(dirty, i / 8)) {
            i = next_dirty(dirty, i / 8, blocks) * 8;
            continue;
        }
        if (!diff(i)) {
            i++;
            continue;
        }
        u32 start = i, last = i, j = i + 1;
        while (j < words) {
            if (diff(j))
                last = j++;
            else if (j + 1 < words && diff(j + 1))
                j++;
            else
                break;
        }
        u32 count = last - start + 1;
        if (last > 0xFFFF) return 0; // beyond what a run can name: the commit writes a full image
        while (count) {
            u32 piece = count > 0xFFFF ? 0xFFFF : count;
            if (pos + p + 4 + piece * 4 + 4 > limit) return 0;
            wr(out + p, start << 16 | piece);
            memcpy(out + p + 4, cur + 4 * start, piece * 4);
            p += 4 + piece * 4;
            runs++;
            start += piece;
            count -= piece;
        }
        i = last + 1;
    }
    if (!runs && !force) return 0xFFFFFFFFu; // nothing to record
    if (pos + p + 4 > limit) return 0;
    wr(out, seqword);
    wr(out + 4, p + 4);
    wr(out + 8, runs);
    wr(out + p, u32(crc32(0, out, p)));
    return p + 4;
}

// Where cur differs from shadow outside the marked blocks (a byte offset), or -1.
s32 unmarked_difference(const u8* cur, const u8* shadow, u32 n, const u32* dirty) {
    for (u32 b = 0; b < (n + 31) / 32; b++) {
        if (block_dirty(dirty, b)) continue;
        u32 len = n - 32 * b < 32 ? n - 32 * b : 32;
        if (memcmp(cur + 32 * b, shadow + 32 * b, len)) return s32(32 * b);
    }
    return -1;
}

// True when cur equals shadow in every marked block.
bool marked_equal(const u8* cur, const u8* shadow, u32 n, const u32* dirty) {
    u32 blocks = (n + 31) / 32;
    for (u32 b = next_dirty(dirty, 0, blocks); b < blocks; b = next_dirty(dirty, b + 1, blocks)) {
        u32 len = n - 32 * b < 32 ? n - 32 * b : 32;
        if (memcmp(cur + 32 * b, shadow + 32 * b, len)) return false;
    }
    return true;
}

// The directory table's CRC from the shadow's: the CRC is affine in the message, so a table of
// n bytes whose block at offset o changed by delta has the old CRC xor the linear part of the
// CRC of delta, carried through the n - o - 32 bytes behind the block.
u32 updated_dir_crc(FfsVolumeState* v) {
    static const u8 zeros[32] = {};
    const u32 crc_zeros = u32(crc32(0, zeros, 32));
    const u8* cur = reinterpret_cast<const u8*>(v->dir);
    u32 n = v->ndir * 32, crc = v->sh_dir_crc;
    for (u32 b = next_dirty(v->dir_dirty, 0, v->ndir); b < v->ndir;
         b = next_dirty(v->dir_dirty, b + 1, v->ndir)) {
        const u8* now = cur + 32 * b;
        const u8* was = v->sh_dir + 32 * b;
        if (!memcmp(now, was, 32)) continue;
        u8 delta[32];
        for (u32 i = 0; i < 32; i++)
            delta[i] = u8(now[i] ^ was[i]);
        u32 linear = u32(crc32(0, delta, 32)) ^ crc_zeros;
        crc ^= u32(crc32_combine(linear, 0, z_off_t(n - 32 * b - 32)));
    }
    return crc;
}

// Commit as journal records; false when they do not fit or do not verify.
bool journal_commit(FfsVolumeState* v) {
    const FfsGeometry& g = v->geo;
    if (v->jremain <= 16 || v->jpos >= g.unit_size) return false;
    u32 start = v->jpos;
    v->jerased = g.unit_size; // until the records are built
    memset(v->sh_journal + start, 0xFF, g.unit_size - start);
    u32 pos = start, seq = v->jseq;
    u32 dlen = 0xFFFFFFFFu;
    if (g.dir_unit) {
        dlen = build_record(v, pos, 0x80000000u | ((seq + 1) & 0x0FFFFFFFu),
                            reinterpret_cast<u8*>(v->dir), v->sh_dir, v->ndir * 32, v->dir_dirty,
                            false);
        if (!dlen) return false;
        if (dlen != 0xFFFFFFFFu) {
            pos += dlen;
            seq++;
        }
    }
    u32 ilen = build_record(v, pos, (seq + 1) & 0x0FFFFFFFu, v->image, v->sh_image, v->S,
                            v->image_dirty, dlen != 0xFFFFFFFFu);
    if (!ilen) return false;
    if (ilen == 0xFFFFFFFFu) { // nothing changed
        v->jerased = pos;
        return true;
    }
    pos += ilen;
    v->jerased = pos;
    // Verify by replaying against the shadow, which must then equal the live tables (elsewhere
    // they were equal already).
    if (ffs_replay(v) != kReplayEnd || v->jpos < pos) return false;
    if (!marked_equal(v->image, v->sh_image, v->S, v->image_dirty) ||
        !marked_equal(reinterpret_cast<u8*>(v->dir), v->sh_dir, v->ndir * 32, v->dir_dirty))
        return false;
    u32 first = start / g.page_size, end = (pos + g.page_size - 1) / g.page_size;
    if (g.ops.write_pages(v->vol, v->sh_journal + first * g.page_size, v->jphys, first,
                          end - first))
        return false;
    return true;
}

// Takes a new journal (mark 0xFFF3) or directory (0xFFF8) unit on the cleared spare.
bool new_special_unit(FfsVolumeState* v, u16 mark) {
    const FfsGeometry& g = v->geo;
    for (u32 tries = 0; tries < v->U; tries++) {
        u32 lu = pick_free_unit(v);
        if (lu == kNoUnit) return false;
        u32 spare = v->map[v->U - 1];
        u32 st;
        if (mark == kChainJournal)
            st = g.ops.clear(v->vol, spare);
        else
            st = g.ops.erase(v->vol, spare) ||
                 g.ops.write(v->vol, v->dir, spare, 0, v->ndir * 32, 0xFFFFFFFFu);
        if (st) {
            if (!park_spare(v)) return false;
            continue;
        }
        for (u32 c = 0; c < v->C; c++)
            if (v->committed[c] == mark) ffs_set_chain(v, c, kChainReleased);
        for (u32 i = 0; i < v->K; i++)
            ffs_set_chain(v, lu * v->K + i, mark);
        ffs_set_map(v, v->U - 1, v->map[lu]);
        ffs_set_map(v, lu, u16(spare));
        if (mark == kChainJournal) v->jphys = spare;
        return true;
    }
    return false;
}

bool full_commit(FfsVolumeState* v) {
    const FfsGeometry& g = v->geo;
    u32* w = image_words(v);
    if (!new_special_unit(v, kChainJournal)) return false;
    u32 dir_crc = u32(crc32(0, reinterpret_cast<u8*>(v->dir), v->ndir * 32));
    if (g.dir_unit) {
        ffs_set_image_word(v, 3, dir_crc);
        if (!new_special_unit(v, kChainDirUnit)) return false;
    }
    u32 target = w[2];
    if (target > 1) return false;
    u32 gen = w[1];
    ffs_set_image_word(v, 0, ffs_image_crc(v->image, v->S));
    if (g.ops.erase(v->vol, target) || g.ops.write(v->vol, v->image, target, 0, v->S, kHeaderTag))
        return false;
    // What mount will load: the image as written, the generation one up, the other place next.
    w[2] = target ^ 1;
    w[1] = gen + 1;
    memcpy(v->sh_image, v->image, v->S);
    memcpy(v->sh_dir, v->dir, v->ndir * 32);
    v->sh_dir_crc = dir_crc;
    memset(v->sh_journal, 0xFF, g.unit_size);
    v->jerased = 0;
    v->jpos = 0;
    v->jremain = g.unit_size;
    v->jseq = ffs_seq_base(gen);
    return true;
}

} // namespace

bool ffs_cluster_free(FfsVolumeState* v, u32 c) {
    return v->committed[c] == kChainFree && v->working[c] == kChainFree;
}

bool ffs_check_tracking;

namespace {

// The check that tests turn on: a change without its mark would never reach the journal.
void check_tracking(FfsVolumeState* v) {
    s32 at = unmarked_difference(v->image, v->sh_image, v->S, v->image_dirty);
    if (at >= 0)
        panic(__FILE__, __LINE__, "FFS vol%d: image changed at offset %d without its mark",
              int(v->vol), int(at));
    at = unmarked_difference(reinterpret_cast<u8*>(v->dir), v->sh_dir, v->ndir * 32, v->dir_dirty);
    if (at >= 0)
        panic(__FILE__, __LINE__, "FFS vol%d: directory slot %d changed without its mark",
              int(v->vol), int(at / 32));
}

// After a commit: the shadow equals the live tables. Released clusters become free; each was
// released since the last commit, so it lies in a marked block of the chain table, and these
// frees are all that the next commit has to record.
void commit_done(FfsVolumeState* v) {
    u32 blocks = (v->S + 31) / 32, chain_end = v->off_chain + 2 * v->C;
    for (u32 w = 0; w < ffs_image_dirty_words(v->S); w++) {
        u32 bits = v->image_dirty[w], left = 0;
        while (bits) {
            u32 b = w * 32 + u32(__builtin_ctz(bits));
            bits &= bits - 1;
            if (b >= blocks) break;
            u32 lo = 32 * b > v->off_chain ? 32 * b : v->off_chain;
            u32 hi = 32 * b + 32 < chain_end ? 32 * b + 32 : chain_end;
            for (u32 at = lo; at < hi; at += 2) {
                u32 c = (at - v->off_chain) / 2;
                if (v->committed[c] == kChainReleased) {
                    v->committed[c] = kChainFree;
                    left |= 1u << (b % 32);
                }
            }
        }
        v->image_dirty[w] = left;
    }
    memset(v->dir_dirty, 0, 4 * ffs_dir_dirty_words(v->ndir));
}

} // namespace

u32 ffs_g3_commit(FfsVolumeState* v) {
    if (v->readonly) return kFfsErrReadOnly;
    // While the journal runs, the shadow holds exactly what was last committed, and the
    // directory's CRC follows from the shadow's and the marked slots.
    bool journal = v->jremain > 16 && v->jpos < v->geo.unit_size;
    if (ffs_check_tracking && journal) check_tracking(v);
    u32 crc = 0;
    if (v->geo.dir_unit) {
        crc = journal ? updated_dir_crc(v)
                      : u32(crc32(0, reinterpret_cast<u8*>(v->dir), v->ndir * 32));
        if (ffs_check_tracking && crc != u32(crc32(0, reinterpret_cast<u8*>(v->dir), v->ndir * 32)))
            panic(__FILE__, __LINE__, "FFS vol%d: directory CRC %08ux kept apart from the table's",
                  int(v->vol), crc);
        if (image_words(v)[3] != crc) ffs_set_image_word(v, 3, crc);
    }
    if (journal && journal_commit(v)) {
        v->sh_dir_crc = crc;
        return 0;
    }
    // The journal no longer matches its shadow: start over with a full image.
    ffs_journal_reset(v);
    return full_commit(v) ? 0 : 1;
}

ErrorCode ffs_commit(FfsVolumeState* v) {
    u32 r = v->variant->commit(v);
    if (r == 0) {
        commit_done(v);
        return 0;
    }
    return is_error(r) ? r : u32(kFfsErrShortChain);
}

u32 ffs_g3_read_cluster(FfsVolumeState* v, u32 c, void* buf, u32 offset, u32 len) {
    if (c >= v->C || offset + len > v->csize) return 1;
    u32 phys = v->map[c / v->K];
    return v->geo.ops.read(v->vol, buf, phys, (c % v->K) * v->csize + offset, len) ? 1 : 0;
}

ErrorCode ffs_read_cluster(FfsVolumeState* v, u32 c, void* buf) {
    if (c == kChainEnd) return 0;
    if (c > kChainEnd) return kFfsErrGeneric;
    return v->variant->read_cluster(v, c, buf, 0, v->csize) ? u32(kFfsErrGeneric) : 0u;
}

void ffs_link_cluster(FfsVolumeState* v, FfsFile* f, u16 n) {
    u16 o = *f->link;
    *f->link = n;
    if (o == kChainEnd) {
        v->working[n] = kChainEnd;
        return;
    }
    v->working[n] = v->working[o];
    if (v->committed[o] == kChainFree) {
        v->working[o] = kChainFree;
        return;
    }
    v->working[o] = kChainEnd;
    if (f->replaced_head == kChainEnd)
        f->replaced_head = o;
    else
        v->working[f->replaced_tail] = o;
    f->replaced_tail = o;
}

u32 ffs_g3_write_cluster(FfsVolumeState* v, FfsFile* f, const u8* buf, u32 size) {
    const FfsGeometry& g = v->geo;
    if (v->wunit != kNoUnit) {
        for (u32 i = 0; i < v->K; i++) {
            if (!bit(v->bitmap, i)) continue;
            clear_bit(v->bitmap, i);
            u32 c = v->wunit * v->K + i;
            if (g.ops.write(v->vol, buf, v->map[v->wunit], i, size, 0xFFFFFFFFu) == 0) {
                ffs_link_cluster(v, f, u16(c));
                return 0;
            }
            ffs_set_chain(v, c, kChainBad);
        }
    }
    for (u32 tries = 0; tries < v->U; tries++) {
        if (free_units(v) <= 3) return 1;
        clear_bitmap(v);
        v->wunit = kNoUnit;
        u32 spare = v->map[v->U - 1];
        bool ok = g.ops.erase(v->vol, spare) == 0;
        u32 lu = kNoUnit;
        for (u32 l = 0; ok && l + 1 < v->U && lu == kNoUnit; l++)
            for (u32 i = 0; i < v->K; i++)
                if (ffs_cluster_free(v, l * v->K + i)) {
                    lu = l;
                    break;
                }
        if (lu == kNoUnit) return 1;
        u32 first = kNoUnit, copied = 0;
        for (u32 i = 0; ok && i < v->K; i++) {
            if (ffs_cluster_free(v, lu * v->K + i)) {
                set_bit(v->bitmap, i);
                if (first == kNoUnit) first = i;
                continue;
            }
            ok = g.ops.read(v->vol, v->cbuf, v->map[lu], i * v->csize, v->csize) == 0 &&
                 g.ops.write(v->vol, v->cbuf, spare, i, v->csize, 0xFFFFFFFFu) == 0;
            copied++;
        }
        if (ok) {
            clear_bit(v->bitmap, first);
            ok = g.ops.write(v->vol, buf, spare, first, size, 0xFFFFFFFFu) == 0;
        }
        if (!ok) {
            clear_bitmap(v);
            if (!park_spare(v)) return 1;
            continue;
        }
        ffs_link_cluster(v, f, u16(lu * v->K + first));
        ffs_set_map(v, v->U - 1, v->map[lu]);
        ffs_set_map(v, lu, u16(spare));
        v->wunit = lu;
        if (copied) return ffs_commit(v);
        return 0;
    }
    return 1;
}

ErrorCode ffs_flush_buffer(FfsVolumeState* v, FfsFile* f) {
    if (!f->dirty) return 0;
    f->dirty = 0;
    u32 r = v->variant->write_cluster(v, f, f->buf, v->csize);
    if (r == 0) return 0;
    ffs_release_chains(v, f);
    return is_error(r) ? r : u32(kFfsErrNoSpace);
}

namespace {

bool chain_shared(FfsVolumeState* v, FfsFile* f) {
    for (FfsFile* o = v->open; o; o = o->next)
        if (o != f && o->entry == f->entry && o->mode >= 1 && o->mode <= 6 && !o->list_state)
            return true;
    return false;
}

void drop_chain(FfsVolumeState* v, u16 c) {
    for (u32 steps = 0; c < v->C && steps <= v->C; steps++) {
        u16 next = v->working[c];
        v->working[c] = kChainFree;
        c = next;
    }
}

} // namespace

void ffs_release_chains(FfsVolumeState* v, FfsFile* f) {
    if (!chain_shared(v, f)) {
        drop_chain(v, f->head);
        drop_chain(v, f->replaced_head);
    }
    f->head = f->replaced_head = f->replaced_tail = kChainEnd;
    f->link = &f->head;
    if (f->mode >= 1 && f->mode <= 6) f->mode = 7;
}

void ffs_merge_chains(FfsVolumeState* v, FfsFile* f) {
    u16 c = f->head;
    for (u32 steps = 0; c < v->C && steps <= v->C; steps++) {
        u16 next = v->working[c];
        ffs_set_chain(v, c, next);
        v->working[c] = kChainFree;
        c = next;
    }
    ffs_release_replaced(v, f);
}

void ffs_release_replaced(FfsVolumeState* v, FfsFile* f) {
    u16 c = f->replaced_head;
    for (u32 steps = 0; c < v->C && steps <= v->C; steps++) {
        u16 next = v->working[c];
        ffs_set_chain(v, c, kChainReleased);
        v->working[c] = kChainFree;
        c = next;
    }
    f->replaced_head = f->replaced_tail = kChainEnd;
}

void ffs_release_committed(FfsVolumeState* v, u16 c) {
    for (u32 steps = 0; c < v->C && steps <= v->C; steps++) {
        u16 next = v->committed[c];
        ffs_set_chain(v, c, kChainReleased);
        c = next;
    }
}
