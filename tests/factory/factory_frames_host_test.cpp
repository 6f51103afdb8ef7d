// The factory stations' frame readers: the autotest line's hex digits and frames (read back
// from bytes a station would send), and the address station's frames and Bluetooth addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ruda/omap/3.2/factory-crvl/address_frame.h"
#include "ruda/omap/3.2/factory-crvl/autotest_frame.h"

namespace {

struct Bytes {
    std::vector<u8> b;
    size_t at = 0;
};

s32 next_byte(void* context) {
    auto* s = static_cast<Bytes*>(context);
    return s->at < s->b.size() ? s->b[s->at++] : -1;
}

u32 next_link_byte(void* context, u8* out) {
    auto* s = static_cast<Bytes*>(context);
    if (s->at >= s->b.size()) return 0;
    *out = s->b[s->at++];
    return 1;
}

// The bytes the station's hex text stands for, decoded digit by digit as the handset does.
std::vector<u8> from_digits(const std::string& text) {
    std::vector<u8> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(
            u8(autotest_hex_value(u8(text[i])) << 4 | autotest_hex_value(u8(text[i + 1]))));
    return out;
}

std::vector<u8> link_frame(u8 command, const std::string& data, u8 end = ADDRESS_END) {
    std::vector<u8> f = {ADDRESS_START, command, u8(data.size() >> 8), u8(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(end);
    return f;
}

} // namespace

TEST(AutotestFrames, DigitsInEitherCaseAndOthersAsZero) {
    EXPECT_EQ(from_digits("0aFf9B"), (std::vector<u8>{0x0A, 0xFF, 0x9B}));
    EXPECT_EQ(from_digits("g1 z"), (std::vector<u8>{0x01, 0x00})); // not digits: 0
    std::string sent;
    for (u32 v = 0; v < 16; v++)
        sent += char(autotest_hex_digit(u8(v)));
    EXPECT_EQ(sent, "0123456789abcdef");
}

TEST(AutotestFrames, RequestsReadWithTheirSums) {
    struct Case {
        const char* digits;
        s32 result;
        u8 command, count;
    };
    const Case cases[] = {
        {"0221010125", 1, 0x21, 1},         // the LCD on
        {"7f0302210101250000", 1, 0x21, 1}, // noise before the start byte, then the frame
        {"0221010126", 0, 0x21, 1},         // a wrong sum
        {"02410043", 1, 0x41, 0},           // no data
        {"022101", -1, 0x21, 1},            // the line ends in the frame
    };
    for (const Case& c : cases) {
        Bytes s{from_digits(c.digits)};
        AutotestFrame f = {};
        EXPECT_EQ(autotest_read_frame(next_byte, &s, &f), c.result) << c.digits;
        if (c.result >= 0) {
            EXPECT_EQ(f.command, c.command) << c.digits;
            EXPECT_EQ(f.count, c.count) << c.digits;
        }
    }
    // A full count of data: 255 bytes read, the sum over all of them.
    std::vector<u8> big = {AUTOTEST_REQUEST, 0xB2, 255};
    u32 sum = AUTOTEST_REQUEST + 0xB2 + 255;
    for (u32 i = 0; i < 255; i++) {
        big.push_back(u8(i * 7));
        sum += u8(i * 7);
    }
    big.push_back(u8(sum));
    Bytes s{big};
    AutotestFrame f = {};
    ASSERT_EQ(autotest_read_frame(next_byte, &s, &f), 1);
    EXPECT_EQ(0, memcmp(f.data, big.data() + 3, 255));
}

TEST(AutotestFrames, RepliesCarryCountAndSum) {
    u8 out[AUTOTEST_MAX_DATA + 4];
    const u8 zero = 0;
    ASSERT_EQ(autotest_reply_frame(0x21, &zero, 1, out), 5u);
    EXPECT_EQ(std::vector<u8>(out, out + 5), (std::vector<u8>{0x03, 0x21, 0x01, 0x00, 0x25}));
    const u8 key[2] = {'X', 0};
    ASSERT_EQ(autotest_reply_frame(0x41, key, 2, out), 6u);
    EXPECT_EQ(out[5], u8(0x03 + 0x41 + 2 + 'X'));
}

TEST(AutotestFrames, KeyLettersAndFixedReplies) {
    const struct {
        u32 key;
        u8 letter;
    } letters[] = {{'5', '5'},    {'*', '*'},    {'#', '#'},    {0xE0C4, 'X'}, {0xE0C1, 'H'},
                   {0xE072, '-'}, {0xE073, '+'}, {0xE0AF, 'P'}, {0xE0AB, ' '}, {0, ' '}};
    for (auto l : letters)
        EXPECT_EQ(autotest_key_letter(l.key), l.letter) << std::hex << l.key;
    u8 reply[8];
    const struct {
        u8 command;
        s32 length;
        u8 first;
    } fixed[] = {{0x10, 2, 0}, {0x31, 5, 0}, {0x30, 1, 2},  {0x50, 3, 0}, {0x93, 7, 0},
                 {0x94, 1, 0}, {0xEE, 1, 0}, {0x21, -1, 0}, {0xB1, -1, 0}};
    for (auto f : fixed) {
        memset(reply, 0x55, sizeof reply);
        ASSERT_EQ(autotest_fixed_reply(f.command, reply), f.length) << std::hex << int(f.command);
        for (s32 i = 0; i < f.length; i++)
            EXPECT_EQ(reply[i], i == 0 ? f.first : 0) << std::hex << int(f.command);
    }
}

TEST(AddressFrames, FramesOfEveryShape) {
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        s32 result;
        u8 command;
        std::string data;
    };
    std::vector<u8> noisy = link_frame('S', "SN-1");
    noisy.insert(noisy.begin(), {0x00, 0x41, 0xF1});
    const Case cases[] = {
        {"address", link_frame('B', "00:11:22:33:44:55"), ADDRESS_FRAME_OK, 'B',
         "00:11:22:33:44:55"},
        {"noise first", noisy, ADDRESS_FRAME_OK, 'S', "SN-1"},
        {"empty", link_frame('E', ""), ADDRESS_FRAME_OK, 'E', ""},
        {"511 bytes", link_frame('S', std::string(511, 'n')), ADDRESS_FRAME_OK, 'S',
         std::string(511, 'n')},
        {"512 bytes", link_frame('S', std::string(512, 'n')), ADDRESS_FRAME_TOO_LONG, 'S', ""},
        {"600 bytes", link_frame('S', std::string(600, 'n')), ADDRESS_FRAME_TOO_LONG, 'S', ""},
        {"600 bytes, bad end", link_frame('S', std::string(600, 'n'), 0x00), ADDRESS_FRAME_BAD_END,
         'S', ""},
        {"bad end", link_frame('B', "00:11", 0xF2), ADDRESS_FRAME_BAD_END, 'B', ""},
        {"cut short", {ADDRESS_START, 'B', 0, 5, '0', '0'}, ADDRESS_FRAME_FAILED, 0, ""},
    };
    for (const Case& c : cases) {
        Bytes s{c.bytes};
        static AddressFrame f;
        memset(&f, 0x77, sizeof f);
        ASSERT_EQ(address_read_frame(next_link_byte, &s, &f), c.result) << c.name;
        if (c.result == ADDRESS_FRAME_OK) {
            EXPECT_EQ(f.command, c.command) << c.name;
            EXPECT_EQ(std::string(f.data), c.data) << c.name;
            // Blanks after the zero, never stale bytes of an earlier frame.
            if (c.data.size() + 1 < ADDRESS_BUFFER) {
                EXPECT_EQ(f.data[c.data.size() + 1], ' ');
            }
        }
        if (c.result != ADDRESS_FRAME_FAILED) {
            EXPECT_EQ(s.at, s.b.size()) << c.name; // read to its end
        }
    }
}

TEST(AddressFrames, BluetoothAddressesAreHexDigitsAndColons) {
    u64 v = 0;
    ASSERT_TRUE(address_parse_bdaddr("00:11:22:33:44:55", 17, &v));
    EXPECT_EQ(v, 0x001122334455ull);
    ASSERT_TRUE(address_parse_bdaddr("a0B1c2D3e4F5", 12, &v));
    EXPECT_EQ(v, 0xA0B1C2D3E4F5ull);
    for (const char* bad : {"00:11:22:33:44:5G", "00-11-22-33-44-55", "0011 2233", ":::", ""}) {
        u64 kept = 0x1234;
        EXPECT_FALSE(address_parse_bdaddr(bad, u32(strlen(bad)), &kept)) << bad;
        EXPECT_EQ(kept, 0x1234u) << bad;
    }
}
