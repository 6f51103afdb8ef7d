// The board's security accelerators: the MD5/SHA-1 hash engine, the DES/triple-DES engine and the
// random-number generator. Every call holds its engine's lock for the whole operation.
#pragma once

#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/engines/engines_regs.h"
#include "ruda/port/types.h"

// One engine run over count bytes: the digest words come from and go back to digest (4 words
// for MD5, 5 for SHA-1).
void hash_engine_run(u32* digest, const void* data, u32 count, u32 mode);

struct HashMd5Context {
    u64 bits;
    u32 state[4];
    u8 buffer[64];
};
struct HashSha1Context {
    u32 state[5];
    u64 bits;
    u8 buffer[64];
};

void hash_md5_init(HashMd5Context* ctx);
void hash_md5_update(HashMd5Context* ctx, const void* data, u32 length);
void hash_md5_final(HashMd5Context* ctx, u8 out[16]);
void hash_sha1_init(HashSha1Context* ctx);
void hash_sha1_update(HashSha1Context* ctx, const void* data, u32 length);
void hash_sha1_final(HashSha1Context* ctx, u8 out[20]);
void sha1_digest(u8 out[20], const void* data, u32 length);
// md5_digest: ruda/port/board/md5_digest.h

// DES in ECB mode over length bytes (a multiple of 8) in place; the key's high word holds its
// first four bytes, most significant first. Returns 0, or -1 when length is not a multiple of 8.
s32 des_crypt(u32 key_low, u32 key_high, u32 decrypt, void* data, u32 length);
// Triple DES (encrypt-decrypt-encrypt with KEY1, KEY2, KEY3): the low words and the high words of
// the three keys.
s32 tdes_crypt(const u32 key_low[3], const u32 key_high[3], u32 decrypt, void* data, u32 length);

u32 rng_read();

// Register windows (physical, mapped once the memory unit is on).
constexpr u32 HASH_ENGINE_PHYS = regblock::hash_engine.phys, DES_ENGINE_PHYS = regblock::des_engine.phys,
              RNG_PHYS = regblock::rng.phys;
u32 engine_window(u32 phys, u32* mapped);
