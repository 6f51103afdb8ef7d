// AES on little-endian packed words: the state's column c is one word, row r in byte r. One
// 256-word round table per direction holds the mixed column of a substituted byte in row 0;
// the other rows use the same table rotated. Each direction and round count has its own block
// routine, so that tables, shifts and the number of rounds are constants inside it.
#include "ruda/port/crypto/aes.h"

namespace {

constexpr u8 xtime(u8 x) {
    return u8((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

constexpr u8 gmul(u8 a, u8 b) {
    u8 r = 0;
    for (; b; b >>= 1, a = xtime(a))
        if (b & 1) r ^= a;
    return r;
}

struct Tables {
    u8 sbox[256];
    u8 inv_sbox[256];
    u32 enc[256];
    u32 dec[256];
};

constexpr Tables make_tables() {
    Tables t{};
    for (int x = 0; x < 256; x++) {
        u8 inv = 0; // multiplicative inverse in GF(2^8); 0 for 0
        for (int y = 1; y < 256 && x; y++)
            if (gmul(u8(x), u8(y)) == 1) inv = u8(y);
        u8 s = inv;
        for (int k = 1; k < 5; k++)
            s ^= u8((inv << k) | (inv >> (8 - k)));
        s ^= 0x63;
        t.sbox[x] = s;
        t.inv_sbox[s] = u8(x);
    }
    for (int x = 0; x < 256; x++) {
        u8 s = t.sbox[x], i = t.inv_sbox[x];
        t.enc[x] = u32(gmul(s, 2)) | u32(s) << 8 | u32(s) << 16 | u32(gmul(s, 3)) << 24;
        t.dec[x] = u32(gmul(i, 14)) | u32(gmul(i, 9)) << 8 | u32(gmul(i, 13)) << 16 |
                   u32(gmul(i, 11)) << 24;
    }
    return t;
}

constexpr Tables T = make_tables();

constexpr u32 rotl(u32 v, int n) {
    return n ? (v << n) | (v >> (32 - n)) : v;
}
constexpr u32 rotl8(u32 v) {
    return (v << 8) | (v >> 24);
}
constexpr u32 rotl16(u32 v) {
    return (v << 16) | (v >> 16);
}
constexpr u32 rotl24(u32 v) {
    return (v << 24) | (v >> 8);
}
constexpr u8 byte(u32 w, int r) {
    return u8(w >> (8 * r));
}

u32 load(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}
void store(u8* p, u32 v) {
    p[0] = u8(v), p[1] = u8(v >> 8), p[2] = u8(v >> 16), p[3] = u8(v >> 24);
}

u32 sub_word(u32 w) {
    return u32(T.sbox[byte(w, 0)]) | u32(T.sbox[byte(w, 1)]) << 8 | u32(T.sbox[byte(w, 2)]) << 16 |
           u32(T.sbox[byte(w, 3)]) << 24;
}

u32 inv_mix_column(u32 w) {
    u32 r = 0;
    for (int k = 0; k < 4; k++)
        r ^= rotl(T.dec[T.sbox[byte(w, k)]], 8 * k);
    return r;
}

} // namespace

int aes_set_key(u32* rk, u32* rounds, const u8* key, u32 key_length, int encrypt) {
    if (key_length != 16 && key_length != 24 && key_length != 32) return -1;
    u32 nk = key_length / 4, nr = nk + 6, words = 4 * (nr + 1);
    for (u32 i = 0; i < nk; i++)
        rk[i] = load(key + 4 * i);
    u8 rcon = 1;
    for (u32 i = nk; i < words; i++) {
        u32 temp = rk[i - 1];
        if (i % nk == 0) {
            temp = sub_word(rotl(temp, 24)) ^ rcon;
            rcon = xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            temp = sub_word(temp);
        }
        rk[i] = rk[i - nk] ^ temp;
    }
    if (!encrypt)
        for (u32 i = 4; i < 4 * nr; i++)
            rk[i] = inv_mix_column(rk[i]);
    *rounds = nr;
    return 0;
}

namespace {

// One full round in direction Enc, with the rows' shifts as constants: encryption takes row r of
// column c from column c + r, decryption from column c - r.
template <bool Enc> inline u32 round_column(const u32 s[4], int c, u32 key) {
    const u32* table = Enc ? T.enc : T.dec;
    constexpr int sh = Enc ? 1 : 3;
    return key ^ table[u8(s[c])] ^ rotl8(table[u8(s[(c + sh) & 3] >> 8)]) ^
           rotl16(table[u8(s[(c + 2 * sh) & 3] >> 16)]) ^ rotl24(table[s[(c + 3 * sh) & 3] >> 24]);
}

template <bool Enc> inline u32 last_column(const u32 s[4], int c, u32 key) {
    const u8* box = Enc ? T.sbox : T.inv_sbox;
    constexpr int sh = Enc ? 1 : 3;
    return key ^ (u32(box[u8(s[c])]) | u32(box[u8(s[(c + sh) & 3] >> 8)]) << 8 |
                  u32(box[u8(s[(c + 2 * sh) & 3] >> 16)]) << 16 |
                  u32(box[s[(c + 3 * sh) & 3] >> 24]) << 24);
}

// A block in direction Enc with Nr rounds. Encryption walks the round keys forward, decryption
// from the last round back.
template <bool Enc, u32 Nr> void crypt_block(const u32* rk, const u8* in, u8* out) {
    const u32* key = Enc ? rk : rk + 4 * Nr;
    constexpr int step = Enc ? 4 : -4;
    u32 s[4], t[4];
    for (int c = 0; c < 4; c++)
        s[c] = load(in + 4 * c) ^ key[c];
#pragma GCC unroll 14
    for (u32 round = 1; round < Nr; round++) {
        key += step;
        t[0] = round_column<Enc>(s, 0, key[0]);
        t[1] = round_column<Enc>(s, 1, key[1]);
        t[2] = round_column<Enc>(s, 2, key[2]);
        t[3] = round_column<Enc>(s, 3, key[3]);
        s[0] = t[0], s[1] = t[1], s[2] = t[2], s[3] = t[3];
    }
    key += step;
    for (int c = 0; c < 4; c++)
        t[c] = last_column<Enc>(s, c, key[c]);
    for (int c = 0; c < 4; c++)
        store(out + 4 * c, t[c]);
}

} // namespace

int aes_block(const u32* rk, u32 rounds, int encrypt, const u8* in, u32 in_offset, u8* out,
              u32 out_offset) {
    in += in_offset;
    out += out_offset;
    switch (rounds | (encrypt ? 0x100u : 0u)) {
    case 0x100 | 10:
        crypt_block<true, 10>(rk, in, out);
        return 0;
    case 0x100 | 12:
        crypt_block<true, 12>(rk, in, out);
        return 0;
    case 0x100 | 14:
        crypt_block<true, 14>(rk, in, out);
        return 0;
    case 10:
        crypt_block<false, 10>(rk, in, out);
        return 0;
    case 12:
        crypt_block<false, 12>(rk, in, out);
        return 0;
    case 14:
        crypt_block<false, 14>(rk, in, out);
        return 0;
    default:
        return -1;
    }
}
