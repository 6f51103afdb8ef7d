// Text transcoders: the factory, the block conversion with leftovers, the Unicode forms, the
// code tables and the Chinese double-byte sets against Python's codecs.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "browser/framework/text/nq_string.h"
#include "browser/framework/text/nq_transcoder.h"
#include "suite_fixture.h"

namespace {

using TranscoderTest = Suite;

struct Deleter {
    void operator()(NqTextTranscoder* t) const { delete t; }
};
using Transcoder = std::unique_ptr<NqTextTranscoder, Deleter>;

std::string to_utf8(int32_t mib, const std::string& in) {
    int32_t n =
        NqTextTranscoder::ConvertToUTF8(mib, in.data(), static_cast<int32_t>(in.size()), nullptr);
    if (n < 0) return "<fail>";
    std::string out(static_cast<size_t>(n), '\0');
    EXPECT_EQ(NqTextTranscoder::ConvertToUTF8(mib, in.data(), static_cast<int32_t>(in.size()),
                                              out.data()),
              n);
    return out;
}

std::string from_utf8(int32_t mib, const std::string& in) {
    int32_t n =
        NqTextTranscoder::ConvertFromUTF8(mib, in.data(), static_cast<int32_t>(in.size()), nullptr);
    if (n < 0) return "<fail>";
    std::string out(static_cast<size_t>(n), '\0');
    EXPECT_EQ(NqTextTranscoder::ConvertFromUTF8(mib, in.data(), static_cast<int32_t>(in.size()),
                                                out.data()),
              n);
    return out;
}

// Converts in pieces cut at the given points with one transcoder.
std::string to_utf8_split(int32_t mib, const std::string& in, std::initializer_list<size_t> cuts) {
    Transcoder t(NqTextTranscoder::Create(mib, kToUTF8));
    std::string out;
    size_t start = 0;
    std::vector<size_t> points(cuts);
    points.push_back(in.size());
    for (size_t end : points) {
        int32_t len = static_cast<int32_t>(end - start);
        int32_t bound = t->toUTF8(nullptr, len, nullptr);
        std::string piece(static_cast<size_t>(bound > 0 ? bound : 0), '\0');
        int32_t n = t->toUTF8(in.data() + start, len, piece.data());
        EXPECT_GE(n, 0);
        EXPECT_LE(n, bound);
        out += piece.substr(0, static_cast<size_t>(n > 0 ? n : 0));
        start = end;
    }
    return out;
}

TEST_F(TranscoderTest, SingleByteTablesBothWays) {
    struct {
        int32_t mib;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {2252, "\x80", "\xE2\x82\xAC"},
        {2252, std::string("\x81", 1), std::string("\0", 1)},
        {9999, "\xE9\xFF", "\xC3\xA9\xC3\xBF"},
        {4, "\xA4", "\xC2\xA4"},
        {5, "\xA1", "\xC4\x84"},
        {6, "\xA5", "\xC4\xBD"}, // ISO-8859-2's character
        {10, "\xA4\xA5", "\xC2\xA4\xC4\xBD"},
        {12, "\xD0\xFD", "\xC4\x9E\xC4\xB1"},
        {3, "\xE9", "\xC3\xA9"},
        {2251, "\xC0", "\xD0\x90"},
    };
    for (auto& c : cases)
        EXPECT_EQ(to_utf8(c.mib, c.bytes), c.utf8) << c.mib;
    EXPECT_EQ(from_utf8(2252, "\xE2\x82\xAC"), "\x80");
    EXPECT_EQ(from_utf8(2252, "\xC4\x80"), ""); // U+0100: dropped
    EXPECT_EQ(from_utf8(5, "\xC2\xA1"), "");    // U+00A1 is not in ISO-8859-2
    EXPECT_EQ(from_utf8(5, "\xC4\x84"), "\xA1");
    EXPECT_EQ(from_utf8(3, "a\xC3\xA9z"), "az");
    EXPECT_EQ(from_utf8(4, "\xC3\xA9"), "\xE9");
    // Every byte of every table encodes back to itself (undefined windows bytes excepted).
    for (int32_t mib : {4, 5, 6, 10, 12, 2250, 2251, 2252, 2253, 2254, 2255, 2256, 2257, 2258}) {
        for (int32_t b = 1; b < 256; b++) {
            std::string one(1, static_cast<char>(b));
            std::string u = to_utf8(mib, one);
            if (u == std::string(1, '\0')) continue;
            EXPECT_EQ(from_utf8(mib, u), one) << mib << " " << b;
        }
    }
}

// Every byte of every single-byte set decodes as Python's codec does, but for the deviations of
// the tables: a byte the codec refuses is 0 in a windows code page, ISO-8859-2's character in
// ISO-8859-3 and the byte's own code point in US-ASCII; ISO-8859-7 keeps its 1987 edition, whose
// open positions are filled.
TEST_F(TranscoderTest, SingleByteDecodingAgreesWithPython) {
    FILE* in = popen("python3 " NQ_TEST_DIR "/single_byte_expect.py", "r");
    ASSERT_NE(in, nullptr);
    const struct {
        uint8_t byte;
        NqUnichar cp;
    } greek1987[] = {{0xA4, 0x00A4}, {0xA5, 0x013D}, {0xAA, 0x015E},
                     {0xAE, 0x017D}, {0xD2, 0x00D2}, {0xFF, 0x02D9}};
    static char line[4096];
    int32_t sets = 0, wrong = 0;
    while (std::fgets(line, sizeof line, in)) {
        char* p = line;
        int32_t mib = static_cast<int32_t>(std::strtol(p, &p, 10));
        sets++;
        for (int32_t b = 0; b < 256; b++) {
            while (*p == ' ')
                p++;
            bool refused = *p == '-';
            NqUnichar want = 0;
            if (refused)
                p++;
            else
                want = static_cast<NqUnichar>(std::strtoul(p, &p, 16));
            std::string got = to_utf8(mib, std::string(1, static_cast<char>(b)));
            std::string expect;
            if (!refused) {
                char buf[8];
                expect.assign(buf, static_cast<size_t>(NqUnicharToUTF8(want, buf)));
            } else if (mib >= 2250) {
                expect = std::string(1, '\0');
            } else if (mib == 6) {
                expect = to_utf8(5, std::string(1, static_cast<char>(b)));
            } else if (mib == 3) {
                char buf[8];
                expect.assign(buf, static_cast<size_t>(NqUnicharToUTF8(b, buf)));
            } else {
                expect = "?"; // no deviation names this byte
            }
            if (mib == 10) {
                for (auto& g : greek1987) {
                    if (g.byte != b) continue;
                    char buf[8];
                    expect.assign(buf, static_cast<size_t>(NqUnicharToUTF8(g.cp, buf)));
                }
            }
            if (got != expect && ++wrong < 10)
                ADD_FAILURE() << "mib " << mib << " byte " << b << " got "
                              << testing::PrintToString(got) << " want "
                              << testing::PrintToString(expect);
        }
    }
    EXPECT_EQ(pclose(in), 0);
    EXPECT_EQ(sets, 15);
    EXPECT_EQ(wrong, 0);
}

TEST_F(TranscoderTest, UTF16ByteOrder) {
    EXPECT_EQ(NqTextTranscoder::ConvertToUTF8(1015, "\xFE\xFF\x00\x41", 4, nullptr), 1);
    EXPECT_EQ(NqTextTranscoder::ConvertToUTF8(1015, "\xFF\xFE\x41\x00", 4, nullptr), 1);
    EXPECT_EQ(to_utf8(1015, std::string("\xFF\xFE\x41\x00\x42\x00", 6)), "AB");
    EXPECT_EQ(to_utf8(1015, std::string("\x00\x41", 2)), "A");
    EXPECT_EQ(to_utf8(1014, std::string("\x3D\xD8\x00\xDE", 4)), "\xF0\x9F\x98\x80");
    EXPECT_EQ(to_utf8(1013, std::string("\xD8\x00\x00\x41", 4)), "\xEF\xBF\xBD");
    EXPECT_EQ(to_utf8(1013, std::string("\xDC\x00\x00\x41", 4)), "\xEF\xBF\xBD"
                                                                 "A");
    EXPECT_EQ(to_utf8(1013, std::string("\x00\x41\xD8\x00", 4)), "A"); // waits for the low half
    EXPECT_EQ(from_utf8(1015, "A"), std::string("\xFF\xFE\x41\x00", 4));
    EXPECT_EQ(from_utf8(1013, "A\xF0\x9F\x98\x80"), std::string("\x00\x41\xD8\x3D\xDE\x00", 6));
    Transcoder t(NqTextTranscoder::Create(1015, kFromUTF8));
    EXPECT_GE(t->fromUTF8("A", 1, nullptr), 4);        // the bound covers the mark
    EXPECT_EQ(t->convertFromUTF8("A", 1, nullptr), 4); // a counting pass: mark and unit
    uint8_t out[8];
    EXPECT_EQ(t->fromUTF8("A", 1, out), 4);
    EXPECT_EQ(t->fromUTF8("B", 1, out), 2); // the mark only once
    EXPECT_EQ(std::memcmp(out, "B\0", 2), 0);
    EXPECT_EQ(to_utf8_split(1015, std::string("\xFF\xFE\x3D\xD8\x00\xDE\x41\x00", 8), {1, 3, 5}),
              "\xF0\x9F\x98\x80"
              "A");
}

TEST_F(TranscoderTest, UTF32NeedsAMark) {
    EXPECT_EQ(to_utf8(1017, std::string("\x00\x00\x00\x41\x00\x00\x00\x42", 8)), "<fail>");
    EXPECT_EQ(to_utf8(1017, std::string("\x00\x00\xFE\xFF\x00\x00\x00\x41", 8)), "A");
    EXPECT_EQ(to_utf8(1019, std::string("\x41\x00\x00\x00\x00\x00\x11\x00", 8)), "A\xEF\xBF\xBD");
    EXPECT_EQ(from_utf8(1017, "A"), std::string("\xFF\xFE\x00\x00\x41\x00\x00\x00", 8));
    EXPECT_EQ(from_utf8(1018, "A"), std::string("\x00\x00\x00\x41", 4));
    new_asserts();
}

TEST_F(TranscoderTest, UTF8ValidationReplacesMalformedInput) {
    struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"\x41\x80\x42", "A\xEF\xBF\xBD"
                         "B"},
        {"\xC3\x41", "\xEF\xBF\xBD"
                     "A"},
        {"\xC0\xAF", "\xEF\xBF\xBD"},         // overlong
        {"\xE0\x80\xAF", "\xEF\xBF\xBD"},     // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD"},     // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD"}, // above U+10FFFF
        {"\xF5\x80\x80\x80", "\xEF\xBF\xBD"},
        {"\xF8\x88\x80\x80\x80", "\xEF\xBF\xBD"},     // five bytes
        {"\xFC\x84\x80\x80\x80\x80", "\xEF\xBF\xBD"}, // six bytes
        {"\xFF"
         "a",
         "\xEF\xBF\xBD"
         "a"},
        {"\xF0\x9F\x98\x80\xE2\x82\xAC", "\xF0\x9F\x98\x80\xE2\x82\xAC"},
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},
    };
    for (auto& c : cases)
        EXPECT_EQ(to_utf8(106, c.in), c.out) << c.in;
    EXPECT_EQ(to_utf8_split(106,
                            "a\xE2\x82\xAC"
                            "b",
                            {3}),
              "a\xE2\x82\xAC"
              "b");
    EXPECT_EQ(to_utf8_split(106, "\xE2\x82\xAC", {1, 2}), "\xE2\x82\xAC");
    EXPECT_EQ(to_utf8_split(106,
                            "\xE2\x82"
                            "A",
                            {2}),
              "\xEF\xBF\xBD"
              "A");
    // The bound covers malformed input: every byte may become three.
    std::string bad(50, '\x80');
    Transcoder t(NqTextTranscoder::Create(106, kToUTF8));
    EXPECT_GE(t->toUTF8(nullptr, 50, nullptr), to_utf8(106, bad).size() + 0);
    EXPECT_EQ(to_utf8(106, bad), "\xEF\xBF\xBD");
}

