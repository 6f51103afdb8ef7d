// The packet multiplexer against the modem model's peer on channel 3: the control channel and
// data channels, datagrams both ways (an ICMP echo answered by the model), frames made by an
// independent encoder (mux_codec.py) and the handset's frames decoded by it, flow control in
// both directions, an unexpected DM, the writer keeping a packet behind control work, and a data
// channel handed to a PPP peer (ppp_peer.py) on the model's host pty.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "ruda/arm/sync/sem.h"
#include "ruda/ip/ip.h"
#include "ruda/omap/3.2/gsm-mux/mux_frame.h"
#include "ruda/omap/3.2/gsm-mux/pktio.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "tests/modem/modem_fixture.h"
#include "tests/support/net_namespace.h"

using namespace modem_test;
using sim::testing::run_kernel;

using nettest::read_text;

namespace {

using Bytes = std::vector<u8>;

std::string codec(const std::string& args) {
    std::string cmd = "python3 " + std::string(MUX_CODEC) + " " + args;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, p)) > 0)
        out.append(b, n);
    pclose(p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string hex(const Bytes& d) {
    std::string s;
    char b[3];
    for (u8 x : d) {
        snprintf(b, sizeof b, "%02x", x);
        s += b;
    }
    return s;
}

u16 sum16(const u8* d, u32 n) {
    u32 s = 0;
    for (u32 i = 0; i + 1 < n; i += 2)
        s += u32(d[i]) << 8 | d[i + 1];
    if (n & 1) s += u32(d[n - 1]) << 8;
    while (s >> 16)
        s = (s & 0xFFFF) + (s >> 16);
    return u16(~s);
}

// An IPv4 ICMP echo request from src to dst with a payload of n bytes.
Bytes ping(u32 src, u32 dst, u16 id, u16 seq, u32 n) {
    Bytes p(28 + n);
    p[0] = 0x45;
    p[2] = u8(p.size() >> 8), p[3] = u8(p.size());
    p[8] = 64, p[9] = 1;
    for (int i = 0; i < 4; i++) {
        p[12 + i] = u8(src >> (24 - 8 * i));
        p[16 + i] = u8(dst >> (24 - 8 * i));
    }
    u16 h = sum16(p.data(), 20);
    p[10] = u8(h >> 8), p[11] = u8(h);
    p[20] = 8;
    p[24] = u8(id >> 8), p[25] = u8(id), p[26] = u8(seq >> 8), p[27] = u8(seq);
    for (u32 i = 0; i < n; i++)
        p[28 + i] = u8(i * 7 + 3);
    u16 c = sum16(p.data() + 20, u32(p.size()) - 20);
    p[22] = u8(c >> 8), p[23] = u8(c);
    return p;
}

// A datagram on the interface's output queue, as the IP stack leaves it there.
void send_datagram(NetworkIf* ifc, const Bytes& d) {
    Netbuf* b = netbuf_alloc();
    KCHECK(b != nullptr);
    memcpy(netbuf_data(b), d.data(), d.size());
    b->length = s32(d.size());
    b->interface = ptr_word(ifc);
    b->counted = 1;
    KCHECK(pktq_put(&ifc->output, b) == 1);
}

// The IP stack's input queue without its thread: what the driver hands to ip_input stays there.
void input_queue_only() {
    eipconv_init();
    Semaphore* sem = sem_create();
    KCHECK(!is_error_ptr(sem));
    pktq_init(&ip_input_queue, IP_INPUT_SLOTS);
    ip_input_queue.semaphore = ptr_word(sem);
}

// The next datagram handed to the IP stack's input within ms, or null.
Netbuf* next_input(u32 ms) {
    for (u32 waited = 0;; waited++) {
        Netbuf* b = pktq_get(&ip_input_queue, 0);
        if (b && !is_error_ptr(b)) return b;
        if (waited >= ms) return nullptr;
        sleep_ticks(6500);
    }
}

// A datagram that came up to the IP stack's input.
Bytes take_datagram(u32 ms = 3000) {
    Netbuf* b = next_input(ms);
    if (!b) fail("no datagram reached the IP stack");
    Bytes d(netbuf_data(b), netbuf_data(b) + b->length);
    netbuf_free(b);
    return d;
}

long mux(const char* key) {
    std::string r = sim::control_command("modem mux state");
    std::string k = std::string(" ") + key + "=";
    size_t at = r.find(k);
    if (at == std::string::npos) fail("no %s in '%s'", key, r.c_str());
    return strtol(r.c_str() + at + k.size(), nullptr, 0);
}

// Waits up to 2 s of kernel time for a model figure.
void wait_mux(const char* key, long want) {
    for (int i = 0; i < 200 && mux(key) != want; i++)
        sleep_ticks(65000);
    if (mux(key) != want) fail("mux %s = %ld, expected %ld", key, mux(key), want);
}

// The handset's frames as the model logged them, printed for the decoder after the run.
void print_log() {
    std::string r = sim::control_command("modem mux log");
    kprintf("FRAMES%s\n", r.c_str() + 2);
}

std::vector<std::string> frames_of(const std::string& output) {
    std::vector<std::string> all;
    size_t at = 0;
    while ((at = output.find("FRAMES", at)) != std::string::npos) {
        size_t end = output.find_first_of("\r\n", at);
        std::istringstream in(output.substr(at + 6, end - at - 6));
        std::string f;
        while (in >> f)
            all.push_back(f);
        at = end;
    }
    return all;
}

std::vector<std::string> decoded(const std::vector<std::string>& frames) {
    std::string args = "decode";
    for (const std::string& f : frames)
        args += " " + f;
    std::vector<std::string> lines;
    std::istringstream in(codec(args));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

void mux_up(const std::string& image, const std::string& fw) {
    boot(image, fw);
    osEventInit();
    KCHECK(gsm_start() == 1);
    wait_restored();
    input_queue_only();
    pktio_init();
    KCHECK(pktio_start() == 1);
}

// The next "NetworkIf" event's verb and number.
void expect_event(const char* verb, NetworkIf* ifc) {
    char text[OS_EVENT_TEXT], want[64];
    snprintf(want, sizeof want, "NetworkIf %s %d", verb, int(ptr_word(ifc)));
    do
        KCHECK(osEventNext(text, sizeof text) > 0);
    while (strncmp(text, "NetworkIf", 9));
    if (strcmp(text, want)) fail("event '%s', expected '%s'", text, want);
}

constexpr u32 kHandset = 0x0A000002, kPeer = 0x0A000001;

} // namespace

// Start, open, attach, bind and activate; an ICMP echo request through DLCI 1 comes back as the
// model's reply; deactivate resets and reopens the channel; close ends it. The handset's frames
// decode with the independent decoder as the commands of the channels' initiator.
TEST(Pktio, CarriesAnIcmpEchoThroughADataChannel) {
    std::string fw = modem_file("gsm.raw");
    Bytes request = ping(kHandset, kPeer, 0x4242, 7, 56);
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        mux_up(img.path, fw);
        KCHECK(pktio_available() == 1 && pktio.table[0]->state == PKTIO_OPEN);
        KCHECK(pktio_open(1) == 1 && pktio.table[1]->state == PKTIO_OPEN);
        NetworkIf* ifc = pktio_attach("pktio0", 16);
        KCHECK(ifc && ifc->magic == NETIF_MAGIC && ifc->kind == 16);
        KCHECK(!strcmp(word_ptr<const char>(ifc->short_name), "pktio"));
        KCHECK(!strcmp(word_ptr<const char>(ifc->description), "Packet IO interface"));
        KCHECK(ifc->open_op && ifc->close_op && (ifc->flags & NETIF_FLAG_COUNT_QUEUED));
        KCHECK(pktio_bind(ifc, 1) == 1 && pktio.table[1]->owner == ptr_word(ifc));
        control("modem mux mode 1 icmp");
        KCHECK(pktio_activate(1, kHandset, kPeer, 0x08080808) == 1);
        KCHECK(ifc->address == kHandset && ifc->netmask == 0xFFFFFFFF);
        KCHECK(ifc->dns1 == kPeer && ifc->dns2 == 0x08080808);
        expect_event("up", ifc);

        send_datagram(ifc, request);
        Bytes reply = take_datagram();
        KCHECK(reply.size() == request.size());
        KCHECK(!memcmp(reply.data() + 12, request.data() + 16, 4)); // addresses swapped
        KCHECK(!memcmp(reply.data() + 16, request.data() + 12, 4));
        KCHECK(reply[20] == 0 && sum16(reply.data(), 20) == 0);
        KCHECK(sum16(reply.data() + 20, u32(reply.size()) - 20) == 0);
        KCHECK(!memcmp(reply.data() + 24, request.data() + 24, request.size() - 24));
        KCHECK(ifc->queued == 0 && mux("icmp") == 1);

        KCHECK(pktio_deactivate(1) == 1 && !pktio.table[1]->active);
        KCHECK(ifc->address == 0 && ifc->netmask == 0 && ifc->dns1 == 0);
        KCHECK(pktio.table[1]->state == PKTIO_OPEN && !pktio.table[1]->delivery_thread);
        expect_event("down", ifc);
        KCHECK(pktio_close(1) == 1 && !pktio.table[1] && ifc->magic == 0);
        wait_mux("dm", 2);
        print_log();
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::vector<std::string> got = decoded(frames_of(r.output));
    std::vector<std::string> want = {"SABM 0 1 1 -", "SABM 1 1 1 -", "UIH 1 1 0 " + hex(request),
                                     "DM 1 1 0 -",   "SABM 1 1 1 -", "DM 1 1 0 -"};
    EXPECT_EQ(got, want) << r.output;
}

// Frames from the independent encoder, injected as the modem's: a datagram on DLCI 2 reaches
// the IP stack; UIH frames on DLCI 0, with another protocol, shorter than their header, on an
// unknown or impossible DLCI, and unknown control octets are dropped; a SABM with P/F gets a
// UA, one without none; an unexpected DM makes the handset reopen the channel, and when the
// modem refuses that the channel goes down and loses its interface.
TEST(Pktio, TakesTheEncodersFramesAndReopensAfterAnUnexpectedDm) {
    std::string fw = modem_file("gsm.raw");
    Bytes datagram = ping(kPeer, kHandset, 1, 1, 20);
    struct Inject {
        std::string args;
        bool arrives;
    };
    std::vector<std::string> frames = {
        codec("frame UIH 2 0 0 " + hex(datagram)), // reaches the IP stack
        codec("frame UIH 0 0 0 " + hex(datagram)), // data on the control channel
        "09ef0057aa",                              // protocol field not IP
        "09ef00",                                  // UIH shorter than its header
        codec("frame UIH 3 0 0 " + hex(datagram)), // no such channel
        "fdef0021aa",                              // DLCI 63
        "0953",                                    // unknown control octet
        codec("frame SABM 2 0 1"),                 // answered with UA
        codec("frame SABM 2 0 0"),                 // no UA
    };
    for (const std::string& f : frames)
        ASSERT_FALSE(f.empty());
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        mux_up(img.path, fw);
        KCHECK(pktio_open(2) == 1);
        NetworkIf* ifc = pktio_attach("pktio1", 16);
        KCHECK(pktio_bind(ifc, 2) == 1 && pktio_activate(2, kHandset, 0, 0) == 1);
        expect_event("up", ifc);
        print_log(); // the opening, checked with the run's other frames
        for (const std::string& f : frames)
            control("modem mux send " + f);
        Bytes got = take_datagram();
        KCHECK(got == datagram);
        wait_mux("waiting", 0);
        sleep_ticks(65000);
        KCHECK(next_input(50) == nullptr);
        KCHECK(pktio.short_frames == 1 && pktio.dropped_frames == 5);
        print_log();

        // An unexpected DM on the open channel: the handset opens it again.
        control("modem mux dm 2");
        wait_mux("sabm", 3);
        KCHECK(pktio.table[2]->state == PKTIO_OPEN && pktio.table[2]->active);
        // Refused: the channel goes down and loses its interface.
        control("modem mux refuse 2 on");
        control("modem mux dm 2");
        for (int i = 0; i < 100 && pktio.table[2]->owner; i++)
            sleep_ticks(65000);
        KCHECK(!pktio.table[2]->owner && !pktio.table[2]->active);
        KCHECK(pktio.table[2]->state == PKTIO_CLOSED && !pktio.table[2]->delivery_thread);
        KCHECK(ifc->address == 0);
        expect_event("down", ifc);
        // Without an interface deactivation sends nothing.
        long sent = mux("sabm") + mux("dm");
        KCHECK(pktio_deactivate(2) == 0 && mux("sabm") + mux("dm") == sent);
        print_log();
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::vector<std::string> got = decoded(frames_of(r.output));
    std::vector<std::string> want = {"SABM 0 1 1 -", "SABM 2 1 1 -", "UA 2 1 1 -", "SABM 2 1 1 -",
                                     "SABM 2 1 1 -"};
    EXPECT_EQ(got, want) << r.output;
}

// Flow control: a remote bitmap with bit 1 stops DLCI 1 after its current packet and starts the
// 100 ms poll until it clears; 6080 buffered bytes on DLCI 2 set its bit in the local bitmap,
// fewer than 1520 clear it, and nothing is sent between the two.
TEST(Pktio, FlowControlBothWays) {
    std::string fw = modem_file("gsm.raw");
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        mux_up(img.path, fw);
        KCHECK(pktio_open(1) == 1 && pktio_open(2) == 1);
        NetworkIf* one = pktio_attach("pktio1", 16);
        NetworkIf* two = pktio_attach("pktio2", 16);
        KCHECK(pktio_bind(one, 1) && pktio_bind(two, 2));
        control("modem mux mode 1 drop");
        KCHECK(pktio_activate(1, kHandset, 0, 0) == 1);

        control("modem mux stop 0x2");
        for (u16 i = 0; i < 3; i++)
            send_datagram(one, ping(kHandset, kPeer, 9, i, 100));
        wait_mux("uih", 1);
        u64 t0 = ticks_now();
        sleep_ticks(350 * TICKS_PER_MS);
        KCHECK(mux("uih") == 1 && pktio.table[1]->tx_waits && pktio.table[1]->tx_stopped);
        long polls = mux("flow");
        KCHECK(polls >= 3 && polls <= 4);
        control("modem mux stop 0");
        wait_mux("uih", 3);
        KCHECK(ticks_now() - t0 < 600 * TICKS_PER_MS && !pktio.table[1]->tx_stopped);
        KCHECK(one->queued == 0);
        sleep_ticks(300 * TICKS_PER_MS);
        long flow = mux("flow");
        KCHECK(flow <= polls + 1); // the poll stopped with the bitmap

        // DLCI 2 is open but not active: nothing delivers, the handset buffers.
        Bytes d = ping(kPeer, kHandset, 2, 0, 1372); // 1400 bytes
        for (int i = 0; i < 8; i++) {
            d[27] = u8(i);
            control("modem mux send 09ef0021" + hex(d));
        }
        wait_mux("handset_flow", 0x4);
        sleep_ticks(100 * TICKS_PER_MS);
        // The stop went out with the fifth datagram (7000 bytes); one more may have been in
        // the ring already. The rest wait in the modem.
        u32 buffered = pktio.table[2]->buffered;
        KCHECK(buffered == 5 * 1400 || buffered == 6 * 1400);
        KCHECK(pktio.table[2]->rx_stopped && mux("waiting") == 8 - long(buffered / 1400));
        KCHECK(mux("flow") == flow + 1);
        KCHECK(pktio_activate(2, kHandset, 0, 0) == 1);
        for (int i = 0; i < 8; i++) {
            Bytes got = take_datagram();
            KCHECK(got.size() == 1400 && got[27] == i);
        }
        KCHECK(mux("handset_flow") == 0 && mux("flow") == flow + 2 && mux("waiting") == 0);
        KCHECK(pktio.table[2]->buffered == 0 && !pktio.table[2]->rx_stopped);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Control work scheduled while a datagram waits for the writer does not lose the datagram: the
// writer sends both, one piece of work per pass.
TEST(Pktio, WriterKeepsAPacketBehindControlWork) {
    std::string fw = modem_file("gsm.raw");
    Bytes d = ping(kHandset, kPeer, 3, 3, 10);
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        mux_up(img.path, fw);
        KCHECK(pktio_open(1) == 1);
        NetworkIf* ifc = pktio_attach("pktio0", 16);
        pktio_bind(ifc, 1);
        control("modem mux mode 1 drop");
        print_log();
        thr_set_priority(thr_current(), 25); // the writer waits until both are scheduled
        Netbuf* b = netbuf_alloc();
        memcpy(netbuf_data(b), d.data(), d.size());
        b->length = s32(d.size());
        pktio_schedule(pktio.table[1], 0, b);
        pktio_schedule(pktio.table[1], PKTIO_WORK_UA, nullptr);
        thr_set_priority(thr_current(), 10);
        wait_mux("uih", 1);
        KCHECK(mux("ua") == 1 && !pktio.table[1]->queued && !pktio.pending_head);
        print_log();
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::vector<std::string> got = decoded(frames_of(r.output));
    std::vector<std::string> want = {"SABM 0 1 1 -", "SABM 1 1 1 -", "UA 1 1 1 -",
                                     "UIH 1 1 0 " + hex(d)};
    EXPECT_EQ(got, want) << r.output;
}

// A packet channel that cannot be written: start prints both messages and returns 0.
TEST(Pktio, StartFailsWithoutTheModem) {
    auto r = run_kernel([] {
        kt::boot(true);
        dbgcon_std_init();
        netbufs();
        pktio_init();
        KCHECK(pktio_start() == 0 && pktio.table[0]->state == PKTIO_CLOSED);
        KCHECK(pktio_deactivate(1) == 0 && pktio_deactivate(0) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("send_sabm: CTRL Channel failed to start\r\n"
                            "pktio-mux: Unable to communicate with GSM PktIO\r\n"),
              std::string::npos)
        << r.output;
}

namespace {

std::atomic<int> g_peer_status{-1};
std::string g_peer_command;

void run_peer(void*) {
    int status = system(g_peer_command.c_str());
    g_peer_status = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

} // namespace

// DLCI 1 handed to a PPP peer on the model's pty: LCP and IPCP come up with the options the peer
// may not have rejected, the address the peer names is taken, an echo request and an unknown
// protocol are answered; then a datagram from the peer reaches the IP stack and one from the
// handset reaches the peer, both as sent.
TEST(Pktio, DataChannelToAPppPeerOnAPty) {
    std::string fw = modem_file("gsm.raw");
    Bytes from_peer = ping(kPeer, kHandset, 0x77, 1, 30);
    Bytes from_handset = ping(kHandset, kPeer, 0x78, 2, 40);
    std::string out = testing::TempDir() + "ppp_peer." + std::to_string(getpid()) + ".out";
    remove(out.c_str());
    ffstest::ScratchImage img;
    sim::testing::RunOptions o; // the peer runs in host time
    o.virtual_time = false;
    o.timeout_s = 90;
    auto r = run_kernel([&] {
        mux_up(img.path, fw);
        KCHECK(pktio_open(1) == 1);
        NetworkIf* ifc = pktio_attach("pktio0", 16);
        KCHECK(pktio_bind(ifc, 1) == 1 && pktio_activate(1, kHandset, kPeer, 0) == 1);
        std::string pty = sim::control_command("modem mux pty 1");
        if (pty.rfind("ok /dev/", 0) != 0) fail("%s", pty.c_str());
        g_peer_command = "python3 " + std::string(PPP_PEER) + " " + pty.substr(3) + " " +
                         hex(from_peer) + " >" + out + " 2>&1";
        sim::start_device_thread(run_peer, nullptr, "ppp peer");
        Netbuf* b = next_input(20000);
        if (!b) fail("no datagram from the peer: %s", sim::control_command("modem mux ppp 1").c_str());
        Bytes got(netbuf_data(b), netbuf_data(b) + b->length);
        netbuf_free(b);
        KCHECK(got == from_peer);
        std::string state = sim::control_command("modem mux ppp 1");
        if (state.find(" up=1 address=10.0.0.2 peer=10.0.0.1 ") == std::string::npos)
            fail("%s", state.c_str());
        send_datagram(ifc, from_handset);
        for (int i = 0; i < 400 && g_peer_status.load() < 0; i++)
            sleep_ticks(65000);
        KCHECK(g_peer_status.load() == 0);
        return 0;
    }, o);
    std::string peer = read_text(out);
    remove(out.c_str());
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << peer;
    // The callback option rejected alone; VJ compression rejected alone; the echo's data back
    // after a magic number of zero; the unknown protocol's frame rejected whole.
    for (const std::string& line :
         {std::string("REJECTED-LCP 0d0306\n"), std::string("REJECTED-IPCP 0206002d0f01\n"),
          std::string("ECHO-REPLY 0000000068656c6c6f\n"),
          std::string("PROTOCOL-REJECT 805701010004\n"), std::string("ADDRESS 10.0.0.2\n"),
          "IP " + hex(from_handset) + "\n"})
        EXPECT_NE(peer.find(line), std::string::npos) << line << peer;
    EXPECT_EQ(peer.find("BAD-FRAME"), std::string::npos) << peer;
}
