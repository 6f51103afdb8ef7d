// WDP addresses in their bearer forms, network buffers and the reassembly store, against byte
// strings written out by hand from the address forms.
#include "tests/browser/wapstack/wap_fixture.h"

#include "browser/engine/framework/wapstack/wdp_address.h"

namespace {

std::string bytes(const WdpAddress& w) {
    return std::string(reinterpret_cast<const char*>(&w), size_t(4 + w.addrLen));
}

GsmAddress number(const char* digits, int32_t ton, int32_t npi, uint16_t port) {
    GsmAddress g{};
    g.typeOfNumber = ton;
    g.numberingPlan = npi;
    strncpy(g.digits, digits, sizeof g.digits - 1);
    g.port = port;
    return g;
}

TEST_F(WapStack, SmsAddressFormsEncodeAndDecode) {
    struct Case {
        uint8_t bearer;
        const char* digits;
        int32_t ton, npi;
        std::string wire; // addrLen, bearer, port, address
    } cases[] = {
        // GSM: digit count, 0x80|TON<<4|NPI, semi-octets low nibble first, odd count F-padded.
        {3, "12345", 1, 1, std::string("\x05\x03\x0B\x84\x05\x91\x21\x43\xF5", 9)},
        {3, "1234", 0, 1, std::string("\x04\x03\x0B\x84\x04\x81\x21\x43", 8)},
        {5, "9", 2, 9, std::string("\x03\x05\x0B\x84\x01\xA9\xF9", 7)},
        // ANSI-136: byte count + 1, TON<<5|NPI<<1|1, '0' as 10, '*' 11, '#' 12; an odd count
        // leaves the last high nibble 0.
        {4, "123", 1, 1, std::string("\x04\x04\x0B\x84\x03\x23\x21\x03", 8)},
        {4, "0*#", 0, 2, std::string("\x04\x04\x0B\x84\x03\x05\xBA\x0C", 8)},
        // ANSI-136 with numbering plan 13: the IPv4 address, flag bit clear.
        {4, "10.1.2.3", 0, 13, std::string("\x06\x04\x0B\x84\x05\x1A\x0A\x01\x02\x03", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        GsmAddress in = number(c.digits, c.ton, c.npi, 2948);
        WdpAddress w{};
        ASSERT_EQ(SmsAddr2WDP(c.bearer, &in, &w), 1);
        EXPECT_EQ(bytes(w), c.wire);
        GsmAddress back{};
        ASSERT_EQ(WDP2SmsAddr(&back, &w), 1);
        EXPECT_STREQ(back.digits, c.digits);
        EXPECT_EQ(back.typeOfNumber, c.ton);
        EXPECT_EQ(back.numberingPlan, c.npi);
        EXPECT_EQ(back.port, 2948);
    }
}

TEST_F(WapStack, MalformedSmsAddressesAreRefused) {
    GsmAddress g = number("12a4", 1, 1, 1);
    WdpAddress w{};
    EXPECT_EQ(GSM2WDP(3, &g, &w), 0);
    g = number("12+", 1, 1, 1);
    EXPECT_EQ(ANSI2WDP(4, &g, &w), 0);
    g = number("1.2.3.4", 1, 13, 1); // an IP address needs type of number 0
    EXPECT_EQ(ANSI2WDP(4, &g, &w), 0);
    EXPECT_EQ(SmsAddr2WDP(0, &g, &w), 0);

    struct Bad {
        const char* why;
        std::string wire;
    } bad[] = {
        {"21 digits", std::string("\x0D\x03\x00\x00\x15\x91", 6) + std::string(11, '\x11')},
        {"nibble above 9", std::string("\x04\x03\x00\x00\x03\x91\x2A\xF3", 8)},
        {"digits past the address", std::string("\x03\x03\x00\x00\x04\x91\x21", 7)},
        {"address byte count 255",
         std::string("\xFF\x03\x00\x00\x14\x91", 6) + std::string(30, '\x11')},
        {"ANSI nibble 0", std::string("\x04\x04\x00\x00\x03\x03\x20\x01", 8)},
        {"ANSI nibble 13", std::string("\x04\x04\x00\x00\x03\x03\xD1\x01", 8)},
        {"ANSI flag clear, plan not 13", std::string("\x04\x04\x00\x00\x03\x02\x21\x03", 8)},
        {"ANSI byte count past the address", std::string("\x04\x04\x00\x00\x09\x03\x21\x03", 8)},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.why);
        WdpAddress in{};
        memcpy(&in, b.wire.data(), std::min(b.wire.size(), sizeof in));
        GsmAddress out{};
        EXPECT_EQ(WDP2SmsAddr(&out, &in), 0);
        char text[100];
        WdpAddrToText(&in, text, sizeof text); // never past the block
    }
}

TEST_F(WapStack, AddressesCompareAndPrint) {
    // GSM: the digits decide, type of number and numbering plan aside; the port counts.
    WdpAddress a = gsm("4915550100", 2948, 1, 1), b = gsm("4915550100", 2948, 2, 9);
    EXPECT_TRUE(WdpAddrEqual(&a, &b));
    WdpAddress c = gsm("4915550100", 2949);
    EXPECT_FALSE(WdpAddrEqual(&a, &c));
    WdpAddress d = gsm("4915550101", 2948);
    EXPECT_FALSE(WdpAddrEqual(&a, &d));
    WdpAddress x = ipv4(127, 0, 0, 1, 9201), y = ipv4(127, 0, 0, 2, 9201);
    EXPECT_FALSE(WdpAddrEqual(&x, &y));
    EXPECT_STREQ(WdpAddrText(&a), "3/2948/TON(1),NPI(1),4915550100");
    EXPECT_STREQ(WdpAddrText(&x), "0/9201/127.0.0.1");
    char small[8];
    EXPECT_STREQ(WdpAddrToText(&x, small, sizeof small), "0/9201/");

    // The 6-byte form: the port moves behind the address.
    WdpIPv4ToX(&x);
    EXPECT_EQ(bytes(x), std::string("\x06\xFF\x00\x00\x7F\x00\x00\x01\x23\xF1", 10));
    IPv4HostAddressX back{};
    WDP2IPAny(&back, &x);
    EXPECT_EQ(back.port, 9201);
    EXPECT_EQ(back.address[0], 127);
    EXPECT_EQ(new_asserts(), 0u);
    IPv4HostAddress ip{};
    WDP2IP(&ip, &a); // not an IP address: reported, no read past the address
    EXPECT_EQ(new_asserts(), 2u);
}

// The hexadecimal form of the settings (header byte: bearer and port flags, the length) and the
// dotted IPv4 form; anything that is not exactly such an address leaves the record as it was.
TEST_F(WapStack, HexadecimalAndDottedAddressTexts) {
    struct Case {
        const char* text;
        int32_t read; // 0: refused
        uint8_t bearer;
        uint16_t port;
        std::string address;
    } cases[] = {
        {"c4002391c0a80001", 16, 0x00, 0x2391, std::string("\xC0\xA8\x00\x01", 4)},
        {"84060a000001", 12, 0x06, 0, std::string("\x0A\x00\x00\x01", 4)},
        {"44235a7f000001", 14, 0, 0x235A, std::string("\x7F\x00\x00\x01", 4)},
        {"047F000001 and more", 10, 0, 0, std::string("\x7F\x00\x00\x01", 4)},
        {"C400239", 0, 0, 0, ""},            // an odd count of digits
        {"c40023910a000001ff", 0, 0, 0, ""}, // a byte more than the length says
        {"c4002391c0a800", 0, 0, 0, ""},     // bytes missing
        {"1a0102030405060708090a0b0c0d0e0f101112131415161718191a", 0, 0, 0, ""}, // 26 bytes
        {"", 0, 0, 0, ""},
        {"zz", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WdpAddress a{};
        a.addrLen = 99; // a refused text leaves it
        EXPECT_EQ(WdpAddrDecode(&a, c.text), c.read);
        if (!c.read) {
            EXPECT_EQ(a.addrLen, 99);
            continue;
        }
        EXPECT_EQ(a.bearerType, c.bearer);
        EXPECT_EQ(WdpAddrPort(&a), c.port);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.address), a.addrLen), c.address);
    }
    WdpAddress d{};
    ASSERT_TRUE(WdpAddrFromDotted(&d, "192.168.254.2"));
    IPv4HostAddress ip{};
    WDP2IP(&ip, &d);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ip.address), 4), "\xC0\xA8\xFE\x02");
    EXPECT_EQ(WdpAddrPort(&d), 0);
    for (const char* bad :
         {"256.1.1.1", "1.2.3", "1.2.3.4.", "1..2.3", "a.b.c.d", "1.2.3.4 ", "0001.2.3.4", ""}) {
        WdpAddress keep{};
        keep.addrLen = 99;
        EXPECT_FALSE(WdpAddrFromDotted(&keep, bad)) << bad;
        EXPECT_EQ(keep.addrLen, 99) << bad;
    }
}

