// The crypto kit's digests on the published vectors, authentication challenges and answers
// (RFC 2617's example, Python's hashlib for SHA-1 with qop), and the cache headers' lifetimes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "browser/engine/framework/mime/mime_values.h"
#include "kits/crypto/crypto_digest.h"
#include "tests/browser/mime/mime_fixture.h"

namespace {

std::string hex_digest(int32_t kind, const std::string& data) {
    uint8_t d[kCryptoDigestMax];
    int32_t n = CryptoDigestOf(kind, data.data(), int32_t(data.size()), d);
    std::string h;
    for (int32_t i = 0; i < n; i++) {
        char x[3];
        snprintf(x, sizeof x, "%02x", d[i]);
        h += x;
    }
    return h;
}

class Values : public Suite {};

TEST_F(Values, DigestsMatchThePublishedVectors) {
    struct Case {
        int32_t kind;
        const char* data;
        const char* digest;
    } cases[] = {
        {kCryptoMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {kCryptoMd5, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {kCryptoMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {kCryptoMd5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {kCryptoMd5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {kCryptoSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {kCryptoSha1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const Case& c : cases) EXPECT_EQ(hex_digest(c.kind, c.data), c.digest) << c.data;
    // A million "a" in pieces of 1000, reset and used again.
    CryptoDigest* d = CryptoDigestNew(kCryptoSha1);
    uint8_t out[kCryptoDigestMax];
    CryptoDigestUpdate(d, "junk", 4);
    CryptoDigestFinal(d, out);
    CryptoDigestReset(d);
    std::string piece(1000, 'a');
    for (int i = 0; i < 1000; i++) CryptoDigestUpdate(d, piece.data(), 1000);
    ASSERT_EQ(CryptoDigestFinal(d, out), 20);
    CryptoDigestFree(d);
    const uint8_t million[] = {0x34, 0xaa, 0x97, 0x3c, 0xd4, 0xc4, 0xda, 0xa4, 0xf6, 0x1e,
                               0xeb, 0x2b, 0xdb, 0xad, 0x27, 0x31, 0x65, 0x34, 0x01, 0x6f};
    EXPECT_EQ(memcmp(out, million, 20), 0);
    EXPECT_EQ(CryptoDigestNew(7), nullptr);
}

TEST_F(Values, ChallengesParse) {
    struct Case {
        const char* value;
        int32_t usable, scheme, qop, algorithm;
        const char* realm;
        const char* opaque;
    } cases[] = {
        {"Basic realm=\"WallyWorld\"", 1, 1, 0, 0, "WallyWorld", ""},
        {"basic realm=plain, nonce=\"x\"", 1, 1, 0, 0, "plain", ""},
        {"Digest realm=\"r, with comma\", qop=\"auth,auth-int\", nonce=\"n1\", opaque=\"o\"", 1, 2, 1, 0,
         "r, with comma", "\"o\""},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-1, qop=\"auth-int\"", 1, 2, 0, 1, "r", ""},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=\"sha-256\"", 1, 2, 0, 2, "r", ""},
        {"Digest realm=\"r\"", 0, 0, 0, 0, "", ""},             // no nonce
        {"Basic", 0, 0, 0, 0, "", ""},                            // no realm
        {"Negotiate realm=\"r\"", 0, 0, 0, 0, "", ""},            // another scheme
        {"Digest realm=\"unclosed, nonce=\"n\"", 0, 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        AuthParam p;
        EXPECT_EQ(MimeAuthParse(mid_of(c.value), &p), c.usable) << c.value;
        if (!c.usable) {
            EXPECT_EQ(p.realm, nullptr);
            EXPECT_EQ(p.nonce, nullptr);
            continue;
        }
        EXPECT_EQ(p.scheme, c.scheme) << c.value;
        EXPECT_EQ(p.qop, c.qop) << c.value;
        EXPECT_EQ(p.algorithm, c.algorithm) << c.value;
        EXPECT_EQ(text_of(p.realm), c.realm) << c.value;
        EXPECT_EQ(p.opaque ? text_of(p.opaque) : "", c.opaque) << c.value;
        MimeAuthParamRelease(&p);
    }
    NqMID* realm = MimeBasicRealm(mid_of("BASIC realm=\"a b\", x=\"y\""));
    EXPECT_EQ(text_of(realm), "\"a b\"");
    NqMidUnref(realm);
}

TEST_F(Values, BasicCredentialsCarryTheBase64OfUserAndPassword) {
    NqMID* c = MimeBasicCredentials(mid_of("Aladdin"), mid_of("open sesame"));
    EXPECT_EQ(text_of(c), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    NqMidUnref(c);
    EXPECT_TRUE(MimeBasicMatches("Basic   QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "Aladdin", "open sesame"));
    EXPECT_FALSE(MimeBasicMatches("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "Aladdin", "open sesam"));
    EXPECT_FALSE(MimeBasicMatches("Digest QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "Aladdin", "open sesame"));
}

TEST_F(Values, DigestAnswerIsRfc2617sExample) {
    AuthParam p;
    ASSERT_EQ(MimeAuthParse(mid_of("Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                                   "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                                   "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""),
                            &p),
              1);
    NqMID* a = MimeDigestAnswer(&p, "GET", "/dir/index.html", "Mufasa", "Circle Of Life", "0a4f113b");
    EXPECT_EQ(text_of(a), "Digest username=\"Mufasa\",realm=\"testrealm@host.com\","
                          "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\",uri=\"/dir/index.html\","
                          "response=\"6629fae49393a05397450978507c4ef1\",algorithm=\"MD5\","
                          "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\",cnonce=\"0a4f113b\",qop=auth,"
                          "nc=00000001");
    NqMidUnref(a);
    // The count goes up with each answer.
    a = MimeDigestAnswer(&p, "GET", "/dir/index.html", "Mufasa", "Circle Of Life", "0a4f113b");
    EXPECT_NE(text_of(a).find("nc=00000002"), std::string::npos);
    NqMidUnref(a);
    // A user name with a quote could end the value early: no answer.
    EXPECT_EQ(MimeDigestAnswer(&p, "GET", "/", "a\"b", "pw", "c"), nullptr);
    MimeAuthParamRelease(&p);
}

TEST_F(Values, Sha1DigestWithQopMatchesHashlibAndTheClientNonceIsRandom) {
    std::set<std::string> cnonces;
    for (int i = 0; i < 3; i++) {
        AuthParam p;
        ASSERT_EQ(MimeAuthParse(mid_of("Digest realm=\"lab\", nonce=\"abc123\", qop=auth, algorithm=SHA-1"), &p), 1);
        NqMID* a = MimeDigestCredentials(&p, "POST", mid_of("/form?x=1"), mid_of("user"), mid_of("pass"));
        std::string answer = text_of(a);
        NqMidUnref(a);
        EXPECT_NE(answer.find("algorithm=\"SHA-1\""), std::string::npos) << answer;
        size_t at = answer.find("cnonce=\"");
        ASSERT_NE(at, std::string::npos) << answer;
        std::string cnonce = answer.substr(at + 8, answer.find('"', at + 8) - at - 8);
        cnonces.insert(cnonce);
        size_t r = answer.find("response=\"");
        std::string response = answer.substr(r + 10, 40);
        std::string peer = python(
            "import hashlib\nh = lambda s: hashlib.sha1(s.encode()).hexdigest()\n"
            "print(h(h('user:lab:pass') + ':abc123:00000001:" + cnonce + ":auth:' + h('POST:/form?x=1')))");
        if (peer.empty()) GTEST_SKIP() << "python3 not available";
        EXPECT_EQ(response + "\n", peer);
    }
    // Three answers within the same second: three client nonces (the clock would give one).
    EXPECT_EQ(cnonces.size(), 3u);
}

TEST_F(Values, CacheHeadersGiveLifetimes) {
    struct Case {
        const char* block;
        int32_t lifetime, noExpiry, noCache, noStore, must;
    } cases[] = {
        {"Cache-Control: max-age=60\r\nAge: 10\r\n", 50, 0, 0, 0, 0},
        {"Cache-Control: max-age=5\r\nAge: 10\r\n", 0, 0, 0, 0, 0},
        {"Cache-Control: no-cache, max-age=30, max-age=90, must-revalidate\r\n", 30, 0, 1, 0, 1},
        {"Cache-Control: private, no-store\r\n", 2592000, 1, 0, 1, 0},
        {"Date: Tue, 15 Nov 1994 08:12:31 GMT\r\nExpires: Tue, 15 Nov 1994 08:12:31 GMT\r\n", 0, 0, 0, 0, 0},
        {"Date: Tue, 15 Nov 1994 08:12:31 GMT\r\nExpires: Wed, 16 Nov 1994 08:12:31 GMT\r\nAge: 100\r\n",
         86300, 0, 0, 0, 0},
        {"Date: Tue, 15 Nov 1994 08:12:31 GMT\r\nExpires: 0\r\n", 0, 0, 0, 0, 0},
        {"Pragma: no-cache\r\n", 2592000, 1, 1, 0, 0},
        {"", 2592000, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        NqMID* h = headers_of(std::string(c.block) + "\r\n");
        int32_t must = -1, store = -1, cache = -1, life = -1, none = -1;
        MimeCacheControl(h, &must, &store, &cache, &life, &none);
        EXPECT_EQ(life, c.lifetime) << c.block;
        EXPECT_EQ(none, c.noExpiry) << c.block;
        EXPECT_EQ(cache, c.noCache) << c.block;
        EXPECT_EQ(store, c.noStore) << c.block;
        EXPECT_EQ(must, c.must) << c.block;
        MimeHeaderFree(h);
    }
    NqMID* h = headers_of("Last-Modified: Thu, 01 Jan 1970 00:01:40 GMT\r\nETag: \"v1\"\r\n\r\n");
    uint32_t modified = 7;
    char etag[32];
    MimeValidators(h, &modified, etag);
    EXPECT_EQ(modified, 100u);
    EXPECT_STREQ(etag, "\"v1\"");
    MimeHeaderFree(h);
    EXPECT_TRUE(MimeListHasToken("gzip, Chunked", "chunked"));
    EXPECT_FALSE(MimeListHasToken("gzipped", "gzip"));
}

} // namespace
