// The paired-device store on the user volume.
#include "bluetooth/btstore.h"

#include <string.h>

#include "ruda/arm/sync/lock.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/port/mem/heap.h"

namespace {

const char* const kDirs[] = {"/veltra", "/veltra/bluetooth", "/veltra/bluetooth/nvs",
                             "/veltra/bluetooth/nvs/devs", "/veltra/bluetooth/nvs/data"};
constexpr const char* kDevs = "/veltra/bluetooth/nvs/devs";
constexpr const char* kIndex = "/veltra/bluetooth/nvs/data/pidx.dat";

bool g_dirs_done;
u32 g_cursor;
LockWord g_store_lock; // one search at a time

u32 volume() {
    return u32(ffs_user_volume());
}

void record_path(char* out, const BtAddr* a) {
    u32 w0 = a->lap, w1 = u32(a->uap) | u32(a->nap) << 16;
    char text[13];
    bt_addr_to_text(w0, w1, text);
    strcpy(out, kDevs);
    strcat(out, "/");
    strcat(out, text);
    strcat(out, ".qzk");
}

// Reads exactly n bytes from the start of the file.
bool read_file(const char* path, void* buf, u32 n, u32* size = nullptr) {
    FfsStat st;
    if (ffs_stat(volume(), path, &st) != 0) return false;
    if (size) *size = st.length;
    FfsFile* f = ffs_open(volume(), path, "r");
    if (is_error_ptr(f)) return false;
    u32 got = fs_read(buf, 1, n, f);
    u32 closed = ffs_close(f);
    return got == n && closed == 0;
}

// The file's attribute bits that keep it from the applications' file calls: may not be read,
// may not be written (the service's own calls do not look at them).
constexpr u32 kServiceOnly = 2 | 4;

bool write_file(const char* path, const void* buf, u32 n, u32 attributes = 0) {
    FfsFile* f = ffs_open(volume(), path, "w+");
    if (is_error_ptr(f)) return false;
    // Set before the first byte, so that no moment shows the applications a readable key.
    u32 marked = attributes ? ffs_fsetattr(attributes, &attributes, f) : 0;
    u32 put = ffs_write(buf, 1, n, f);
    u32 closed = ffs_close(f);
    return marked == 0 && put == n && closed == 0;
}

// The next listing entry that names a record, from the cursor on; -1 at the end.
s32 iterate_locked(u8 mode, BtAddr* addr) {
    if (mode == 's') g_cursor = 0;
    else if (mode != 'i') return -1;
    FfsDirList* list = ffs_opendir(volume(), kDevs);
    if (is_error_ptr(list)) return -1;
    char name[512];
    u32 index = 0;
    s32 result = -1;
    for (;;) {
        s32 n = ffs_readdir(name, sizeof name, list);
        if (n < 0 || is_error(u32(n))) break;
        if (index++ < g_cursor) continue;
        g_cursor++;
        u32 len = u32(strnlen(name, sizeof name));
        // Only "<12 upper-case hexadecimal digits>.qzk" is a record.
        if (len != 16 || strcmp(name + 12, ".qzk") != 0 || !bt_addr_text_valid(name, 12))
            continue;
        bt_addr_from_text(addr, name);
        result = 0;
        break;
    }
    ffs_closedir(list);
    return result;
}

bool contains_locked(const BtAddr* addr) {
    BtAddr a;
    for (s32 r = iterate_locked('s', &a); r == 0; r = iterate_locked('i', &a))
        if (bt_addr_equal(&a, addr)) return true;
    return false;
}

BtDeviceRecord* read_record(const BtAddr* addr) {
    char path[96];
    record_path(path, addr);
    BtDeviceRecord head;
    u32 size = 0;
    if (!read_file(path, &head, BTREC_HEAD, &size)) return nullptr;
    u32 want = btrec_claimed_size(&head);
    if (!want || want > size) return nullptr; // the head claims more than the file holds
    auto* r = static_cast<BtDeviceRecord*>(emalloc(want));
    if (!r || is_error_ptr(r)) return nullptr;
    if (!read_file(path, r, want) || !btrec_valid(reinterpret_cast<u8*>(r), want) ||
        btrec_claimed_size(r) != want) {
        efree(r);
        return nullptr;
    }
    return r;
}

} // namespace