TEST_F(WapStack, BuffersKeepHeadRoomForHeaders) {
    WNetBufH h = WNetAlloc(384, 0);
    TWNetBuf* b = WNetLock(h);
    EXPECT_EQ(b->totalBufLen, 420);
    EXPECT_EQ(b->dataOffset, 384);
    uint8_t* header = WNetPrepend(b, 4);
    ASSERT_TRUE(header);
    memcpy(header, "\x0A\x80\x01\x12", 4);
    EXPECT_EQ(b->dataOffset, 380);
    EXPECT_EQ(b->actualDataLen, 4);
    EXPECT_EQ(word_ptr<uint8_t>(b->data), header);
    EXPECT_FALSE(WNetPrepend(b, 381)) << "past the head room";
    EXPECT_FALSE(WNetLimitExceeded(b, 400));
    EXPECT_TRUE(WNetLimitExceeded(b, 417));
    WNetTrim(b, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(WNetData(b)), b->actualDataLen), "\x80\x01\x12");
    WNetUnlock(h);
    WNetBufH copy = WNetCopy(h);
    ASSERT_TRUE(WNetResize(h, 1));
    b = WNetDeref(h);
    EXPECT_EQ(b->totalBufLen, 381 + 1 + 36);
    EXPECT_EQ(b->actualDataLen, 1);
    TWNetBuf* c = WNetLock(copy);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(WNetData(c)), c->actualDataLen), "\x80\x01\x12");
    WNetUnlock(copy);
    WNetResetOffset(copy);
    EXPECT_EQ(WNetDeref(copy)->dataOffset, 420 - 3 - 36);
    WNetFree(copy);
    WNetFree(h);
    EXPECT_EQ(WNetTryAlloc(65000, 1000), nullptr);
    EXPECT_EQ(new_asserts(), 1u);
}