TEST_F(TranscoderTest, WrongDirectionAndUnknownSets) {
    Transcoder t(NqTextTranscoder::Create(106, kToUTF8));
    new_asserts();
    EXPECT_EQ(t->fromUTF8("a", 1, nullptr), -1);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(to_utf8(31337, "\xE9"), "\xC3\xA9");
    NqString s;
    EXPECT_TRUE(s.setFromCharset(2252, "\x80x", 2));
    EXPECT_STREQ(s.text(), "\xE2\x82\xAC"
                           "x");
    EXPECT_FALSE(s.setFromCharset(1017, "\x00\x00\x00\x41\x00\x00\x00\x41", 8));
    EXPECT_TRUE(s.isEmpty());
    new_asserts();
}

TEST_F(TranscoderTest, ChineseSetsEncodeAndSplit) {
    EXPECT_EQ(from_utf8(57, "\xE4\xB8\x80"), "\xD2\xBB"); // U+4E00
    EXPECT_EQ(from_utf8(57, "\xE4\xB8\x82"), "");         // U+4E02 is only in GBK
    EXPECT_EQ(to_utf8(113, "\x81\x40"), "\xE4\xB8\x82");
    EXPECT_EQ(to_utf8(57, "\x81\x40"), "\xC2\x81"
                                       "@");
    EXPECT_EQ(to_utf8(57, "\xA1\x41"), "\xEF\xBF\xBD");
    EXPECT_EQ(to_utf8(57, "\xAA\xA1"), "\xEF\xBB\xBF"); // an empty row: U+FEFF
    std::string gbk = "a\xD6\xD0\xCE\xC4"
                      "b\x81\x40";
    for (size_t cut = 0; cut <= gbk.size(); cut++)
        EXPECT_EQ(to_utf8_split(113, gbk, {cut}), to_utf8(113, gbk)) << cut;
    EXPECT_EQ(to_utf8(113, gbk), "a\xE4\xB8\xAD\xE6\x96\x87"
                                 "b\xE4\xB8\x82");
    EXPECT_EQ(to_utf8(2101, "\x88\x40"), "\xE3\x87\x80"); // through the supplement
    EXPECT_EQ(to_utf8(2026, "\xA4\x40"), "\xE4\xB8\x80");
    EXPECT_EQ(from_utf8(2026, "\xE4\xB8\x80"), "\xA4\x40");
    EXPECT_EQ(from_utf8(2101, "\xE3\x87\x80"), "\x88\x40");
}

