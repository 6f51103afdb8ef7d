// The device's side of the suite's networking: the rewriting of WSP session headers with and
// without the switches (each case compares the whole block it reads back with the one it
// expects, and the console's report), and the bearer table.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

using Bytes = std::string;

const Bytes V("1.2\0"
              "1.4\0",
              8); // the two encoding version texts
const Bytes kLong(reinterpret_cast<const char*>(kDevWspLongAccept), kWspLongAcceptLength);
const Bytes kShort("\x80"
                   "application/xhtml+xml\0",
                   23);
const Bytes A2("\x80\x82", 2); // Accept: text/html
const Bytes UA("\xA9"
               "Handset/1.0\0",
               13); // User-Agent
const Bytes PR("\xB5"
               "http://x/p.xml\0",
               16); // Profile
const Bytes X("X-Foo\0"
              "bar\0",
              10);                    // an application header
const Bytes C("\x81\x02\xB5\x00", 4); // a length-prefixed value holding 0xB5

struct Case {
    const char* what;
    bool stripUserAgent, stripProfile;
    Bytes in, out;
    const char* said; // the report after "DevCheckWSPSessionHeaders - ", or "" for none
};

std::vector<Case> cases() {
    Bytes longUa = "\xA9" + Bytes(600, 'u') + Bytes(1, '\0');
    Bytes cutProfile("\xB5"
                     "http://x",
                     9);
    return {
        {"long Accept without switches", false, false, V + kLong + UA, V + kShort + UA, ""},
        {"long Accept twice: the first", false, false, V + kLong + kLong, V + kShort + kLong, ""},
        {"nothing to change", false, false, V + A2 + UA + PR, V + A2 + UA + PR, ""},
        {"profile left out", false, true, V + A2 + UA + PR + X, V + A2 + UA + X, ""},
        {"0xB5 inside a value is no header", false, true, V + C + PR, V + C, ""},
        {"no profile to leave out", false, true, V + A2 + UA, V + A2 + UA,
         "BEYOND ORIG LENGTH - UAProf (remove_profile)\n"},
        {"profile cut short", false, true, V + UA + cutProfile, V + UA + cutProfile,
         "BEYOND ORIG LENGTH - UAProf len (remove_profile)\n"},
        {"both switches: the profile only", true, true, V + A2 + UA + PR + X, V + A2 + UA + X, ""},
        {"User-Agent and profile kept", true, false, V + A2 + UA + PR + X, V + UA + PR, ""},
        {"kept in that order", true, false, V + PR + A2 + UA, V + UA + PR, ""},
        {"long Accept first replaced", true, false, V + kLong + UA + C + PR, V + UA + PR, ""},
        {"no User-Agent", true, false, V + A2 + PR, V + A2 + PR,
         "BEYOND ORIG LENGTH - User-Agent\n"},
        {"no profile", true, false, V + A2 + UA, V + A2 + UA, "BEYOND ORIG LENGTH - UAProf\n"},
        {"User-Agent cut short", true, false,
         V + A2 +
             Bytes("\xA9"
                   "Hand",
                   5),
         V + A2 +
             Bytes("\xA9"
                   "Hand",
                   5),
         "BEYOND ORIG LENGTH - User-Agent len\n"},
        {"User-Agent too long", true, false, V + longUa + PR, V + longUa + PR,
         "User-Agent header too long RETURNING\n"},
        {"high bit first", true, false, "\x81" + V + UA + PR, "\x81" + V + UA + PR,
         "ORIG LENGHT <= 0 or ENCODING NOT EXPECTED (high bit set)\n"},
        {"no end of the first text", false, true, Bytes("1.2", 3), Bytes("1.2", 3),
         "BEYOND ORIG LENGTH - encoding version string\n"},
        {"no end of the second", false, true,
         Bytes("1.2\0"
               "1.4",
               7),
         Bytes("1.2\0"
               "1.4",
               7),
         "BEYOND ORIG LENGTH - encoding version\n"},
    };
}

} // namespace

