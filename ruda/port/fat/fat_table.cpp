// The file allocation table: entry readers and writers for the three widths, the window
// through which FAT sectors are changed (and copied to the mirror), and cluster allocation
// from the free map.
#include <cstring>

#include "ruda/port/block/block.h"
#include "ruda/port/fat/fat_internal.h"

u32 fat_get16(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8;
}
u32 fat_get32(const u8* p) {
    return fat_get16(p) | fat_get16(p + 2) << 16;
}
void fat_put16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
void fat_put32(u8* p, u32 v) {
    fat_put16(p, v & 0xFFFF);
    fat_put16(p + 2, v >> 16);
}

namespace {

// The byte of the active FAT at offset, through the window when it holds that sector.
u32 fat_byte(FatVolume* v, FatWindow* w, u32 offset, u32* out) {
    u32 sector = v->fat_active + offset / 512;
    if (w && w->data && w->sector == sector) {
        *out = w->data[offset % 512];
        return 0;
    }
    u8* s = block_get(v->device, sector, 0);
    if (is_error_ptr(s)) return ptr_word(s);
    *out = s[offset % 512];
    block_put(s);
    return 0;
}

// Moves the window to the active FAT's sector holding offset.
u8* window_at(FatVolume* v, FatWindow* w, u32 offset) {
    u32 sector = v->fat_active + offset / 512;
    if (w->data && w->sector == sector) return w->data + offset % 512;
    if (ErrorCode e = fat_window_flush(v, w)) return word_ptr<u8>(e);
    u8* s = block_get(v->device, sector, 1);
    if (is_error_ptr(s)) return s;
    w->data = s;
    w->sector = sector;
    return s + offset % 512;
}

// Runs a write through the caller's window, or through one of its own flushed at the end.
template <typename F> ErrorCode through_window(FatVolume* v, FatWindow* w, F change) {
    FatWindow own{};
    ErrorCode e = change(w ? w : &own);
    if (!w) {
        ErrorCode f = fat_window_flush(v, &own);
        if (!e) e = f;
    }
    return e;
}

u32 read12(FatVolume* v, FatWindow* w, u32 c) {
    if (c >= v->cluster_count + 2) return kFatMountFailed;
    u32 at = c + c / 2, lo, hi;
    if (u32 e = fat_byte(v, w, at, &lo)) return e;
    if (u32 e = fat_byte(v, w, at + 1, &hi)) return e;
    u32 x = lo | hi << 8;
    return c & 1 ? x >> 4 : x & 0xFFF;
}
u32 read16(FatVolume* v, FatWindow* w, u32 c) {
    if (c >= v->cluster_count + 2) return kFatMountFailed;
    u32 lo, hi;
    if (u32 e = fat_byte(v, w, 2 * c, &lo)) return e;
    if (u32 e = fat_byte(v, w, 2 * c + 1, &hi)) return e;
    return lo | hi << 8;
}
u32 read32(FatVolume* v, FatWindow* w, u32 c) {
    if (c >= v->cluster_count + 2) return kFatMountFailed;
    u32 sector = v->fat_active + 4 * c / 512;
    const u8* s;
    bool own = !(w && w->data && w->sector == sector);
    if (own) {
        u8* g = block_get(v->device, sector, 0);
        if (is_error_ptr(g)) return ptr_word(g);
        s = g;
    } else {
        s = w->data;
    }
    u32 x = fat_get32(s + 4 * c % 512) & 0x0FFFFFFF;
    if (own) block_put(s);
    return x;
}

ErrorCode write12(FatVolume* v, FatWindow* w, u32 c, u32 value) {
    if (c >= v->cluster_count + 2) return kFatMountFailed;
    return through_window(v, w, [&](FatWindow* win) -> ErrorCode {
        u32 at = c + c / 2;
        u8* p = window_at(v, win, at);
        if (is_error_ptr(p)) return ptr_word(p);
        *p = c & 1 ? u8((*p & 0x0F) | (value & 0x0F) << 4) : u8(value);
        p = window_at(v, win, at + 1);
        if (is_error_ptr(p)) return ptr_word(p);
        *p = c & 1 ? u8(value >> 4) : u8((*p & 0xF0) | ((value >> 8) & 0x0F));
        return 0;
    });
}
ErrorCode write16(FatVolume* v, FatWindow* w, u32 c, u32 value) {
    if (c >= v->cluster_count + 2) return kFatMountFailed;
    return through_window(v, w, [&](FatWindow* win) -> ErrorCode {
        u8* p = window_at(v, win, 2 * c);
        if (is_error_ptr(p)) return ptr_word(p);
        fat_put16(p, value);
        return 0;
    });
}
ErrorCode write32(FatVolume* v, FatWindow* w, u32 c, u32 value) {
    if (c >= v->cluster_count + 2) return kFatMountFailed;
    return through_window(v, w, [&](FatWindow* win) -> ErrorCode {
        u8* p = window_at(v, win, 4 * c);
        if (is_error_ptr(p)) return ptr_word(p);
        fat_put32(p, (fat_get32(p) & 0xF0000000u) | (value & 0x0FFFFFFF));
        return 0;
    });
}

bool free_bit(const FatVolume* v, u32 c) {
    return v->free_map[(c - 2) / 32] >> ((c - 2) % 32) & 1;
}

} // namespace