// Every pair of lead 0x81-0xFE and trail 0x40-0xFE decodes as Python's codec does; where the
// codec refuses it the transcoder gives U+FFFD or U+FEFF, or takes the lead byte alone.
// Leads up to single_up_to stand for themselves (the Big5 reader's rule).
void compare_pairs(const char* codec, int32_t mib, unsigned single_up_to = 0) {
    std::string cmd = std::string("python3 " NQ_TEST_DIR "/cjk_expect.py ") + codec;
    FILE* in = popen(cmd.c_str(), "r");
    ASSERT_NE(in, nullptr);
    Transcoder t(NqTextTranscoder::Create(mib, kToUTF8));
    static char line[8192];
    int32_t wrong = 0, pairs = 0;
    while (std::fgets(line, sizeof line, in)) {
        char* p = line;
        unsigned lead = static_cast<unsigned>(std::strtoul(p, &p, 16));
        for (unsigned trail = 0x40; trail <= 0xFE; trail++) {
            while (*p == ' ')
                p++;
            unsigned want = 0;
            bool refused = *p == '-';
            if (refused)
                p++;
            else
                want = static_cast<unsigned>(std::strtoul(p, &p, 16));
            uint8_t bytes[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
            NqUnichar cp = -1;
            t->reset();
            int32_t used = t->toUnichar(bytes, 2, &cp);
            bool ok = refused ? (used == 1 || cp == 0xFFFD || cp == 0xFEFF)
                              : (used == 2 && cp == static_cast<NqUnichar>(want));
            if (single_up_to >= lead) ok = used == 1 && cp == static_cast<NqUnichar>(lead);
            pairs++;
            if (!ok && ++wrong < 10)
                ADD_FAILURE() << codec << std::hex << " " << lead << " " << trail << " want "
                              << (refused ? 0 : want) << " got " << cp << " used " << used;
        }
    }
    EXPECT_EQ(pclose(in), 0);
    EXPECT_EQ(pairs, 126 * 191);
    EXPECT_EQ(wrong, 0) << codec;
}

TEST_F(TranscoderTest, GBKPairsAgreeWithPython) {
    compare_pairs("gbk", 113);
}
TEST_F(TranscoderTest, GB2312PairsAgreeWithPython) {
    compare_pairs("gb2312", 57);
}
TEST_F(TranscoderTest, Big5PairsAgreeWithPython) {
    compare_pairs("big5", 2101, 0x87);
}

} // namespace
