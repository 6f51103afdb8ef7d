// Output streams, formatted printing against the C library's snprintf, and input streams.
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/framework/common/nq_istream.h"
#include "browser/framework/common/nq_ostream.h"
#include "suite_fixture.h"

namespace {

using StreamTest = Suite;

std::string mid_text(NqMID* mid) {
    std::string s(static_cast<const char*>(NqMidLock(mid)), static_cast<size_t>(NqMidGetSize(mid)));
    NqMidUnlock(mid);
    return s;
}

TEST_F(StreamTest, SnprintfTruncatesAndCounts) {
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(nq_snprintf(buf, 4, "%s", "abcde"), 5);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(nq_snprintf(nullptr, 0, "%d-%d", 12, 345), 6);
    new_asserts();
    va_list none{};
    EXPECT_EQ(nq_vsnprintf(buf, 4, nullptr, none), -1);
    EXPECT_EQ(nq_snprintf(nullptr, 4, "x"), -1);
    EXPECT_EQ(new_asserts(), 2u);
    std::string long_text(100, 'q');
    char big[200];
    EXPECT_EQ(nq_snprintf(big, sizeof big, "%s|%s", long_text.c_str(), "end"), 104);
    EXPECT_EQ(std::string(big), long_text + "|end");
}

// The conversions the C library also defines give the same text.
TEST_F(StreamTest, ConversionsAgreeWithTheCLibrary) {
    char ours[128], theirs[128];
#define SAME(...)                                                                                  \
    do {                                                                                           \
        int32_t a = nq_snprintf(ours, sizeof ours, __VA_ARGS__);                                   \
        int32_t b = std::snprintf(theirs, sizeof theirs, __VA_ARGS__);                             \
        EXPECT_EQ(a, b) << theirs;                                                                 \
        EXPECT_STREQ(ours, theirs);                                                                \
    } while (0)
    SAME("%d %i %d", 0, -17, INT32_MIN);
    SAME("%5d|%-5d|%05d|%+d|% d", 42, 42, -42, 7, 7);
    SAME("%.3d|%8.3d|%-8.3d|%.0d", 5, -5, 5, 3); // zero with precision 0: the suite's own
    SAME("%u %x %X %o", 4294967295u, 0xBEEFu, 0xBEEFu, 8u);
    SAME("%#x %#X %#o %#o", 255u, 255u, 8u, 64u); // alternate zero: the suite's own
    SAME("%ld %lu %lx", -123456789012L, 123456789012UL, 0xABCDEF012UL);
    SAME("%hd %hu", 70000, 70000);
    SAME("%c%c|%3c|%-3c|", 'a', 'b', 'z', 'y');
    SAME("%s|%10s|%-10s|%.2s|%*s|%-*s|%.*s", "abc", "abc", "abc", "abc", 4, "x", 4, "y", 1, "zz");
    SAME("%*d|%*d", -4, 1, 3, 2);
    SAME("100%% done");
    int n1 = 0, n2 = 0;
    nq_snprintf(ours, sizeof ours, "abc%n", &n1);
    std::snprintf(theirs, sizeof theirs, "abc%n", &n2);
    EXPECT_EQ(n1, n2);
#undef SAME
}

TEST_F(StreamTest, TheSuitesOwnConversions) {
    char buf[64];
    struct {
        int32_t value;
        const char* text;
    } fixed[] = {{0x18000, "1.5"}, {0x10000, "1"}, {-0x4000, "-0.25"}, {0x0CCD, "0.05"}};
    for (auto& c : fixed) {
        nq_snprintf(buf, sizeof buf, "%r", c.value);
        EXPECT_STREQ(buf, c.text);
    }
    NqMID* mid = NqMidNew(3);
    std::memcpy(NqMidLock(mid), "hi!", 3);
    NqMidUnlock(mid);
    nq_snprintf(buf, sizeof buf, "[%m][%m]", mid, static_cast<NqMID*>(nullptr));
    EXPECT_STREQ(buf, "[hi!][]");
    NqMidUnref(mid);
    nq_snprintf(buf, sizeof buf, "%s|%.2s|%3s", static_cast<const char*>(nullptr),
                "\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9");
    EXPECT_STREQ(buf, "<NULL>|\xC3\xA9\xC3\xA9|  \xC3\xA9"); // characters, not bytes
    nq_snprintf(buf, sizeof buf, "%q%");
    EXPECT_STREQ(buf, "%q%");
    // Where the engine's formatter departs from the C library: a zero is "0" whatever the
    // precision, and the alternate prefix is written for zero too.
    nq_snprintf(buf, sizeof buf, "%.0d|%.d|%#o|%#x|%#X", 0, 0, 0u, 0u, 0u);
    EXPECT_STREQ(buf, "0|0|00|0x0|0X0");
}

TEST_F(StreamTest, MidPrintfAndMidStream) {
    NqMID* mid = nullptr;
    EXPECT_EQ(nq_mid_printf(&mid, ""), 0);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(NqMidGetSize(mid), 1);
    EXPECT_EQ(mid_text(mid), std::string(1, '\0'));
    NqMidUnref(mid);
    std::string long_text(300, 'w');
    EXPECT_EQ(nq_mid_printf(&mid, "%s%d", long_text.c_str(), 7), 301);
    EXPECT_EQ(mid_text(mid), long_text + "7" + std::string(1, '\0'));
    NqMidUnref(mid);

    NqMID* ten = NqMidNew(10);
    std::memcpy(NqMidLock(ten), "0123456789", 10);
    NqMidUnlock(ten);
    NqMidOStream s;
    s.AttachMid(ten);
    s.WriteBytes("abcde", 5);
    char copy[15];
    s.CopyOut(copy);
    EXPECT_EQ(std::string(copy, 15), "0123456789abcde");
    NqMID* out = s.DetachMid();
    EXPECT_EQ(NqMidGetSize(out), 15);
    NqMidUnref(out);
}

TEST_F(StreamTest, UintvarsStringsAndBufferStreams) {
    uint8_t buf[40] = {};
    NqBufferOStream b(buf, sizeof buf);
    b.WriteUintvar(0xFFFFFFFFu);
    b.WriteUintvar(0);
    b.WriteUintvar(127);
    b.WriteUintvar(128);
    b.WriteCString(nullptr);
    b.WriteCString("ok");
    const uint8_t want[] = {0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x7F,
                            0x81, 0x00, 0x00, 2,    'o',  'k'};
    EXPECT_EQ(b.GetByteCount(), sizeof want);
    EXPECT_EQ(std::memcmp(buf, want, sizeof want), 0);
    // Reading back what was written.
    NqMemIStream in(buf, sizeof want, false);
    EXPECT_EQ(in.readUintvar(), 0xFFFFFFFFu);
    EXPECT_EQ(in.readUintvar(), 0u);
    EXPECT_EQ(in.readUintvar(), 127u);
    EXPECT_EQ(in.readUintvar(), 128u);
    NqString s("old");
    EXPECT_TRUE(in.readString(&s));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(in.readString(&s));
    EXPECT_STREQ(s.text(), "ok");
    EXPECT_TRUE(in.atEnd());

    std::string hundred(100, 'h');
    char small[40];
    NqBufferOStream full(small, 40);
    full.Format("%s", hundred.c_str());
    EXPECT_EQ(full.GetByteCount(), 40u);
    NqTruncatingOStream trunc(small, 40);
    trunc.Format("%s", hundred.c_str());
    EXPECT_EQ(trunc.GetByteCount(), 100u);
    EXPECT_EQ(std::string(small, 40), std::string(40, 'h'));
}

TEST_F(StreamTest, MemoryInputStream) {
    const uint8_t data[10] = {1, 0, 0, 0, 0xE2, 0x82, 0xAC, 7, 8, 9};
    NqMemIStream in(data, 10, true);
    EXPECT_EQ(in.readS32(), 1);
    EXPECT_EQ(in.readUTF8Char(), 0x20AC);
    EXPECT_EQ(in.readU8(), 7);
    uint8_t buf[20];
    EXPECT_EQ(in.readAt(4, buf, 2), 2);
    EXPECT_EQ(in.getPos(), 4u);
    EXPECT_EQ(in.seek(0), 0u);
    EXPECT_EQ(in.read(buf, 20), 10);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.seek(50), 10u);
    EXPECT_EQ(in.readS32At(0), 1);
    // Bad input: a uintvar of six bytes stops after five; a length past the end gives nothing.
    const uint8_t bad[] = {0x81, 0x81, 0x81, 0x81, 0x81, 0x01, 0x85, 0x00, 'a'};
    NqMemIStream b(bad, sizeof bad, false);
    new_asserts();
    b.readUintvar();
    EXPECT_EQ(b.getPos(), 5u);
    EXPECT_EQ(new_asserts(), 1u);
    b.seek(6);
    NqString s("x");
    EXPECT_FALSE(b.readString(&s));
    EXPECT_TRUE(s.isEmpty());
}

