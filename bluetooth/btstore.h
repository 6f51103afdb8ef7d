// The paired-device store: one record file a device below "/veltra/bluetooth/nvs/devs" on the
// user volume, and the pairing-index counter "pidx.dat".
#pragma once

#include "bluetooth/btaddr.h"

constexpr u32 BTREC_HEAD = 44;
constexpr u32 BTREC_MAX_NAME = 4096, BTREC_MAX_VALUES = 4096;

struct BtDeviceRecord {
    BtAddr addr;
    u32 cod;
    u32 flags;
    u8 link_key[16];
    s32 pairing_index;
    u32 name_length; // N, with the terminating NUL; 0 without a name
    u32 value_count; // M 16-bit values after the name
    // name[N], then values[M]
};
static_assert(sizeof(BtDeviceRecord) == BTREC_HEAD);

inline const char* btrec_name(const BtDeviceRecord* r) {
    return r->name_length ? reinterpret_cast<const char*>(r + 1) : nullptr;
}
inline u32 btrec_size(const BtDeviceRecord* r) {
    return BTREC_HEAD + r->name_length + 2 * r->value_count;
}
// The size a head claims, or 0 when its counts cannot be a record.
u32 btrec_claimed_size(const BtDeviceRecord* head);
// A whole record as read: its size is what the head claims and the name ends with its NUL.
bool btrec_valid(const u8* data, u32 size);

bool btstore_make_dirs();
u32 btstore_list(BtAddr* addrs, u32 max);
s32 btstore_iterate(u8 mode, BtAddr* addr);
bool btstore_contains(const BtAddr* addr);
BtDeviceRecord* btstore_find(const BtAddr* addr);
BtDeviceRecord* btstore_read(const BtAddr* addr);
bool btstore_write(BtDeviceRecord* record);
bool btstore_set_flags(const BtAddr* addr, u32 mask, bool set);
bool btstore_set_name(const BtAddr* addr, const char* name);
bool btstore_delete(const BtAddr* addr);
s32 btstore_next_index();
void btstore_reset_for_boot(); // the once-flag and cursor, as after a restart
