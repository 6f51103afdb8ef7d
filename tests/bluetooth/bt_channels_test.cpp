// L2CAP and RFCOMM against an independent remote host: a Python program behind the chip model's
// tcp:PORT bridge, written from the Bluetooth core layouts (its L2CAP signalling through scapy's
// layers). The handset pairs with it, opens L2CAP PSM 0x1001 and RFCOMM channel 1 and gets 64 KB
// echoed intact each way; the snoop of the whole exchange decodes in btmon.
#include <fcntl.h>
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
#include "bluetooth/bt_channels.h"
#include "bluetooth/bt_link.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/btstore.h"
#include "bluetooth/evq.h"
#include "bluetooth/profile.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/l2cap/l2cap.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "kits/btstack/sdp/sdp.h"
#include "kits/btstack/sdp/sdp_data.h"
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
int g_peer_in = -1;    // the peer's standard input
FILE* g_peer_out;      // its standard output
std::string g_pending; // what it wrote and nobody read yet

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

// What the SDP client told.
struct SdpSeen {
    u32 replies;
    u8 status = 0xFF;
    u32 count;
    std::vector<u8> last;
};
SdpSeen g_sdp;

void on_sdp(const SdpMessage* m, u32) {
    if (m->kind == SDP_REPLY) {
        g_sdp.replies++;
        g_sdp.last.assign(m->data, m->data + m->length);
    } else {
        g_sdp.status = m->status;
        g_sdp.count = m->count;
    }
}

bool sdp_done() {
    return g_sdp.status != 0xFF;
}

// The server channel of the RFCOMM protocol descriptor and the service name of a record's
// attribute list, read back with the data element walker.
void record_fields(const std::vector<u8>& rec, u32* channel, std::string* name, u32* handle) {
    sdp::Element seq;
    KCHECK(sdp::element_read(rec.data(), u32(rec.size()), &seq) && seq.type == sdp::SEQ);
    u32 at = 0;
    sdp::Attribute a;
    *channel = 0;
    while (sdp::attribute_next(seq.value, seq.length, &at, &a)) {
        sdp::Element v;
        KCHECK(sdp::element_read(a.element, a.size, &v));
        if (a.id == 0x0000) *handle = u32(v.number);
        if (a.id == 0x0100) name->assign(reinterpret_cast<const char*>(v.value), v.length);
        if (a.id != 0x0004) continue;
        // {{L2CAP}, {RFCOMM, channel}}
        for (u32 i = 0; i < v.length;) {
            sdp::Element proto, uuid, ch;
            KCHECK(sdp::element_read(v.value + i, v.length - i, &proto));
            u8 u[16], rfcomm[16];
            sdp::uuid_from16(0x0003, rfcomm);
            if (sdp::element_read(proto.value, proto.length, &uuid) && sdp::uuid_of(uuid, u) &&
                !memcmp(u, rfcomm, 16) &&
                sdp::element_read(proto.value + uuid.header + uuid.length,
                                  proto.length - uuid.header - uuid.length, &ch))
                *channel = u32(ch.number);
            i += proto.header + proto.length;
        }
    }
}

