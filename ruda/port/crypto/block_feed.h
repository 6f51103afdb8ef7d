// The 64-byte block buffering shared by the MD5 and SHA-1 contexts: counts the bits, fills the
// partial block, and hands every complete block to the digest's transform.
#pragma once

#include <cstring>

#include "ruda/port/types.h"

template <typename Context, typename State>
inline void hash_feed(Context* ctx, State* state, void (*transform)(State*, const u8*),
                      const void* data, u32 length) {
    const u8* p = static_cast<const u8*>(data);
    u32 used = (ctx->count_low >> 3) & 63;
    u32 low = ctx->count_low + (length << 3);
    if (low < ctx->count_low) ctx->count_high++;
    ctx->count_low = low;
    ctx->count_high += length >> 29;
    if (used) {
        u32 take = 64 - used < length ? 64 - used : length;
        memcpy(ctx->block + used, p, take);
        p += take, length -= take, used += take;
        if (used < 64) return;
        transform(state, ctx->block);
    }
    for (; length >= 64; p += 64, length -= 64)
        transform(state, p);
    if (length) memcpy(ctx->block, p, length);
}
