// Directory slots: walking a directory across sectors and clusters, long names gathered and
// checked, the shared entry objects of the open-entry list, and writing or erasing slots.
#include <cstring>

#include "ruda/port/block/block.h"
#include "ruda/port/fat/fat_internal.h"
#include "ruda/port/mem/heap.h"

void fat_slot_start(FatVolume* v, u32 first, FatSlotPos* p) {
    p->start = first;
    p->cluster = first;
    p->sector_index = 0;
    p->offset = 0;
    (void)v;
}

namespace {
bool in_root_area(FatVolume* v, const FatSlotPos* p) {
    return p->start == 0 && v->width != 32;
}
} // namespace

u32 fat_slot_sector(FatVolume* v, const FatSlotPos* p) {
    if (in_root_area(v, p)) return v->root_area + p->sector_index;
    return fat_cluster_sector(v, p->cluster) + p->sector_index;
}

u32 fat_slot_next(FatVolume* v, FatSlotPos* p) {
    if ((p->offset += 32) < 512) return 0;
    if (in_root_area(v, p)) {
        if (p->sector_index + 1 >= v->root_sectors) return 1;
        p->sector_index++;
        p->offset = 0;
        return 0;
    }
    if (p->sector_index + 1 < v->sectors_per_cluster) {
        p->sector_index++;
        p->offset = 0;
        return 0;
    }
    u32 next = v->read_entry(v, nullptr, p->cluster);
    if (is_error(next)) return next;
    if (fat_chain_end(v, next) || !fat_cluster_valid(v, next)) return 1;
    p->cluster = next;
    p->sector_index = 0;
    p->offset = 0;
    return 0;
}

u8 fat_name_checksum(const u8* n) {
    u8 sum = 0;
    for (u32 i = 0; i < 11; i++)
        sum = u8(((sum >> 1) | ((sum & 1) << 7)) + n[i]);
    return sum;
}

u32 fat_item_cluster(FatVolume* v, const u8* raw) {
    return fat_get16(raw + 26) | (v->width == 32 ? fat_get16(raw + 20) << 16 : 0);
}

namespace {

void short_name_text(const u8* raw, FatDirItem* item) {
    u32 n = 0, end = 8;
    while (end > 0 && raw[end - 1] == ' ')
        end--;
    auto lower = [](u8 c) -> u16 { return c >= 'A' && c <= 'Z' ? u16(c + 0x20) : c; };
    for (u32 i = 0; i < end; i++)
        item->name[n++] = i == 0 && raw[0] == 0x05 ? 0xE5 : lower(raw[i]);
    u32 ext = 11;
    while (ext > 8 && raw[ext - 1] == ' ')
        ext--;
    if (ext > 8) {
        item->name[n++] = '.';
        for (u32 i = 8; i < ext; i++)
            item->name[n++] = lower(raw[i]);
    }
    item->name[n] = 0;
    item->name_length = u16(n);
}

u16 lfn_unit(const u8* raw, u32 i) {
    static const u8 kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    return u16(fat_get16(raw + kAt[i]));
}

} // namespace

u32 fat_dir_next(FatVolume* v, FatSlotPos* p, bool* ended, FatDirItem* item) {
    if (*ended) return 1;
    u16 lfn[20 * 13 + 1];
    u32 lfn_length = 0, expect = 0;
    u8 checksum = 0;
    bool have = false;
    u32 warnings = 0;
    bool error = false;
    FatSlotPos lfn_pos{};
    for (;;) {
        u32 sector = fat_slot_sector(v, p);
        u8* s = block_get(v->device, sector, 0);
        if (is_error_ptr(s)) return ptr_word(s);
        u8 raw[32];
        memcpy(raw, s + p->offset, 32);
        block_put(s);
        if (raw[0] == 0) {
            *ended = true;
            return 1;
        }
        bool is_short = false;
        if (raw[11] == kFatAttrLongName) {
            u32 seq = raw[0] & 0x1F;
            if (raw[0] == 0xE5) {
                have = false; // a deleted long-name slot
            } else if (seq == 0 || seq > 20 || fat_get16(raw + 26) != 0) {
                have = false; // damaged
                warnings++;
                if (seq > 21) error = true; // beyond 260 characters
            } else if (raw[0] & 0x40) {
                if (have) warnings++; // a sequence that never reached its short entry
                have = true;
                checksum = raw[13];
                expect = seq;
                lfn_pos = *p;
                lfn_length = (seq - 1) * 13 + 13;
                for (u32 i = 0; i < 13; i++)
                    if (lfn_unit(raw, i) == 0) {
                        lfn_length = (seq - 1) * 13 + i;
                        break;
                    }
            } else if (!have || seq != expect - 1 || raw[13] != checksum) {
                have = false;
                warnings++;
            } else {
                expect = seq;
            }
            if (have)
                for (u32 i = 0; i < 13; i++)
                    lfn[(expect - 1) * 13 + i] = lfn_unit(raw, i);
        } else if (raw[0] == 0xE5) {
            have = false;
        } else {
            is_short = true;
        }
        if (is_short) {
            if (have && (expect != 1 || fat_name_checksum(raw) != checksum)) warnings++;
            item->lfn_warnings = u8(warnings > 255 ? 255 : warnings);
            item->lfn_error = error;
            memcpy(item->raw, raw, 32);
            item->sector = sector;
            item->offset = p->offset;
            if (have && expect == 1 && fat_name_checksum(raw) == checksum && lfn_length > 0 &&
                lfn_length <= kFatNameMax) {
                memcpy(item->name, lfn, lfn_length * 2);
                item->name[lfn_length] = 0;
                item->name_length = u16(lfn_length);
                item->lfn_cluster = lfn_pos.cluster;
                item->lfn_sector = u16(lfn_pos.sector_index);
                item->lfn_offset = u16(lfn_pos.offset);
            } else {
                short_name_text(raw, item);
                item->lfn_cluster = 0;
                item->lfn_sector = 0;
                item->lfn_offset = kFatNoLongName;
            }
        }
        u32 r = fat_slot_next(v, p);
        if (r == 1) *ended = true;
        if (is_short) return 0;
        if (r) return r;
    }
}

