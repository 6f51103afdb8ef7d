// The debugger agent's option strings: the suspend decision and the port, each decided by the
// first string that names it.
#include <gtest/gtest.h>

#include <vector>

#include "jvm/jdwp/transport.h"
#include "ruda/ip/netif.h"
#include "ruda/ip/tcp/tcp.h"

namespace {

struct Case {
    std::vector<const char*> strings;
    s32 suspend, port; // after the strings (suspend -1: undecided)
};

TEST(AgentOptions, SuspendAndPortFromTheFirstStringThatNamesThem) {
    const Case cases[] = {
        {{"port=8000"}, -1, 8000},
        {{"suspend=n", "port=8000"}, 0, 8000},
        {{"suspend= N"}, 0, -1},
        {{"suspend=y"}, 1, -1},
        {{"suspend=no,port=9"}, 0, 9},
        {{"port= 8001", "port=8002"}, -1, 8001},
        {{"suspend=y", "suspend=n"}, 1, -1},
        // Not a number, too large, trailing text: no port.
        {{"port=abc"}, -1, -1},
        {{"port=65536"}, -1, -1},
        {{"port=80x"}, -1, -1},
        {{"port="}, -1, -1},
        {{"port"}, -1, -1},
        {{"transport=dt_socket"}, -1, -1},
        {{"port=99999999999999999999"}, -1, -1},
        {{"port=65535"}, -1, 65535},
    };
    for (const Case& c : cases) {
        s32 suspend = -1, port = -1;
        for (const char* s : c.strings)
            jdwp_parseOption(s, &suspend, &port);
        EXPECT_EQ(suspend, c.suspend) << c.strings[0];
        EXPECT_EQ(port, c.port) << c.strings[0];
    }
}

// A debugger may come only through the loopback (jrun's forward) or the USB link, never the
// modem's packet data or another interface.
TEST(AgentOptions, PeersOnlyFromTheLoopbackAndTheUsbLink) {
    static NetworkIf usb, pktio, unnamed;
    usb.short_name = ptr_word("usb");
    pktio.short_name = ptr_word("pktio");
    static TcpSocket c;
    c = {};
    c.loopback = 1;
    EXPECT_TRUE(jdwp_acceptablePeer(&c));
    c.loopback = 0;
    EXPECT_FALSE(jdwp_acceptablePeer(&c));
    c.interface = ptr_word(&usb);
    EXPECT_TRUE(jdwp_acceptablePeer(&c));
    c.interface = ptr_word(&pktio);
    EXPECT_FALSE(jdwp_acceptablePeer(&c));
    c.interface = ptr_word(&unnamed);
    EXPECT_FALSE(jdwp_acceptablePeer(&c));
}

} // namespace