TEST_F(WapStack, FullCacheSacrificesAPendingReassembly) {
    WapBufCache* cache = WapBufCacheInstance();
    EXPECT_EQ(WapBufCacheCount(cache, 0), 5);
    int32_t slots[5];
    for (int32_t i = 0; i < 5; i++) {
        WapBufKey key{uint32_t(100 + i), uint16_t(i < 2 ? 9200 : 9300 + i), 3, nullptr};
        bool isNew = false;
        slots[i] = WapBufCacheGet(cache, &key, &isNew);
        ASSERT_EQ(slots[i], i);
        EXPECT_TRUE(isNew);
        EXPECT_EQ(NqMidGetSize(cache->slots[i].buffer),
                  int32_t(sizeof(TWNetBuf)) + 44 + 3 * 170 + 36);
        cache->slots[i].port = key.port; // the keys the reassembly keeps
        cache->slots[i].reference = key.reference;
    }
    EXPECT_EQ(WapBufCacheCount(cache, 1), 5);
    // A datagram already in reassembly finds its slot.
    WapBufKey same{101, 9200, 3, nullptr};
    EXPECT_EQ(WapBufCacheFind(cache, &same), 1);
    // From a port in reassembly: the last slot of that port; from a new one: the last slot.
    WapBufKey port{999, 9200, 3, nullptr};
    EXPECT_EQ(WapBufCacheFind(cache, &port), 1);
    EXPECT_EQ(cache->slots[1].buffer, nullptr);
    WapBufKey other{999, 7000, 3, nullptr};
    EXPECT_EQ(WapBufCacheFind(cache, &other), 4);
    EXPECT_EQ(cache->slots[4].buffer, nullptr);
    WapBufCacheComplete(cache, 2);
    EXPECT_EQ(WapBufCacheFirstComplete(cache), 2);
    WapBufCacheReleaseComplete(cache, 2);
    EXPECT_EQ(WapBufCacheFirstComplete(cache), -1);
    EXPECT_EQ(WapBufCacheCount(cache, 0), 1);
    WapBufCacheReleasePending(cache, 0);
    EXPECT_EQ(WapBufCacheCount(cache, 0), 2);
    EXPECT_EQ(WapBufCacheCount(cache, 1), 3);
    WapBufCacheStop(cache); // frees what is left
    EXPECT_EQ(WapBufCacheCount(cache, 0), 5);
    EXPECT_EQ(WNetLiveCount(), 0);
}

} // namespace
