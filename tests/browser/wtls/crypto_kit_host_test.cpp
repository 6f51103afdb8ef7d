// The crypto kit against published vectors, an independent RC5 (libcrypto++) and OpenSSL's
// command line for HMAC and RSA.
#include <gtest/gtest.h>

#include <cryptopp/modes.h>
#include <cryptopp/rc5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kits/crypto/crypto_kit.h"
#include "tests/browser/wtls/wtls_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(CryptoRc5, PublishedRc5_32_12_16Vectors) {
    // Each vector's plaintext is the previous ciphertext.
    struct Row {
        const char* key;
        const char* plain;
        const char* cipher;
    } rows[] = {
        {"00000000000000000000000000000000", "0000000000000000", "21a5dbee154b8f6d"},
        {"915f4619be41b2516355a50110a9ce91", "21a5dbee154b8f6d", "f7c013ac5b2b8952"},
        {"783348e75aeb0f2fd7b169bb8dc16787", "f7c013ac5b2b8952", "2f42b3b70369fc92"},
        {"dc49db1375a5584f6485b413b5f12baf", "2f42b3b70369fc92", "65c178b284d197cc"},
        {"5269f149d41ba0152497574d7f153125", "65c178b284d197cc", "eb44e415da319824"},
    };
    for (const Row& r : rows) {
        Bytes key = Hex(r.key), plain = Hex(r.plain);
        CryptoRc5 c;
        ASSERT_EQ(CryptoRc5Init(&c, 0x10, 12, 32, key.data(), 16, nullptr, false), kCryptoOk);
        uint8_t out[8], back[8];
        CryptoRc5EncryptBlock(&c, plain.data(), out);
        EXPECT_EQ(ToHex(out, 8), r.cipher) << r.key;
        CryptoRc5DecryptBlock(&c, out, back);
        EXPECT_EQ(ToHex(back, 8), r.plain);
    }
}

Bytes ReferenceRc5Cbc(const Bytes& key, const Bytes& iv, int rounds, const Bytes& in, bool dec) {
    Bytes out(in.size());
    CryptoPP::AlgorithmParameters params =
        CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), rounds)(
            CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(iv.data(), iv.size()));
    if (dec) {
        CryptoPP::CBC_Mode<CryptoPP::RC5>::Decryption d;
        d.SetKey(key.data(), key.size(), params);
        d.ProcessData(out.data(), in.data(), in.size());
    } else {
        CryptoPP::CBC_Mode<CryptoPP::RC5>::Encryption e;
        e.SetKey(key.data(), key.size(), params);
        e.ProcessData(out.data(), in.data(), in.size());
    }
    return out;
}

TEST(CryptoRc5, CbcMatchesAnIndependentRc5) {
    srand(7);
    for (int rounds : {12, 16}) {
        for (size_t len : {8u, 64u, 1000u}) {
            Bytes key(16), iv(8), plain(len);
            for (auto* v : {&key, &iv, &plain})
                for (auto& b : *v) b = uint8_t(rand());
            CryptoRc5 c;
            ASSERT_EQ(CryptoRc5Init(&c, 0x10, rounds, 32, key.data(), 16, iv.data(), false), 0);
            // In two calls: the chaining value carries over.
            Bytes cipher(len);
            int32_t n1 = 0, n2 = 0;
            size_t half = (len / 16) * 8;
            ASSERT_EQ(CryptoRc5Cbc(&c, plain.data(), int32_t(half), cipher.data(), int32_t(len), &n1), 0);
            ASSERT_EQ(CryptoRc5Cbc(&c, plain.data() + half, int32_t(len - half), cipher.data() + half,
                                   int32_t(len - half), &n2), 0);
            EXPECT_EQ(size_t(n1 + n2), len);
            EXPECT_EQ(cipher, ReferenceRc5Cbc(key, iv, rounds, plain, false)) << rounds << " " << len;
            CryptoRc5 d;
            ASSERT_EQ(CryptoRc5Init(&d, 0x10, rounds, 32, key.data(), 16, iv.data(), true), 0);
            Bytes back(len);
            ASSERT_EQ(CryptoRc5Cbc(&d, cipher.data(), int32_t(len), back.data(), int32_t(len), &n1), 0);
            EXPECT_EQ(back, plain);
            EXPECT_EQ(ReferenceRc5Cbc(key, iv, rounds, cipher, true), plain);
        }
    }
}

TEST(CryptoRc5, RefusesWhatItCannotDo) {
    uint8_t key[16] = {}, iv[8] = {}, buf[24] = {}, out[24];
    CryptoRc5 c;
    EXPECT_EQ(CryptoRc5Init(&c, 0x11, 12, 32, key, 16, iv, false), kCryptoBadVersion);
    EXPECT_EQ(CryptoRc5Init(&c, 0x10, 12, 64, key, 16, iv, false), kCryptoBadWordSize);
    EXPECT_EQ(CryptoRc5Init(&c, 0x10, 256, 32, key, 16, iv, false), kCryptoBadRounds);
    EXPECT_EQ(CryptoRc5Init(&c, 0x10, 12, 32, key, 256, iv, false), kCryptoBadKey);
    ASSERT_EQ(CryptoRc5Init(&c, 0x10, 12, 32, key, 16, iv, true), kCryptoOk);
    int32_t n = -1;
    EXPECT_EQ(CryptoRc5Cbc(&c, buf, 13, out, 24, &n), kCryptoBadLength);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(CryptoRc5Cbc(&c, buf, 24, out, 16, &n), kCryptoNoRoom);
    EXPECT_EQ(CryptoRc5Cbc(&c, buf, 24, buf, 24, &n), kCryptoSameBuffer);
    CryptoRc5Clear(&c);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&c);
    for (size_t i = 0; i < sizeof c; i++) ASSERT_EQ(p[i], 0) << i;
}

