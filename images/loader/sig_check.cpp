#include "images/loader/sig_check.h"

#include <cstring>

ErrorCode sigFileName(char* out, u32 room, const char* package) {
    const char* dot = strchr(package, '.');
    if (!dot) return kSigNoName;
    u32 stem = u32(dot - package);
    if (stem + 5 > room) return kSigNoName;
    memcpy(out, package, stem);
    memcpy(out + stem, ".sig", 5);
    return 0;
}

namespace {

// The public-key operation over numbers of 32-bit limbs, least significant first: what the
// check needs of RSA (s^e mod n of a public key; nothing secret, so no care for timing).
constexpr u32 kMaxModulusBytes = 512;
constexpr u32 kLimbs = kMaxModulusBytes / 4 + 2;

struct Num {
    u32 limb[kLimbs];
};

void from_bytes(const u8* p, u32 n, Num* out) {
    *out = Num{};
    for (u32 i = 0; i < n; i++)
        out->limb[i / 4] |= u32(p[n - 1 - i]) << (8 * (i % 4));
}

int compare(const Num& a, const Num& b, u32 limbs) {
    for (u32 i = limbs; i-- > 0;)
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    return 0;
}

void subtract(Num* a, const Num& b, u32 limbs) {
    u64 borrow = 0;
    for (u32 i = 0; i < limbs; i++) {
        u64 d = u64(a->limb[i]) - b.limb[i] - borrow;
        a->limb[i] = u32(d);
        borrow = (d >> 32) & 1;
    }
}

void add(Num* a, const Num& b, u32 limbs) {
    u64 carry = 0;
    for (u32 i = 0; i < limbs; i++) {
        u64 s = u64(a->limb[i]) + b.limb[i] + carry;
        a->limb[i] = u32(s);
        carry = s >> 32;
    }
}

void twice(Num* a, u32 limbs) {
    u32 carry = 0;
    for (u32 i = 0; i < limbs; i++) {
        u32 next = a->limb[i] >> 31;
        a->limb[i] = a->limb[i] << 1 | carry;
        carry = next;
    }
}

// a × b mod m for a, b < m, by doubling and adding: the limbs hold one limb more than m needs,
// so 2 r < 2 m never overflows.
void mulmod(const Num& a, const Num& b, const Num& m, u32 limbs, Num* out) {
    Num r{};
    for (u32 bit = limbs * 32; bit-- > 0;) {
        twice(&r, limbs);
        if (compare(r, m, limbs) >= 0) subtract(&r, m, limbs);
        if (b.limb[bit / 32] >> (bit % 32) & 1) {
            add(&r, a, limbs);
            if (compare(r, m, limbs) >= 0) subtract(&r, m, limbs);
        }
    }
    *out = r;
}

// The signature opened with the key into em (the modulus's bytes); false for a key or signature
// that cannot be one (a zero or oversized modulus, a zero exponent, a signature of another length
// or not below the modulus).
bool open_signature(const SigPublicKey& key, const u8* signature, u32 length, u8* em) {
    const u8* mod = key.modulus;
    u32 mod_bytes = key.modulus_bytes;
    while (mod_bytes > 0 && mod[0] == 0) {
        mod++;
        mod_bytes--;
    }
    if (mod_bytes == 0 || mod_bytes > kMaxModulusBytes || length != mod_bytes) return false;
    u32 limbs = (mod_bytes + 3) / 4 + 1;
    Num n, s, e;
    from_bytes(mod, mod_bytes, &n);
    from_bytes(signature, length, &s);
    if (key.exponent_bytes == 0 || key.exponent_bytes > 8) return false;
    from_bytes(key.exponent, key.exponent_bytes, &e);
    if (e.limb[0] == 0 && e.limb[1] == 0) return false;
    if (compare(s, n, limbs) >= 0) return false;
    Num r{};
    r.limb[0] = 1;
    bool started = false;
    for (u32 bit = 64; bit-- > 0;) {
        if (started) mulmod(r, r, n, limbs, &r);
        if (e.limb[bit / 32] >> (bit % 32) & 1) {
            mulmod(r, s, n, limbs, &r);
            started = true;
        }
    }
    for (u32 i = 0; i < mod_bytes; i++)
        em[mod_bytes - 1 - i] = u8(r.limb[i / 4] >> (8 * (i % 4)));
    return true;
}

} // namespace

s32 pkcs1CheckWith(const SigPublicKey& key, const u8 signature[kSigBlockBytes],
                   const u8 digest[kSigDigestBytes]) {
    u8 em[kMaxModulusBytes];
    if (!open_signature(key, signature, kSigBlockBytes, em)) return 1;
    // Type-1 padding: 00 01, at least eight FF, 00, then exactly the digest.
    if (em[0] != 0 || em[1] != 1) return 1;
    u32 i = 2;
    while (i < kSigBlockBytes && em[i] == 0xFF)
        i++;
    if (i - 2 < 8 || i >= kSigBlockBytes || em[i] != 0) return 1;
    i++;
    if (kSigBlockBytes - i != kSigDigestBytes) return 1;
    return memcmp(em + i, digest, kSigDigestBytes) == 0 ? 0 : 1;
}