FatEntry* fat_entry_find_open(FatVolume* v, u32 sector, u32 offset) {
    for (FatEntry* e = v->open_entries; e; e = e->next)
        if (e->short_sector == sector && e->short_offset == offset) return e;
    return nullptr;
}

void fat_entry_link(FatEntry* e) {
    e->next = e->volume->open_entries;
    e->volume->open_entries = e;
    e->refs++;
}

FatEntry* fat_entry_from_item(FatVolume* v, const FatDirItem* item) {
    if (FatEntry* e = fat_entry_find_open(v, item->sector, item->offset)) {
        e->refs++;
        return e;
    }
    FatEntry* e = static_cast<FatEntry*>(emallocz(sizeof(FatEntry)));
    if (is_error_ptr(e)) return e;
    const u8* raw = item->raw;
    e->volume = v;
    e->first_cluster = fat_item_cluster(v, raw);
    e->lfn_cluster = item->lfn_cluster;
    e->lfn_sector = item->lfn_sector;
    e->lfn_offset = item->lfn_offset;
    e->short_sector = item->sector;
    e->short_offset = item->offset;
    e->write_time = u16(fat_get16(raw + 22));
    e->write_date = u16(fat_get16(raw + 24));
    e->size = fat_get32(raw + 28);
    e->attributes = raw[11];
    e->dot = raw[0] == '.';
    memcpy(e->name, item->name, (item->name_length + 1u) * 2);
    e->name_length = item->name_length;
    e->refs = 1;
    fat_entry_link(e);
    return e;
}

ErrorCode fat_dirent_write(FatEntry* e) {
    fat_time_now(&e->write_date, &e->write_time);
    return fat_dirent_store(e);
}

ErrorCode fat_dirent_store(FatEntry* e) {
    FatVolume* v = e->volume;
    u8* s = block_get(v->device, e->short_sector, 1);
    if (is_error_ptr(s)) return ptr_word(s);
    u8* raw = s + e->short_offset;
    fat_put16(raw + 20, v->width == 32 ? e->first_cluster >> 16 : 0);
    fat_put16(raw + 26, e->first_cluster & 0xFFFF);
    fat_put32(raw + 28, e->attributes & kFatAttrDirectory ? 0 : e->size);
    raw[11] = e->attributes;
    fat_put16(raw + 22, e->write_time);
    fat_put16(raw + 24, e->write_date);
    ErrorCode rc = block_put(s);
    fat_fsinfo_invalidate(v);
    return rc;
}

namespace {
ErrorCode mark_deleted(FatVolume* v, u32 sector, u32 offset, bool* was_long) {
    u8* s = block_get(v->device, sector, 1);
    if (is_error_ptr(s)) return ptr_word(s);
    if (was_long) *was_long = s[offset + 11] == kFatAttrLongName;
    s[offset] = 0xE5;
    return block_put(s);
}
} // namespace

ErrorCode fat_dirent_erase(FatEntry* e) {
    FatVolume* v = e->volume;
    if (e->lfn_offset != kFatNoLongName) {
        FatSlotPos p{e->lfn_cluster, e->lfn_cluster, e->lfn_sector, e->lfn_offset};
        for (u32 n = 0; n < 21; n++) {
            u32 sector = fat_slot_sector(v, &p);
            bool was_long = false;
            if (sector == e->short_sector && p.offset == e->short_offset) break;
            if (ErrorCode err = mark_deleted(v, sector, p.offset, &was_long)) return err;
            if (!was_long) return 0;
            if (u32 r = fat_slot_next(v, &p)) return r == 1 ? 0 : r;
        }
    }
    return mark_deleted(v, e->short_sector, e->short_offset, nullptr);
}

bool fat_names_match(const u16* a, const u16* b, u32 length) {
    auto fold = [](u16 c) -> u16 { return c >= 'A' && c <= 'Z' ? u16(c + 0x20) : c; };
    for (u32 i = 0; i < length; i++)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

FatEntry* fat_find_in(FatEntry* d, const u16* name, u32 length) {
    FatVolume* v = d->volume;
    if (!(d->attributes & kFatAttrDirectory)) return word_ptr<FatEntry>(kFatNotDirectory);
    FatSlotPos p;
    fat_slot_start(v, d->first_cluster, &p);
    bool ended = false;
    FatDirItem item;
    for (;;) {
        u32 r = fat_dir_next(v, &p, &ended, &item);
        if (r == 1) return word_ptr<FatEntry>(kFatNotFound);
        if (r) return word_ptr<FatEntry>(r);
        if ((item.raw[11] & kFatAttrLabel) && !(item.raw[11] & kFatAttrDirectory)) continue;
        if (item.name_length == length && fat_names_match(item.name, name, length))
            return fat_entry_from_item(v, &item);
    }
}
