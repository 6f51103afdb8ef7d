// MutableBigInteger's operations on its objects (see mutable_words.h).
#include "native/java/math/mutable_words.h"

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "native/java/math/bigint_arrays.h"
#include "native/java/math/magnitude.h"
#include "ruda/port/mem/heap.h"

namespace mbi {

namespace {

// value grows to at least n words (a new zeroed array; the old words are not kept).
bool ensure_value(ObjHandle* m, u32 n) {
    if (value_length(m) >= n) return true;
    ObjHandle* a = new_ints(n);
    if (!a) return false;
    set_value(m, a);
    return true;
}

} // namespace

void clear(ObjHandle* m) {
    set_len(m, 0, 0);
    u32 n = value_length(m);
    u32* v = value_words(m);
    for (u32 i = 0; i < n; i++)
        v[i] = 0;
}

s32 compare(const ObjHandle* a, const ObjHandle* b) {
    u32 alen = int_len(a), blen = int_len(b);
    if (alen != blen) return alen < blen ? -1 : 1;
    return mag::compare_to_len(words(a), words(b), alen);
}

s32 lowest_set_bit(const ObjHandle* m) {
    u32 len = int_len(m);
    if (len == 0) return -1;
    const u32* w = words(m);
    u32 j = len - 1;
    while (j > 0 && w[j] == 0)
        j--;
    if (w[j] == 0) return -1;
    return s32((len - 1 - j) * 32 + mag::trailing_zeros(w[j]));
}

void normalize(ObjHandle* m) {
    u32 len = int_len(m), off = offset_of(m);
    if (len == 0) {
        set_len(m, 0, 0);
        return;
    }
    const u32* v = value_words(m);
    u32 index = off, bound = off + len;
    while (index < bound && v[index] == 0)
        index++;
    u32 zeros = index - off;
    len -= zeros;
    set_len(m, len, len == 0 ? 0 : off + zeros);
}

bool copy_value(ObjHandle* m, const ObjHandle* from) {
    u32 len = int_len(from);
    if (!ensure_value(m, len)) return false;
    copy_ints(value_words(m), words(from), len);
    set_len(m, len, 0);
    return true;
}

bool right_shift(ObjHandle* m, u32 n) {
    if (int_len(m) == 0) return true;
    u32 n_ints = n >> 5, n_bits = n & 31;
    set_len(m, int_len(m) - n_ints, offset_of(m));
    if (n_bits == 0) return true;
    u32 high = mag::bit_len(words(m)[0]);
    if (n_bits >= high) {
        mag::shift_left_small(words(m), int_len(m), 32 - n_bits);
        set_len(m, int_len(m) - 1, offset_of(m));
    } else {
        mag::shift_right_small(words(m), int_len(m), n_bits);
    }
    return true;
}

bool left_shift(ObjHandle* m, u32 n) {
    u32 len = int_len(m);
    if (len == 0) return true;
    u32 n_ints = n >> 5, n_bits = n & 31, high = mag::bit_len(words(m)[0]);
    if (n <= 32 - high) {
        mag::shift_left_small(words(m), len, n_bits);
        return true;
    }
    u32 new_len = len + n_ints + 1;
    if (n_bits <= 32 - high) new_len--;
    u32 off = offset_of(m);
    if (value_length(m) < new_len) {
        ObjHandle* a = new_ints(new_len);
        if (!a) return false;
        copy_ints(native_fields<u32>(a), words(m), len);
        set_value(m, a);
        set_len(m, len, 0);
    } else if (value_length(m) - off < new_len) {
        u32* v = value_words(m);
        copy_ints(v, v + off, len);
        for (u32 i = len; i < new_len; i++)
            v[i] = 0;
        set_len(m, len, 0);
    } else {
        u32* w = words(m);
        for (u32 i = len; i < new_len; i++)
            w[i] = 0;
    }
    set_len(m, new_len, offset_of(m));
    if (n_bits == 0) return true;
    if (n_bits <= 32 - high) mag::shift_left_small(words(m), new_len, n_bits);
    else mag::shift_right_small(words(m), new_len, 32 - n_bits);
    return true;
}

u32 divadd(const u32* a, u32 alen, u32* result, u32 offset) {
    u64 carry = 0;
    for (u32 j = alen; j-- > 0;) {
        u64 sum = u64(a[j]) + result[j + offset] + carry;
        result[j + offset] = u32(sum);
        carry = sum >> 32;
    }
    return u32(carry);
}

u32 mulsub(u32* q, const u32* a, u32 x, u32 len, u32 offset) {
    u64 borrow = 0;
    u32 pos = offset + len;
    for (u32 j = len; j-- > 0; pos--) {
        u64 product = u64(a[j]) * x + borrow;
        u32 low = u32(product);
        borrow = (product >> 32) + (q[pos] < low ? 1 : 0);
        q[pos] -= low;
    }
    return u32(borrow);
}

bool add(ObjHandle* m, ObjHandle* addend) {
    u32 x = int_len(m), y = int_len(addend);
    u32 result_len = x > y ? x : y;
    ObjHandle* result = value_array(m);
    if (handle_array_length(result) < result_len) {
        result = new_ints(result_len);
        if (!result) return false;
    }
    u32 rlen = handle_array_length(result);
    u32* r = native_fields<u32>(result);
    const u32* a = words(m);
    const u32* b = words(addend);
    u32 ri = rlen;
    u64 carry = 0;
    while (x > 0 && y > 0) {
        u64 sum = u64(a[--x]) + b[--y] + carry;
        r[--ri] = u32(sum);
        carry = sum >> 32;
    }
    while (x > 0) {
        u64 sum = u64(a[--x]) + carry;
        r[--ri] = u32(sum);
        carry = sum >> 32;
    }
    while (y > 0) {
        u64 sum = u64(b[--y]) + carry;
        r[--ri] = u32(sum);
        carry = sum >> 32;
    }
    if (carry) {
        result_len++;
        if (rlen < result_len) {
            ObjHandle* longer = new_ints(result_len);
            if (!longer) return false;
            copy_ints(native_fields<u32>(longer) + 1, native_fields<u32>(result), rlen);
            native_fields<u32>(longer)[0] = 1;
            result = longer;
            rlen = result_len;
        } else {
            native_fields<u32>(result)[--ri] = 1;
        }
    }
    set_value(m, result);
    set_len(m, result_len, rlen - result_len);
    return true;
}

s32 subtract(ObjHandle* m, ObjHandle* b) {
    s32 sign = compare(m, b);
    if (sign == 0) {
        set_len(m, 0, 0);
        return 0;
    }
    ObjHandle* big = sign > 0 ? m : b;
    ObjHandle* little = sign > 0 ? b : m;
    u32 result_len = int_len(big);
    ObjHandle* result = value_array(m);
    if (handle_array_length(result) < result_len) {
        result = new_ints(result_len);
        if (!result) return sign;
    }
    u32 rlen = handle_array_length(result);
    u32* r = native_fields<u32>(result);
    const u32* x = words(big);
    const u32* y = words(little);
    u32 xi = int_len(big), yi = int_len(little), ri = rlen;
    u64 borrow = 0;
    // The result may be the minuend's own array: each word is read before it is written.
    while (yi > 0) {
        u64 d = u64(x[--xi]) - y[--yi] - borrow;
        r[--ri] = u32(d);
        borrow = (d >> 32) & 1;
    }
    while (xi > 0) {
        u64 d = u64(x[--xi]) - borrow;
        r[--ri] = u32(d);
        borrow = (d >> 32) & 1;
    }
    set_value(m, result);
    set_len(m, result_len, rlen - result_len);
    normalize(m);
    return sign;
}

s32 difference(ObjHandle* m, ObjHandle* b) {
    s32 sign = compare(m, b);
    if (sign == 0) return 0;
    ObjHandle* a = sign > 0 ? m : b;
    ObjHandle* s = sign > 0 ? b : m;
    u32* x = words(a);
    const u32* y = words(s);
    u32 xi = int_len(a), yi = int_len(s);
    u64 borrow = 0;
    while (yi > 0) {
        u64 d = u64(x[--xi]) - y[--yi] - borrow;
        x[xi] = u32(d);
        borrow = (d >> 32) & 1;
    }
    while (xi > 0) {
        u64 d = u64(x[--xi]) - borrow;
        x[xi] = u32(d);
        borrow = (d >> 32) & 1;
    }
    normalize(a);
    return sign;
}

bool multiply(ObjHandle* m, ObjHandle* y, ObjHandle* z) {
    u32 xlen = int_len(m), ylen = int_len(y), zlen = xlen + ylen;
    if (value_length(z) < zlen) {
        ObjHandle* a = new_ints(zlen);
        if (!a) return false;
        set_value(z, a);
    }
    set_len(z, zlen, 0);
    if (xlen == 0 || ylen == 0) {
        u32* v = value_words(z);
        for (u32 i = 0; i < zlen; i++)
            v[i] = 0;
    } else {
        // z may be neither operand: the class library passes a third number.
        mag::multiply(words(m), xlen, words(y), ylen, value_words(z));
    }
    normalize(z);
    return true;
}

bool mul_word(ObjHandle* m, u32 y, ObjHandle* z) {
    if (y == 1) return copy_value(z, m);
    if (y == 0) {
        clear(z);
        return true;
    }
    u32 len = int_len(m);
    if (value_length(z) < len + 1) {
        ObjHandle* a = new_ints(len + 1);
        if (!a) return false;
        set_value(z, a);
    }
    const u32* x = words(m);
    u32* zv = value_words(z);
    u64 carry = 0;
    for (u32 i = len; i-- > 0;) {
        u64 product = u64(x[i]) * y + carry;
        zv[i + 1] = u32(product);
        carry = product >> 32;
    }
    if (carry) {
        zv[0] = u32(carry);
        set_len(z, len + 1, 0);
    } else {
        set_len(z, len, 1);
    }
    return true;
}

bool div_word(u64 n, u32 d, u32* qr) {
    if (d == 0) return false;
    if (d == 1) {
        qr[0] = u32(n);
        qr[1] = 0;
        return true;
    }
    // The class library's method on signed 64-bit numbers, with wrapping arithmetic.
    u64 dl = d;
    u64 q = (n >> 1) / (dl >> 1);
    u64 r = n - q * dl;
    while (s64(r) < 0) {
        r += dl;
        q--;
    }
    while (s64(r) >= s64(dl)) {
        r -= dl;
        q++;
    }
    qr[0] = u32(q);
    qr[1] = u32(r);
    return true;
}

bool divide_one_word(ObjHandle* m, u32 divisor, ObjHandle* quotient) {
    if (divisor == 0) {
        vm_throwDivideByZero();
        return false;
    }
    u64 dl = divisor;
    u32 len = int_len(m);
    if (len == 1) {
        if (!ensure_value(quotient, 1)) return false;
        u32 rem_value = words(m)[0];
        u32 q = u32(rem_value / dl);
        value_words(quotient)[0] = q;
        set_len(quotient, q ? 1 : 0, 0);
        u32 rem = u32(rem_value - u64(q) * dl);
        value_words(m)[0] = rem;
        set_len(m, rem ? 1 : 0, 0);
        return true;
    }
    if (!ensure_value(quotient, len)) return false;
    set_len(quotient, len, 0);
    const u32* w = words(m);
    u32* q = value_words(quotient);
    u64 rem = w[0];
    if (rem < dl) {
        q[0] = 0;
    } else {
        q[0] = u32(rem / dl);
        rem = rem % dl;
    }
    for (u32 i = 1; i < len; i++) {
        u64 estimate = rem << 32 | w[i];
        q[i] = u32(estimate / dl); // below 2^32, as rem < divisor
        rem = estimate % dl;
    }
    value_words(m)[0] = u32(rem);
    set_len(m, rem ? 1 : 0, offset_of(m));
    normalize(quotient);
    return true;
}

namespace {

// Knuth's D3-D4 steps for one quotient word: qhat from the top two remainder words, corrected.
u32 estimate_word(u32 nh, u32 nm, u32 n2, u32 dh, u32 dl) {
    u32 qhat, qrem;
    bool skip = false;
    if (nh == dh) {
        qhat = 0xffffffffu;
        qrem = nh + nm;
        skip = qrem < nh; // the sum wrapped
    } else {
        u64 chunk = u64(nh) << 32 | nm;
        qhat = u32(chunk / dh);
        qrem = u32(chunk - u64(qhat) * dh);
    }
    if (qhat == 0 || skip) return qhat;
    u64 est_product = u64(dl) * qhat;
    u64 rs = u64(qrem) << 32 | n2;
    if (est_product > rs) {
        qhat--;
        qrem += dh;
        if (qrem >= dh) { // did not wrap
            est_product = u64(dl) * qhat;
            rs = u64(qrem) << 32 | n2;
            if (est_product > rs) qhat--;
        }
    }
    return qhat;
}

} // namespace

bool divide(ObjHandle* m, ObjHandle* b, ObjHandle* quotient, ObjHandle* rem) {
    u32 dlen = int_len(b);
    if (dlen == 0) {
        vm_throwDivideByZero();
        return false;
    }
    u32 len = int_len(m);
    if (len == 0) {
        set_len(quotient, 0, 0);
        set_len(rem, 0, 0);
        return true;
    }
    s32 cmp = compare(m, b);
    if (cmp < 0) {
        set_len(quotient, 0, 0);
        return copy_value(rem, m);
    }
    if (cmp == 0) {
        if (!ensure_value(quotient, 1)) return false;
        value_words(quotient)[0] = 1;
        set_len(quotient, 1, 0);
        set_len(rem, 0, 0);
        return true;
    }
    clear(quotient);
    if (dlen == 1) {
        if (!copy_value(rem, m)) return false;
        return divide_one_word(rem, words(b)[0], quotient);
    }
    // The divisor's words, normalised in a copy of our own from the kernel heap.
    void* copy = emalloc_nogc(dlen * 4);
    if (!copy || is_error_ptr(copy)) {
        vm_throwOutOfMemoryError();
        return false;
    }
    u32* d = static_cast<u32*>(copy);
    copy_ints(d, words(b), dlen);
    if (value_length(rem) < len + 1) {
        ObjHandle* a = new_ints(len + 1);
        if (!a) {
            efree(copy);
            return false;
        }
        set_value(rem, a);
    }
    copy_ints(value_words(rem) + 1, words(m), len);
    set_len(rem, len, 1);
    u32 nlen = len, limit = nlen - dlen + 1;
    if (value_length(quotient) < limit) {
        ObjHandle* a = new_ints(limit);
        if (!a) {
            efree(copy);
            return false;
        }
        set_value(quotient, a);
    }
    set_len(quotient, limit, 0);
    u32 shift = 32 - mag::bit_len(d[0]);
    if (shift > 0) {
        mag::shift_left_small(d, dlen, shift);
        if (!left_shift(rem, shift)) {
            efree(copy);
            return false;
        }
    }
    if (int_len(rem) == nlen) {
        set_len(rem, int_len(rem) + 1, 0);
        value_words(rem)[0] = 0;
    }
    u32 dh = d[0], dl = d[1];
    for (u32 j = 0; j < limit; j++) {
        u32* r = value_words(rem);
        u32 ro = offset_of(rem);
        u32 nh = r[j + ro], nm = r[j + 1 + ro], n2 = r[j + 2 + ro];
        u32 qhat = estimate_word(nh, nm, n2, dh, dl);
        if (qhat == 0) continue;
        r[j + ro] = 0;
        u32 borrow = mulsub(r, d, qhat, dlen, j + ro);
        if (borrow > nh) {
            divadd(d, dlen, r, j + 1 + ro);
            qhat--;
        }
        value_words(quotient)[j] = qhat;
    }
    efree(copy);
    if (shift > 0) right_shift(rem, shift);
    normalize(rem);
    normalize(quotient);
    return true;
}

u32 binary_gcd_words(u32 a, u32 b) {
    if (b == 0) return a;
    if (a == 0) return b;
    u32 za = mag::trailing_zeros(a), zb = mag::trailing_zeros(b);
    a >>= za;
    b >>= zb;
    u32 t = za < zb ? za : zb;
    while (a != b) {
        if (a > b) {
            a -= b;
            a >>= mag::trailing_zeros(a);
        } else {
            b -= a;
            b >>= mag::trailing_zeros(b);
        }
    }
    return a << t;
}

ObjHandle* binary_gcd(ObjHandle* u, ObjHandle* v) {
    ObjHandle* r = gc_newObject(instance_class(u));
    if (!r) return nullptr;
    ObjHandle* one = new_ints(1);
    if (!one) return nullptr;
    set_value(r, one);
    set_len(r, 0, 0);
    s32 s1 = lowest_set_bit(u), s2 = lowest_set_bit(v);
    s32 k = s1 < s2 ? s1 : s2;
    if (k != 0) {
        right_shift(u, u32(k));
        right_shift(v, u32(k));
    }
    bool u_odd = k == s1;
    ObjHandle* t = u_odd ? v : u;
    s32 tsign = u_odd ? -1 : 1;
    s32 lb;
    while ((lb = lowest_set_bit(t)) >= 0) {
        right_shift(t, u32(lb));
        if (tsign > 0) u = t;
        else v = t;
        if (int_len(u) < 2 && int_len(v) < 2) {
            u32 x = int_len(u) ? words(u)[0] : 0, y = int_len(v) ? words(v)[0] : 0;
            value_words(r)[0] = binary_gcd_words(x, y);
            set_len(r, 1, 0);
            if (k > 0 && !left_shift(r, u32(k))) return nullptr;
            return r;
        }
        tsign = difference(u, v);
        if (tsign == 0) break;
        t = tsign >= 0 ? u : v;
    }
    if (k > 0 && !left_shift(u, u32(k))) return nullptr;
    return u;
}

} // namespace mbi
