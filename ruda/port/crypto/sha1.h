// SHA-1 message digest.
#pragma once

#include "ruda/port/types.h"

struct Sha1Context {
    u32 h[5];
    u32 count_low; // bits hashed so far
    u32 count_high;
    u8 block[64];
};

void sha1_init(Sha1Context* ctx);
void sha1_update(Sha1Context* ctx, const void* data, u32 length);
// Writes the digest and clears the context.
void sha1_final(u8 out[20], Sha1Context* ctx);
void sha1(u8 out[20], const void* data, u32 length);
