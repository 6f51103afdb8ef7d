// Ethernet output and ARP: one request per hop and second with the waiting frames delivered in
// order by the reply, waiting frames freed 10 to 11 s after the first, the 60 s refresh and the
// 600 s lifetime, what a received ARP packet teaches the cache, the eviction order, broadcast
// and multicast destinations, the gateway as next hop, and frames that must not touch anything.
#include <gtest/gtest.h>

#include "tests/ip/ether_fixture.h"

using namespace iptest;
using sim::testing::run_kernel;

namespace {

constexpr u32 kUs = 0xC0A80101, kPeer = 0xC0A80102, kGateway = 0xC0A801FE;
const u8 kPeerHw[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

Netbuf* packet_to(EtherIf* e, u32 destination, u8 seed) {
    return buffer_of(&e->base, udp_packet(kUs, destination, 1000, 2000, counting(10, seed)));
}

bool carries(const Bytes& f, const u8* dst, u8 seed) {
    Bytes want = udp_packet(kUs, 0, 1000, 2000, counting(10, seed));
    return f.size() == 14 + want.size() && !memcmp(f.data(), dst, 6) &&
           !memcmp(f.data() + 6, kOwnHw, 6) && f[12] == 0x08 && f[13] == 0x00 &&
           !memcmp(f.data() + 14 + 28, want.data() + 28, 10);
}

void reply_from(EtherIf* e, const u8* hw, u32 address) {
    frame_in(e, kOwnHw, hw, 0x0806, arp_packet(2, hw, address, kOwnHw, kUs));
}

} // namespace

TEST(Arp, OneRequestPerSecondAndTheReplyDeliversInOrder) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = add_ether(kUs);
        KCHECK(netif_output(packet_to(e, kPeer, 1), 38) == 38);
        KCHECK(netif_output(packet_to(e, kPeer, 2), 38) == 38);
        Bytes req = frame_out(e);
        KCHECK(is_arp_request(req, kPeer) && !memcmp(req.data() + 6, kOwnHw, 6));
        KCHECK(!memcmp(req.data() + 22, kOwnHw, 6) && word(req, 28) == kUs);
        KCHECK(frame_out(e).empty()); // the second packet asked nothing within the second
        settle(1100);
        KCHECK(netif_output(packet_to(e, kPeer, 3), 38) == 38);
        KCHECK(is_arp_request(frame_out(e), kPeer)); // a second later it asks again
        reply_from(e, kPeerHw, kPeer);
        for (u8 seed = 1; seed <= 3; seed++)
            KCHECK(carries(frame_out(e), kPeerHw, seed));
        // Resolved: the next one goes at once and asks nothing.
        KCHECK(netif_output(packet_to(e, kPeer, 4), 38) == 38);
        KCHECK(carries(frame_out(e), kPeerHw, 4) && frame_out(e).empty());
        KCHECK(netbuf_free_count() == NETBUF_POOL);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {
EtherIf* volatile g_e;
} // namespace

TEST(Arp, WaitingFramesAreFreedBetween10And11Seconds) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = add_ether(kUs);
        g_e = e;
        kt::spawn(arp_timer_thread, ptr_word(&e->base), 20);
        settle(300); // not in step with the thread's seconds
        u64 first = ticks_now();
        KCHECK(netif_output(packet_to(e, kPeer, 1), 38) == 38);
        KCHECK(is_arp_request(frame_out(e), kPeer));
        settle(2000);
        KCHECK(netif_output(packet_to(e, kPeer, 2), 38) == 38);
        KCHECK(is_arp_request(frame_out(e), kPeer));
        KCHECK(netbuf_free_count() == NETBUF_POOL - 2);
        while (netbuf_free_count() != NETBUF_POOL && ticks_now() - first < 12 * TICKS_PER_SECOND)
            settle(10);
        u64 waited = ticks_now() - first;
        if (waited < 10 * TICKS_PER_SECOND || waited > 11 * TICKS_PER_SECOND)
            fail("freed after %llu ms", (unsigned long long)(waited / TICKS_PER_MS));
        // Both at once, with the first one's deadline; a late reply finds nothing to send.
        while (!frame_out(e, 0).empty()) {
        }
        reply_from(e, kPeerHw, kPeer);
        KCHECK(frame_out(e).empty());
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// After 60 s every packet still leaves at once to the cached address and asks again; a reply
// stops the asking; 660 s after the last reply the entry no longer serves.
TEST(Arp, RefreshAfterAMinuteAndLifetime) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = add_ether(kUs);
        netif_output(packet_to(e, kPeer, 1), 38);
        frame_out(e);
        reply_from(e, kPeerHw, kPeer);
        KCHECK(carries(frame_out(e), kPeerHw, 1));
        settle(61000);
        for (u8 seed = 2; seed <= 3; seed++) {
            KCHECK(netif_output(packet_to(e, kPeer, seed), 38) == 38);
            KCHECK(is_arp_request(frame_out(e), kPeer));
            KCHECK(carries(frame_out(e), kPeerHw, seed));
        }
        reply_from(e, kPeerHw, kPeer);
        netif_output(packet_to(e, kPeer, 4), 38);
        KCHECK(carries(frame_out(e), kPeerHw, 4) && frame_out(e).empty());
        settle(661000);
        netif_output(packet_to(e, kPeer, 5), 38);
        KCHECK(is_arp_request(frame_out(e), kPeer) && frame_out(e).empty()); // it waits
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A request for our address from an unknown host is answered and teaches the cache; one for
// another address only refreshes a known sender; broken packets change nothing.
TEST(Arp, WhatReceivedPacketsTeach) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = add_ether(kUs);
        const u8 other_hw[6] = {0x00, 0x99, 0x88, 0x77, 0x66, 0x55};
        const u8 ff[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        frame_in(e, ff, other_hw, 0x0806, arp_packet(1, other_hw, 0xC0A80107, nullptr, 0xC0A80109));
        KCHECK(arp_find(e, 0xC0A80107, 0) == nullptr && frame_out(e).empty());
        // Broken: too short, or other address lengths: no entry, no answer.
        Bytes p = arp_packet(1, kPeerHw, kPeer, nullptr, kUs);
        frame_in(e, ff, kPeerHw, 0x0806, Bytes(p.begin(), p.begin() + 27));
        Bytes wrong = p;
        wrong[4] = 8;
        frame_in(e, ff, kPeerHw, 0x0806, wrong);
        wrong = p;
        wrong[5] = 16;
        frame_in(e, ff, kPeerHw, 0x0806, wrong);
        frame_in(e, ff, kPeerHw, 0x86DD, p);
        KCHECK(arp_find(e, kPeer, 0) == nullptr && frame_out(e).empty());
        frame_in(e, ff, kPeerHw, 0x0806, p);
        Bytes reply = frame_out(e);
        KCHECK(reply.size() == 42 && !memcmp(reply.data(), kPeerHw, 6) && half(reply, 20) == 2);
        KCHECK(!memcmp(reply.data() + 22, kOwnHw, 6) && word(reply, 28) == kUs);
        KCHECK(!memcmp(reply.data() + 32, kPeerHw, 6) && word(reply, 38) == kPeer);
        ArpEntry* a = arp_find(e, kPeer, 0);
        KCHECK(a && a->valid && !memcmp(a->hw, kPeerHw, 6));
        // Its sender's new hardware address from a request for someone else.
        frame_in(e, ff, other_hw, 0x0806, arp_packet(1, other_hw, kPeer, nullptr, 0xC0A80109));
        KCHECK(!memcmp(a->hw, other_hw, 6) && frame_out(e).empty());
        KCHECK(netbuf_free_count() == NETBUF_POOL);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Eight neighbours fill the cache; the ninth takes the entry three after the last eviction
// (3, 6, 1, ...) and frees what waited there.
TEST(Arp, EvictionOrder) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = add_ether(kUs);
        for (u32 i = 0; i < 8; i++) {
            netif_output(packet_to(e, kPeer + i, u8(i)), 38);
            KCHECK(is_arp_request(frame_out(e), kPeer + i) && e->arp[i].address == kPeer + i);
        }
        KCHECK(netbuf_free_count() == NETBUF_POOL - 8);
        const u32 order[] = {3, 6, 1, 4, 7, 2};
        for (u32 k = 0; k < 6; k++) {
            u32 hop = kPeer + 20 + k;
            netif_output(packet_to(e, hop, 0), 38);
            KCHECK(e->arp[order[k]].address == hop && is_arp_request(frame_out(e), hop));
        }
        KCHECK(netbuf_free_count() == NETBUF_POOL - 8); // each evicted frame freed
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Broadcasts and multicasts need no ARP; a destination off the subnet goes to the gateway's
// hardware address; with no gateway it is refused; a link that is down refuses everything.
TEST(EtherOutput, DestinationsAndNextHop) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = add_ether(kUs);
        struct Case {
            u32 to;
            u8 hw[6];
        };
        const Case kCases[] = {
            {0xC0A801FF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
            {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
            {0xE00000FB, {0x01, 0x00, 0x5E, 0x00, 0x00, 0xFB}},
            {0xEF810203, {0x01, 0x00, 0x5E, 0x01, 0x02, 0x03}}, // the 24th bit is not mapped
        };
        for (const Case& c : kCases) {
            KCHECK(netif_output(packet_to(e, c.to, 9), 38) == 38);
            KCHECK(carries(frame_out(e), c.hw, 9));
        }
        KCHECK(netif_output(packet_to(e, 0x08080808, 1), 38) == 0); // no gateway
        e->base.gateway = kGateway;
        KCHECK(netif_output(packet_to(e, 0x08080808, 1), 38) == 38);
        KCHECK(is_arp_request(frame_out(e), kGateway));
        reply_from(e, kPeerHw, kGateway);
        KCHECK(carries(frame_out(e), kPeerHw, 1));
        e->base.link_word = 0;
        KCHECK(netif_output(packet_to(e, 0xC0A801FF, 1), 38) == 0 && frame_out(e).empty());
        KCHECK(netbuf_free_count() == NETBUF_POOL);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The transmit thread offers each frame until the driver takes it; the multicast filter holds
// 224.0.0.1 once the interface starts; stop ends both threads and posts "down".
namespace {
volatile u32 g_offers, g_taken;
u32 busy_driver(EtherIf*, Netbuf* b) {
    if (++g_offers < 4) return 0;
    g_taken = u32(b->length);
    return 1;
}
} // namespace

TEST(EtherOutput, TransmitThreadAndStartStop) {
    auto r = run_kernel([] {
        boot();
        EtherIf* e = add_ether(kUs);
        e->send_op = fn_word(busy_driver);
        char text[OS_EVENT_TEXT];
        KCHECK(osEventNext(text, sizeof text) > 0 && !strncmp(text, "usb OSAdd ", 10));
        netif_start(&e->base);
        KCHECK(osEventNext(text, sizeof text) > 0 && !strncmp(text, "NetworkIf up ", 13));
        KCHECK(g_mcast_count == 1 && !memcmp(g_mcast[0], "\x01\x00\x5e\x00\x00\x01", 6));
        u64 start = ticks_now();
        netif_output(packet_to(e, 0xC0A801FF, 1), 38);
        while (!g_taken && ticks_now() - start < TICKS_PER_SECOND)
            settle(1);
        // Offered four times, 1 + 2 + 3 ms apart.
        KCHECK(g_taken == 38 && g_offers == 4 && ticks_now() - start >= 6 * TICKS_PER_MS);
        KCHECK(netbuf_free_count() == NETBUF_POOL);
        netif_stop(&e->base);
        KCHECK(e->xmit_thread == 0 && e->arp_thread == 0);
        KCHECK(osEventNext(text, sizeof text) > 0 && !strncmp(text, "NetworkIf down ", 15));
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}
