// MD5 message digest.
#pragma once

#include "ruda/port/types.h"

struct Md5Context {
    u32 count_low; // bits hashed so far
    u32 count_high;
    u32 state[4];
    u8 block[64];
    u8 digest[16]; // written by md5_final
};

void md5_init(Md5Context* ctx);
void md5_update(Md5Context* ctx, const void* data, u32 length);
void md5_final(Md5Context* ctx);
void md5(u8 out[16], const void* data, u32 length);
