// mediakit: one call of the media layers on the simulated handset, for people and tests. The
// handset boots its kernel with the IP stack (loopback only) and a network peer thread that
// approves every endpoint; the call's result, its status and the virtual milliseconds it took
// are printed on stdout. A lookup runs mediakit-lookup, which boots the virtual machine too.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "kits/mediakit/oscl.h"
#include "ruda/ip/ip.h"
#include "ruda/port/errors/errors.h"
#include "ruda/omap/hostlink/net_tcp.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/net/media_sock.h"
#include "ruda/pvmedia/net/sock_server.h"
#include "tests/ip/ip_fixture.h"
#include "sim/devices/devices.h"
#include "tests/media/media_peer.h"
#include "tools/mediakit/file_mode.h"
#include "tools/mediakit/out_mode.h"
#include "tools/mediakit/run_result.h"

namespace {

constexpr const char* kUsage =
    "usage: mediakit os VERB [ARGS...]\n"
    "       mediakit file [--sd IMG | --volume ram|flash] SCRIPT   (mediakit file --help)\n"
    "       mediakit out audio|video ...   the media output components   (mediakit out --help)\n"
    "Runs one call of the media kit's operating-system layer on the simulated handset (virtual\n"
    "time) and prints its result, its status and the virtual milliseconds it took.\n"
    "  os sem-wait MS                  a timed wait on a semaphore nobody signals (status 31)\n"
    "  os sleep MS                     the calling thread sleeps\n"
    "  os ntp                          the NTP time of the handset's clock\n"
    "  os tcp-echo HOST PORT BYTES     through the socket server: connects, sends BYTES and\n"
    "                                  reads them back; for 127.0.0.1 the handset's own TCP\n"
    "                                  echo service listens on PORT\n"
    "  os udp-send HOST PORT BYTES     one datagram of BYTES through the media sockets\n"
    "  os lookup [--tap IFACE --dns ADDR] NAME\n"
    "                                  a host lookup through the network peer, the Java peer\n"
    "                                  on the handset's virtual machine, which asks the class\n"
    "                                  library's resolver; with --tap the handset's USB\n"
    "                                  Ethernet link is bridged to the host's TAP device IFACE\n"
    "                                  (made and addressed by the caller; the handset is\n"
    "                                  192.168.254.1) and ADDR is the link's name server\n"
    "  --help                          this text\n"
    "The handset's network is its loopback interface. Exit status 0 when the call succeeded,\n"
    "1 when it failed, 2 for bad arguments.\n";

constexpr u32 kMaxBytes = 64u << 20;

std::string g_verb;
std::string g_args[3];
u32 g_nargs;

void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out(const char* format, ...) {
    char line[512];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    sim::blocking_begin();
    ssize_t ignored = write(1, line, size_t(n < 0 ? 0 : n > 511 ? 511 : n));
    (void)ignored;
    sim::blocking_end();
}

u32 number(const std::string& s) {
    return u32(strtoul(s.c_str(), nullptr, 10));
}

// A decimal argument no larger than most; false for anything else.
bool is_number(const std::string& s, u64 most) {
    if (s.empty() || s.size() > 10) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return strtoull(s.c_str(), nullptr, 10) <= most;
}

u32 address_of(const std::string& s) {
    if (s == "localhost") return IP_LOOPBACK;
    u32 a = 0;
    return parse_dotted_quad(s.c_str(), u32(s.size()), &a) ? a : 0;
}

void report(const char* result, s32 status, u64 t0) {
    out("%s status %d elapsed %llums\n", result, status,
        static_cast<unsigned long long>(time_now_ms() - t0));
}

struct Done {
    volatile u32 of_kind[MSOCK_KINDS];
    MediaSockCompletion last[MSOCK_KINDS];
    Semaphore* sem;
};
Done g_done;

void on_done(MediaSockRequest*, u32 kind, const MediaSockCompletion& c) {
    g_done.last[kind] = c;
    g_done.of_kind[kind] = g_done.of_kind[kind] + 1;
    sem_signal_noyield(g_done.sem);
}

const MediaSockCompletion& wait_for(u32 kind, u32 count) {
    while (g_done.of_kind[kind] < count)
        sem_wait(g_done.sem);
    return g_done.last[kind];
}

s32 tcp_echo(u32 host, u32 port, u32 bytes, u64 t0) {
    if (host == IP_LOOPBACK) {
        char answer[80];
        net_tcp_serve(1, port, answer, sizeof answer);
    }
    g_done.sem = sem_create();
    MediaSockServer server{};
    if (media_sock_server_connect(&server) != 0) {
        report("no socket server", 1, t0);
        return 1;
    }
    MediaSockRequest c{};
    c.on_done = on_done;
    s32 e = media_sock_open(&c, &server, 6);
    if (e != 0) {
        report("no socket", e, t0);
        return 1;
    }
    media_sock_begin(&c, MSOCK_CONNECT, nullptr, 0, host, u16(port));
    const MediaSockCompletion& k = wait_for(MSOCK_CONNECT, 1);
    s32 status = 0;
    u32 got = 0;
    if (k.status != MSOCK_DONE) {
        char r[64];
        snprintf(r, sizeof r, "connect failed (%d)", k.status);
        report(r, k.error, t0);
        status = 1;
    } else {
        auto* sent = static_cast<u8*>(emalloc(bytes + 1));
        auto* back = static_cast<u8*>(emalloc(bytes + 1));
        if (!sent || is_error_ptr(sent) || !back || is_error_ptr(back)) {
            if (sent && !is_error_ptr(sent)) efree(sent);
            if (back && !is_error_ptr(back)) efree(back);
            report("no memory for the data", 1, t0);
            media_sock_close_request(&c);
            media_sock_server_close(&server);
            return 1;
        }
        for (u32 i = 0; i < bytes; i++)
            sent[i] = u8(i % 251);
        media_sock_begin(&c, MSOCK_SEND, sent, bytes);
        u32 receives = 0;
        while (got < bytes) {
            media_sock_begin(&c, MSOCK_RECV, back + got, bytes - got);
            const MediaSockCompletion& d = wait_for(MSOCK_RECV, ++receives);
            if (d.status != MSOCK_DONE || d.bytes == 0) {
                status = d.error ? d.error : 1;
                break;
            }
            got += d.bytes;
        }
        if (bytes > 0 && wait_for(MSOCK_SEND, 1).status != MSOCK_DONE)
            status = g_done.last[MSOCK_SEND].error;
        bool same = got == bytes && memcmp(sent, back, bytes) == 0;
        char r[96];
        snprintf(r, sizeof r, "echoed %u of %u bytes%s", got, bytes, same ? "" : " (different)");
        if (!same && status == 0) status = 1;
        report(r, status, t0);
        efree(sent);
        efree(back);
    }
    media_sock_close_request(&c);
    media_sock_server_close(&server);
    return status == 0 ? 0 : 1;
}

s32 udp_send(u32 host, u32 port, u32 bytes, u64 t0) {
    MediaSockStatus st;
    s32 n = -1;
    media_sock_create(&st, &n, 0, 17);
    if (!st.ok) {
        report("no socket", st.error, t0);
        return 1;
    }
    auto* data = static_cast<u8*>(emallocz(bytes + 1));
    if (!data || is_error_ptr(data)) {
        report("no memory for the data", 1, t0);
        MediaSockStatus closed;
        media_sock_close(&closed, n);
        return 1;
    }
    s32 count = 0;
    media_sock_sendto(&st, n, data, bytes, host, u16(port), &count);
    char r[64];
    snprintf(r, sizeof r, "sent %d bytes", count);
    report(r, st.ok ? 0 : st.error, t0);
    MediaSockStatus closed;
    media_sock_close(&closed, n);
    efree(data);
    return st.ok ? 0 : 1;
}

u64 g_host_seconds;

u32 run(u32) {
    sim::rtc_model_set_seconds(g_host_seconds); // the handset's clock starts at the host's
    iptest::boot();
    rtc_access_init();
    epoch_base_ticks = s64(rtc_get_seconds()) * s64(TICKS_PER_SECOND) - s64(ticks_now());
    mediatest::start_peer();
    KCHECK(media_thread_register_channels(thr_current(), nullptr, &mediatest::g_channel));
    u64 t0 = time_now_ms();
    char r[96];
    if (g_verb == "sem-wait") {
        OsclSem s{};
        oscl_sem_create(&s, 0);
        t0 = time_now_ms();
        s32 st = oscl_sem_timed_wait(&s, number(g_args[0]));
        report(st == OSCL_TIMED_OUT ? "timed out" : "signalled", st, t0);
        oscl_sem_close(&s);
        return st == OSCL_TIMED_OUT ? 0 : 1;
    }
    if (g_verb == "sleep") {
        u32 st = oscl_thread_sleep(number(g_args[0]));
        report("slept", s32(st), t0);
        return st == 0 ? 0 : 1;
    }
    if (g_verb == "ntp") {
        OsclNtpTime t = oscl_time_ntp();
        snprintf(r, sizeof r, "ntp %u.%08x", t.seconds, t.fraction);
        report(r, 0, t0);
        return 0;
    }
    if (g_verb == "tcp-echo")
        return u32(tcp_echo(address_of(g_args[0]), number(g_args[1]), number(g_args[2]), t0));
    if (g_verb == "udp-send")
        return u32(udp_send(address_of(g_args[0]), number(g_args[1]), number(g_args[2]), t0));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && !strcmp(argv[1], "file")) return mediakit_file_main(argc, argv);
    if (argc >= 2 && !strcmp(argv[1], "out")) return mediakit_out_main(argc, argv);
    if (argc >= 4 && !strcmp(argv[1], "os") && !strcmp(argv[2], "lookup")) {
        std::string tap;
        u32 dns = 0;
        int i = 3;
        for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
            if (!strcmp(argv[i], "--tap"))
                tap = argv[i + 1];
            else if (!strcmp(argv[i], "--dns") && address_of(argv[i + 1]))
                dns = address_of(argv[i + 1]);
            else
                break;
        }
        if (i + 1 != argc || tap.size() > 15 || tap.empty() != (dns == 0)) {
            fprintf(stderr, "mediakit: bad arguments: os lookup [--tap IFACE --dns ADDR] NAME\n%s",
                    kUsage);
            return 2;
        }
        // The lookup runs the virtual machine: an image of its own beside this one.
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string image = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
        image = image.substr(0, image.rfind('/') + 1) + "mediakit-lookup";
        std::string server = std::to_string(dns);
        if (tap.empty())
            execl(image.c_str(), image.c_str(), argv[i], static_cast<char*>(nullptr));
        else
            execl(image.c_str(), image.c_str(), argv[i], tap.c_str(), server.c_str(),
                  static_cast<char*>(nullptr));
        fprintf(stderr, "mediakit: cannot run %s\n", image.c_str());
        return 2;
    }
    struct Verb {
        const char* name;
        u32 args;
    } verbs[] = {{"sem-wait", 1}, {"sleep", 1}, {"ntp", 0}, {"tcp-echo", 3}, {"udp-send", 3}};
    if (argc < 3 || strcmp(argv[1], "os") != 0) {
        fputs(kUsage, stderr);
        return 2;
    }
    g_verb = argv[2];
    const Verb* v = nullptr;
    for (const Verb& x : verbs)
        if (g_verb == x.name) v = &x;
    if (!v || u32(argc - 3) != v->args) {
        fprintf(stderr, "mediakit: unknown verb or wrong arguments: os %s\n%s", g_verb.c_str(),
                kUsage);
        return 2;
    }
    for (u32 i = 0; i < v->args; i++)
        g_args[i] = argv[3 + i];
    g_nargs = v->args;
    if ((g_verb == "tcp-echo" || g_verb == "udp-send") && !address_of(g_args[0])) {
        fprintf(stderr, "mediakit: %s is not an address (dotted quad or localhost)\n",
                g_args[0].c_str());
        return 2;
    }
    // Milliseconds up to a day; ports up to 65535; at most 64 MiB of data.
    bool numbers_ok = true;
    if (g_verb == "sem-wait" || g_verb == "sleep") numbers_ok = is_number(g_args[0], 86400000);
    if (g_verb == "tcp-echo" || g_verb == "udp-send")
        numbers_ok = is_number(g_args[1], 65535) && is_number(g_args[2], kMaxBytes);
    if (!numbers_ok) {
        fprintf(stderr,
                "mediakit: bad number in: os %s (ms <= 86400000, port <= 65535, bytes <= %u)\n",
                g_verb.c_str(), kMaxBytes);
        return 2;
    }
    g_host_seconds = u64(time(nullptr));
    sim::testing::RunOptions options;
    options.timeout_s = 600;
    sim::testing::RunResult r = sim::testing::run_kernel([] { return run(0); }, options);
    return mediakit::finish_run(r, 1);
}
