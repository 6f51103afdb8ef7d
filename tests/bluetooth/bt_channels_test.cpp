// L2CAP and RFCOMM against an independent remote host: a Python program behind the chip model's
// tcp:PORT bridge, written from the Bluetooth core layouts (its L2CAP signalling through scapy's
// layers). The handset pairs with it, opens L2CAP PSM 0x1001 and RFCOMM channel 1 and gets 64 KB
// echoed intact each way; the snoop of the whole exchange decodes in btmon.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bluetooth/bluecore.h"
#include "bluetooth/bt_link.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/btstore.h"
#include "bluetooth/evq.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/l2cap/l2cap.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "bluetooth/port/diziv_port.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/ticks_convert.h"
#include "sim/control.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace ffstest;

namespace {

std::string g_image, g_snoop;
int g_peer_port;
int g_peer_in = -1;  // the peer's standard input
FILE* g_peer_out;    // its standard output
std::vector<std::string> g_peer_lines;

constexpr u32 kBytes = 65536;
const u8 kPeer[6] = {0x55, 0x44, 0x33, 0x22, 0x11, 0x00}; // 00:11:22:33:44:55

void start_bluetooth() {
    kt::boot(true);
    cache_ops_init();
    panic_swi_register();
    rtc_access_init();
    attach(g_image);
    format_volume(0);
    format_volume(1);
    btstore_reset_for_boot();
    devicemgr_init();
    uart_init();
    bluecore_init();
    bt_start();
    for (int i = 0; i < 1000 && !(btstack_local_info()->ready && bt_connectable() == 2); i++)
        sleep_ticks(ticks_from_ms(10));
    KCHECK(btstack_local_info()->ready);
    KCHECK(bt_init_system() == 0);
}

template <typename F> bool wait_for(F f, int ms = 30000) {
    for (int i = 0; i < ms / 5; i++) {
        diziv_enter();
        bool done = f();
        diziv_exit();
        if (done) return true;
        sleep_ticks(ticks_from_ms(5));
    }
    return false;
}

u8 pattern(u32 i, u32 salt) {
    return u8((i * 131 + (i >> 8) * 7 + salt) & 0xFF);
}

// What the callbacks saw (written on the stack thread inside the stack's monitor).
struct Seen {
    u32 connected = 0xFFFF, disconnected, sent;
    u16 cid, in_mtu, out_mtu;
    std::vector<u8> bytes;
};
Seen g_l2;

void on_l2cap(const L2capMessage* m, u32) {
    switch (m->kind) {
    case L2CAP_CONNECTED:
        g_l2.connected = m->result;
        g_l2.in_mtu = m->in_mtu;
        g_l2.out_mtu = m->out_mtu;
        break;
    case L2CAP_DATA: {
        u32 n = sb_chain_length(m->data);
        size_t at = g_l2.bytes.size();
        g_l2.bytes.resize(at + n);
        sb_copy_out(m->data, 0, g_l2.bytes.data() + at, n);
        sb_free(m->data);
        break;
    }
    case L2CAP_SENT:
        g_l2.sent++;
        break;
    case L2CAP_DISCONNECTED:
        g_l2.disconnected++;
        break;
    }
}

struct RfSeen {
    u32 connected, disconnected, sent, data_messages;
    u8 status = 0xFF;
};
RfSeen g_rf;

void on_rfcomm(const RfcommMessage* m, u32) {
    switch (m->kind) {
    case RFCOMM_CONNECTED:
        g_rf.connected++;
        break;
    case RFCOMM_DISCONNECTED:
        g_rf.disconnected++;
        g_rf.status = m->status;
        break;
    case RFCOMM_SENT:
        g_rf.sent++;
        break;
    case RFCOMM_DATA:
        g_rf.data_messages++;
        break;
    }
}

// Pairs with the peer, answering its PIN request on queue 0.
BtAddr g_pairing;
volatile u32 g_pair_result;
u32 pair_thread(u32) {
    g_pair_result = bt_pair(&g_pairing);
    return 0;
}

void pair_with_peer() {
    s32 q0 = bt_evq_create();
    KCHECK(q0 == 0);
    bt_addr_from_text(&g_pairing, "001122334455");
    g_pair_result = 0xFFFF;
    kt::spawn(pair_thread, 0, 10);
    for (;;) {
        BtEvent e;
        KCHECK(bt_evq_get(q0, &e) == 1);
        if (e.d) efree(word_ptr<void>(e.d));
        if (e.code == 3) {
            KCHECK(bt_reply_pin(&g_pairing, reinterpret_cast<const u8*>("0000"), 4) == 0);
            break;
        }
    }
    for (int i = 0; i < 1000 && g_pair_result == 0xFFFF; i++)
        sleep_ticks(ticks_from_ms(10));
    KCHECK(g_pair_result == 0);
}

void l2cap_echo() {
    u16 cid = 0;
    KCHECK(l2cap_connect(kPeer, 0x1001, 1024, 0, on_l2cap, 7, &cid) == 0);
    KCHECK(wait_for([] { return g_l2.connected != 0xFFFF; }));
    KCHECK(g_l2.connected == L2CAP_OK);
    // Both sides offered 1024: each sends frames up to that (four ACL packets of 310 each way).
    KCHECK(g_l2.in_mtu == 1024 && g_l2.out_mtu == 1024);
    u8 chunk[1024];
    u32 frames = 0;
    for (u32 at = 0; at < kBytes;) {
        u32 n = kBytes - at < 1000 ? kBytes - at : 1000; // not a multiple of the ACL size
        for (u32 i = 0; i < n; i++)
            chunk[i] = pattern(at + i, 1);
        if (l2cap_send_bytes(cid, chunk, n) != 0) {
            sleep_ticks(ticks_from_ms(2)); // the ACL queue is full: later
            continue;
        }
        at += n;
        frames++;
    }
    // A frame longer than the peer takes is refused.
    u8 big[1025] = {};
    KCHECK(l2cap_send_bytes(cid, big, sizeof big) == 8);
    KCHECK(wait_for([] { return g_l2.bytes.size() >= kBytes; }));
    KCHECK(g_l2.bytes.size() == kBytes);
    for (u32 i = 0; i < kBytes; i++)
        if (g_l2.bytes[i] != pattern(i, 1)) fail("L2CAP byte %u differs", i);
    KCHECK(wait_for([frames] { return g_l2.sent == frames; }));
    KCHECK(l2cap_disconnect(cid) == 0);
    KCHECK(wait_for([] { return g_l2.disconnected == 1; }));
    KCHECK(l2cap_send_bytes(cid, chunk, 1) == 8);
}

void rfcomm_echo() {
    u16 h = 0;
    KCHECK(rfcomm_connect(kPeer, 1, 0, on_rfcomm, 3, &h) == 0);
    KCHECK(wait_for([] { return g_rf.connected == 1 || g_rf.disconnected; }));
    KCHECK(g_rf.connected == 1 && rfcomm_is_open(h));
    static u8 got[kBytes];
    u32 written = 0, read = 0;
    u8 chunk[700];
    for (int spins = 0; read < kBytes && spins < 20000; spins++) {
        bool moved = false;
        if (written < kBytes) {
            u32 n = kBytes - written < sizeof chunk ? kBytes - written : u32(sizeof chunk);
            if (rfcomm_send_room(h) >= n) {
                for (u32 i = 0; i < n; i++)
                    chunk[i] = pattern(written + i, 2);
                KCHECK(rfcomm_write(h, chunk, n) == 0);
                written += n;
                moved = true;
            }
        }
        u32 avail = 0, n = 0;
        KCHECK(rfcomm_available(h, &avail) == 0);
        if (avail) {
            KCHECK(rfcomm_read(h, got + read, kBytes - read, &n) == 0);
            KCHECK(n == avail || n == kBytes - read);
            read += n;
            moved = true;
        }
        if (!moved) sleep_ticks(ticks_from_ms(2));
    }
    KCHECK(read == kBytes);
    for (u32 i = 0; i < kBytes; i++)
        if (got[i] != pattern(i, 2)) fail("RFCOMM byte %u differs", i);
    KCHECK(g_rf.sent >= 1 && g_rf.data_messages >= kBytes / 1018);
    KCHECK(rfcomm_disconnect(h) == 0);
    KCHECK(wait_for([] { return g_rf.disconnected == 1; }));
    KCHECK(g_rf.status == 0 && !rfcomm_is_open(h));
}

RunOptions wall() {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 240;
    return o;
}

std::string run_output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    return out;
}

} // namespace

