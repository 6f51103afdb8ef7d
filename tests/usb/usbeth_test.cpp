// The USB Ethernet function: its addresses (the die identification's default, "NETADDR", the
// client address the DHCP server offers), the link as the IP stack wants it and the host
// selects the data interface, frames both ways at the packet level (whole frames across 64-byte
// packets, zero-length packets, runts, frames too long, frames while the link is down), and the
// host end bridged to a TAP device in a network namespace of the test's own (or, where TAP is
// not available, to a socket pair).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if_arp.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/sched/group.h"
#include "ruda/ip/ip.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "tests/ip/packet_log_tap.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_rxdma.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/support/net_namespace.h"
#include "tests/threads/kernel_fixture.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;
using Bytes = std::vector<uint8_t>;

namespace {

bool g_dma; // the DMA controller started first: the function receives by DMA

void boot_usb() {
    kt::boot(true);
    if (g_dma) dma_init();
    osEventInit();
    netbufs();
    tcpip_init();
    ip_start(); // the boot starts the IP stack before USB
    group_set_std_device(tcpip_group, 1, 0); // no LCD console: the stack's prints dropped
    group_set_std_device(tcpip_group, 2, 0);
    ip_log_flags = 1; // the packet log keeps a copy of every frame for the test
    nv_cfg_none();
    devicemgr_init();
    sim::usb_cable(true);
    usb_start();
    wait_until([] { return usb_drv.service_thread != nullptr; });
}

// A frame of n bytes: destination, source, type, then a counting payload.
Bytes frame(unsigned n, uint16_t type, uint8_t seed) {
    Bytes f(n);
    for (unsigned i = 0; i < 6; i++)
        f[i] = 0x10 + uint8_t(i), f[6 + i] = 0x20 + uint8_t(i);
    f[12] = uint8_t(type >> 8), f[13] = uint8_t(type);
    for (unsigned i = 14; i < n; i++)
        f[i] = uint8_t(i * 3 + seed);
    return f;
}

int out(const Bytes& f) {
    return sim::usb_host_bulk_out(2, f.data(), unsigned(f.size()), true);
}

// The next frame the function handed to the stack (as the packet log saw it at ether_input,
// whole), with its type read as ether_input gets it; frames the stack sent are passed over.
Netbuf* next_received(u32 ms) {
    for (;;) {
        Netbuf* b = log_tap::next(ms);
        if (!b || memcmp(netbuf_data(b) + 6, usb_eth.ifc.own_hw, 6)) return b;
        netbuf_free(b);
    }
}

Bytes taken(u32* type) {
    Netbuf* b = next_received(3000);
    if (!b) fail("no frame reached the stack");
    KCHECK(netbuf_if(b) == &usb_eth.ifc.base);
    Bytes d(netbuf_data(b), netbuf_data(b) + b->length);
    *type = u32(d[12]) | u32(d[13]) << 8;
    netbuf_free(b);
    return d;
}

// Sends n payload bytes as a frame with the given header through usbeth_output.
u32 send_frame(const Bytes& f) {
    Netbuf* b = netbuf_alloc();
    KCHECK(b != nullptr);
    memcpy(netbuf_data(b) - 14, f.data(), f.size());
    b->length = s32(f.size() - 14);
    u32 n = usbeth_output(&usb_eth.ifc, b);
    netbuf_free(b);
    return n;
}

void frames_host(void*) {
    Bytes none;
    HCHECK(sim::usb_host_configure() == 0);
    HCHECK(sim::usb_host_control(0x01, 11, 1, 1, 0, &none) == 0);
    g_step = 1;
    HWAIT(2);
    Bytes n;
    HCHECK(sim::usb_host_bulk_in(5, &n, 16, nullptr) == 0);
    HCHECK((n == Bytes{0xA1, 0x00, 1, 0, 1, 0, 0, 0}));
    n.clear();
    HCHECK(sim::usb_host_bulk_in(5, &n, 16, nullptr) == 0);
    HCHECK(
        (n == Bytes{0xA1, 0x2A, 0, 0, 1, 0, 8, 0, 0x00, 0x70, 0x94, 0x00, 0x00, 0x70, 0x94, 0x00}));
    HCHECK(out(frame(1514, 0x0800, 1)) == 0); // 23 full packets and one short one
    HCHECK(out(frame(128, 0x86DD, 2)) == 0);  // ends with a zero-length packet
    HCHECK(out(frame(10, 0x0800, 3)) == 0);   // shorter than its header
    HCHECK(out(frame(1600, 0x0800, 4)) == 0); // longer than a frame
    HCHECK(out(frame(60, 0x0806, 5)) == 0);
    g_step = 3;
    HWAIT(4);
    unsigned packets = 0;
    Bytes d;
    HCHECK(sim::usb_host_bulk_in(1, &d, 2000, &packets) == 0);
    HCHECK(d == frame(114, 0x88B5, 6) && packets == 2);
    d.clear();
    HCHECK(sim::usb_host_bulk_in(1, &d, 2000, &packets) == 0);
    HCHECK(d == frame(64, 0x88B5, 7) && packets == 2);
    g_step = 5;
    HWAIT(6);
    HCHECK(out(frame(100, 0x0800, 8)) == 0);
    g_step = 7;
}

u8 g_netaddr[6];
bool netaddr_hook(NvItem* item) {
    if (item->length != 32 || strcmp(item->key, "NETADDR")) return false;
    memcpy(reinterpret_cast<u8*>(item) + 26, g_netaddr, 6);
    return true;
}

} // namespace

