// The OBEX servers over Bluetooth against an independent remote host: a Python program behind
// the chip model's tcp:PORT bridge (the Bluetooth tests' L2CAP and SDP host with an RFCOMM
// initiator and the OBEX client of obex_client_peer.py). It pages the handset, finds the three
// services in its SDP records, runs Folder Browsing (authenticated and authorized) and Object
// Push over their RFCOMM channels, and lists and fetches with obexftp through a bridge; what
// it put is read back from the flash volume, and a DLC that goes takes its client with it. Then
// the other way: the handset finds the peer's Object Push service and pushes a file to it.
#include <fcntl.h>
#include <gtest/gtest.h>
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
#include "bluetooth/obex/obex_push_client.h"
#include "bluetooth/obex/obex_rfcomm.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/crash/panic.h"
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

constexpr u32 kUser = 1;
std::string g_image;
int g_peer_port;
int g_peer_in = -1;
FILE* g_peer_out;
std::string g_pending;
BtAddr g_peer_addr;
volatile u32 g_authorizations, g_pins;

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
    KCHECK(btstack_local_info()->ready && bt_connectable() == 2);
    KCHECK(bt_init_system() == 0);
}

// Java's part on queue 0: the PIN when the peer's link is authenticated, and the grant of the
// authorizations that File Transfer's channel asks for.
u32 answer_link_requests(u32 queue) {
    for (;;) {
        BtEvent e;
        if (bt_evq_get(s32(queue), &e) != 1) return 0;
        if (e.d) efree(word_ptr<void>(e.d));
        if (e.code == 3) {
            g_pins++;
            bt_reply_pin(&g_peer_addr, reinterpret_cast<const u8*>("0000"), 4);
        } else if (e.code == BT_EV_AUTHORIZE) {
            g_authorizations++;
            bt_reply_authorization(&g_peer_addr, s32(e.c), 1);
        }
    }
}

