// The TFTP client's protocol on the host: the read request's bytes, the judgement of replies in
// the order a transfer sees them (option acknowledgement, blocks in and out of order, repeats,
// oversized blocks, errors), the option values of an acknowledgement and the server a boot file
// name names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "images/updater/tftp_packet.h"

namespace {

using Bytes = std::vector<u8>;

// A literal with the zero bytes inside it.
#define S(literal) std::string(literal, sizeof literal - 1)

Bytes data_block(u16 block, size_t payload, u8 fill = 0x5A) {
    Bytes d = {0, 3, u8(block >> 8), u8(block)};
    for (size_t i = 0; i < payload; i++)
        d.push_back(u8(fill + i));
    return d;
}

Bytes text_packet(u16 opcode, const std::string& body) {
    Bytes d = {0, u8(opcode)};
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

TftpReply judge(TftpState* st, const Bytes& d, u8* buffer, u32 room) {
    return tftpJudge(st, d.data(), u32(d.size()), buffer, room);
}

TEST(TftpProtocol, ReadRequestBytes) {
    TftpState st;
    ASSERT_TRUE(tftpBuildRequest(&st, "pkg/rt-crvl.vpk"));
    const char want[] = "\0\1pkg/rt-crvl.vpk\0octet\0blksize\0001428\0timeout\0001\0tsize\0000";
    ASSERT_EQ(st.request_length, sizeof want);
    EXPECT_EQ(memcmp(st.request, want, sizeof want), 0);
    EXPECT_EQ(st.last_block, -1);
    EXPECT_EQ(st.block_size, 512u);
    EXPECT_EQ(st.timeout_ms, 5000);
    // The longest name that fits the 512-byte request, one more, none.
    const u32 options = u32(sizeof want) - 2 - u32(strlen("pkg/rt-crvl.vpk")) - 1;
    std::string longest(512 - 2 - 1 - options, 'n');
    EXPECT_TRUE(tftpBuildRequest(&st, longest.c_str()));
    EXPECT_EQ(st.request_length, 512u);
    EXPECT_FALSE(tftpBuildRequest(&st, (longest + "n").c_str()));
    EXPECT_FALSE(tftpBuildRequest(&st, ""));
    u8 ack[4];
    tftpBuildAck(ack, 0x1234);
    EXPECT_EQ(Bytes(ack, ack + 4), (Bytes{0, 4, 0x12, 0x34}));
}

// One transfer as the client sees it: each datagram in turn with what it must make of it.
TEST(TftpProtocol, TransferSequence) {
    struct Step {
        const char* what;
        Bytes datagram;
        TftpVerdict verdict;
        u32 length;
        u16 ack;
        s32 last_block;
    };
    const Bytes oack = text_packet(6, S("blksize\0001428\0tsize\0003000\0"));
    const Step steps[] = {
        {"block 2 before anything", data_block(2, 1428), kTftpIgnore, 0, 0, -1},
        {"the option acknowledgement", oack, kTftpGotOptions, 24, 0, 0},
        {"a second acknowledgement", oack, kTftpIgnore, 0, 0, 0},
        {"block 2 ahead of block 1", data_block(2, 1428), kTftpIgnore, 0, 0, 0},
        {"block 0", data_block(0, 10), kTftpIgnore, 0, 0, 0},
        {"block 1", data_block(1, 1428), kTftpGotData, 1428, 1, 1},
        {"block 1 again", data_block(1, 1428, 0x11), kTftpIgnore, 0, 0, 1},
        {"block 3 ahead of block 2", data_block(3, 100), kTftpIgnore, 0, 0, 1},
        {"block 2", data_block(2, 1428, 0x22), kTftpGotData, 1428, 2, 2},
        {"block 3, the last", data_block(3, 144, 0x33), kTftpGotData, 144, 3, 3},
    };
    TftpState st;
    ASSERT_TRUE(tftpBuildRequest(&st, "f"));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        u8 buffer[1500];
        memset(buffer, 0xEE, sizeof buffer);
        TftpReply r = judge(&st, s.datagram, buffer, kTftpBlockSize);
        EXPECT_EQ(r.verdict, s.verdict);
        EXPECT_EQ(st.last_block, s.last_block);
        if (s.verdict == kTftpIgnore) {
            EXPECT_EQ(buffer[0], 0xEE) << "an ignored datagram wrote into the buffer";
            continue;
        }
        EXPECT_EQ(r.length, s.length);
        EXPECT_EQ(r.ack, s.ack);
        size_t at = s.verdict == kTftpGotData ? 4 : 2;
        EXPECT_EQ(memcmp(buffer, s.datagram.data() + at, r.length), 0);
        EXPECT_EQ(buffer[r.length], 0xEE);
    }
    EXPECT_EQ(st.block_size, kTftpBlockSize);
    EXPECT_EQ(st.timeout_ms, 1000);
}

// A server that ignores the options starts with block 1 of 512-byte blocks; the block number
// wraps after 65535.
TEST(TftpProtocol, NoOptionsAndBlockWrap) {
    TftpState st;
    ASSERT_TRUE(tftpBuildRequest(&st, "f"));
    u8 buffer[kTftpBlockSize];
    EXPECT_EQ(judge(&st, data_block(1, 512), buffer, sizeof buffer).verdict, kTftpGotData);
    EXPECT_EQ(st.block_size, 512u);
    EXPECT_EQ(st.timeout_ms, 5000);
    st.last_block = 65535;
    EXPECT_EQ(judge(&st, data_block(65535, 5), buffer, sizeof buffer).verdict, kTftpIgnore);
    TftpReply r = judge(&st, data_block(0, 5), buffer, sizeof buffer);
    EXPECT_EQ(r.verdict, kTftpGotData);
    EXPECT_EQ(r.ack, 0);
    EXPECT_EQ(judge(&st, data_block(1, 5), buffer, sizeof buffer).verdict, kTftpGotData);
}

TEST(TftpProtocol, FailuresEndTheTransfer) {
    struct Case {
        const char* what;
        Bytes datagram;
        u32 room;
        u32 error;
        bool ack_first;
        std::string text;
    } cases[] = {
        {"a block longer than the buffer", data_block(1, 1000), 999, kTftpBlockTooLong, true, ""},
        {"a block longer than 1428 bytes", data_block(1, 1429), 2000, kTftpBlockTooLong, true, ""},
        {"the server's error", text_packet(5, S("\0\1File not found\0")), 100,
         kTftpServerError, false, "File not found"},
        {"an error text cut to the buffer", text_packet(5, S("\0\2Access violation\0")),
         7, kTftpServerError, false, "Access"},
        {"an error text without its zero", text_packet(5, S("\0\0abc")), 100,
         kTftpServerError, false, "abc"},
        {"an error without a text", Bytes{0, 5, 0, 1}, 100, kTftpServerError, false, ""},
        {"a request sent back", text_packet(1, S("f\0octet\0")), 100, kTftpBadReply,
         false, ""},
        {"an acknowledgement", Bytes{0, 4, 0, 1}, 100, kTftpBadReply, false, ""},
        {"opcode 7", Bytes{0, 7, 0, 0}, 100, kTftpBadReply, false, ""},
        {"one byte", Bytes{0}, 100, kTftpBadReply, false, ""},
        {"a data header cut short", Bytes{0, 3, 0}, 100, kTftpBadReply, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TftpState st;
        ASSERT_TRUE(tftpBuildRequest(&st, "f"));
        Bytes buffer(c.room + 1, 0xEE);
        TftpReply r = judge(&st, c.datagram, buffer.data(), c.room);
        EXPECT_EQ(r.verdict, kTftpFailed);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.ack_first, c.ack_first);
        EXPECT_EQ(buffer[c.room], 0xEE) << "written past the buffer";
        EXPECT_EQ(st.last_block, -1);
        if (c.error == kTftpServerError) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), c.text);
        }
    }
}

