// The word loops of the big integer natives on plain arrays: a magnitude is an unsigned number in
// base 2^32, most significant word first (element 0), every word read as unsigned. Lengths and
// positions are the class library's and are not checked here.
#pragma once

#include "ruda/port/types.h"

namespace mag {

// Significant bits of w read as unsigned (0 for 0).
inline u32 bit_len(u32 w) {
    return w ? 32 - u32(__builtin_clz(w)) : 0;
}
inline u32 bit_cnt(u32 w) {
    return u32(__builtin_popcount(w));
}
// Trailing zero bits of a non-zero word.
inline u32 trailing_zeros(u32 w) {
    return u32(__builtin_ctz(w));
}

// a[0..len) against b[0..len) as unsigned numbers: -1, 0 or 1.
s32 compare_to_len(const u32* a, const u32* b, u32 len);
// Stripped magnitudes: the shorter is smaller, else word by word.
s32 compare(const u32* a, u32 alen, const u32* b, u32 blen);
// a[0..len) -= b[0..len) from the last word upwards; the final borrow as -1 or 0.
s32 sub_n(u32* a, const u32* b, u32 len);
// out[p] = in[j] * k + out[p] + carry for j = len-1 down to 0, p from outlen-offset-1 down;
// answers the last carry.
u32 mul_add(u32* out, u32 outlen, const u32* in, u32 offset, u32 len, u32 k);
// Adds carry at a[alen-1-mlen-offset] and ripples it through at most mlen words above; 1 when
// it leaves the top of a or every one of them wrapped.
u32 add_one(u32* a, u32 alen, u32 offset, u32 mlen, u32 carry);
// In-place shifts of a[0..len) by 0 < n < 32 bits; n = 0 or len = 0 leave a as it is.
void shift_left_small(u32* a, u32 len, u32 n);
void shift_right_small(u32* a, u32 len, u32 n);
// z[0..xlen+ylen) = x[0..xlen) * y[0..ylen), schoolbook from the last word of x.
void multiply(const u32* x, u32 xlen, const u32* y, u32 ylen, u32* z);
// z[0..2 len) = x[0..len)^2 (z's full length is zlen_total, as mul_add counts from it).
void square(const u32* x, u32 len, u32* z, u32 zlen_total);
// Montgomery reduction of n (nlen words) in place by mod[0..mlen) with inv = -1/mod mod 2^32.
void mont_reduce(u32* n, u32 nlen, const u32* mod, u32 mlen, u32 inv);
// x = x * y + z over the whole array, carries out of the top dropped.
void destructive_mul_add(u32* x, u32 len, u32 y, u32 z);
// a + b into out (the longer's length, alen >= blen); answers the carry out of the top.
u32 add(const u32* a, u32 alen, const u32* b, u32 blen, u32* out);
// big - little into out (big's length), big >= little.
void subtract(const u32* big, u32 blen, const u32* little, u32 llen, u32* out);

} // namespace mag