// Finds the peer's serial port by its class, whose reply comes in pieces with continuation
// states; then one attribute of it by handle, and a handle the peer does not have.
u32 find_serial_port() {
    u8 uuid[16];
    sdp::uuid_from16(0x1101, uuid);
    const u32 all[] = {0x0000FFFF};
    u16 tid = 0;
    KCHECK(sdp_search(kPeer, uuid, 1, all, 1, on_sdp, 0, &tid) == 0 && tid != 0);
    KCHECK(wait_for(sdp_done));
    KCHECK(g_sdp.status == SDP_OK && g_sdp.count == 1 && g_sdp.replies == 1);
    u32 channel = 0, handle = 0;
    std::string name;
    record_fields(g_sdp.last, &channel, &name, &handle);
    if (channel != 1 || name != "Peer Serial" || handle != 0x00010001) {
        std::string hex;
        for (u8 b : g_sdp.last) {
            char t[4];
            snprintf(t, sizeof t, "%02x", b);
            hex += t;
        }
        fail("record: channel %u name %s handle %x: %s", channel, name.c_str(), handle,
             hex.c_str());
    }

    g_sdp = SdpSeen();
    const u32 name_only[] = {0x01000100};
    KCHECK(sdp_attributes(kPeer, handle, name_only, 1, on_sdp, 0, &tid) == 0);
    KCHECK(wait_for(sdp_done));
    KCHECK(g_sdp.status == SDP_OK && g_sdp.replies == 1);
    name.clear();
    u32 no_channel = 0, no_handle = 0;
    record_fields(g_sdp.last, &no_channel, &name, &no_handle);
    KCHECK(name == "Peer Serial" && no_channel == 0 && no_handle == 0);

    g_sdp = SdpSeen();
    KCHECK(sdp_attributes(kPeer, 0x00012345, name_only, 1, on_sdp, 0, &tid) == 0);
    KCHECK(wait_for(sdp_done));
    KCHECK(g_sdp.status == sdp::ERR_BAD_HANDLE && g_sdp.replies == 0);

    // A reply whose byte count runs past its PDU fails the search and is counted.
    g_sdp = SdpSeen();
    sdp::uuid_from16(0x9999, uuid);
    KCHECK(sdp_search(kPeer, uuid, 1, all, 1, on_sdp, 0, &tid) == 0);
    KCHECK(wait_for(sdp_done));
    KCHECK(g_sdp.status == SDP_MALFORMED && g_sdp.replies == 0 && sdp_stats()->dropped == 1);

    // A class the peer has no record of: done, nothing found.
    g_sdp = SdpSeen();
    sdp::uuid_from16(0x1105, uuid);
    KCHECK(sdp_search(kPeer, uuid, 1, all, 1, on_sdp, 0, &tid) == 0);
    KCHECK(wait_for(sdp_done));
    KCHECK(g_sdp.status == SDP_OK && g_sdp.count == 0 && g_sdp.replies == 0);
    return channel;
}

// The handset's own record, for the peer's search: an object push service on channel 9 with a
// name long enough that the answer takes several pieces.
u32 add_local_record() {
    static const u8 rec[] = {0x35, 0x34,                                     // the attribute list
                             0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x05, // classes: object push
                             0x09, 0x00, 0x04, 0x35, 0x0C, 0x35, 0x03, 0x19, 0x01, 0x00, // L2CAP
                             0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x09, // RFCOMM channel 9
                             0x09, 0x01, 0x00, 0x25, 0x16, 'H',  'a',  'n',  'd',  's',
                             'e',  't',  ' ',  'O',  'b',  'j',  'e',  'c',  't',  ' ',
                             'P',  'u',  's',  'h',  ' ',  'B',  'x'};
    u32 handle = 0;
    KCHECK(sdp_add_record(rec, sizeof rec, &handle) == 0);
    // A list that runs past its own length is refused.
    u8 bad[sizeof rec];
    memcpy(bad, rec, sizeof rec);
    bad[1] = 0x40;
    u32 unused;
    KCHECK(sdp_add_record(bad, sizeof bad, &unused) == 8);
    return handle;
}

// The peer's next output line. The pipe is read without blocking: a blocked read would stop
// the simulated processor, and with it the stack that has to answer the peer.
std::string peer_line() {
    for (int spins = 0; spins < 6000; spins++) {
        size_t nl = g_pending.find('\n');
        if (nl != std::string::npos) {
            std::string s = g_pending.substr(0, nl);
            g_pending.erase(0, nl + 1);
            return s;
        }
        char buf[512];
        ssize_t n = read(fileno(g_peer_out), buf, sizeof buf);
        if (n == 0) return "";
        if (n > 0)
            g_pending.append(buf, size_t(n));
        else
            sleep_ticks(ticks_from_ms(5));
    }
    return "";
}

// The peer's search of the handset's records, over a channel of its own on the same link.
std::vector<std::string> peer_search(const char* uuid) {
    std::string request = std::string("search ") + uuid + "\n";
    KCHECK(write(g_peer_in, request.data(), request.size()) == ssize_t(request.size()));
    std::vector<std::string> found;
    for (;;) {
        std::string l = peer_line();
        if (l.empty()) fail("the peer ended");
        if (l.rfind("found ", 0) == 0) found.push_back(l.substr(6));
        if (l.rfind("search ", 0) == 0) {
            found.push_back(l);
            return found;
        }
    }
}

