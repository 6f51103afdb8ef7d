// The MD5/SHA-1 hash engine: engine runs, one-shot digests and incremental contexts whose block
// transforms run on the engine.
#include <cstring>

#include "ruda/arm/regs.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/omap/engines/engines.h"
#include "ruda/omap/engines/engines_regs.h"
#include "ruda/port/board/md5_digest.h"

namespace {

LockWord g_hash_lock;
u32 g_mapped;

u32 base() {
    return engine_window(HASH_ENGINE_PHYS, &g_mapped);
}

u32 load_word(const u8* p) {
    u32 w;
    memcpy(&w, p, 4);
    return w;
}

void put_be32(u8* out, u32 v) {
    out[0] = u8(v >> 24), out[1] = u8(v >> 16), out[2] = u8(v >> 8), out[3] = u8(v);
}

template <typename Ctx> void update(Ctx* ctx, const void* data, u32 length, u32 mode, u32 words) {
    const u8* p = static_cast<const u8*>(data);
    u32 have = u32(ctx->bits / 8 % 64);
    ctx->bits += u64(length) * 8;
    while (length) {
        u32 take = 64 - have < length ? 64 - have : length;
        memcpy(ctx->buffer + have, p, take);
        have += take;
        p += take;
        length -= take;
        if (have == 64) {
            hash_engine_run(ctx->state, ctx->buffer, 64, mode);
            have = 0;
        }
        (void)words;
    }
}

// Appends 0x80, zeros to 56 bytes modulo 64 and the bit count.
template <typename Ctx> void finish(Ctx* ctx, u32 mode, bool big_endian_count) {
    u64 bits = ctx->bits;
    u8 tail[72] = {0x80};
    u32 have = u32(bits / 8 % 64);
    u32 pad = (have < 56 ? 56 : 120) - have;
    for (u32 i = 0; i < 8; i++)
        tail[pad + i] = u8(big_endian_count ? bits >> (56 - 8 * i) : bits >> (8 * i));
    update(ctx, tail, pad + 8, mode, 0);
}

} // namespace

void hash_engine_run(u32* digest, const void* data, u32 count, u32 mode) {
    lock_acquire(&g_hash_lock);
    u32 b = base();
    u32 words = (mode & HASH_SHA1) ? 5 : 4;
    for (u32 i = 0; i < words; i++)
        reg_write32(b + HASH_DIGEST + 4 * i, digest[i]);
    reg_write32(b + HASH_CONTROL, mode | count << HASH_CONTROL_COUNT_SHIFT);
    const u8* p = static_cast<const u8*>(data);
    if (count == 64) {
        for (u32 i = 0; i < 16; i++)
            reg_write32(b + HASH_DATA + 4 * i, load_word(p + 4 * i));
    } else {
        u32 i = 0;
        for (; i + 4 <= count; i += 4)
            reg_write32(b + HASH_DATA, load_word(p + i));
        u32 rest = count - i;
        if (rest == 3)
            reg_write32(b + HASH_DATA, u32(p[i]) | u32(p[i + 1]) << 8 | u32(p[i + 2]) << 16);
        else if (rest == 2)
            reg_write32(b + HASH_DATA, u32(p[i]) | u32(p[i + 1]) << 8);
        else if (rest == 1)
            reg_write32(b + HASH_DATA, p[i]);
    }
    while (!(reg_read32(b + HASH_CONTROL) & HASH_CONTROL_DONE)) {
    }
    for (u32 i = 0; i < words; i++)
        digest[i] = reg_read32(b + HASH_DIGEST + 4 * i);
    reg_write32(b + HASH_CONTROL, HASH_CONTROL_DONE);
    lock_release(&g_hash_lock);
}

void hash_md5_init(HashMd5Context* ctx) {
    static const u32 kInit[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    ctx->bits = 0;
    memcpy(ctx->state, kInit, sizeof kInit);
}
void hash_md5_update(HashMd5Context* ctx, const void* data, u32 length) {
    update(ctx, data, length, 0, 4);
}
void hash_md5_final(HashMd5Context* ctx, u8 out[16]) {
    finish(ctx, 0, false);
    memcpy(out, ctx->state, 16);
}

void hash_sha1_init(HashSha1Context* ctx) {
    static const u32 kInit[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    ctx->bits = 0;
    memcpy(ctx->state, kInit, sizeof kInit);
}
void hash_sha1_update(HashSha1Context* ctx, const void* data, u32 length) {
    update(ctx, data, length, HASH_SHA1, 5);
}
void hash_sha1_final(HashSha1Context* ctx, u8 out[20]) {
    finish(ctx, HASH_SHA1, true);
    for (u32 i = 0; i < 5; i++)
        put_be32(out + 4 * i, ctx->state[i]);
}

void md5_digest(u8 out[16], const void* data, u32 length) {
    if (length == 0) {
        HashMd5Context ctx;
        hash_md5_init(&ctx);
        hash_md5_final(&ctx, out);
        return;
    }
    u32 d[4] = {};
    hash_engine_run(d, data, length, HASH_MD5_ONESHOT);
    memcpy(out, d, 16);
}

void sha1_digest(u8 out[20], const void* data, u32 length) {
    if (length == 0) {
        HashSha1Context ctx;
        hash_sha1_init(&ctx);
        hash_sha1_final(&ctx, out);
        return;
    }
    u32 d[5] = {};
    hash_engine_run(d, data, length, HASH_SHA1_ONESHOT);
    for (u32 i = 0; i < 5; i++)
        put_be32(out + 4 * i, d[i]);
}
