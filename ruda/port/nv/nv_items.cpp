// NV items (see nv_items.h). Each call builds its record in its own buffer, so concurrent calls
// never share one; a setter holds its item's lock from the read to the write, so two setters of
// one item cannot interleave their compare and write.
#include "ruda/port/nv/nv_items.h"

#include <cstring>

#include "ruda/arm/sync/lock.h"
#include "ruda/port/nv/nv_cfg.h"

namespace {

// An item's identity: key, own length and where its value lies in the record.
struct ItemShape {
    const char* key;
    u32 length;
    u32 value_offset;
    u32 value_size;
};

constexpr ItemShape kCal = {"cal", 20, 16, 4};
constexpr ItemShape kBtaddr = {"btaddr", 28, 20, 8};
constexpr ItemShape kSernum = {"sernum", 52, 20, 32};
constexpr ItemShape kCharger = {"charger", 32, 26, 6};

LockWord cal_lock, btaddr_lock, sernum_lock, charger_lock;

struct Record {
    alignas(4) u8 bytes[64];
    NvItem* item() { return reinterpret_cast<NvItem*>(bytes); }
    u8* value(const ItemShape& s) { return bytes + s.value_offset; }
};

void prepare(Record* r, const ItemShape& s) {
    memset(r->bytes, 0, sizeof r->bytes);
    r->item()->length = s.length;
    strcpy(reinterpret_cast<char*>(r->bytes + 12), s.key);
}

bool read_item(Record* r, const ItemShape& s) {
    prepare(r, s);
    return nv_read_hook && nv_read_hook(r->item());
}

// Writes a record whose value area holds `value` (value_size bytes).
void write_item(const ItemShape& s, const void* value) {
    Record r;
    prepare(&r, s);
    memcpy(r.value(s), value, s.value_size);
    if (nv_write_hook) nv_write_hook(r.item());
}

} // namespace

u8 nv_get_cal() {
    Record r;
    return read_item(&r, kCal) ? r.value(kCal)[0] : 1;
}

bool nv_cal_stored() {
    Record r;
    return read_item(&r, kCal);
}

void nv_set_cal(u8 value) {
    lock_acquire(&cal_lock);
    Record r;
    if (!read_item(&r, kCal) || r.value(kCal)[0] != value) {
        u8 area[4] = {value, 0, 0, 0};
        write_item(kCal, area);
    }
    lock_release(&cal_lock);
}

static u64 btaddr_value(Record* r) {
    u64 v = 0;
    for (int i = 7; i >= 0; i--)
        v = v << 8 | r->value(kBtaddr)[i];
    return v;
}

u64 nv_get_btaddr() {
    Record r;
    return read_item(&r, kBtaddr) ? btaddr_value(&r) : 0;
}

void nv_set_btaddr(u64 value) {
    lock_acquire(&btaddr_lock);
    Record r;
    if (!read_item(&r, kBtaddr) || btaddr_value(&r) != value) {
        u8 area[8];
        for (int i = 0; i < 8; i++)
            area[i] = u8(value >> (8 * i));
        write_item(kBtaddr, area);
    }
    lock_release(&btaddr_lock);
}

bool nv_get_sernum(char* buffer, u32 size) {
    Record r;
    if (!read_item(&r, kSernum)) return false;
    if (!buffer || size == 0) return true;
    u32 room = (size < 32 ? size : 32) - 1;
    const char* text = reinterpret_cast<const char*>(r.value(kSernum));
    u32 n = u32(strnlen(text, room));
    memcpy(buffer, text, n);
    buffer[n] = 0;
    return true;
}

void nv_set_sernum(const char* text, u32 n) {
    if (!text) return;
    lock_acquire(&sernum_lock);
    Record r;
    u32 compare = n < 32 ? n : 32;
    bool same = read_item(&r, kSernum) &&
                strncmp(reinterpret_cast<const char*>(r.value(kSernum)), text, compare) == 0;
    if (!same) {
        char area[32] = {};
        strncpy(area, text, 31);
        write_item(kSernum, area);
    }
    lock_release(&sernum_lock);
}

u8 nv_get_charger() {
    Record r;
    return read_item(&r, kCharger) ? r.value(kCharger)[0] : 1;
}

void nv_set_charger(u8 value) {
    lock_acquire(&charger_lock);
    Record r;
    if (!read_item(&r, kCharger) || (r.value(kCharger)[0] != 0) != (value != 0)) {
        u8 area[6] = {value, 0, 0, 0, 0, 0};
        write_item(kCharger, area);
    }
    lock_release(&charger_lock);
}
