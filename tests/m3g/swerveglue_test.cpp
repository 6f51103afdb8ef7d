// The engine's inflate service and checksum against zlib's own deflate output.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "kits/m3g/m3g.h"
#include "nlib/swerve2/swerveglue.h"

namespace {

std::vector<u8> deflated(const std::vector<u8>& plain) {
    uLongf n = compressBound(uLong(plain.size()));
    std::vector<u8> out(n);
    EXPECT_EQ(compress(out.data(), &n, plain.data(), uLong(plain.size())), Z_OK);
    out.resize(n);
    return out;
}

std::vector<u8> pattern(u32 n) {
    std::vector<u8> v(n);
    for (u32 i = 0; i < n; i++)
        v[i] = u8(i * 7 + i / 13);
    return v;
}

struct Stream {
    std::vector<u8> out;
    M3gInflateSink sink;
    void* handle = nullptr;
    explicit Stream(u32 capacity) : out(capacity), sink{out.data(), capacity, 0, 0, false} {
        m3g_start(swerveglue_services()); // the consumer is the engine's
    }
    ~Stream() { swerveglue_inflateClose(&handle); }
};

TEST(SwerveGlue, CreateAcceptsOnlyTheZlibTag) {
    M3gInflateSink sink{};
    for (u32 tag : {0u, 0x42494C5Au, kM3gInflateTag + 1}) {
        void* handle = &sink; // set to null first, whatever it held
        EXPECT_FALSE(swerveglue_inflateCreate(tag, &sink, 100, &handle)) << tag;
        EXPECT_EQ(handle, nullptr);
    }
    void* handle = nullptr;
    ASSERT_TRUE(swerveglue_inflateCreate(kM3gInflateTag, &sink, 100, &handle));
    auto* record = static_cast<SwerveInflateStream*>(handle);
    EXPECT_EQ(record->tag, 0x5A4C4942u);
    EXPECT_EQ(record->context, &sink);
    EXPECT_TRUE(swerveglue_inflateClose(&handle));
    EXPECT_EQ(handle, nullptr);
    // Closing again, or a null handle, or writing to one, reports false.
    EXPECT_FALSE(swerveglue_inflateClose(&handle));
    EXPECT_FALSE(swerveglue_inflateWrite(reinterpret_cast<const u8*>("x"), 1, nullptr));
}

TEST(SwerveGlue, ExactlyOneBufferReachesTheConsumerOnce) {
    std::vector<u8> plain = pattern(kSwerveInflateBuffer);
    std::vector<u8> packed = deflated(plain);
    Stream s(4096);
    ASSERT_TRUE(swerveglue_inflateCreate(kM3gInflateTag, &s.sink, 4096, &s.handle));
    // The pass after the full buffer produces nothing and ends with Z_BUF_ERROR: success.
    EXPECT_TRUE(swerveglue_inflateWrite(packed.data(), u32(packed.size()), s.handle));
    EXPECT_EQ(s.sink.calls, 1u);
    ASSERT_EQ(s.sink.length, kSwerveInflateBuffer);
    EXPECT_EQ(std::vector<u8>(s.out.begin(), s.out.begin() + 1024), plain);
    EXPECT_TRUE(swerveglue_inflateClose(&s.handle));
}

TEST(SwerveGlue, OutputArrivesWholeAcrossPiecesOfInput) {
    std::vector<u8> plain = pattern(5000);
    std::vector<u8> packed = deflated(plain);
    Stream s(8192);
    ASSERT_TRUE(swerveglue_inflateCreate(kM3gInflateTag, &s.sink, 8192, &s.handle));
    for (size_t at = 0; at < packed.size(); at += 7) {
        u32 n = u32(std::min<size_t>(7, packed.size() - at));
        ASSERT_TRUE(swerveglue_inflateWrite(packed.data() + at, n, s.handle)) << at;
    }
    ASSERT_EQ(s.sink.length, plain.size());
    EXPECT_EQ(std::vector<u8>(s.out.begin(), s.out.begin() + 5000), plain);
    EXPECT_TRUE(swerveglue_inflateClose(&s.handle));
}

TEST(SwerveGlue, RefusingConsumerEndsTheWriteWithFalse) {
    std::vector<u8> packed = deflated(pattern(3000));
    Stream s(100); // the consumer refuses once its buffer would overflow
    ASSERT_TRUE(swerveglue_inflateCreate(kM3gInflateTag, &s.sink, 100000, &s.handle));
    EXPECT_FALSE(swerveglue_inflateWrite(packed.data(), u32(packed.size()), s.handle));
    EXPECT_EQ(s.sink.calls, 1u); // stopped at once
    EXPECT_TRUE(s.sink.overflow);
}

TEST(SwerveGlue, OutputBeyondTheLimitEndsWithFalse) {
    // A stream that inflates to far more than the caller allows, with a consumer that would
    // take it all: the service stops at the limit.
    std::vector<u8> bomb = deflated(std::vector<u8>(1 << 20, 0));
    Stream s(1 << 21);
    ASSERT_TRUE(swerveglue_inflateCreate(kM3gInflateTag, &s.sink, 4096, &s.handle));
    EXPECT_FALSE(swerveglue_inflateWrite(bomb.data(), u32(bomb.size()), s.handle));
    EXPECT_LE(s.sink.length, 4096u);
}

TEST(SwerveGlue, CorruptInputIsFalse) {
    std::vector<u8> packed = deflated(pattern(2000));
    packed[4] ^= 0xFF;
    packed[5] ^= 0x55;
    Stream s(4096);
    ASSERT_TRUE(swerveglue_inflateCreate(kM3gInflateTag, &s.sink, 4096, &s.handle));
    EXPECT_FALSE(swerveglue_inflateWrite(packed.data(), u32(packed.size()), s.handle));
}

TEST(SwerveGlue, ChecksumIsZlibsAdler32) {
    std::vector<u8> data = pattern(70000);
    u32 ours = swerveglue_adler32(1, data.data(), 30000);
    ours = swerveglue_adler32(ours, data.data() + 30000, 40000);
    EXPECT_EQ(ours, u32(adler32(1, data.data(), uInt(data.size()))));
    EXPECT_EQ(swerveglue_adler32(1, reinterpret_cast<const u8*>("Wikipedia"), 9), 0x11E60398u);
}

TEST(SwerveGlue, TableServices) {
    const M3gServices* s = swerveglue_services();
    EXPECT_EQ(s->abs_value(-5), 5);
    EXPECT_EQ(s->abs_value(7), 7);
    int word;
    s->set_error_context(&word);
    EXPECT_EQ(s->get_error_context(), &word);
    u8* block = static_cast<u8*>(s->allocate(64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(s->fill(block, 0xA5, 64), block);
    u8 copy[64];
    EXPECT_EQ(s->copy(copy, block, 64), copy);
    for (u8 b : copy)
        EXPECT_EQ(b, 0xA5);
    s->release(block);
    EXPECT_EQ(s->allocate(0x7FFFFFFF), nullptr); // the heap's error code becomes null
}

} // namespace