TEST(TftpProtocol, OptionValues) {
    struct Case {
        const char* what;
        std::string text;
        bool found;
        u32 value;
    } cases[] = {
        {"after another option", S("blksize\0001428\0tsize\0002857\0"), true, 2857},
        {"in capitals", S("TSIZE\0000\0"), true, 0},
        {"the largest", S("tsize\0004294967295\0"), true, 4294967295u},
        {"too large", S("tsize\0004294967296\0"), false, 0},
        {"missing", S("blksize\0001428\0"), false, 0},
        {"not a number", S("tsize\00012a\0"), false, 0},
        {"empty", S("tsize\0\0"), false, 0},
        {"without its last zero", S("tsize\000100"), false, 0},
        {"a name without a value", S("tsize"), false, 0},
        {"a longer name", S("tsizes\0005\0"), false, 0},
        {"as a value", S("x\0tsize\0"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        u32 v = 12345;
        EXPECT_EQ(tftpOptionValue(reinterpret_cast<const u8*>(c.text.data()), u32(c.text.size()),
                                  "tsize", &v),
                  c.found);
        if (c.found) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(TftpProtocol, BootFileServer) {
    struct Case {
        const char* name;
        bool named;
        u32 address;
    } cases[] = {
        {"tftp:10.0.0.1/pkg", true, 0x0A000001},
        {"tftp:192.168.254.2/a/b", true, 0xC0A8FE02},
        {"tftp:10.0.0.1", true, 0x0A000001},
        {"tftp://10.0.0.1/pkg", false, 0},
        {"tftp:/pkg", false, 0},
        {"tftp:10.0.0.256/pkg", false, 0},
        {"tftp:10.0.0/pkg", false, 0},
        {"tftp:host/pkg", false, 0},
        {"TFTP:10.0.0.1/pkg", false, 0},
        {"boot/pxelinux.0", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        u32 a = 0;
        EXPECT_EQ(tftpBootFileServer(c.name, u32(strlen(c.name)), &a), c.named);
        if (c.named) {
            EXPECT_EQ(a, c.address);
        }
    }
    // The name is read no further than its length.
    u32 a = 0;
    EXPECT_FALSE(tftpBootFileServer("tftp:10.0.0.1/pkg", 9, &a));
}

} // namespace