void rfcomm_echo(u32 channel) {
    u16 h = 0;
    KCHECK(rfcomm_connect(kPeer, u8(channel), 0, on_rfcomm, 3, &h) == 0);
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
    // Frames whose lengths run past them, and a wrong check byte: dropped and counted, and the
    // channel goes on.
    KCHECK(write(g_peer_in, "garbage\n", 8) == 8);
    KCHECK(wait_for([] { return rfcomm_stats()->dropped == 2; }));
    KCHECK(wait_for([] { return l2cap_stats()->dropped_signalling == 1; }));
    u8 more[3] = {7, 8, 9}, back[3] = {};
    KCHECK(rfcomm_write(h, more, 3) == 0);
    u32 avail = 0, n = 0;
    KCHECK(wait_for([&] { return rfcomm_available(h, &avail) == 0 && avail == 3; }));
    KCHECK(rfcomm_read(h, back, 3, &n) == 0 && n == 3 && !memcmp(back, more, 3));
    KCHECK(rfcomm_disconnect(h) == 0);
    KCHECK(wait_for([] { return g_rf.disconnected == 1; }));
    KCHECK(g_rf.status == 0 && !rfcomm_is_open(h));
}

// The Python remote host with its input, output and log.
struct Peer {
    pid_t pid = 0;
    int out_fd = -1;
    char log_name[64] = "/tmp/bt_channels_peer_XXXXXX";

