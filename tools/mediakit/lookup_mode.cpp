// mediakit-lookup, run by mediakit for "os lookup": a media thread's host lookup through its
// network peer, the Java peer of the tests (tests/media/programs/MediaPeer) on the handset's
// virtual machine, whose lookups go through the class library's resolver. With --tap the handset's
// USB Ethernet link is bridged to that host TAP device and --dns names the interface's name server.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "native/stub_preamble.h"
#include "ruda/ip/ip.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/net/peer.h"
#include "ruda/pvmedia/net/sock_server.h"
#include "tests/ip/usb_link.h"
#include "tests/media/media_java_peer.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"
#include "tools/mediakit/run_result.h"

namespace {

std::string g_name, g_tap;
u32 g_dns;

struct Side {
    PeerChannel* network;
    s32 status;
    char text[20];
    volatile u32 done;
} g_side;

u32 media_body(u32) {
    KCHECK(media_thread_register_channels(thr_current(), nullptr, g_side.network));
    g_side.status = media_sock_host_request(g_name.c_str(), g_side.text);
    media_thread_unregister(thr_current());
    g_side.done = 1;
    return 0;
}

void host(void*) {
    std::string error;
    // The TAP device is the caller's, with its address: only its link comes up here.
    if (!nettest::usb_tap_up(g_tap, "", &error)) {
        fprintf(stderr, "mediakit: %s\n", error.c_str());
        g_step = -1;
        return;
    }
    g_step = 1;
}

u32 run(u32) {
    EtherIf* link = mediatest::boot_vm_beside_ip_stack(g_tap.empty() ? nullptr : host);
    if (link) link->base.dns1 = g_dns;
    ObjHandle* peer = mediatest::open_media_peer();
    g_side = {};
    g_side.network = mediatest::peer_channel(peer, "network");
    u64 t0 = time_now_ms();
    kt::spawn(media_body, 0, 16);
    KCHECK(vm_callStaticMethod(nullptr, peer, "serveNetwork", "(I)I", 1) == 1);
    while (!g_side.done)
        sleep_ticks(TICKS_PER_MS);
    char line[400];
    int n = snprintf(line, sizeof line, "%s %s status %d elapsed %llums\n", g_name.c_str(),
                     g_side.status == 0 ? g_side.text : "not found", g_side.status,
                     static_cast<unsigned long long>(time_now_ms() - t0));
    sim::blocking_begin();
    ssize_t ignored = write(1, line, size_t(n < 0 ? 0 : n));
    (void)ignored;
    sim::blocking_end();
    return g_side.status == 0 ? 0 : 1;
}

} // namespace

// mediakit-lookup NAME [IFACE ADDRESS]: as mediakit checked them.
int main(int argc, char** argv) {
    const char* usage = "usage: mediakit-lookup NAME [IFACE DNS-ADDRESS]: what mediakit os lookup\n"
                        "runs (see mediakit --help); DNS-ADDRESS is the server's address as a\n"
                        "decimal number\n";
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(usage, stdout);
        return 0;
    }
    if (argc != 2 && argc != 4) {
        fputs(usage, stderr);
        return 2;
    }
    g_name = argv[1];
    g_tap = argc == 4 ? argv[2] : "";
    g_dns = argc == 4 ? u32(strtoul(argv[3], nullptr, 10)) : 0;
    const std::string& tap = g_tap;
    sim::testing::RunOptions options;
    options.timeout_s = 120;
    options.virtual_time = tap.empty(); // a real server answers in real time
    sim::testing::RunResult r = sim::testing::run_kernel([] { return run(0); }, options);
    return mediakit::finish_run(r, 1);
}
