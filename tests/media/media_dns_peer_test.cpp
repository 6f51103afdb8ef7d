// Host lookups of a media thread through its Java peer (tests/media/programs/MediaPeer), whose
// lookups go through the class library's resolver and the kernel's UDP, against dnsmasq on the
// host's side of the USB Ethernet link, in a network namespace of the test's own: the addresses
// the media thread reads back are the records dnsmasq was given (at most four kept of six), a
// name dnsmasq does not know fails, and the socket server's host-name request formats the first
// address.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sched/group.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/net/media_sock.h"
#include "ruda/pvmedia/net/peer.h"
#include "ruda/pvmedia/net/sock_server.h"
#include "sim/devices/devices.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/ip/usb_link.h"
#include "tests/media/media_java_peer.h"
#include "tests/support/net_namespace.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;

namespace {

constexpr u32 kServer = 0xC0A8FE02; // the host's end of the link, where dnsmasq listens
std::string g_iface, g_work, g_pid_file;

// What dnsmasq answers: one name with one address, one with six.
const char* const kRecords[] = {"one.test,10.1.2.3", "six.test,10.0.0.1", "six.test,10.0.0.2",
                                "six.test,10.0.0.3", "six.test,10.0.0.4", "six.test,10.0.0.5",
                                "six.test,10.0.0.6"};

void host(void*) {
    std::string error;
    HCHECK(nettest::usb_tap_up(g_iface, "ip addr add 192.168.254.2/24 dev " + g_iface, &error));
    std::string conf = g_work + "/dnsmasq.conf"; // empty: only the options below
    if (FILE* f = fopen(conf.c_str(), "w")) fclose(f);
    std::string cmd =
        "dnsmasq --keep-in-foreground --conf-file=" + conf +
        " --no-resolv --no-hosts --user=root --group= --pid-file= --bind-interfaces"
        " --listen-address=192.168.254.2 --local=/test/ --log-queries --log-facility=" +
        g_work + "/dnsmasq.log";
    for (const char* r : kRecords)
        cmd += std::string(" --host-record=") + r;
    // dnsmasq inherits the simulator's blocked signals: only SIGKILL ends it.
    FILE* p = popen((cmd + " >/dev/null 2>&1 & echo $!").c_str(), "r");
    HCHECK(p);
    char pid[32] = {};
    HCHECK(fgets(pid, sizeof pid, p));
    pclose(p);
    if (FILE* f = fopen(g_pid_file.c_str(), "w")) {
        fputs(pid, f);
        fclose(f);
    }
    for (int i = 0; i < 100; i++) {
        if (system("ss -lun | grep -q '192.168.254.2:53 '") == 0) break;
        usleep(20000);
    }
    g_step = 1;
    if (!host_wait(2)) return;
    nettest::kill_pids_in(g_pid_file);
    g_step = 3;
}

struct Lookup {
    const char* name;
    u32 status, count, addresses[MEDIA_HOST_ADDRESSES];
};

struct MediaSide {
    PeerChannel* network;
    Lookup lookups[3] = {{"one.test"}, {"six.test"}, {"none.test"}};
    s32 request_status;
    char request_text[20];
    volatile u32 done;
} g_side;

u32 media_body(u32) {
    MediaSide& m = g_side;
    KCHECK(media_thread_register_channels(thr_current(), nullptr, m.network));
    for (Lookup& l : m.lookups) {
        l.status = media_net_peer_call(PEER_NET_LOOKUP, 0, 0, 0, l.name);
        MediaThreadEntry* e = media_thread_current();
        if (l.status != 0 || strcmp(e->host_name, l.name) != 0) continue;
        l.count = e->address_count;
        memcpy(l.addresses, e->addresses, sizeof l.addresses);
    }
    m.request_status = media_sock_host_request("one.test", m.request_text);
    media_thread_unregister(thr_current());
    m.done = 1;
    return 0;
}

TEST(MediaDnsPeer, LookupsGoThroughTheResolverToDnsmasq) {
    if (std::string why = nettest::tun_namespace_missing(); !why.empty()) GTEST_SKIP() << why;
    if (system("command -v dnsmasq >/dev/null") != 0)
        FAIL() << "no dnsmasq: ./handset setup installs it (dnsmasq-base)";
    char work[] = "/tmp/media-dns-XXXXXX";
    ASSERT_TRUE(mkdtemp(work));
    g_work = work;
    g_iface = "hsq" + std::to_string(getpid() % 10000);
    g_pid_file = g_work + "/dnsmasq.pid";
    RunResult r = run_kernel(
        [] {
            EtherIf& e = *mediatest::boot_vm_beside_ip_stack(host);
            e.base.dns1 = kServer; // as PPP or a program sets the interface's name server
            ObjHandle* peer = mediatest::open_media_peer();
            g_side = {};
            g_side.network = mediatest::peer_channel(peer, "network");
            kt::spawn(media_body, 0, 16);
            // This thread is the Java peer: three lookups and the socket server's one.
            KCHECK(vm_callStaticMethod(nullptr, peer, "serveNetwork", "(I)I", 4) == 4);
            while (!g_side.done)
                sleep_ticks(TICKS_PER_MS);
            const MediaSide& m = g_side;
            const Lookup &one = m.lookups[0], &six = m.lookups[1], &none = m.lookups[2];
            if (one.status != 0 || one.count != 1 || one.addresses[0] != 0x0A010203u)
                fail("one.test: status %x, %u addresses, %x", one.status, one.count,
                     one.addresses[0]);
            // dnsmasq gives the six in an order of its own: four of them kept, none twice.
            u32 seen = 0;
            for (u32 i = 0; i < six.count; i++)
                if (six.addresses[i] - 0x0A000001u < 6)
                    seen |= 1u << (six.addresses[i] - 0x0A000001u);
            if (six.status != 0 || six.count != 4 || __builtin_popcount(seen) != 4)
                fail("six.test: status %x, %u addresses", six.status, six.count);
            if (none.status != PEER_E_NO_ROUTE) fail("none.test: status %x", none.status);
            if (m.request_status != 0 || strcmp(m.request_text, "10.1.2.3") != 0)
                fail("host-name request: %d %s", m.request_status, m.request_text);
            g_step = 2;
            wait_kernel(3);
            return 0;
        },
        [] {
            RunOptions o = wall();
            o.timeout_s = 240;
            return o;
        }());
    nettest::kill_pids_in(g_pid_file); // whatever became of the kernel's side
    const std::string log = nettest::read_text(g_work + "/dnsmasq.log");
    system(("rm -rf " + g_work).c_str());
    ASSERT_FALSE(r.timed_out) << r.output << r.errors;
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << log;
    // dnsmasq itself was asked, once for each name the resolver did not keep.
    for (const char* name : {"one.test", "six.test", "none.test"})
        EXPECT_NE(log.find(std::string("query[A] ") + name), std::string::npos) << name << "\n"
                                                                                << log;
}

} // namespace