    bool start() {
        int lfd = mkstemp(log_name);
        if (lfd < 0) return false;
        close(lfd);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        std::string script = std::string(SOURCE_DIR) + "/tests/bluetooth/bt_remote_host.py";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        const char* argv[] = {"/usr/bin/python3", script.c_str(), log_name, nullptr};
        if (posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv), environ) != 0)
            return false;
        close(in[0]);
        close(out[1]);
        g_peer_in = in[1];
        out_fd = out[0];
        g_peer_out = fdopen(out[0], "r");
        char line[128];
        if (!fgets(line, sizeof line, g_peer_out) || sscanf(line, "port %d", &g_peer_port) != 1)
            return false;
        fcntl(out_fd, F_SETFL, fcntl(out_fd, F_GETFL) | O_NONBLOCK);
        g_pending.clear();
        return true;
    }

    // Ends the peer; everything it said.
    std::string stop() {
        (void)!write(g_peer_in, "quit\n", 5);
        close(g_peer_in);
        fclose(g_peer_out);
        int status = 0;
        waitpid(pid, &status, 0);
        std::string said;
        char line[512];
        if (FILE* lf = fopen(log_name, "r")) {
            while (fgets(line, sizeof line, lf))
                said += line;
            fclose(lf);
        }
        unlink(log_name);
        return said;
    }
};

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

    Peer peer;
    ASSERT_TRUE(peer.start());
    RunResult r = run_kernel(
        [] {
            start_bluetooth();
            // A search of a device nobody can page fails for want of a channel; once the
            // device is there, it is searched as any other.
            u8 serial[16];
            sdp::uuid_from16(0x1101, serial);
            const u32 every[] = {0x0000FFFF};
            u16 early = 0;
            g_sdp = SdpSeen();
            KCHECK(sdp_search(kPeer, serial, 1, every, 1, on_sdp, 0, &early) == 0);
            KCHECK(wait_for(sdp_done));
            KCHECK(g_sdp.status == SDP_NO_CHANNEL && g_sdp.replies == 0);
            g_sdp = SdpSeen();
            std::string add =
                "bt remote add 00:11:22:33:44:55 Peer 0x1F00 tcp:" + std::to_string(g_peer_port);
            KCHECK(sim::control_command(add) == "ok");
            KCHECK(sdp_search(kPeer, serial, 1, every, 1, on_sdp, 0, &early) == 0);
            KCHECK(wait_for(sdp_done));
            if (g_sdp.status != SDP_OK || g_sdp.count != 1)
                fail("search once the device exists: status %u count %u", g_sdp.status,
                     g_sdp.count);
            g_sdp = SdpSeen();
            pair_with_peer();
            l2cap_echo();
            u32 channel = find_serial_port();
            u32 handle = add_local_record();
            char want[64];
            snprintf(want, sizeof want, "0x%08x Handset Object Push Bx", handle);
            std::vector<std::string> found = peer_search("0x1105");
            if (found.size() != 2 || found[0] != want || found[1] != "search done 1") {
                sim::control_command("bt snoop " + g_snoop);
                fail("peer found %s", found.empty() ? "-" : found[0].c_str());
            }
            found = peer_search("0x1101");
            KCHECK(found.size() == 1 && found[0] == "search done 0");
            KCHECK(sdp_remove_record(handle) == 0 && sdp_remove_record(handle) == 8);
            found = peer_search("0x1105");
            KCHECK(found.size() == 1 && found[0] == "search done 0");
            rfcomm_echo(channel);
            KCHECK(l2cap_stats()->dropped_data == 0 && l2cap_stats()->dropped_signalling == 1);
            KCHECK(rfcomm_stats()->dropped == 2 && btstack_acl_stats()->dropped == 0);
            KCHECK(sdp_stats()->dropped == 1 && sdp_stats()->requests > 3);
            std::string st = sim::control_command("bt state");
            if (st.find(" acl_dropped=0 ") == std::string::npos) fail("chip: %s", st.c_str());
            std::string s = sim::control_command("bt snoop " + g_snoop);
            if (s.rfind("ok", 0) != 0) fail("snoop: %s", s.c_str());
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string peer_said = peer.stop();
    for (const char* want :
         {"l2cap incoming psm 0x1001", "l2cap closed psm 0x1001 echoed 65536", "rfcomm sabm 0",
          "rfcomm pn 2 cl 0xf0", "rfcomm sabm 2", "rfcomm closed 2 echoed 65539", "garbage sent"})
        EXPECT_NE(peer_said.find(want), std::string::npos) << want << "\n" << peer_said;
    for (const char* bad :
         {"bad", "wrong", "ran past", "no channel", "over our MTU", "reject", "beyond the credits"})
        EXPECT_EQ(peer_said.find(bad), std::string::npos) << bad << "\n" << peer_said;

    std::string mon = run_output("btmon -r " + g_snoop + " 2>&1; echo \"exit=$?\"");
    if (getenv("BT_KEEP_SNOOP") == nullptr) unlink(name);
    EXPECT_NE(mon.find("exit=0"), std::string::npos) << mon.substr(0, 4000);
    for (const char* want :
         {"L2CAP: Connection Request", "L2CAP: Configure Request", "MTU: 1024",
          "L2CAP: Disconnection Request", "RFCOMM: Set Async Balance Mode (SABM)",
          "RFCOMM: Unnumbered Ack (UA)", "Parameter Negotiation",
          "SDP: Service Search Attribute Request", "SDP: Service Search Attribute Response",
          "Continuation state: 4", "SDP: Service Attribute Request", "SDP: Error Response",
          "Modem Status Command", "RFCOMM: Unnumbered Info with Header Check"})
        EXPECT_NE(mon.find(want), std::string::npos) << want;
    // The one error is the answer to the handle the peer does not have.
    EXPECT_NE(mon.find("Error code: Invalid Record Handle"), std::string::npos);
    for (const char* bad :
         {"alformed", "Invalid Syntax", "Invalid Continuation", "Invalid PDU", "Command Reject"})
        EXPECT_EQ(mon.find(bad), std::string::npos) << bad;
}

namespace {

BtAddr g_peer_addr;
volatile u32 g_accepted = 0xFFFF;
BtAddr g_accept_remote;

u32 accept_thread(u32) {
    g_accepted = bt_l2cap_accept(5, 0x300, 0x200, &g_accept_remote);
    return 0;
}

volatile u32 g_secure_accepted = 0xFFFF;
u32 secure_accept_thread(u32) {
    g_secure_accepted = bt_l2cap_accept(5, 0x700, 0x600, nullptr);
    return 0;
}

volatile u32 g_authorized_accepted = 0xFFFF;
u32 authorized_accept_thread(u32) {
    g_authorized_accepted = bt_l2cap_accept(5, 0x900, 0x800, nullptr);
    return 0;
}

// The next authorization request on queue 0: its node, with the block's channel and service.
s32 next_authorization(u32* channel, u32* service) {
    for (;;) {
        BtEvent e;
        KCHECK(bt_evq_get(0, &e) == 1);
        if (e.code != BT_EV_AUTHORIZE) {
            if (e.d) efree(word_ptr<void>(e.d));
            continue;
        }
        const u32* block = word_ptr<u32>(e.d);
        KCHECK(bt_addr_equal(word_ptr<BtAddr>(e.d), &g_peer_addr));
        *channel = block[2];
        *service = block[3];
        efree(word_ptr<void>(e.d));
        return s32(e.c);
    }
}

bool pin_requested() {
    profile_lock();
    BtProfileRecord* link = profile_find_kind_addr(PROFILE_LINK, &g_peer_addr);
    bool asked = link && (link_flags(link) & BT_LINK_PIN_REQUESTED);
    profile_unlock();
    return asked;
}

// Answers the next PIN request on queue 0 with the PIN (asked for within 30 s).
void answer_pin(s32 q0, const char* pin) {
    bool asked = false;
    for (int i = 0; i < 3000 && !asked; i++) {
        asked = pin_requested();
        if (!asked) sleep_ticks(ticks_from_ms(10));
    }
    KCHECK(asked);
    for (;;) {
        BtEvent e;
        KCHECK(bt_evq_get(q0, &e) == 1);
        if (e.d) efree(word_ptr<void>(e.d));
        if (e.code != 3) continue;
        KCHECK(bt_reply_pin(&g_peer_addr, reinterpret_cast<const u8*>(pin), u32(strlen(pin))) == 0);
        return;
    }
}

std::string peer_says(const char* request) {
    KCHECK(write(g_peer_in, request, strlen(request)) == ssize_t(strlen(request)));
    for (;;) {
        std::string l = peer_line();
        if (l.empty() || l.rfind("send", 0) == 0 || l.rfind("sent", 0) == 0) return l;
    }
}

BtRequest* record(u32 endpoint) {
    return btreq_find(5, endpoint);
}

// Waits for received data on an L2CAP record as the natives do, outside the monitor.
bool wait_queued(u32 endpoint, u32 bytes) {
    return wait_for([=] {
        BtRequest* r = record(endpoint);
        return r && r->rx_bytes >= bytes;
    });
}

} // namespace

// The channel records of the Java API over the same peer: a connection refused for its PSM
// gives 0xcc02 with reason 1; an echo channel whose receive queue holds 2048 bytes drops a third
// packet of 1000 until it is read; the peer's connection to the handset's registered PSM is
// accepted on a waiting record with its address; RFCOMM records connect and close, and one to a
// channel nobody serves is gone when the connect returns.
TEST(BtChannels, RequestRecordsConnectAcceptAndQueueAgainstThePythonRemoteHost) {
    ScratchImage img;
    g_image = img.path;
    Peer peer;
    ASSERT_TRUE(peer.start());
    RunResult r = run_kernel(
        [] {
            start_bluetooth();
            KCHECK(sim::control_command("bt remote add 00:11:22:33:44:55 Peer 0x1F00 tcp:" +
                                        std::to_string(g_peer_port)) == "ok");
            bt_addr_from_text(&g_peer_addr, "001122334455");
            BtL2capResult no = bt_l2cap_connect(5, 0x100, 0x1003, 0, 672, 672, &g_peer_addr);
            KCHECK(no.status == 0xcc02 && no.reason == 1);
            KCHECK(record(0x100) == nullptr && btreq_count() == 0);

            BtL2capResult ok = bt_l2cap_connect(5, 0x100, 0x1001, 0, 1024, 672, &g_peer_addr);
            KCHECK(ok.status == 0 && ok.in_mtu == 1024 && ok.out_mtu == 1024);
            diziv_enter();
            BtRequest* ch = record(0x100);
            KCHECK(ch && ch->state == 4 && ch->kind == BTREQ_L2CAP);
            u16 cid = ch->cid;
            diziv_exit();
            u8 block[1000];
            u32 frames = l2cap_stats()->frames_in;
            for (u32 k = 0; k < 3; k++) {
                memset(block, int('a' + k), sizeof block);
                while (l2cap_send_bytes(cid, block, sizeof block) != 0)
                    sleep_ticks(ticks_from_ms(2));
            }
            // All three echoes arrived; the third found the queue full.
            KCHECK(wait_for([frames] { return l2cap_stats()->frames_in >= frames + 3; }));
            diziv_enter();
            ch = record(0x100);
            KCHECK(ch->rx_bytes == 2000);
            u8 got[1000];
            KCHECK(l2cap_take(ch, got, 600) == 600 && got[0] == 'a' && got[599] == 'a');
            KCHECK(ch->rx_bytes == 1000); // the rest of the first packet is gone
            KCHECK(l2cap_take(ch, got, 1000) == 1000 && got[999] == 'b');
            KCHECK(l2cap_take(ch, got, 1000) == 0);
            diziv_exit();
            // Read, the queue takes data again.
            memset(block, 'd', sizeof block);
            KCHECK(l2cap_send_bytes(cid, block, 10) == 0);
            KCHECK(wait_queued(0x100, 10));
            diziv_enter();
            KCHECK(l2cap_take(record(0x100), got, 1000) == 10 && got[9] == 'd');
            KCHECK(l2cap_close(record(0x100)) == 0 && record(0x100) == nullptr);
            diziv_exit();

            // A server registration: the stack's PSM, then the peer's channel to it.
            BtRequest* srv = l2cap_open(5, 0x200, true, 0, 672, 672, 0);
            KCHECK(srv && srv->psm_or_channel >= 0x1001 && (srv->psm_or_channel & 1));
            u32 psm = srv->psm_or_channel;
            kt::spawn(accept_thread, 0, 10);
            KCHECK(wait_for([] {
                BtRequest* a = record(0x300);
                return a && a->state == 3;
            }));
            char cmd[64];
            snprintf(cmd, sizeof cmd, "send 0x%x hello\n", psm);
            KCHECK(write(g_peer_in, cmd, strlen(cmd)) == ssize_t(strlen(cmd)));
            KCHECK(wait_for([] { return g_accepted != 0xFFFF; }));
            KCHECK(g_accepted == 0);
            KCHECK(bt_addr_equal(&g_accept_remote, &g_peer_addr));
            KCHECK(wait_queued(0x300, 5));
            diziv_enter();
            KCHECK(l2cap_take(record(0x300), got, sizeof got) == 5 && !memcmp(got, "hello", 5));
            diziv_exit();
            KCHECK(peer_says("") == "sent hello");
            diziv_enter();
            KCHECK(l2cap_close(record(0x300)) == 0);
            KCHECK(l2cap_close(record(0x200)) == 0 && btreq_count() == 0);
            diziv_exit();

            // A server that asks for authentication: a channel whose link fails to
            // authenticate never reaches the waiting record; one that authenticates does.
            s32 q0 = bt_evq_create();
            KCHECK(q0 == 0);
            BtRequest* secure = l2cap_open(5, 0x600, true, 1, 672, 672, 0);
            KCHECK(secure && secure->status_byte == 0x02);
            u32 secure_psm = secure->psm_or_channel;
            kt::spawn(secure_accept_thread, 0, 10);
            KCHECK(wait_for([] {
                BtRequest* a = record(0x700);
                return a && a->state == 3;
            }));
            snprintf(cmd, sizeof cmd, "send 0x%x first\n", secure_psm);
            KCHECK(write(g_peer_in, cmd, strlen(cmd)) == ssize_t(strlen(cmd)));
            answer_pin(q0, "1111");
            KCHECK(peer_says("") == "send failed: no channel");
            sleep_ticks(ticks_from_ms(100));
            diziv_enter();
            KCHECK(g_secure_accepted == 0xFFFF && record(0x700)->state == 3);
            diziv_exit();
            snprintf(cmd, sizeof cmd, "send 0x%x second\n", secure_psm);
            KCHECK(write(g_peer_in, cmd, strlen(cmd)) == ssize_t(strlen(cmd)));
            answer_pin(q0, "0000");
            KCHECK(peer_says("") == "sent second");
            KCHECK(wait_for([] { return g_secure_accepted != 0xFFFF; }));
            KCHECK(g_secure_accepted == 0);
            KCHECK(wait_queued(0x700, 6));
            diziv_enter();
            KCHECK(l2cap_take(record(0x700), got, sizeof got) == 6 && !memcmp(got, "second", 6));
            KCHECK(l2cap_close(record(0x700)) == 0 && l2cap_close(record(0x600)) == 0);
            diziv_exit();

            // A server that asks for authorization: Java hears of the request; refused, the
            // channel never reaches the record; granted, it does. A reply nobody asked for
            // changes nothing.
            KCHECK(bt_reply_authorization(&g_peer_addr, 0, 1) == 8);
            BtRequest* authz = l2cap_open(5, 0x800, true, 4, 672, 672, 0);
            KCHECK(authz && authz->status_byte == 0x01);
            u32 authz_psm = authz->psm_or_channel;
            kt::spawn(authorized_accept_thread, 0, 10);
            KCHECK(wait_for([] {
                BtRequest* a = record(0x900);
                return a && a->state == 3;
            }));
            snprintf(cmd, sizeof cmd, "send 0x%x third\n", authz_psm);
            KCHECK(write(g_peer_in, cmd, strlen(cmd)) == ssize_t(strlen(cmd)));
            u32 channel = 0, service = 9;
            s32 node = next_authorization(&channel, &service);
            KCHECK(channel == authz_psm && service == 0);
            diziv_enter();
            KCHECK(g_authorized_accepted == 0xFFFF && record(0x900)->state == 3);
            diziv_exit();
            KCHECK(bt_reply_authorization(&g_peer_addr, node, 0) == 0);
            KCHECK(bt_reply_authorization(&g_peer_addr, node, 1) == 8); // answered already
            KCHECK(peer_says("") == "send failed: no channel");
            KCHECK(g_authorized_accepted == 0xFFFF);
            snprintf(cmd, sizeof cmd, "send 0x%x fourth\n", authz_psm);
            KCHECK(write(g_peer_in, cmd, strlen(cmd)) == ssize_t(strlen(cmd)));
            KCHECK(next_authorization(&channel, &service) == node); // the same service node
            KCHECK(bt_reply_authorization(&g_peer_addr, node, 1) == 0);
            KCHECK(peer_says("") == "sent fourth");
            KCHECK(wait_for([] { return g_authorized_accepted != 0xFFFF; }));
            KCHECK(g_authorized_accepted == 0);
            KCHECK(wait_queued(0x900, 6));
            diziv_enter();
            KCHECK(l2cap_take(record(0x900), got, sizeof got) == 6 && !memcmp(got, "fourth", 6));
            KCHECK(l2cap_close(record(0x900)) == 0 && l2cap_close(record(0x800)) == 0);
            diziv_exit();

            // RFCOMM records: channel 1 connects and echoes; channel 5 is refused by the peer.
            KCHECK(bt_rfcomm_connect(5, 0x400, 1, 0, &g_peer_addr) == 0);
            diziv_enter();
            BtRequest* rf = record(0x400);
            KCHECK(rf && rf->state == 4 && rf->handle != 0);
            u16 h = rf->handle;
            diziv_exit();
            KCHECK(rfcomm_write(h, reinterpret_cast<const u8*>("ping"), 4) == 0);
            u32 avail = 0, n = 0;
            KCHECK(wait_for([&] { return rfcomm_available(h, &avail) == 0 && avail == 4; }));
            KCHECK(rfcomm_read(h, got, sizeof got, &n) == 0 && n == 4 && !memcmp(got, "ping", 4));
            KCHECK(rfcomm_close(record(0x400)) == 0 && record(0x400) == nullptr);
            KCHECK(bt_rfcomm_connect(5, 0x500, 5, 0, &g_peer_addr) == 0xcc01);
            KCHECK(record(0x500) == nullptr && btreq_count() == 0);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string said = peer.stop();
    EXPECT_NE(said.find("sent hello"), std::string::npos) << said;
    EXPECT_NE(said.find("send failed: no channel"), std::string::npos) << said;
}