TEST(UsbEthernet, ClientAddresses) {
    struct Case {
        u32 address, netmask, client;
    };
    const Case kCases[] = {
        {0xC0A8FE01, 0xFFFFFFFC, 0xC0A8FE02}, // the default: 192.168.254.1/30 offers .2
        {0x0A000007, 0xFFFFFF00, 0x0A000008}, // 10.0.0.7/24 offers .8
        {0x0A0000FE, 0xFFFFFF00, 0x0A000001}, // .255 would be the broadcast: .1
        {0x0A0000FF, 0xFFFFFF00, 0x0A000001}, // the host part wraps to 0: .1
        {0xC0A8FE02, 0xFFFFFFFC, 0xC0A8FE01}, // .3 is the broadcast of a /30
    };
    for (const Case& c : kCases)
        EXPECT_EQ(usbeth_client_address(c.address, c.netmask), c.client) << std::hex << c.address;
}

// Packet by packet, and by DMA (a transfer per frame): the same frames, runts and drops.
class UsbEthernetFrames : public ::testing::TestWithParam<bool> {};

TEST_P(UsbEthernetFrames, FramesThroughTheFunction) {
    g_dma = GetParam();
    RunResult r = run_kernel(
        [] {
            boot_usb();
            KCHECK(usb_rxdma_bound(2) == g_dma);
            EtherIf& e = usb_eth.ifc;
            KCHECK(!strcmp(word_ptr<const char>(e.base.name), "usbc_ether"));
            KCHECK(!strcmp(word_ptr<const char>(e.base.short_name), "usb"));
            KCHECK(e.base.magic == NETIF_MAGIC);
            sim::start_device_thread(frames_host, nullptr, "usb host");
            wait_kernel(1);
            // The host selected the data interface; the stack wants the link.
            usbeth_link_on_hook(&e);
            wait_until([&] { return e.up != 0; });
            KCHECK(!strcmp(word_ptr<const char>(e.base.name), "cdc ether"));
            KCHECK(e.base.address == 0xC0A8FE01 && e.base.netmask == 0xFFFFFFFC);
            KCHECK(e.host_address == 0xC0A8FE02 && e.service_thread != 0);
            KCHECK(e.base.link_word == 1 && e.xmit_thread != 0 && usb_eth.data_alt == 1);
            KCHECK(e.base.open_op != 0 && e.link_key[0] == 0xFFFFFFFFu && ip_route_usb() == 1);
            KCHECK(usb_eth.multicast_count == 1 && usb_eth.multicast[0][0] == 0x01);
            KCHECK(!memcmp(e.own_hw, e.host_hw, 5) && e.host_hw[5] == e.own_hw[5] + 1);
            KCHECK(e.own_hw[0] == 0x02 && e.own_hw[1] == 0xCA && e.own_hw[5] == 0x01);
            g_step = 2;
            wait_kernel(3);
            u32 type = 0;
            KCHECK(taken(&type) == frame(1514, 0x0800, 1) && type == 0x0008);
            KCHECK(taken(&type) == frame(128, 0x86DD, 2) && type == 0xDD86);
            KCHECK(taken(&type) == frame(60, 0x0806, 5) && type == 0x0608);
            KCHECK(next_received(100) == nullptr);
            KCHECK(usb_eth.rx_runts == 1 && usb_eth.rx_dropped == 1);
            KCHECK(send_frame(frame(114, 0x88B5, 6)) == 114);
            KCHECK(send_frame(frame(64, 0x88B5, 7)) == 64);
            g_step = 4;
            wait_kernel(5);
            // The stack lets the link go: the DHCP server and the interface stop.
            usbeth_link_off_hook(&e);
            wait_until([&] { return !e.started && !e.up; });
            KCHECK(e.service_thread == 0 && e.base.link_word == 0 && e.xmit_thread == 0);
            KCHECK(send_frame(frame(100, 0x88B5, 9)) == 0);
            g_step = 6;
            wait_kernel(7);
            sleep_ticks(50 * TICKS_PER_MS);
            KCHECK(next_received(100) == nullptr); // dropped while the link is down
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("CDCEther: my ip addr=192.168.254.1 netmask=255.255.255.252 client ip "
                            "addr=192.168.254.2 DNS=0.0.0.0,0.0.0.0\r\n"),
              std::string::npos)
        << r.output;
}

INSTANTIATE_TEST_SUITE_P(UsbEthernet, UsbEthernetFrames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "ByDma" : "PacketByPacket";
                         });

