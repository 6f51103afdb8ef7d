// NqS64 over the words: carries and borrows between them, shifts that move whole words.
#include "browser/framework/common/nq_s64.h"

#include "browser/framework/agl/utils/nq_math.h"
#include "browser/framework/core/nq_assert.h"

namespace {

nq_s64 pair(const NqS64* v) {
    return nq_s64{v->fHi, v->fLo};
}

void store(NqS64* v, const nq_s64& p) {
    v->fHi = p.hi;
    v->fLo = p.lo;
}

} // namespace

void NqS64::setZero() {
    set(0, 0);
}

void NqS64::setS32(int32_t v) {
    set(v < 0 ? -1 : 0, uint32_t(v));
}

void NqS64::setU32(uint32_t v) {
    set(0, v);
}

void NqS64::set(int32_t hi, uint32_t lo) {
    fHi = hi;
    fLo = lo;
}

void NqS64::setProduct(int32_t a, int32_t b) {
    nq_s64 p;
    store(this, *nq_math_s64_mul(&p, a, b));
}

bool NqS64::exceedsS32() const {
    // In range exactly when the high word is the low word's sign extension.
    return fHi != (int32_t(fLo) < 0 ? -1 : 0);
}

int32_t NqS64::sign() const {
    if (fHi < 0) return -1;
    return fHi > 0 || fLo ? 1 : 0;
}

int32_t NqS64::compare(const NqS64* a, const NqS64* b) {
    NQ_ASSERT(a && b);
    if (!a || !b) return 0;
    if (a->fHi != b->fHi) return a->fHi < b->fHi ? -1 : 1;
    if (a->fLo != b->fLo) return a->fLo < b->fLo ? -1 : 1;
    return 0;
}

int32_t NqS64::toS32() const {
    if (!exceedsS32()) return int32_t(fLo);
    return fHi < 0 ? int32_t(0x80000001u) : 0x7FFFFFFF;
}

uint32_t NqS64::toU32() const {
    if (fHi < 0) return 0;
    return fHi ? 0xFFFFFFFFu : fLo;
}

int32_t NqS64::toFixed() const {
    NqS64 v = *this;
    v.addU32(0x8000);
    v.shiftRight(16);
    return int32_t(v.fLo);
}

int32_t NqS64::toFract() const {
    NqS64 v = *this;
    v.addU32(0x20000000);
    v.shiftRight(30);
    return int32_t(v.fLo);
}

void NqS64::negate() {
    fLo = 0u - fLo;
    fHi = int32_t(~uint32_t(fHi) + (fLo == 0 ? 1u : 0u));
}

void NqS64::addS32(int32_t v) {
    NqS64 o;
    o.setS32(v);
    add(&o);
}

void NqS64::addU32(uint32_t v) {
    uint32_t lo = fLo + v;
    fHi = int32_t(uint32_t(fHi) + (lo < fLo ? 1u : 0u));
    fLo = lo;
}

void NqS64::add(const NqS64* other) {
    NQ_ASSERT(other);
    if (!other) return;
    uint32_t lo = fLo + other->fLo;
    fHi = int32_t(uint32_t(fHi) + uint32_t(other->fHi) + (lo < fLo ? 1u : 0u));
    fLo = lo;
}

void NqS64::sub(const NqS64* other) {
    NQ_ASSERT(other);
    if (!other) return;
    uint32_t lo = fLo - other->fLo;
    fHi = int32_t(uint32_t(fHi) - uint32_t(other->fHi) - (fLo < other->fLo ? 1u : 0u));
    fLo = lo;
}

void NqS64::shiftLeft(int32_t n) {
    if (n <= 0) return;
    if (n >= 64) {
        set(0, 0);
    } else if (n >= 32) {
        set(int32_t(fLo << (n - 32)), 0);
    } else {
        set(int32_t(uint32_t(fHi) << n | fLo >> (32 - n)), fLo << n);
    }
}

void NqS64::shiftRight(int32_t n) {
    if (n <= 0) return;
    int32_t fill = fHi < 0 ? -1 : 0;
    if (n >= 64) {
        set(fill, uint32_t(fill));
    } else if (n >= 32) {
        set(fill, uint32_t(fHi >> (n - 32)));
    } else {
        set(fHi >> n, fLo >> n | uint32_t(fHi) << (32 - n));
    }
}

void NqS64::shiftRightRound(int32_t n) {
    if (n <= 0) return;
    NqS64 half;
    half.setU32(1);
    half.shiftLeft(n - 1);
    add(&half);
    shiftRight(n);
}

void NqS64::mulS32(int32_t v) {
    nq_s64 p = pair(this);
    store(this, *nq_math_s64_mul_s32(&p, v));
}

void NqS64::divS32(int32_t v) {
    nq_s64 p = pair(this);
    store(this, *nq_math_s64_div_s32(&p, v));
}

void NqS64::div(const NqS64* other) {
    NQ_ASSERT(other);
    if (!other) return;
    nq_s64 p = pair(this), d = pair(other);
    store(this, *nq_math_s64_div(&p, &d));
}

int32_t NqS64::fixedDiv(const NqS64* a, const NqS64* b) {
    NQ_ASSERT(a && b);
    if (!a || !b) return 0;
    nq_s64 n = pair(a), d = pair(b);
    return nq_math_s64_fixed_div(&n, &d);
}

int32_t NqS64::fractDiv(const NqS64* a, const NqS64* b) {
    NQ_ASSERT(a && b);
    if (!a || !b) return 0;
    nq_s64 n = pair(a), d = pair(b);
    return nq_math_s64_fract_div(&n, &d);
}

uint32_t NqS64::sqrt() const {
    nq_s64 p = pair(this);
    return nq_math_s64_sqrt(&p);
}

int32_t NqS64::cbrt() const {
    nq_s64 p = pair(this);
    return nq_math_s64_cbrt(&p);
}
