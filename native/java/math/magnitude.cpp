// The word loops of the big integer natives: 64-bit unsigned intermediates throughout.
#include "native/java/math/magnitude.h"

namespace mag {

s32 compare_to_len(const u32* a, const u32* b, u32 len) {
    for (u32 i = 0; i < len; i++)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

s32 compare(const u32* a, u32 alen, const u32* b, u32 blen) {
    if (alen != blen) return alen < blen ? -1 : 1;
    return compare_to_len(a, b, alen);
}

s32 sub_n(u32* a, const u32* b, u32 len) {
    u64 borrow = 0;
    while (len-- > 0) {
        u64 t = u64(a[len]) - b[len] - borrow;
        a[len] = u32(t);
        borrow = (t >> 32) & 1;
    }
    return borrow ? -1 : 0;
}

u32 mul_add(u32* out, u32 outlen, const u32* in, u32 offset, u32 len, u32 k) {
    u64 carry = 0;
    u32 p = outlen - offset - 1;
    for (u32 j = len; j-- > 0;) {
        u64 t = u64(in[j]) * k + out[p] + carry;
        out[p--] = u32(t);
        carry = t >> 32;
    }
    return u32(carry);
}

u32 add_one(u32* a, u32 alen, u32 offset, u32 mlen, u32 carry) {
    s64 p = s64(alen) - 1 - mlen - offset;
    u64 t = u64(a[p]) + carry;
    a[p] = u32(t);
    if ((t >> 32) == 0) return 0;
    while (mlen-- > 0) {
        if (--p < 0) return 1; // the carry leaves the top
        if (++a[p] != 0) return 0;
    }
    return 1;
}

void shift_left_small(u32* a, u32 len, u32 n) {
    if (len == 0 || n == 0) return;
    u32 back = 32 - n;
    for (u32 i = 0; i + 1 < len; i++)
        a[i] = (a[i] << n) | (a[i + 1] >> back);
    a[len - 1] <<= n;
}

void shift_right_small(u32* a, u32 len, u32 n) {
    if (len == 0 || n == 0) return;
    u32 back = 32 - n;
    for (u32 i = len - 1; i > 0; i--)
        a[i] = (a[i] >> n) | (a[i - 1] << back);
    a[0] >>= n;
}

void multiply(const u32* x, u32 xlen, const u32* y, u32 ylen, u32* z) {
    if (xlen == 0) {
        for (u32 j = 0; j < ylen; j++)
            z[j] = 0;
        return;
    }
    u32 xstart = xlen - 1;
    u64 carry = 0;
    for (u32 j = ylen, k = ylen + xstart; j-- > 0; k--) {
        u64 t = u64(y[j]) * x[xstart] + carry;
        z[k] = u32(t);
        carry = t >> 32;
    }
    z[xstart] = u32(carry);
    for (u32 i = xstart; i-- > 0;) {
        carry = 0;
        for (u32 j = ylen, k = ylen + i; j-- > 0; k--) {
            u64 t = u64(y[j]) * x[i] + z[k] + carry;
            z[k] = u32(t);
            carry = t >> 32;
        }
        z[i] = u32(carry);
    }
}

void square(const u32* x, u32 len, u32* z, u32 zlen_total) {
    u32 zlen = 2 * len;
    // The squares of the words, halved, on the diagonal.
    u32 last_low = 0;
    for (u32 j = 0, i = 0; j < len; j++) {
        u64 p = u64(x[j]) * x[j];
        z[i++] = (last_low << 31) | u32(p >> 33);
        z[i++] = u32(p >> 1);
        last_low = u32(p);
    }
    // The products off the diagonal, once each.
    for (u32 i = len, offset = 1; i > 0; i--, offset += 2) {
        u32 t = mul_add(z, zlen_total, x, offset, i - 1, x[i - 1]);
        add_one(z, zlen_total, offset - 1, i, t);
    }
    // Double, and put back the low bit of the last square.
    shift_left_small(z, zlen, 1);
    if (len) z[zlen - 1] |= x[len - 1] & 1;
}

void mont_reduce(u32* n, u32 nlen, const u32* mod, u32 mlen, u32 inv) {
    s32 c = 0;
    for (u32 offset = 0; offset < mlen; offset++) {
        u32 t = n[nlen - 1 - offset];
        u32 carry = mul_add(n, nlen, mod, offset, mlen, inv * t);
        c += s32(add_one(n, nlen, offset, mlen, carry));
    }
    while (c > 0)
        c += sub_n(n, mod, mlen);
    while (compare_to_len(n, mod, mlen) >= 0)
        sub_n(n, mod, mlen);
}

void destructive_mul_add(u32* x, u32 len, u32 y, u32 z) {
    if (len == 0) return;
    u64 carry = 0;
    for (u32 i = len; i-- > 0;) {
        u64 t = u64(x[i]) * y + carry;
        x[i] = u32(t);
        carry = t >> 32;
    }
    u64 sum = u64(x[len - 1]) + z;
    x[len - 1] = u32(sum);
    carry = sum >> 32;
    for (u32 i = len - 1; i-- > 0 && carry;) {
        sum = u64(x[i]) + carry;
        x[i] = u32(sum);
        carry = sum >> 32;
    }
}

u32 add(const u32* a, u32 alen, const u32* b, u32 blen, u32* out) {
    u64 carry = 0;
    u32 i = alen, j = blen;
    while (j > 0) {
        u64 t = u64(a[--i]) + b[--j] + carry;
        out[i] = u32(t);
        carry = t >> 32;
    }
    while (i > 0) {
        u64 t = u64(a[--i]) + carry;
        out[i] = u32(t);
        carry = t >> 32;
    }
    return u32(carry);
}

void subtract(const u32* big, u32 blen, const u32* little, u32 llen, u32* out) {
    u64 borrow = 0;
    u32 i = blen, j = llen;
    while (j > 0) {
        u64 t = u64(big[--i]) - little[--j] - borrow;
        out[i] = u32(t);
        borrow = (t >> 32) & 1;
    }
    while (i > 0) {
        u64 t = u64(big[--i]) - borrow;
        out[i] = u32(t);
        borrow = (t >> 32) & 1;
    }
}

} // namespace mag