namespace {

std::string g_mac_string;

void netaddr_host(void*) {
    HCHECK(sim::usb_host_configure() == 0);
    Bytes d;
    HCHECK(sim::usb_host_control(0x80, 6, 0x030E, 0x0409, 255, &d) == 0);
    for (size_t i = 2; i + 1 < d.size(); i += 2)
        g_mac_string += char(d[i]);
    g_step = 1;
}

} // namespace

// "NETADDR" in the NV store: the handset's address, prefix and Ethernet address; the host's
// Ethernet address is the handset's plus one, as the descriptor's MAC string says.
TEST(UsbEthernet, NetaddrGivesTheAddresses) {
    RunResult r = run_kernel(
        [] {
            static const u8 kValue[6] = {0x02, 24, 10, 0, 0, 7};
            memcpy(g_netaddr, kValue, 6);
            boot_usb();
            nv_read_hook = netaddr_hook;
            // The addresses are read at every function start: restart it.
            usb_set_mode(&usb_eth.ifc, 0);
            usb_set_mode(&usb_eth.ifc, 3);
            wait_until([] { return usb_drv.service_thread != nullptr; });
            KCHECK(usb_eth.address == 0x0A000007 && usb_eth.netmask == 0xFFFFFF00);
            KCHECK(!memcmp(usb_eth.ifc.own_hw, kValue, 6));
            sim::start_device_thread(netaddr_host, nullptr, "usb host");
            wait_kernel(1);
            if (g_mac_string != "02180A000008") fail("MAC string %s", g_mac_string.c_str());
            usbeth_link_on_hook(&usb_eth.ifc);
            wait_until([] { return usb_eth.ifc.started != 0; });
            KCHECK(usb_eth.ifc.host_address == 0x0A000008 && usb_eth.ifc.up == 0);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

// The host end: a TAP device "hs0" in the test's network namespace, addressed as the DHCP
// server would address the host, or else a socket pair.
std::atomic<bool> g_tap{false};
int g_pair[2] = {-1, -1};
Bytes g_from_handset;

bool set_ifreq(int s, unsigned long request, ifreq* r) {
    strncpy(r->ifr_name, "hs0", IFNAMSIZ - 1);
    return ioctl(s, request, r) == 0;
}

bool configure_tap(const u8 mac[6]) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ifreq r{};
    r.ifr_hwaddr.sa_family = ARPHRD_ETHER;
    memcpy(r.ifr_hwaddr.sa_data, mac, 6);
    bool ok = set_ifreq(s, SIOCSIFHWADDR, &r);
    auto* a = reinterpret_cast<sockaddr_in*>(&r.ifr_addr);
    r = ifreq{};
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(0xC0A8FE02);
    ok = ok && set_ifreq(s, SIOCSIFADDR, &r);
    r = ifreq{};
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(0xFFFFFFFC);
    ok = ok && set_ifreq(s, SIOCSIFNETMASK, &r);
    r = ifreq{};
    ok = ok && set_ifreq(s, SIOCGIFFLAGS, &r);
    r.ifr_flags |= IFF_UP;
    ok = ok && set_ifreq(s, SIOCSIFFLAGS, &r);
    close(s);
    return ok;
}

// An ARP request from the host for the handset's address, as Linux sends it.
Bytes arp_request(const u8 mac[6]) {
    Bytes f(42, 0);
    memset(f.data(), 0xFF, 6);
    memcpy(f.data() + 6, mac, 6);
    const u8 rest[] = {0x08, 0x06, 0, 1, 0x08, 0, 6, 4, 0, 1};
    memcpy(f.data() + 12, rest, sizeof rest);
    memcpy(f.data() + 22, mac, 6);
    const u8 ips[] = {192, 168, 254, 2, 0, 0, 0, 0, 0, 0, 192, 168, 254, 1};
    memcpy(f.data() + 28, ips, sizeof ips);
    return f;
}

void bridged_host(void*) {
    std::string error;
    const u8* mac = usb_eth.ifc.host_hw;
    if (g_tap) {
        HCHECK(sim::usb_eth_host_start("tap:hs0", &error));
        HCHECK(configure_tap(mac));
    } else {
        int pair[2]; // on this thread's stack: the host kernel writes it
        HCHECK(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0);
        g_pair[0] = pair[0], g_pair[1] = pair[1];
        HCHECK(sim::usb_eth_host_start("fd:" + std::to_string(g_pair[0]), &error));
    }
    int raw = -1;
    if (g_tap) {
        raw = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
        HCHECK(raw >= 0);
        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(ETH_P_ALL);
        at.sll_ifindex = int(if_nametoindex("hs0"));
        HCHECK(bind(raw, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0);
    }
    g_step = 1;
    HWAIT(2);
    // The host's ARP request for the handset's address, sent out of the host's interface (on a
    // TAP device through a packet socket bound to it: no route or neighbour table of the host
    // decides whether it leaves).
    Bytes f = arp_request(mac);
    HCHECK(write(g_tap ? raw : g_pair[1], f.data(), f.size()) == ssize_t(f.size()));
    g_step = 3;
    HWAIT(4);
    int fd = g_tap ? raw : g_pair[1];
    for (int i = 0; i < 500 && g_from_handset.empty(); i++) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        u8 b[2048];
        ssize_t n = read(fd, b, sizeof b);
        if (n >= 14 && b[12] == 0x88 && b[13] == 0xB5) g_from_handset.assign(b, b + n);
    }
    g_step = 5;
}

} // namespace

// Frames the host sends reach the function, frames the function sends reach the host's
// interface: a TAP device in a network namespace of the test's own where the system allows
// it, else a socket pair.
TEST(UsbEthernet, BridgedToAHostInterface) {
    std::string why = nettest::tun_namespace_missing();
    g_tap = why.empty();
    if (!g_tap) std::fprintf(stderr, "%s: a socket pair instead\n", why.c_str());
    RunResult r = run_kernel(
        [] {
            boot_usb();
            usbeth_link_on_hook(&usb_eth.ifc);
            sim::start_device_thread(bridged_host, nullptr, "usb host");
            wait_kernel(1);
            wait_until([] { return usb_eth.ifc.up != 0; });
            g_step = 2;
            wait_kernel(3);
            // The host's ARP request for the handset's address.
            bool seen = false;
            for (int i = 0; i < 20 && !seen; i++) {
                u32 type = 0;
                Bytes f = taken(&type);
                if (type != 0x0608) continue; // Linux has more to say on a fresh link
                KCHECK(f.size() >= 42 && !memcmp(f.data() + 6, usb_eth.ifc.host_hw, 6));
                KCHECK(!memcmp(f.data() + 22, usb_eth.ifc.host_hw, 6));
                static const u8 kIps[] = {192, 168, 254, 2};
                static const u8 kTarget[] = {192, 168, 254, 1};
                KCHECK(!memcmp(f.data() + 28, kIps, 4) && !memcmp(f.data() + 38, kTarget, 4));
                seen = true;
            }
            KCHECK(seen);
            // A full-sized frame: 24 packets, counted by the host end once.
            Bytes f(1514, 0);
            memset(f.data(), 0xFF, 6);
            memcpy(f.data() + 6, usb_eth.ifc.own_hw, 6);
            f[12] = 0x88, f[13] = 0xB5;
            for (size_t i = 14; i < f.size(); i++)
                f[i] = u8(i * 7 + 3);
            memcpy(f.data() + 14, "from the handset", 16);
            unsigned frames_before = sim::usb_eth_host_state().frames_in;
            KCHECK(send_frame(f) == 1514);
            g_step = 4;
            wait_kernel(5);
            if (g_from_handset != f) fail("the host got %zu bytes", g_from_handset.size());
            unsigned frames = sim::usb_eth_host_state().frames_in - frames_before;
            if (frames != 1) fail("the host end counted %u frames", frames);
            // The host end reads the two notifications on its own thread.
            wait_until([] { return sim::usb_eth_host_state().connected == 1; });
            wait_until([] { return sim::usb_eth_host_state().bit_rate == USBETH_BIT_RATE; });
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

// The host end's socket pair, as the host sees it: the handset's frames arrive on g_pair[1].
int g_host_fd = -1;

void pair_host(void*) {
    int pair[2];
    HCHECK(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0);
    g_host_fd = pair[1];
    std::string error;
    HCHECK(sim::usb_eth_host_start("fd:" + std::to_string(pair[0]), &error));
    g_step = 1;
}

// What the host already has on its descriptor, without waiting.
Bytes arrived() {
    u8 b[2048];
    ssize_t n = recv(g_host_fd, b, sizeof b, MSG_DONTWAIT);
    return n > 0 ? Bytes(b, b + n) : Bytes();
}

} // namespace

namespace {

// Boots with the socket-pair host end up: the interface up and the bit rate notified.
void boot_with_pair_host() {
    boot_usb();
    sim::start_device_thread(pair_host, nullptr, "usb host");
    wait_kernel(1);
    wait_until([] { return usb_eth.ifc.up != 0; });
    wait_until([] { return sim::usb_eth_host_state().bit_rate == USBETH_BIT_RATE; });
}

} // namespace

// The host controller keeps a transfer queued on the Ethernet in-endpoint, so the handset's DMA
// hands a frame over in one go: each frame is the host end's by the time the driver's send
// returns, with no host thread in between, and reaches the descriptor whole; the zero-length
// packet after a frame of whole packets, a minimal frame and frames back to back included; the
// host's frames reach the stack whole; a lost packet drops only its frame.
TEST(UsbEthernet, AFrameReachesTheHostWhileTheDriverStartsIt) {
    g_dma = true;
    RunResult r = run_kernel(
        [] {
            boot_with_pair_host();
            const unsigned sizes[] = {1514, 1280, 60, 1514, 1514, 1000, 64};
            for (unsigned i = 0; i < sizeof sizes / sizeof sizes[0]; i++) {
                Bytes f = frame(sizes[i], 0x88B5, u8(i));
                unsigned before = sim::usb_eth_host_state().frames_in;
                KCHECK(send_frame(f) == sizes[i]);
                if (sim::usb_eth_host_state().frames_in != before + 1)
                    fail("frame %u of %u bytes: not the host's when the send returned", i,
                         sizes[i]);
                Bytes got;
                for (int t = 0; t < 3000 && (got = arrived()).empty(); t++)
                    sleep_ticks(TICKS_PER_MS);
                if (got != f)
                    fail("frame %u of %u bytes: the host had %zu", i, sizes[i], got.size());
            }
            // The other way, queued by the host end and handed to each receive transfer the
            // driver arms: a frame of whole packets (its zero-length packet), a full one and a
            // minimal one, whole and in order.
            const unsigned back[] = {128, 1514, 60};
            for (unsigned i = 0; i < 3; i++) {
                Bytes f = frame(back[i], 0x88B5, u8(40 + i));
                memcpy(f.data(), usb_eth.ifc.own_hw, 6);
                KCHECK(write(g_host_fd, f.data(), f.size()) == ssize_t(f.size()));
            }
            for (unsigned i = 0; i < 3; i++) {
                Bytes f = frame(back[i], 0x88B5, u8(40 + i));
                memcpy(f.data(), usb_eth.ifc.own_hw, 6);
                u32 type = 0;
                if (taken(&type) != f) fail("the host's frame %u of %u bytes", i, back[i]);
            }
            // A packet damaged on the bus ends its transfer: that frame never reaches the host,
            // the next one arrives whole and alone.
            unsigned before = sim::usb_eth_host_state().frames_in;
            sim::usb_bus_lose_next_in(1);
            KCHECK(send_frame(frame(1514, 0x88B5, 20)) == 1514);
            static Bytes next;
            next = frame(300, 0x88B5, 21);
            KCHECK(send_frame(next) == 300);
            Bytes got;
            for (int i = 0; i < 3000 && (got = arrived()).empty(); i++)
                sleep_ticks(TICKS_PER_MS);
            if (got != next) fail("after the lost packet the host had %zu bytes", got.size());
            if (sim::usb_eth_host_state().frames_in != before + 1) fail("a lost frame counted");
            if (!arrived().empty()) fail("more than the one frame arrived");
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A host that reads none of the handset's frames does not stop the handset: the frames the host
// end has no room for are dropped, those it kept arrive whole and in order, and once the host
// reads again the next frame arrives.
TEST(UsbEthernet, AHostThatReadsNothingDoesNotStopTheHandset) {
    g_dma = true;
    RunResult r = run_kernel(
        [] {
            boot_with_pair_host();
            constexpr unsigned kFrames = 1000; // 1.5 MB, more than a socket's buffer holds
            for (unsigned i = 0; i < kFrames; i++) {
                Bytes f = frame(1514, 0x88B5, u8(i));
                f[14] = u8(i), f[15] = u8(i >> 8);
                for (int tries = 0; send_frame(f) != 1514; tries++) {
                    if (tries > 3000) fail("frame %u not taken", i);
                    sleep_ticks(TICKS_PER_MS); // the driver's queue is full
                }
            }
            wait_until([] { return usb_txq[1].head == nullptr; });
            // Read until nothing more comes for 50 ms (the host end writes what it held as the
            // descriptor makes room).
            unsigned kept = 0, last = 0;
            for (int quiet = 0; quiet < 50;) {
                Bytes got = arrived();
                if (got.empty()) {
                    sleep_ticks(TICKS_PER_MS);
                    quiet++;
                    continue;
                }
                quiet = 0;
                unsigned i = got.size() > 15 ? got[14] | got[15] << 8 : 0;
                Bytes f = frame(1514, 0x88B5, u8(i));
                f[14] = u8(i), f[15] = u8(i >> 8);
                if (got != f || (kept && i <= last))
                    fail("frame %u of %zu bytes after %u", i, got.size(), last);
                last = i;
                kept++;
            }
            if (kept == 0 || kept >= kFrames) fail("%u of %u frames kept", kept, kFrames);
            Bytes next = frame(200, 0x88B5, 99);
            KCHECK(send_frame(next) == 200);
            Bytes got;
            for (int i = 0; i < 3000 && (got = arrived()).empty(); i++)
                sleep_ticks(TICKS_PER_MS);
            if (got != next) fail("after reading again the host had %zu bytes", got.size());
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

// An IPv4 datagram from the host to an address beyond the link (the stack counts it as not its
// own and lets it go), numbered in its identification field.
Bytes datagram_elsewhere(unsigned i) {
    Bytes f(14 + 20 + 1000, 0);
    memcpy(f.data(), usb_eth.ifc.own_hw, 6);
    memcpy(f.data() + 6, usb_eth.ifc.host_hw, 6);
    f[12] = 0x08, f[13] = 0x00;
    u8* h = f.data() + 14;
    constexpr unsigned kLength = 20 + 1000;
    const u8 head[] = {0x45, 0, u8(kLength >> 8), u8(kLength), u8(i >> 8), u8(i), 0, 0, 64, 17};
    memcpy(h, head, sizeof head);
    const u8 ips[] = {192, 168, 254, 2, 192, 168, 254, 99};
    memcpy(h + 12, ips, sizeof ips);
    ip_store_checksum(h + 10, ip_checksum(h, 20));
    for (unsigned k = 34; k < f.size(); k++)
        f[k] = u8(k + i);
    return f;
}

} // namespace

// The host's frames back to back, more than the stack's input queue holds while the service
// thread, which outranks the stack's input thread, takes them one after the other as the host
// end hands each to the transfer the driver arms: every one reaches the stack. The driver holds
// its next transfer while the queue is full and the host's frames wait on its side.
TEST(UsbEthernet, ABurstLongerThanTheInputQueueReachesTheStackWhole) {
    g_dma = true;
    RunResult r = run_kernel(
        [] {
            boot_with_pair_host();
            ip_log_flags = 0; // no copies for the test: the burst has the buffers to itself
            constexpr unsigned kFrames = 60;
            const IpStats before = ip_stats;
            const u32 in_before = usb_eth.ifc.base.packets_in;
            // Written while nothing else runs on the processor: the host end queues what the
            // driver has not armed a transfer for, and the rest waits in the socket.
            s32 was = thr_current()->priority;
            thr_set_priority(thr_current(), 27);
            for (unsigned i = 0; i < kFrames; i++) {
                Bytes f = datagram_elsewhere(i);
                KCHECK(write(g_host_fd, f.data(), f.size()) == ssize_t(f.size()));
            }
            thr_set_priority(thr_current(), was);
            for (int t = 0; t < 3000 && usb_eth.ifc.base.packets_in - in_before < kFrames; t++)
                sleep_ticks(TICKS_PER_MS);
            u32 seen = usb_eth.ifc.base.packets_in - in_before;
            u32 full = ip_stats.queue_full - before.queue_full;
            u32 elsewhere = ip_stats.not_ours - before.not_ours;
            if (seen != kFrames || elsewhere != kFrames || full != 0)
                fail("%u of %u datagrams reached the stack (%u not its own), %u met a full queue",
                     seen, kFrames, elsewhere, full);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