TEST(BtChannels, PairL2capAndRfcommEchoAgainstAPythonRemoteHost) {
    ScratchImage img;
    g_image = img.path;
    char name[] = "/tmp/bt_channels_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    g_snoop = name;

    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    std::string script = std::string(SOURCE_DIR) + "/tests/bluetooth/bt_remote_host.py";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const char* argv[] = {"/usr/bin/python3", script.c_str(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv), environ), 0);
    close(in[0]);
    close(out[1]);
    g_peer_in = in[1];
    g_peer_out = fdopen(out[0], "r");
    char line[512];
    ASSERT_TRUE(fgets(line, sizeof line, g_peer_out));
    ASSERT_EQ(sscanf(line, "port %d", &g_peer_port), 1) << line;

    RunResult r = run_kernel(
        [] {
            start_bluetooth();
            std::string add = "bt remote add 00:11:22:33:44:55 Peer 0x1F00 tcp:" +
                              std::to_string(g_peer_port);
            KCHECK(sim::control_command(add) == "ok");
            pair_with_peer();
            l2cap_echo();
            rfcomm_echo();
            KCHECK(l2cap_stats()->dropped_data == 0 && l2cap_stats()->dropped_signalling == 0);
            KCHECK(rfcomm_stats()->dropped == 0 && btstack_acl_stats()->dropped == 0);
            std::string st = sim::control_command("bt state");
            if (st.find(" acl_dropped=0 ") == std::string::npos) fail("chip: %s", st.c_str());
            std::string s = sim::control_command("bt snoop " + g_snoop);
            if (s.rfind("ok", 0) != 0) fail("snoop: %s", s.c_str());
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    (void)!write(g_peer_in, "quit\n", 5);
    close(g_peer_in);
    std::string peer;
    while (fgets(line, sizeof line, g_peer_out))
        peer += line;
    fclose(g_peer_out);
    int status = 0;
    waitpid(pid, &status, 0);
    for (const char* want : {"l2cap incoming psm 0x1001", "l2cap closed psm 0x1001 echoed 65536",
                             "rfcomm sabm 0", "rfcomm pn 2 cl 0xf0", "rfcomm sabm 2",
                             "rfcomm closed 2 echoed 65536"})
        EXPECT_NE(peer.find(want), std::string::npos) << want << "\n" << peer;
    for (const char* bad : {"bad", "wrong", "ran past", "no channel", "over our MTU", "reject"})
        EXPECT_EQ(peer.find(bad), std::string::npos) << bad << "\n" << peer;

    std::string mon = run_output("btmon -r " + g_snoop + " 2>&1; echo \"exit=$?\"");
    if (getenv("BT_KEEP_SNOOP") == nullptr) unlink(name);
    EXPECT_NE(mon.find("exit=0"), std::string::npos) << mon.substr(0, 4000);
    for (const char* want : {"L2CAP: Connection Request", "L2CAP: Configure Request",
                             "MTU: 1024", "L2CAP: Disconnection Request",
                             "RFCOMM: Set Async Balance Mode (SABM)",
                             "RFCOMM: Unnumbered Ack (UA)", "Parameter Negotiation",
                             "Modem Status Command", "RFCOMM: Unnumbered Info with Header Check"})
        EXPECT_NE(mon.find(want), std::string::npos) << want;
    for (const char* bad : {"alformed", "nvalid"})
        EXPECT_EQ(mon.find(bad), std::string::npos) << bad;
}
