// Random bytes: the ChaCha20 block beside OpenSSL's ChaCha20 and the RFC 8439 vector, fills
// of every length around the block edges; the header-list and multipart holders; the cache's
// reclaim hook.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/nq_net_holders.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_random.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

// OpenSSL's ChaCha20 key stream: its 16-byte IV is the 32-bit counter (little-endian) and the
// nonce.
std::vector<uint8_t> openssl_stream(const uint8_t key[32], uint32_t counter,
                                    const uint8_t nonce[12], size_t n) {
    uint8_t iv[16];
    for (int i = 0; i < 4; i++)
        iv[i] = uint8_t(counter >> (8 * i));
    memcpy(iv + 4, nonce, 12);
    std::vector<uint8_t> zeros(n, 0), out(n, 0);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_chacha20(), nullptr, key, iv), 1);
    EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &len, zeros.data(), int(n)), 1);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

TEST(NetRandom, TheBlockFunctionIsChaCha20) {
    // RFC 8439 section 2.3.2: key 00..1f, counter 1, nonce 00 00 00 09 00 00 00 4a 00 00 00 00.
    uint8_t key[32], nonce[12] = {0, 0, 0, 9, 0, 0, 0, 0x4a, 0, 0, 0, 0};
    for (int i = 0; i < 32; i++)
        key[i] = uint8_t(i);
    uint8_t block[64];
    NqChaCha20Block(key, 1, nonce, block);
    const uint8_t head[8] = {0x10, 0xf1, 0xe7, 0xe4, 0xd1, 0x3b, 0x59, 0x15};
    EXPECT_EQ(memcmp(block, head, 8), 0);
    // Other keys, counters and nonces beside OpenSSL.
    for (uint32_t counter : {0u, 7u, 0xFFFFFFFFu}) {
        for (int i = 0; i < 32; i++)
            key[i] = uint8_t(i * 37 + counter);
        for (int i = 0; i < 12; i++)
            nonce[i] = uint8_t(i * 11 ^ counter);
        NqChaCha20Block(key, counter, nonce, block);
        std::vector<uint8_t> peer = openssl_stream(key, counter, nonce, 64);
        EXPECT_EQ(std::vector<uint8_t>(block, block + 64), peer) << counter;
    }
}

TEST(NetRandom, FillsOfEveryLengthAreFreshAndTouchNothingBeyond) {
    uint32_t asserts = DevAssertCount();
    NqRandomFill(nullptr, 0); // allowed: nothing to fill
    EXPECT_EQ(DevAssertCount(), asserts);
    NqRandomFill(nullptr, 4); // refused
    EXPECT_EQ(DevAssertCount(), asserts + 1);
    EXPECT_STREQ(DevAssertLast().expression, "buf != nil || bufLen == 0");
    std::set<std::string> seen;
    for (int32_t n : {1, 8, 31, 32, 33, 95, 96, 97, 160, 1000}) {
        std::vector<uint8_t> buf(size_t(n) + 8, 0xA5);
        NqRandomFill(buf.data(), n);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(buf[size_t(n) + i], 0xA5) << n; // nothing past the length
        std::string s(buf.begin(), buf.begin() + n);
        if (n >= 8) {
            EXPECT_TRUE(seen.insert(s.substr(0, 8)).second) << "a fill repeated, length " << n;
            // Within one fill, no 16-byte window repeats (the blocks differ).
            std::set<std::string> windows;
            for (int32_t at = 0; at + 16 <= n; at += 16)
                EXPECT_TRUE(windows.insert(s.substr(size_t(at), 16)).second) << n << " " << at;
        }
    }
}

class NetHolders : public NetSuite {};

TEST_F(NetHolders, HeaderListHolderDropsReplacesAndHandsOver) {
    MimeHeaderList* a = MimeHeaderNew();
    MimeHeaderList* b = MimeHeaderNew();
    MimeHeaderAddRef(a); // the test's own references
    MimeHeaderAddRef(b);
    {
        NqMimeHeaderHolder h(a); // takes one of a's
        EXPECT_EQ(MimeHeaderRefs(a), 2);
        h.replaceRef(b); // a's dropped, a new one of b's
        EXPECT_EQ(MimeHeaderRefs(a), 1);
        EXPECT_EQ(MimeHeaderRefs(b), 3);
        h.replace(b); // the same list again: the caller's reference goes, still held once
        EXPECT_EQ(MimeHeaderRefs(b), 2);
        EXPECT_EQ(h.take(), b);
        EXPECT_EQ(h.get(), nullptr);
        EXPECT_EQ(MimeHeaderRefs(b), 2); // taken, not dropped
        MimeHeaderFree(b);
        h.replaceRef(a);
        EXPECT_EQ(MimeHeaderRefs(a), 2);
    }
    EXPECT_EQ(MimeHeaderRefs(a), 1);
    // An exception passing the holder drops its list.
    MimeHeaderAddRef(a);
    NQ_TRY(frame) {
        NqMimeHeaderHolder h(a);
        NqThrow(kNqExceptionType, kNqErrOutOfMemory);
    }
    NQ_CATCH(frame) {}
    NQ_END_TRY
    EXPECT_EQ(MimeHeaderRefs(a), 1);
    EXPECT_EQ(MimeHeaderRefs(b), 1);
    MimeHeaderFree(a);
    MimeHeaderFree(b);
}

TEST_F(NetHolders, MultipartHolderKeepsOneReference) {
    // The MIME layer's own multiparts: the holder drops the references it was given, no more.
    MimeMultipart* m = MimeMultipartNew(nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    MimeMultipartAddRef(m);
    {
        NqMimeMultipartHolder h(m);
        h.replaceRef(m);
        EXPECT_EQ(NqMidGetRefs(m), 2);
        MimeMultipart* other = MimeMultipartNew(nullptr, nullptr);
        ASSERT_NE(other, nullptr);
        h.replace(other);
        EXPECT_EQ(NqMidGetRefs(m), 1);
        EXPECT_EQ(h.get(), other);
    }
    EXPECT_EQ(NqMidGetRefs(m), 1);
    EXPECT_EQ(MimeMultipartCount(m), 1); // still whole after the holders let go
    NQ_TRY(frame) {
        NqMimeMultipartHolder h(m);
        MimeMultipartAddRef(m);
        NqThrow(kNqExceptionType, kNqErrOutOfMemory);
    }
    NQ_CATCH(frame) {}
    NQ_END_TRY
    EXPECT_EQ(NqMidGetRefs(m), 1);
    MimeMultipartFree(m);
}

} // namespace
