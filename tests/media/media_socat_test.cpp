// The socket server against socat, Linux's TCP stack on the far side: a TCP echo peer on a TAP
// device in a network namespace of the test's own, reached over the USB Ethernet link. The
// server sends 1 MiB in the parts the socket takes while it receives the echo, and what comes
// back is what was sent.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ruda/arm/sched/group.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/net/sock_server.h"
#include "sim/devices/devices.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/ip/usb_link.h"
#include "tests/media/media_peer.h"
#include "tests/support/net_namespace.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;
using namespace mediatest;

namespace {

constexpr u32 kHost = 0xC0A8FE02;
constexpr u16 kPort = 7007;
constexpr u32 kBytes = 1u << 20;
std::string g_iface;
std::string g_socat_pid;
std::string g_pid_file; // where the kernel's process leaves socat's pid for this one

// socat inherits the simulator's blocked signals: only SIGKILL ends it.
void kill_socat(const std::string& pid) {
    if (!pid.empty() && pid != "0") system(("kill -9 " + pid + " 2>/dev/null").c_str());
}

void host(void*) {
    std::string error;
    HCHECK(nettest::usb_tap_up(g_iface, "ip addr add 192.168.254.2/30 dev " + g_iface, &error));
    // The echo peer: one connection, everything it reads written back through one pipe that
    // socat both writes and reads. Its blocks are 2048 bytes: a write larger than the room left
    // in the pipe blocks socat for good (it is the pipe's only reader), and the echo stops while
    // Linux still takes the handset's data.
    FILE* p = popen(("socat -b 2048 TCP-LISTEN:" + std::to_string(kPort) +
                     ",bind=192.168.254.2,reuseaddr PIPE >/dev/null 2>&1 & echo $!")
                        .c_str(),
                    "r");
    HCHECK(p);
    char pid[32] = {};
    HCHECK(fgets(pid, sizeof pid, p));
    pclose(p);
    g_socat_pid = std::to_string(atoi(pid));
    if (FILE* f = fopen(g_pid_file.c_str(), "w")) {
        fputs(g_socat_pid.c_str(), f);
        fclose(f);
    }
    // Until it listens.
    for (int i = 0; i < 100; i++) {
        if (system(("ss -ltn | grep -q ':" + std::to_string(kPort) + "'").c_str()) == 0) break;
        usleep(20000);
    }
    g_step = 1;
    // Ended here, in the kernel's process: it holds that process's output pipes open, so the
    // run would not end while it lives.
    if (!host_wait(2)) return;
    kill_socat(g_socat_pid);
    g_step = 3;
}

struct Done {
    volatile u32 of_kind[MSOCK_KINDS];
    u32 seen[MSOCK_KINDS];
    MediaSockCompletion last[MSOCK_KINDS];
    Semaphore* sem;
};
Done g_done;

void on_done(MediaSockRequest*, u32 kind, const MediaSockCompletion& c) {
    g_done.last[kind] = c;
    g_done.of_kind[kind] = g_done.of_kind[kind] + 1;
    sem_signal_noyield(g_done.sem);
}

u8 g_out[kBytes], g_in[kBytes];

} // namespace

TEST(MediaSocat, SocketServerEchoesOneMebibyteThroughLinux) {
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) GTEST_SKIP() << why;
    if (system("command -v socat >/dev/null") != 0)
        FAIL() << "no socat: ./handset setup installs it";
    g_iface = "hsm" + std::to_string(getpid() % 10000);
    g_pid_file = "/tmp/media_socat." + std::to_string(getpid());
    RunResult r = run_kernel(
        [] {
            EtherIf& e = nettest::boot_usb_ethernet(host);
            wait_until([&] { return e.up != 0 && e.service_thread != 0; }, 5000);
            wait_kernel(1);
            kprintf("MEDIA linux host ready\n");
            start_peer();
            KCHECK(media_thread_register_channels(thr_current(), nullptr, &g_channel));
            g_done.sem = sem_create();
            MediaSockServer server{};
            KCHECK(media_sock_server_connect(&server) == 0);
            MediaSockRequest c{};
            c.on_done = on_done;
            KCHECK(media_sock_open(&c, &server, 6) == 0);
            media_sock_begin(&c, MSOCK_CONNECT, nullptr, 0, kHost, kPort);
            while (g_done.of_kind[MSOCK_CONNECT] == 0) sem_wait(g_done.sem);
            kprintf("MEDIA connect %d %x\n", g_done.last[MSOCK_CONNECT].status,
                    g_done.last[MSOCK_CONNECT].error);
            KCHECK(g_done.last[MSOCK_CONNECT].status == MSOCK_DONE);
            KCHECK(asked(PEER_NET_CONNECT) == 1 && u32(g_log[0].arg2) == kHost && g_log[0].arg3 == kPort);
            for (u32 i = 0; i < kBytes; i++) g_out[i] = u8(i * 13 + (i >> 12));
            media_sock_begin(&c, MSOCK_SEND, g_out, kBytes);
            u32 got = 0, receives = 0;
            u64 t0 = ticks_now();
            media_sock_begin(&c, MSOCK_RECV, g_in, kBytes);
            while (got < kBytes) {
                while (g_done.of_kind[MSOCK_RECV] == receives) sem_wait(g_done.sem);
                receives++;
                const MediaSockCompletion& d = g_done.last[MSOCK_RECV];
                if (d.status != MSOCK_DONE || d.bytes == 0) fail("receive ended at %u: %d %x", got, d.status, d.error);
                got += d.bytes;
                if (got < kBytes) media_sock_begin(&c, MSOCK_RECV, g_in + got, kBytes - got);
            }
            while (g_done.of_kind[MSOCK_SEND] == 0) sem_wait(g_done.sem);
            KCHECK(g_done.last[MSOCK_SEND].status == MSOCK_DONE && g_done.last[MSOCK_SEND].bytes == kBytes);
            KCHECK(memcmp(g_in, g_out, kBytes) == 0);
            kprintf("MEDIA echoed %d bytes in %d receives, %d ms, %d server passes\n", got, receives,
                    u32((ticks_now() - t0) / TICKS_PER_MS), server.passes);
            KCHECK(receives > 1); // it came back in parts
            KCHECK(media_sock_close_request(&c) == 0);
            media_sock_server_close(&server);
            g_step = 2;
            wait_kernel(3);
            return 0;
        },
        [] {
            RunOptions o = wall();
            o.timeout_s = 560; // 25 s alone; a loaded machine slows the server's 10 ms passes
            return o;
        }());
    // Whatever became of the kernel's side, socat ends with this test.
    if (FILE* f = fopen(g_pid_file.c_str(), "r")) {
        char pid[32] = {};
        if (fgets(pid, sizeof pid, f)) kill_socat(std::to_string(atoi(pid)));
        fclose(f);
        remove(g_pid_file.c_str());
    }
    ASSERT_FALSE(r.timed_out) << r.output << r.errors;
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    size_t line = r.output.find("MEDIA echoed 1048576 bytes");
    ASSERT_NE(line, std::string::npos) << r.output;
    printf("%s", r.output.substr(line, r.output.find('\n', line) + 1 - line).c_str());
}
