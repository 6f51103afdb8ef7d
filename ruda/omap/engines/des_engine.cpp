// The DES/triple-DES engine: ECB blocks in place.
#include <cstring>

#include "ruda/arm/regs.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/omap/engines/engines.h"
#include "ruda/omap/engines/engines_regs.h"

namespace {

LockWord g_des_lock;
u32 g_mapped;

s32 run(const u32* low, const u32* high, u32 keys, u32 control, void* data, u32 length) {
    if (length % 8) return -1;
    lock_acquire(&g_des_lock);
    u32 b = engine_window(DES_ENGINE_PHYS, &g_mapped);
    for (u32 k = 0; k < keys; k++) {
        reg_write32(b + DES_KEY + 8 * k, low[k]);
        reg_write32(b + DES_KEY + 8 * k + 4, high[k]);
    }
    reg_write32(b + DES_CONTROL, control);
    u8* p = static_cast<u8*>(data);
    for (u32 at = 0; at < length; at += 8) {
        u32 w[2];
        memcpy(w, p + at, 8);
        while (!(reg_read32(b + DES_CONTROL) & DES_CONTROL_IN_READY)) {
        }
        reg_write32(b + DES_DATA_LOW, w[0]);
        reg_write32(b + DES_DATA_HIGH, w[1]);
        reg_write32(b + DES_MASK, DES_MASK_RUN);
        while (!(reg_read32(b + DES_CONTROL) & DES_CONTROL_OUT_READY)) {
        }
        w[0] = reg_read32(b + DES_DATA_LOW);
        w[1] = reg_read32(b + DES_DATA_HIGH);
        memcpy(p + at, w, 8);
    }
    lock_release(&g_des_lock);
    return 0;
}

} // namespace

s32 des_crypt(u32 key_low, u32 key_high, u32 decrypt, void* data, u32 length) {
    return run(&key_low, &key_high, 1, decrypt ? DES_CONTROL_DECRYPT : 0, data, length);
}

s32 tdes_crypt(const u32 key_low[3], const u32 key_high[3], u32 decrypt, void* data, u32 length) {
    return run(key_low, key_high, 3,
               decrypt ? DES_CONTROL_TRIPLE | DES_CONTROL_DECRYPT : DES_CONTROL_TRIPLE, data,
               length);
}