// Hex dumps: per 16 bytes the hex pairs padded to column 52, then the printable characters.
TEST_F(StreamTest, HexDumpsOfBuffersAndHandles) {
    uint8_t bytes[20];
    for (int i = 0; i < 20; i++)
        bytes[i] = static_cast<uint8_t>(i < 16 ? 'A' + i : i * 9); // 144, 153, 162 and 171 last
    std::string first = "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50     ABCDEFGHIJKLMNOP";
    std::string second = "90 99 A2 AB " + std::string(52 - 12, ' ') + "....";
    char out[400];
    EXPECT_EQ(nq_snprintf(out, sizeof out, "[%.20B]", bytes),
              static_cast<int32_t>(first.size() + second.size() + 5));
    EXPECT_EQ(std::string(out), "[\n" + first + "\n" + second + "\n]");
    nq_snprintf(out, sizeof out, "%.16B", bytes);
    EXPECT_EQ(std::string(out), "\n" + first + "\n");
    nq_snprintf(out, sizeof out, "%.0B|", bytes);
    EXPECT_STREQ(out, "\n|");
    EXPECT_EQ(new_asserts(), 0u);
    nq_snprintf(out, sizeof out, "%B|", bytes); // no precision: reported, an empty dump
    EXPECT_STREQ(out, "\n|");
    EXPECT_EQ(new_asserts(), 1u);

    NqMID* mid = NqMidNew(3);
    std::memcpy(NqMidLock(mid), "a\x01z", 3);
    NqMidUnlock(mid);
    nq_snprintf(out, sizeof out, "%M", mid);
    EXPECT_EQ(std::string(out), "\n61 01 7A " + std::string(52 - 9, ' ') + "a.z\n");
    EXPECT_EQ(NqMidGetLocks(mid), 0);
    nq_snprintf(out, sizeof out, "<%M>", static_cast<NqMID*>(nullptr));
    EXPECT_STREQ(out, "<>");
    NqMidDelete(mid);
}

} // namespace