void fat_install_width(FatVolume* v) {
    if (v->width == 12) {
        v->read_entry = read12;
        v->write_entry = write12;
    } else if (v->width == 16) {
        v->read_entry = read16;
        v->write_entry = write16;
    } else {
        v->read_entry = read32;
        v->write_entry = write32;
    }
}

ErrorCode fat_window_flush(FatVolume* v, FatWindow* w) {
    if (!w->data) return 0;
    ErrorCode e = 0;
    if (v->fat_mirror)
        e = block_write(v->device, v->fat_mirror + (w->sector - v->fat_active), w->data);
    ErrorCode p = block_put(w->data);
    w->data = nullptr;
    w->sector = 0;
    return e ? e : p;
}

bool fat_chain_end(FatVolume* v, u32 value) {
    return value >= v->end_of_chain;
}

bool fat_cluster_valid(FatVolume* v, u32 c) {
    return c >= 2 && c < v->cluster_count + 2;
}

ErrorCode fat_alloc_cluster(FatVolume* v) {
    if (!v->free_count || !v->first_free) return kFatFull;
    u32 c = v->first_free;
    v->free_count--;
    v->free_map[(c - 2) / 32] &= ~(1u << ((c - 2) % 32));
    v->first_free = 0;
    for (u32 n = c + 1; n < v->cluster_count + 2; n++) {
        if (!((n - 2) % 32) && !v->free_map[(n - 2) / 32]) {
            n += 31;
            continue;
        }
        if (free_bit(v, n)) {
            v->first_free = n;
            break;
        }
    }
    return c;
}

ErrorCode fat_free_cluster(FatVolume* v, FatWindow* w, u32 c) {
    if (!fat_cluster_valid(v, c)) return kFatMountFailed;
    if (ErrorCode e = v->write_entry(v, w, c, 0)) return e;
    if (free_bit(v, c)) return 0;
    v->free_map[(c - 2) / 32] |= 1u << ((c - 2) % 32);
    if (!v->first_free || v->first_free > c) v->first_free = c;
    v->free_count++;
    return 0;
}

ErrorCode fat_free_chain(FatVolume* v, FatWindow* w, u32 c) {
    for (u32 steps = 0; fat_cluster_valid(v, c) && steps <= v->cluster_count; steps++) {
        u32 next = v->read_entry(v, w, c);
        if (is_error(next)) return next;
        if (ErrorCode e = fat_free_cluster(v, w, c)) return e;
        c = next;
    }
    return 0;
}

u32 fat_cluster_sector(FatVolume* v, u32 c) {
    if (c == 0) return v->root_area;
    return v->data_start + (c - 2) * v->sectors_per_cluster;
}

void fat_fsinfo_invalidate(FatVolume* v) {
    if (v->fsinfo <= 0 || v->fsinfo_invalid) return;
    u8* s = block_get(v->device, u32(v->fsinfo), 1);
    if (is_error_ptr(s)) return;
    fat_put32(s + 488, 0xFFFFFFFFu);
    fat_put32(s + 492, 0xFFFFFFFFu);
    if (!block_put(s)) v->fsinfo_invalid = 1;
}

void fat_fsinfo_store(FatVolume* v) {
    u32 sector = u32(v->fsinfo < 0 ? -v->fsinfo : v->fsinfo);
    if (!sector || !v->device) return;
    u8* s = block_get(v->device, sector, 1);
    if (is_error_ptr(s)) return;
    fat_put32(s + 488, v->free_count);
    fat_put32(s + 492, v->first_free ? v->first_free : 0xFFFFFFFFu);
    block_put(s);
}

ErrorCode fat_zero_sectors(FatVolume* v, u32 first, u32 count) {
    static const u8 zero[4096] = {};
    while (count) {
        u32 n = count < 8 ? count : 8;
        if (ErrorCode e = block_write_n(v->device, first, n, zero)) return e;
        first += n;
        count -= n;
    }
    return 0;
}

ErrorCode fat_vol_lock(FatVolume* v) {
    lock_acquire(&v->lock);
    if (v->device) return 0;
    lock_release(&v->lock);
    return kFatNoVolume;
}
