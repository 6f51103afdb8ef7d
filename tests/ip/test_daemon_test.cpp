// The test daemon over the IP stack: datagrams from a trusted and an untrusted station, the
// commands and their replies, the 20-byte cut, one daemon and one watchdog pair however often
// they are started, their threads ending on a stop, and "JAVA HANG" when the ticker starves.
#include <gtest/gtest.h>

#include <string>

#include "ruda/arm/crash/crash.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/test_daemon/test_daemon.h"
#include "tests/ip/ip_fixture.h"

using namespace iptest;
using sim::testing::run_kernel;

namespace {

constexpr u32 kUs = 0x0A000002, kTrusted = 0x0A000001, kStranger = 0x0A000003;

// The NV page as the daemon reads it: "testpeer1" holds 10.0.0.1; no other item exists.
bool peer_items(NvItem* item) {
    auto* r = reinterpret_cast<u8*>(item);
    if (item->length != 32 || strcmp(reinterpret_cast<char*>(r + 12), "testpeer1")) return false;
    const u8 value[6] = {10, 0, 0, 1, 0, 0};
    memcpy(r + 26, value, 6);
    return true;
}

NetworkIf* start(bool with_peer) {
    boot();
    NetworkIf* ifc = add_if("pktio0", 16, kUs);
    route_all(ifc);
    nv_read_hook = with_peer ? peer_items : [](NvItem*) { return false; };
    test_daemon_start();
    settle(5);
    return ifc;
}

// The reply to a datagram from source (its payload, "-" for none).
std::string ask(NetworkIf* ifc, u32 source, const std::string& text) {
    inject(ifc, udp_packet(source, kUs, 4321, u16(kTestDaemonPort), Bytes(text.begin(), text.end())));
    Bytes p = sent(ifc, 50);
    if (p.empty()) return "-";
    if (word(p, 16) != source || half(p, 22) != 4321 || half(p, 20) != kTestDaemonPort)
        fail("reply not addressed to the sender");
    return std::string(p.begin() + 28, p.end());
}

void expect(const char* what, const std::string& got, const std::string& want) {
    if (got != want) fail("%s: got '%s', want '%s'", what, got.c_str(), want.c_str());
}

TEST(TestDaemon, CommandsRepliesAndTrust) {
    auto r = run_kernel([] {
        NetworkIf* ifc = start(true);
        u32 daemon = test_daemon_state.daemon;
        KCHECK(daemon && test_daemon_state.peers[1] == kTrusted);
        test_daemon_start();
        KCHECK(test_daemon_state.daemon == daemon); // one daemon
        expect("ping", ask(ifc, kTrusted, "ujejo:ping"), "ujejo:ping");
        expect("ping and more", ask(ifc, kTrusted, "ujejo:pingpong"), "ujejo:pingpong");
        expect("stranger", ask(ifc, kStranger, "ujejo:ping"), "SORRY");
        expect("no prefix", ask(ifc, kTrusted, "hello"), "SORRY");
        expect("prefix alone", ask(ifc, kTrusted, "ujejo:"), std::string("UnknownCommand\0", 15));
        expect("unknown", ask(ifc, kTrusted, "ujejo:dance"), std::string("UnknownCommand\0", 15));
        expect("cut to 20 bytes", ask(ifc, kTrusted, "ujejo:ping0123456789ABCDEFGHIJ"),
               "ujejo:ping0123456789");
        crash_reboot = 1;
        expect("rebootoff", ask(ifc, kTrusted, "ujejo:rebootoff"), "ujejo:rebootoff");
        KCHECK(crash_reboot == 0);
        expect("stranger's rebooton", ask(ifc, kStranger, "ujejo:rebooton"), "SORRY");
        KCHECK(crash_reboot == 0);
        expect("rebooton", ask(ifc, kTrusted, "ujejo:rebooton"), "ujejo:rebooton");
        KCHECK(crash_reboot == 1);
        // The watchdog: one pair however often it is started; its threads end on the stop.
        expect("watchon", ask(ifc, kTrusted, "ujejo:watchon"), "ujejo:watchon");
        u32 ticker = test_daemon_state.ticker, checker = test_daemon_state.checker;
        KCHECK(ticker && checker && test_daemon_state.counter == 0);
        expect("watchon again", ask(ifc, kTrusted, "ujejo:watchon"), "ujejo:watchon");
        KCHECK(test_daemon_state.ticker == ticker && test_daemon_state.checker == checker);
        settle(130000); // the ticker counts; the checker sees it move and keeps quiet
        KCHECK(test_daemon_state.counter >= 2);
        expect("watchoff", ask(ifc, kTrusted, "ujejo:watchoff"), "ujejo:watchoff");
        KCHECK(!test_daemon_state.ticker && !test_daemon_state.checker &&
               test_daemon_state.counter == -1);
        // Started again at once: a new pair, and the old one does not count beside it.
        expect("watchon after the stop", ask(ifc, kTrusted, "ujejo:watchon"), "ujejo:watchon");
        KCHECK(test_daemon_state.ticker && test_daemon_state.counter == 0);
        settle(61000);
        KCHECK(test_daemon_state.counter == 1);
        watchdog_stop();
        // The stop ends the daemon: its port is free again.
        test_daemon_stop();
        settle(10);
        KCHECK(!test_daemon_state.daemon);
        UdpSocket* s = udp_open();
        KCHECK(udp_bind(s, 0, kTestDaemonPort) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(TestDaemon, NoTrustedPeerAnswersSorryToAll) {
    auto r = run_kernel([] {
        NetworkIf* ifc = start(false);
        crash_reboot = 1;
        expect("ping", ask(ifc, kTrusted, "ujejo:ping"), "SORRY");
        expect("rebootoff", ask(ifc, kTrusted, "ujejo:rebootoff"), "SORRY");
        expect("watchon", ask(ifc, kStranger, "ujejo:watchon"), "SORRY");
        KCHECK(crash_reboot == 1 && !test_daemon_state.ticker);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A thread above the ticker that never waits (it only yields, which costs virtual time).
u32 busy(u32) {
    for (;;)
        thr_yield();
}

TEST(TestDaemon, StarvedTickerEndsInJavaHang) {
    sim::testing::RunOptions o;
    o.virtual_ticks_per_call = 20000;
    o.timeout_s = 120;
    auto r = run_kernel(
        [] {
            NetworkIf* ifc = start(true);
            expect("watchon", ask(ifc, kTrusted, "ujejo:watchon"), "ujejo:watchon");
            kt::spawn(busy, 0, 16);
            settle(300000);
            fail("no panic");
            return 0;
        },
        o);
    EXPECT_NE(r.output.find("JAVA HANG"), std::string::npos) << r.output << r.errors;
}

} // namespace
