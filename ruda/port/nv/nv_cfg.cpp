// NV records on their NAND sector: a chain of records packed downwards from offset 508, the
// oldest highest, each checked by CRC-32; a newer record with the same key hides older ones.
#include "ruda/port/nv/nv_cfg.h"

#include <zlib.h>

#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/board/flash_pages.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

u32 g_address;
// Writers read, change and write back the whole sector: one at a time.
volatile LockWord g_write_lock;

bool no_impl_read(NvItem*) {
    panic("ruda/port/nv_cfg", 14, "no nv_cfg implementation selected");
}
bool no_impl_write(NvItem*) {
    panic("ruda/port/nv_cfg", 14, "no nv_cfg implementation selected");
}
bool stub_read(NvItem*) {
    return false;
}
bool stub_write(NvItem*) {
    return false;
}

u32 word_at(const u8* s, u32 off) {
    u32 w;
    memcpy(&w, s + off, 4);
    return w;
}

u32 record_crc(const u8* rec, u32 len) {
    return u32(crc32(0, rec + 12, len - 12));
}

// The sector in a heap buffer, or nullptr when it cannot be had or read.
u8* load_sector() {
    void* p = emalloc(kNvSector);
    if (is_error_ptr(p)) return nullptr;
    if (mdoc_read_page(g_address - kNvSector, p) != 0) {
        efree(p);
        return nullptr;
    }
    return static_cast<u8*>(p);
}

} // namespace

NvReadFn nv_read_hook = no_impl_read;
NvWriteFn nv_write_hook = no_impl_write;

u32 nv_cfg_address() {
    return g_address;
}

void nv_cfg_none() {
    nv_read_hook = stub_read;
    nv_write_hook = stub_write;
}

void nv_cfg_select(u32 end_address) {
    g_address = end_address;
    if (end_address) {
        nv_read_hook = nv_cfg_read;
        nv_write_hook = nv_cfg_write;
    } else {
        nv_cfg_none();
    }
}

bool nv_cfg_read(NvItem* item) {
    return nv_cfg_read_key(item, sizeof item->key);
}

bool nv_cfg_read_key(NvItem* item, u32 key_area) {
    if (!g_address || !item || item->length < 13 || item->length > 255) return false;
    u8* s = load_sector();
    if (!s) return false;
    const u8* match = nullptr;
    u32 pos = kNvTop;
    u32 len = word_at(s, kNvTop);
    const u8* want = reinterpret_cast<const u8*>(item);
    while (len >= 5 && len <= 255 && len <= pos) {
        const u8* rec = s + pos - len;
        if (word_at(rec, 4) != len) {
            kprintf("nv_cfg corrupt\n");
            break;
        }
        // The key is compared within its own area (fewer bytes when the record ends sooner): a
        // key that fills it has no NUL, and the caller's data (still to be read) must not take
        // part.
        u32 key_bytes = len - 12 < key_area ? len - 12 : key_area;
        if (len == item->length && len >= 12 &&
            strncmp(reinterpret_cast<const char*>(want + 12),
                    reinterpret_cast<const char*>(rec + 12), key_bytes) == 0 &&
            record_crc(rec, len) == word_at(rec, 8))
            match = rec;
        len = word_at(rec, 0);
        pos -= word_at(rec, 4);
    }
    if (match) memcpy(item, match, item->length);
    efree(s);
    return match != nullptr;
}

bool nv_cfg_write(NvItem* item) {
    if (!g_address || !item || item->length < 13 || item->length > 255) return false;
    lock_acquire(&g_write_lock);
    bool ok = false;
    u8* s = load_sector();
    if (s) {
        u32 pos = kNvTop, where = kNvTop; // where: the word that will name the new record
        u32 len = word_at(s, kNvTop);
        bool corrupt = false;
        while (len >= 13 && len <= 255) {
            if (len >= pos || word_at(s + pos - len, 4) != len) {
                kprintf("nv_cfg corrupt\n");
                corrupt = true;
                break;
            }
            pos -= len;
            where = pos;
            len = word_at(s, pos);
        }
        if (!corrupt && len == 0) {
            bool room = true;
            u32 words = item->length / 4;
            for (u32 i = 1; i <= words; i++) {
                u32 off = pos - 4 * i; // may wrap: checked before use
                bool outside = 4 * i > pos;
                if (!outside && word_at(s, off) != 0) {
                    kprintf("nv_cfg: unreasonable offset\n");
                    room = false;
                }
                if (outside || off == 0) {
                    kprintf("nv_cfg: out of space on nand page - rewrite boot sector to reclaim\n");
                    room = false;
                }
                if (!room) break;
            }
            if (room && item->length > pos - 4) room = false;
            if (room) {
                item->next_length = 0;
                item->crc = record_crc(reinterpret_cast<const u8*>(item), item->length);
                memcpy(s + pos - item->length, item, item->length);
                memcpy(s + where, &item->length, 4);
                // The sector is rewritten whole: erased first, since programming only clears
                // bits and the empty sector is all zero.
                if (mdoc_delete_page(g_address - kNvSector) != 0 ||
                    mdoc_write_page(g_address - kNvSector, s) != 0)
                    kprintf("nv_cfg: write failed\n");
                else
                    ok = true;
            }
        }
        efree(s);
    }
    lock_release(&g_write_lock);
    return ok;
}