void btstore_reset_for_boot() {
    g_dirs_done = false;
    g_cursor = 0;
}

bool btstore_make_dirs() {
    if (g_dirs_done) return true;
    for (const char* d : kDirs) {
        u32 r = ffs_mkdir(volume(), d);
        if (r != 0 && (r >> 16) != (kFfsErrExists >> 16)) return false;
    }
    u32 v;
    u32 size = 0;
    if (!read_file(kIndex, &v, 4, &size) || size != 4) {
        v = 0;
        write_file(kIndex, &v, 4);
    }
    g_dirs_done = true;
    return true;
}

s32 btstore_next_index() {
    u32 s, size = 0;
    if (!read_file(kIndex, &s, 4, &size) || size != 4) return -1;
    u32 next = s + 1 > 0x7FFF ? 0 : s + 1;
    if (!write_file(kIndex, &next, 4)) return -1;
    return next == 0 && s >= 0x7FFF ? 0 : s32(s);
}

u32 btstore_list(BtAddr* addrs, u32 max) {
    lock_acquire(&g_store_lock);
    u32 n = 0;
    BtAddr a;
    for (s32 r = iterate_locked('s', &a); r == 0 && n < max; r = iterate_locked('i', &a))
        addrs[n++] = a;
    lock_release(&g_store_lock);
    return n;
}

s32 btstore_iterate(u8 mode, BtAddr* addr) {
    lock_acquire(&g_store_lock);
    s32 r = iterate_locked(mode, addr);
    lock_release(&g_store_lock);
    return r;
}

bool btstore_contains(const BtAddr* addr) {
    lock_acquire(&g_store_lock);
    bool r = contains_locked(addr);
    lock_release(&g_store_lock);
    return r;
}

BtDeviceRecord* btstore_find(const BtAddr* addr) {
    lock_acquire(&g_store_lock);
    BtDeviceRecord* r = contains_locked(addr) ? read_record(addr) : nullptr;
    lock_release(&g_store_lock);
    return r;
}

BtDeviceRecord* btstore_read(const BtAddr* addr) {
    return read_record(addr);
}

bool btstore_write(BtDeviceRecord* r) {
    u32 size = btrec_claimed_size(r);
    if (!size) return false;
    char path[96];
    record_path(path, &r->addr);
    r->pairing_index = btstore_next_index();
    return write_file(path, r, size, kServiceOnly); // the record holds the link key
}

bool btstore_set_flags(const BtAddr* addr, u32 mask, bool set) {
    BtDeviceRecord* r = read_record(addr);
    if (!r) return false;
    r->flags = set ? r->flags | mask : r->flags & ~mask;
    bool ok = btstore_write(r);
    efree(r);
    return ok;
}

bool btstore_set_name(const BtAddr* addr, const char* name) {
    BtDeviceRecord* old = read_record(addr);
    if (!old) return false;
    u32 n = name ? u32(strnlen(name, BTREC_MAX_NAME - 1)) + 1 : 1;
    u32 m = old->value_count;
    auto* r = static_cast<BtDeviceRecord*>(emalloc(BTREC_HEAD + n + 2 * m));
    if (!r || is_error_ptr(r)) {
        efree(old);
        return false;
    }
    memcpy(r, old, BTREC_HEAD);
    r->name_length = n;
    char* text = reinterpret_cast<char*>(r + 1);
    if (name) memcpy(text, name, n - 1);
    text[n - 1] = 0;
    memcpy(text + n, reinterpret_cast<const u8*>(old + 1) + old->name_length, 2 * m);
    bool ok = btstore_write(r);
    efree(r);
    efree(old);
    return ok;
}

bool btstore_delete(const BtAddr* addr) {
    char path[96];
    record_path(path, addr);
    return ffs_delete(volume(), path) == 0;
}
