// Checks of device records read from the store.
#include "bluetooth/btstore.h"

u32 btrec_claimed_size(const BtDeviceRecord* h) {
    if (h->name_length > BTREC_MAX_NAME || h->value_count > BTREC_MAX_VALUES) return 0;
    return BTREC_HEAD + h->name_length + 2 * h->value_count;
}

bool btrec_valid(const u8* data, u32 size) {
    if (size < BTREC_HEAD) return false;
    auto* h = reinterpret_cast<const BtDeviceRecord*>(data);
    u32 claimed = btrec_claimed_size(h);
    if (!claimed || claimed != size) return false;
    if (h->name_length && data[BTREC_HEAD + h->name_length - 1] != 0) return false;
    return true;
}