TEST(DevWspHeaders, RewritesAsTheSwitchesSay) {
    for (const Case& c : cases()) {
        DevSetStripUserAgent(c.stripUserAgent);
        DevSetStripProfile(c.stripProfile);
        DevPrintClear();
        // The block sits in a buffer of its own size: nothing may be written past it.
        std::vector<uint8_t> block(c.in.begin(), c.in.end());
        int32_t length = int32_t(block.size());
        DevCheckWSPSessionHeaders(block.data(), &length);
        ASSERT_GE(length, 0) << c.what;
        EXPECT_EQ(Bytes(reinterpret_cast<const char*>(block.data()), size_t(length)), c.out)
            << c.what;
        std::string said = *c.said ? std::string("DevCheckWSPSessionHeaders - ") + c.said : "";
        EXPECT_EQ(DevPrintCaptured(), said) << c.what;
    }
    // An empty block: nothing to do, and a report only when a switch is on.
    int32_t length = 0;
    uint8_t none[1] = {0x55};
    DevSetStripUserAgent(0);
    DevSetStripProfile(0);
    DevPrintClear();
    DevCheckWSPSessionHeaders(none, &length);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(DevPrintCaptured(), "");
    DevSetStripProfile(1);
    DevCheckWSPSessionHeaders(none, &length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(none[0], 0x55);
    EXPECT_STREQ(DevPrintCaptured(), "DevCheckWSPSessionHeaders - ORIG LENGHT <= 0 or ENCODING NOT "
                                     "EXPECTED (high bit set)\n");
    DevSetStripProfile(0);
}

TEST(DevBearers, TableAndDatagramParameter) {
    int32_t count = 0;
    const DevBearerRecord* b = DevGetBearerList(&count);
    ASSERT_EQ(count, 3);
    const DevBearerRecord expected[] = {
        {"GSM-GPRS", 1, 0x0B}, {"GSM-CSD", 2, 0x0A}, {"GSM-SMS", 4, 0x03}};
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(b[i].name, expected[i].name);
        EXPECT_EQ(b[i].bearerId, expected[i].bearerId);
        EXPECT_EQ(b[i].wdpBearerType, expected[i].wdpBearerType);
    }
    EXPECT_EQ(DevBearerDatagramParam(0), 8502);
    EXPECT_EQ(DevBearerDatagramParam(1), 8502);
    EXPECT_EQ(DevBearerDatagramParam(2), 0);
    EXPECT_TRUE(DevBearerIsSms(4) && DevBearerIsSms(8));
    EXPECT_FALSE(DevBearerIsSms(1) || DevBearerIsSms(2));
    // The openings this device does not offer fail at once with bit 15 set.
    EXPECT_NE(DevSocketTCPOpenPair(1, 2, 3, 4) & 0x8000, 0);
    EXPECT_NE(DevSocketTCPOpenNoBearer(1, 2) & 0x8000, 0);
    EXPECT_NE(DevSocketTCPOpenLike(5, 1, 2) & 0x8000, 0);
    EXPECT_EQ(DevSMSListen(7, 9), 7);
    EXPECT_EQ(DevSMSListenFiltered(3, 1, 2, 4), 3);
}

// A host socket of the device layer sends each write as it comes: no write waits for the
// peer's acknowledgement of the one before (a request's head and body written in turn would
// otherwise wait out the peer's delayed acknowledgement).
TEST(DevSockets, AHostSocketSendsEachWriteAsItComes) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (listener >= 0) close(listener);
        GTEST_SKIP() << "no loopback here";
    }
    int16_t handle = DevSocketTCPOpen(0, 0x7F00, 0x0001, ntohs(a.sin_port), 0);
    ASSERT_GE(handle, 0);
    int on = 0;
    socklen_t size = sizeof on;
    ASSERT_EQ(getsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
    EXPECT_NE(on, 0);
    DevSocketClose(handle, 0);
    close(listener);
}

// The device's own addresses in the WAP stack's form, compared byte for byte with the form
// written out by hand: GSM semi-octets low nibble first, an odd count padded with 0xF.
TEST(DevWdpAddress, NumbersAndIPv4AsTheStackReadsThem) {
    const std::string longest(46, '9'), too_long(47, '9');
    struct Case {
        const char* number;
        bool ok;
        Bytes want; // the 29 bytes, zero-filled behind what is given
    } cases[] = {
        {"+4917012345", true, Bytes("\x07\x03\x00\x00\x0A\x91\x94\x71\x10\x32\x54", 11)},
        {"+491701234", true, Bytes("\x07\x03\x00\x00\x09\x91\x94\x71\x10\x32\xF4", 11)},
        {"0170", true, Bytes("\x04\x03\x00\x00\x04\x81\x10\x07", 8)},
        {"", true, Bytes("\x02\x03\x00\x00\x00\x81", 6)},
        {"+", true, Bytes("\x02\x03\x00\x00\x00\x91", 6)},
        // 21 digits, the most a subscriber number keeps; 46 is the form's limit.
        {"123456789012345678901", true,
         Bytes("\x0D\x03\x00\x00\x15\x81\x21\x43\x65\x87\x09\x21\x43\x65\x87\x09\xF1", 17)},
        {longest.c_str(), true, Bytes()},
        {too_long.c_str(), false, Bytes()},
        {"0170-123", false, Bytes()},
        {"+49 170", false, Bytes()},
        {"++49", false, Bytes()},
    };
    for (const Case& c : cases) {
        uint8_t out[kDevWdpAddressMax];
        std::memset(out, 0xEE, sizeof out);
        bool ok = DevWdpAddressFromNumber(0x03, c.number, out);
        EXPECT_EQ(ok, c.ok) << c.number;
        if (!ok) {
            for (uint8_t b : out)
                EXPECT_EQ(b, 0xEE) << c.number << ": changed on failure";
            continue;
        }
        if (c.want.empty()) {
            EXPECT_EQ(out[0], 25) << c.number;
            EXPECT_EQ(out[4], 46) << c.number;
            EXPECT_EQ(out[28], 0x99) << c.number;
            continue;
        }
        Bytes want = c.want + Bytes(kDevWdpAddressMax - c.want.size(), '\0');
        EXPECT_EQ(Bytes(reinterpret_cast<char*>(out), sizeof out), want) << c.number;
    }
    EXPECT_FALSE(DevWdpAddressFromNumber(0x03, nullptr, nullptr));
    uint8_t out[kDevWdpAddressMax];
    std::memset(out, 0xEE, sizeof out);
    ASSERT_TRUE(DevWdpAddressFromIPv4(0xC0A8FE02, out));
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(out), sizeof out),
              Bytes("\x04\x00\x00\x00\xC0\xA8\xFE\x02", 8) + Bytes(21, '\0'));
}
