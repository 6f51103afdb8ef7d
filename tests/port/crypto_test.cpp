// MD5, SHA-1 and AES against the published vectors and against the openssl command on random
// inputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ruda/port/board/md5_digest.h"
#include "ruda/port/crypto/aes.h"
#include "ruda/port/crypto/md5.h"
#include "ruda/port/crypto/sha1.h"

namespace {

using Bytes = std::vector<u8>;

std::string hex(const u8* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; i++)
        snprintf(b, sizeof b, "%02x", p[i]), s += b;
    return s;
}

Bytes unhex(const std::string& s) {
    Bytes out;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(u8(std::stoul(s.substr(i, 2), 0, 16)));
    return out;
}

std::string md5_hex(const std::string& s) {
    u8 d[16];
    md5_digest(d, s.data(), u32(s.size()));
    return hex(d, 16);
}

std::string sha1_hex(const std::string& s) {
    u8 d[20];
    sha1(d, s.data(), u32(s.size()));
    return hex(d, 20);
}

TEST(Md5, PublishedVectors) {
    struct {
        std::string in, digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {std::string(8 * 10, ' ')
             .replace(0, 80,
                      "1234567890123456789012345678901234567890"
                      "1234567890123456789012345678901234567890"),
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(md5_hex(c.in), c.digest) << c.in;
}

TEST(Sha1, PublishedVectors) {
    struct {
        std::string in, digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sha1_hex(c.in), c.digest) << c.in.size();
}

TEST(Sha1, FinalClearsTheContext) {
    Sha1Context ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, "secret", 6);
    u8 d[20];
    sha1_final(d, &ctx);
    const u8* p = reinterpret_cast<const u8*>(&ctx);
    for (size_t i = 0; i < sizeof ctx; i++)
        ASSERT_EQ(p[i], 0) << i;
}

// Runs the openssl command on data and returns its output (hex digests, or raw cipher text).
std::string openssl(const std::string& args, const Bytes& data, bool raw = false) {
    char in_path[] = "/tmp/crypto_test_inXXXXXX";
    int fd = mkstemp(in_path);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "wb");
    if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    std::string cmd = "openssl " + args + " -in " + in_path + " 2>/dev/null";
    if (!raw) cmd = "openssl " + args + " -r " + in_path + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    if (p) pclose(p);
    unlink(in_path);
    if (!raw) out = out.substr(0, out.find(' '));
    return out;
}

Bytes random_bytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& x : b)
        x = u8(rng());
    return b;
}

TEST(Digests, MatchOpensslAcrossBlockBoundaries) {
    std::mt19937 rng(1321);
    for (size_t n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 1000, 4097}) {
        Bytes data = random_bytes(rng, n);
        u8 d[20];
        md5(d, data.data(), u32(n));
        EXPECT_EQ(hex(d, 16), openssl("dgst -md5", data)) << n;
        sha1(d, data.data(), u32(n));
        EXPECT_EQ(hex(d, 20), openssl("dgst -sha1", data)) << n;
        // The same digests when the data arrives in pieces of odd sizes.
        Md5Context m;
        Sha1Context s;
        md5_init(&m);
        sha1_init(&s);
        for (size_t at = 0, step = 1; at < n; at += step, step = step * 3 % 71 + 1) {
            size_t len = std::min(step, n - at);
            md5_update(&m, data.data() + at, u32(len));
            sha1_update(&s, data.data() + at, u32(len));
        }
        md5_final(&m);
        u8 one_shot[16];
        md5(one_shot, data.data(), u32(n));
        EXPECT_EQ(hex(m.digest, 16), hex(one_shot, 16)) << n;
        u8 sd[20], sd_one[20];
        sha1_final(sd, &s);
        sha1(sd_one, data.data(), u32(n));
        EXPECT_EQ(hex(sd, 20), hex(sd_one, 20)) << n;
    }
}

TEST(Aes, Fips197AppendixC) {
    struct {
        std::string key, cipher;
        u32 rounds;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191",
         12},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089", 14},
    };
    Bytes plain = unhex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        Bytes key = unhex(c.key);
        u32 rk[AES_MAX_ROUND_KEY_WORDS], rounds = 0;
        ASSERT_EQ(aes_set_key(rk, &rounds, key.data(), u32(key.size()), 1), 0);
        EXPECT_EQ(rounds, c.rounds);
        u8 out[20] = {};
        ASSERT_EQ(aes_block(rk, rounds, 1, plain.data(), 0, out, 4), 0);
        EXPECT_EQ(hex(out + 4, 16), c.cipher) << c.key;
        ASSERT_EQ(aes_set_key(rk, &rounds, key.data(), u32(key.size()), 0), 0);
        u8 back[16];
        ASSERT_EQ(aes_block(rk, rounds, 0, out, 4, back, 0), 0);
        EXPECT_EQ(hex(back, 16), "00112233445566778899aabbccddeeff") << c.key;
        // In place.
        ASSERT_EQ(aes_block(rk, rounds, 0, out, 4, out, 4), 0);
        EXPECT_EQ(hex(out + 4, 16), "00112233445566778899aabbccddeeff") << c.key;
    }
}

TEST(Aes, MatchesOpensslOnRandomKeysAndBlocks) {
    std::mt19937 rng(197);
    for (u32 key_length : {16u, 24u, 32u}) {
        for (int trial = 0; trial < 3; trial++) {
            Bytes key = random_bytes(rng, key_length), plain = random_bytes(rng, 16 * 9);
            std::string want = openssl("enc -aes-" + std::to_string(key_length * 8) +
                                           "-ecb -nopad -K " + hex(key.data(), key.size()),
                                       plain, true);
            u32 ek[AES_MAX_ROUND_KEY_WORDS], dk[AES_MAX_ROUND_KEY_WORDS], rounds;
            ASSERT_EQ(aes_set_key(ek, &rounds, key.data(), key_length, 1), 0);
            ASSERT_EQ(aes_set_key(dk, &rounds, key.data(), key_length, 0), 0);
            Bytes cipher(plain.size()), back(plain.size());
            for (u32 off = 0; off < plain.size(); off += 16) {
                aes_block(ek, rounds, 1, plain.data(), off, cipher.data(), off);
                aes_block(dk, rounds, 0, cipher.data(), off, back.data(), off);
            }
            EXPECT_EQ(std::string(cipher.begin(), cipher.end()), want) << key_length;
            EXPECT_EQ(back, plain) << key_length;
        }
    }
}

TEST(Aes, RejectsBadKeyLengthsAndRoundCounts) {
    u8 key[33] = {}, block[16] = {};
    u32 rk[AES_MAX_ROUND_KEY_WORDS], rounds = 77;
    for (u32 len : {0u, 1u, 15u, 17u, 20u, 31u, 33u}) {
        EXPECT_EQ(aes_set_key(rk, &rounds, key, len, 1), -1) << len;
        EXPECT_EQ(rounds, 77u);
    }
    ASSERT_EQ(aes_set_key(rk, &rounds, key, 16, 1), 0);
    for (u32 r : {0u, 9u, 11u, 15u, 0xFFFFFFFFu})
        EXPECT_EQ(aes_block(rk, r, 1, block, 0, block, 0), -1);
}

} // namespace