// The peer's next output line, read without blocking the simulated processor.
std::string peer_line() {
    for (int spins = 0; spins < 24000; spins++) {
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

// Sends a command; the lines the peer printed up to the one that starts with done.
std::vector<std::string> peer_run(const std::string& command, const char* done) {
    std::string c = command + "\n";
    KCHECK(write(g_peer_in, c.data(), c.size()) == ssize_t(c.size()));
    std::vector<std::string> lines;
    for (;;) {
        std::string l = peer_line();
        if (l.empty()) fail("the peer ended or went quiet after %s", command.c_str());
        lines.push_back(l);
        if (l.rfind("FAIL", 0) == 0) fail("%s: %s", command.c_str(), l.c_str());
        if (l.rfind(done, 0) == 0) return lines;
    }
}

bool has(const std::vector<std::string>& lines, const std::string& want) {
    for (const std::string& l : lines)
        if (l == want) return true;
    return false;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

std::string payload() {
    std::string s(100 * 1024, '\0');
    for (u32 i = 0; i < s.size(); i++)
        s[i] = char((i * 13 + i / 241) & 0xFF);
    return s;
}

template <typename F> bool wait_for(F f, int ms = 20000) {
    for (int i = 0; i < ms / 10; i++) {
        lock_acquire(&obex_service_lock);
        bool done = f();
        lock_release(&obex_service_lock);
        if (done) return true;
        sleep_ticks(ticks_from_ms(10));
    }
    return false;
}

struct Peer {
    pid_t pid = 0;
    char log_name[64] = "/tmp/obex_bt_peer_XXXXXX";

    bool start() {
        int lfd = mkstemp(log_name);
        if (lfd < 0) return false;
        close(lfd);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        std::string script = std::string(SOURCE_DIR) + "/tests/obex/bt_obex_peer.py";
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
        g_peer_out = fdopen(out[0], "r");
        char line[128];
        if (!fgets(line, sizeof line, g_peer_out) || sscanf(line, "port %d", &g_peer_port) != 1)
            return false;
        fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
        g_pending.clear();
        return true;
    }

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
    o.timeout_s = 300;
    return o;
}

} // namespace

TEST(ObexBluetooth, ServersOverRfcommAgainstAPythonRemoteHost) {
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
            s32 q0 = bt_evq_create();
            KCHECK(q0 == 0);
            kt::spawn(answer_link_requests, u32(q0), 10);

            KCHECK(obex_start() == 0);
            obex_flash_roots_prepare();
            ObexServer* push = obex_push_server_create(OBEX_TRANSPORT_BT, 0);
            ObexServer* ft = obex_ft_server_create(OBEX_TRANSPORT_BT, 0);
            ObexServer* sync = obex_sync_server_create(OBEX_TRANSPORT_BT, 0);
            KCHECK(push && ft && sync);
            u32 op_ch = push->channel, ft_ch = ft->channel, sync_ch = sync->channel;
            KCHECK(op_ch >= 1 && op_ch <= 30 && ft_ch >= 1 && ft_ch <= 30 && sync_ch >= 1 &&
                   sync_ch <= 30 && op_ch != ft_ch && ft_ch != sync_ch && op_ch != sync_ch);

            // The peer pages the handset, then reads the three records back.
            KCHECK(bt_set_modes(1, -1) == 0); // connectable
            std::string paged;
            for (int i = 0; i < 200 && paged != "ok"; i++) {
                paged = sim::control_command("bt remote connect 00:11:22:33:44:55");
                if (paged != "ok") sleep_ticks(ticks_from_ms(10)); // until page scan is on
            }
            KCHECK(paged == "ok");
            char want[128];
            std::vector<std::string> got = peer_run("find 0x1105", "find done");
            snprintf(want, sizeof want,
                     "record 0x1105 channel %u name OBEX Object Push obex yes extra ff", op_ch);
            if (!has(got, want) || !has(got, "find done 1")) fail("%s", joined(got).c_str());
            got = peer_run("find 0x1106", "find done");
            snprintf(want, sizeof want,
                     "record 0x1106 channel %u name OBEX File Transfer obex yes extra -", ft_ch);
            if (!has(got, want) || !has(got, "find done 1")) fail("%s", joined(got).c_str());
            got = peer_run("find 0x1104", "find done");
            snprintf(want, sizeof want,
                     "record 0x1104 channel %u name IrMC Synchronization obex yes extra 0103",
                     sync_ch);
            if (!has(got, want) || !has(got, "find done 1")) fail("%s", joined(got).c_str());

            // File Transfer: its channel asks for authentication and Java's authorization.
            got = peer_run("ft " + std::to_string(ft_ch), "ft done");
            KCHECK(g_authorizations == 1 && g_pins == 1);
            KCHECK(has(got, "ok bt put of 100 KB in several packets"));
            KCHECK(get(kUser, "/service/ft/bt.bin") == payload());
            // Object Push asks for nothing more.
            got = peer_run("push " + std::to_string(op_ch), "push done");
            KCHECK(g_authorizations == 1);
            KCHECK(get(kUser, "/service/op/air.vcf") ==
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Air;Peer\r\nTEL:+15550199\r\nEND:VCARD\r\n");
            KCHECK(wait_for([=] { return ft->first_client && push->first_client; }));
            // The push client's device is named as the peer's host calls itself; a USB-style
            // question of a cookie that names no client has no name.
            char name[256];
            lock_acquire(&obex_service_lock);
            u32 push_cookie = obex_cookie(push, word_ptr<ObexClient>(push->first_client));
            lock_release(&obex_service_lock);
            KCHECK(obex_client_name(push_cookie, name, sizeof name) == 0);
            if (std::string(name) != "Peer") fail("client name %s", name);
            KCHECK(obex_client_name(push_cookie + 1, name, sizeof name) == -1);

            // obexftp over its own DLC to the same server: the listing and a fetch.
            got = peer_run("obexftp " + std::to_string(ft_ch) + " -l /", "obexftp exit");
            // (Its exit status is not its verdict: it reports 255 after a clean disconnect.)
            if (!has(got, "obexftp:   <file name=\"bt.bin\" size=\"102400\"/>"))
                fail("%s", joined(got).c_str());
            got = peer_run("obexftp " + std::to_string(ft_ch) + " -g bt.bin", "obexftp exit");
            if (!has(got, "fetched bt.bin same")) fail("%s", joined(got).c_str());

            // The File Transfer DLC goes: its client goes with it; Object Push's stays.
            got = peer_run("close " + std::to_string(ft_ch), "closed");
            KCHECK(wait_for([=] { return ft->first_client == 0; }));
            KCHECK(wait_for([=] {
                auto* c = word_ptr<ObexClient>(push->first_client);
                return c && !c->next && c->state == OBEX_CLIENT_CONNECTED;
            }));
            KCHECK(obex_rfcomm_stats()->notes_dropped == 0 &&
                   obex_rfcomm_stats()->send_timeouts == 0);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string said = peer.stop();
    for (const char* bad : {"wrong", "bad frame", "beyond the credits", "no credit-based", "FAIL"})
        EXPECT_EQ(said.find(bad), std::string::npos) << bad << "\n" << said;
}

namespace {

std::string hex(const std::string& s) {
    std::string out;
    char t[3];
    for (unsigned char ch : s) {
        snprintf(t, sizeof t, "%02x", ch);
        out += t;
    }
    return out;
}

} // namespace

// The outgoing Object Push session: the link to the peer's service found in its records, the
// OBEX Connect, a Put in several packets with progress and its end on the operation queue with
// the endpoint, and the Disconnect that removes the client. An address text that is none and an
// empty one fail at once.
TEST(ObexBluetooth, PushToAPythonObjectPushServer) {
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
            s32 q0 = bt_evq_create();
            kt::spawn(answer_link_requests, u32(q0), 10);
            KCHECK(obex_start() == 0);
            obex_flash_roots_prepare();
            ObexServer* push = obex_push_server_create(OBEX_TRANSPORT_BT, 0);
            KCHECK(push != nullptr);
            std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Handset;Out\r\nNOTE:";
            while (card.size() < 2900)
                card += char('a' + card.size() % 26);
            card += "\r\nEND:VCARD\r\n";
            KCHECK(!is_error(put(kUser, "/service/op/out.vcf", card)));

            s32 q = obex_evq_create();
            KCHECK(q >= 0);
            KCHECK(obex_client_connect(q, OBEX_KIND_PUSH, OBEX_TRANSPORT_BT, "") == -1);
            KCHECK(obex_client_connect(q, OBEX_KIND_PUSH, OBEX_TRANSPORT_BT, "00112233zz55") == -1);
            KCHECK(push->first_client == 0);
            s32 cookie = obex_client_connect(q, OBEX_KIND_PUSH, OBEX_TRANSPORT_BT, "001122334455");
            KCHECK(cookie > 0 && u32(cookie) >> 16 == push->id);
            lock_acquire(&obex_service_lock);
            ObexClient* c = obex_client_by_cookie(u32(cookie), nullptr);
            KCHECK(c && c->state == OBEX_CLIENT_CONNECTED && c->service != 0);
            c->op_queue = q;
            c->endpoint = 0x1234;
            lock_release(&obex_service_lock);
            KCHECK(obex_push_put(u32(cookie), "/service/op/out.vcf", "out.vcf", "text/x-vcard") ==
                   0);
            KCHECK(obex_push_put(u32(cookie), "/service/op/out.vcf", "again.vcf", nullptr) ==
                   OBEX_FAILED); // one operation at a time
            u32 progress = 0, last = 0;
            for (;;) {
                BtEvent e;
                KCHECK(obex_evq_get(q, &e) == 1);
                KCHECK(e.a == u32(cookie) && e.b == 0x1234);
                if (e.code == 0x20009) {
                    KCHECK(e.c > last && e.c <= card.size());
                    last = e.c;
                    progress++;
                    continue;
                }
                KCHECK(e.code == 0x20006 && e.c == 1);
                break;
            }
            KCHECK(progress >= 2 && last == card.size());
            std::string pushed;
            while (pushed.rfind("pushed ", 0) != 0) {
                pushed = peer_line();
                if (pushed.empty()) fail("the peer said nothing of the push");
            }
            std::string want =
                "pushed out.vcf text/x-vcard " + std::to_string(card.size()) + " " + hex(card);
            if (pushed != want) fail("%s", pushed.c_str());
            lock_acquire(&obex_service_lock);
            KCHECK(c->endpoint == 0 && c->state == OBEX_CLIENT_CONNECTED);
            lock_release(&obex_service_lock);

            KCHECK(obex_client_disconnect(u32(cookie), 0) == 0);
            KCHECK(push->first_client == 0);
            KCHECK(peer_line() == "obex disconnect");
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string said = peer.stop();
    for (const char* bad : {"wrong", "bad frame", "beyond the credits", "FAIL"})
        EXPECT_EQ(said.find(bad), std::string::npos) << bad << "\n" << said;
}