std::string HmacHex(const Bytes& key, const std::string& data) {
    CryptoPiece piece{reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size())};
    uint8_t out[20];
    if (CryptoHmacSha1(key.data(), int32_t(key.size()), &piece, 1, out) != kCryptoOk) return "fail";
    return ToHex(out, 20);
}

TEST(CryptoHmac, Rfc2202Sha1Cases) {
    struct Row {
        Bytes key;
        std::string data;
        const char* digest;
    } rows[] = {
        {Bytes(20, 0x0b), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {Bytes(20, 0xaa), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {Hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {Bytes(20, 0x0c), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {Bytes(80, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {Bytes(80, 0xaa),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const Row& r : rows) EXPECT_EQ(HmacHex(r.key, r.data), r.digest) << r.data;
}

TEST(CryptoHmac, PiecesMatchOpensslCommandLine) {
    TempDir dir;
    Bytes key = Hex("a1b2c3d4e5f60718293a4b5c6d7e8f90");
    std::string a = "client expansion", b(300, 'z');
    WriteFile(dir.path + "/in", a + b);
    std::string out = RunCommand("openssl dgst -sha1 -mac HMAC -macopt hexkey:" + ToHex(key.data(), 16) +
                          " -r " + dir.path + "/in");
    ASSERT_GE(out.size(), 40u) << out;
    CryptoPiece pieces[] = {{reinterpret_cast<const uint8_t*>(a.data()), int32_t(a.size())},
                            {reinterpret_cast<const uint8_t*>(b.data()), int32_t(b.size())}};
    uint8_t mac[20];
    ASSERT_EQ(CryptoHmacSha1(key.data(), 16, pieces, 2, mac), kCryptoOk);
    EXPECT_EQ(ToHex(mac, 20), out.substr(0, 40));
    uint8_t digest[20];
    ASSERT_EQ(CryptoSha1(pieces, 2, digest), kCryptoOk);
    EXPECT_EQ(ToHex(digest, 20), RunCommand("openssl dgst -sha1 -r " + dir.path + "/in").substr(0, 40));
}

TEST(CryptoRsa, AgainstOpensslPkeyutl) {
    TempDir dir;
    for (int bits : {512, 768, 1024}) {
        RsaPair pair = MakeRsaKey(dir.path, bits);
        ASSERT_EQ(int(pair.modulus.size()), bits / 8);
        int32_t err = -1;
        CryptoRsaKey* key = CryptoRsaPublic(pair.modulus.data(), int32_t(pair.modulus.size()),
                                            pair.exponent.data(), int32_t(pair.exponent.size()), &err);
        ASSERT_NE(key, nullptr) << bits;
        EXPECT_EQ(CryptoRsaModulusLen(key), bits / 8);
        // Type 2: our block decrypted by OpenSSL gives back what went in.
        Bytes secret = Hex("01112233445566778899aabbccddeeff00112233");
        uint8_t block[256];
        int32_t n = 0;
        EXPECT_EQ(CryptoRsaEncrypt(key, secret.data(), 20, block, bits / 8 - 1, &n), kCryptoNoRoom);
        ASSERT_EQ(CryptoRsaEncrypt(key, secret.data(), 20, block, 256, &n), kCryptoOk);
        ASSERT_EQ(n, bits / 8);
        WriteFile(dir.path + "/enc", std::string(reinterpret_cast<char*>(block), size_t(n)));
        RunCommand("openssl pkeyutl -decrypt -inkey " + pair.pem + " -pkeyopt rsa_padding_mode:pkcs1 -in " +
            dir.path + "/enc -out " + dir.path + "/dec");
        EXPECT_EQ(ReadFile(dir.path + "/dec"), std::string(secret.begin(), secret.end())) << bits;
        // Type 1: OpenSSL's signature of a 20-byte digest recovered exactly; 19 or 21 refused.
        for (int len : {20, 19, 21}) {
            Bytes digest = Bytes(size_t(len));
            for (int i = 0; i < len; i++) digest[size_t(i)] = uint8_t(i * 7 + bits);
            WriteFile(dir.path + "/dg", std::string(digest.begin(), digest.end()));
            RunCommand("openssl pkeyutl -sign -inkey " + pair.pem + " -pkeyopt rsa_padding_mode:pkcs1 -in " +
                dir.path + "/dg -out " + dir.path + "/sig");
            std::string sig = ReadFile(dir.path + "/sig");
            ASSERT_EQ(int(sig.size()), bits / 8);
            uint8_t got[20] = {};
            int32_t r = CryptoRsaRecoverDigest(key, reinterpret_cast<const uint8_t*>(sig.data()),
                                               int32_t(sig.size()), got);
            if (len == 20) {
                EXPECT_EQ(r, kCryptoOk);
                EXPECT_EQ(ToHex(got, 20), ToHex(digest.data(), 20));
            } else {
                EXPECT_EQ(r, kCryptoBadBlock) << len;
            }
            if (len == 20) {
                sig[5] ^= 1;
                EXPECT_EQ(CryptoRsaRecoverDigest(key, reinterpret_cast<const uint8_t*>(sig.data()),
                                                 int32_t(sig.size()), got), kCryptoBadBlock);
            }
        }
        CryptoRsaFree(key);
    }
    Bytes big(257, 0xff), e{1, 0, 1};
    int32_t err = 0;
    EXPECT_EQ(CryptoRsaPublic(big.data(), 257, e.data(), 3, &err), nullptr);
    EXPECT_EQ(err, kCryptoBadKey);
    Bytes bigE(129, 1);
    EXPECT_EQ(CryptoRsaPublic(big.data(), 256, bigE.data(), 129, &err), nullptr);
}

} // namespace
