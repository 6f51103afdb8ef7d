// Name resolution against a real resolver: dnsmasq serves names on 127.0.0.1 in the test's own
// network namespace, and the device resolver here asks it through the C library's resolver on
// a notification thread of its own, one question at a time (busy while one is out).
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/engine/framework/net/nq_dns.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "tests/browser/event_fixture.h"

namespace {

constexpr int kPort = 53;
pid_t g_dnsmasq;
std::string g_dir; // the hosts file and dnsmasq's log

// The device layer's notification thread and the suite's threads meet at the query list's
// lock; on the host the suite's monitors count on one thread, so every entry into the query
// list takes this lock as well.
std::mutex g_serial;
std::vector<std::thread> g_threads;
int32_t g_next_handle = 100;
bool g_busy;
std::vector<std::string> g_asked;

struct Done {
    DnsQuery* query;
    bool success;
    std::vector<uint32_t> addresses;
};
std::vector<Done> g_done;

void record(DnsQuery* query, bool success) {
    g_done.push_back({query, success, {query->fAddrs, query->fAddrs + query->fNumAddrs}});
}

// The A records of the name from the resolver on 127.0.0.1; -1 for NXDOMAIN or failure.
int lookup(const std::string& name, std::vector<uint32_t>* out) {
    struct __res_state state {};
    if (res_ninit(&state) != 0) return -1;
    state.nscount = 1;
    state.nsaddr_list[0].sin_family = AF_INET;
    state.nsaddr_list[0].sin_port = htons(kPort);
    state.nsaddr_list[0].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    state.options &= ~(RES_DNSRCH | RES_DEFNAMES);
    unsigned char answer[1024];
    int n = res_nquery(&state, name.c_str(), ns_c_in, ns_t_a, answer, sizeof answer);
    res_nclose(&state);
    if (n < 0) return -1;
    ns_msg msg;
    if (ns_initparse(answer, n, &msg) != 0) return -1;
    for (int i = 0; i < ns_msg_count(msg, ns_s_an); i++) {
        ns_rr rr;
        if (ns_parserr(&msg, ns_s_an, i, &rr) == 0 && ns_rr_type(rr) == ns_t_a &&
            ns_rr_rdlen(rr) == 4) {
            const unsigned char* d = ns_rr_rdata(rr);
            out->push_back(uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 |
                           d[3]);
        }
    }
    return int(out->size());
}

void start(DnsQuery* q, const char* name, uint8_t room) {
    *q = DnsQuery{};
    q->fHostname = name;
    q->fCallback = record;
    q->fNumAddrs = room;
    std::lock_guard<std::mutex> hold(g_serial);
    DnsQueryStart(q);
}

void join_all() {
    // Each answer may start the next waiting query, which makes a thread of its own.
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> hold(g_serial);
            threads.swap(g_threads);
        }
        if (threads.empty()) return;
        for (std::thread& t : threads)
            t.join();
    }
}

bool run(const char* command) {
    return system(command) == 0;
}

class DnsPeer : public EventSuite {
  protected:
    static void SetUpTestSuite() {
        if (!getenv("DNS_PEER_NAMESPACE")) return; // not in a namespace of the test's own
        g_dir = testing::TempDir() + "dns_peer." + std::to_string(getpid());
        const std::string& dir = g_dir;
        std::string hosts = dir + "/hosts";
        if (!run(("mkdir -p " + dir).c_str()) || !run("ip link set lo up")) return;
        FILE* f = fopen(hosts.c_str(), "w");
        if (!f) return;
        fputs("10.1.0.1 three.peer.test\n10.1.0.2 three.peer.test\n10.1.0.3 three.peer.test\n"
              "10.2.0.1 one.peer.test\n",
              f);
        fclose(f);
        g_dnsmasq = fork();
        if (g_dnsmasq == 0) {
            // In the foreground without a change of user (the namespace maps only ours); its
            // log goes to a file beside the hosts.
            std::string addn = "--addn-hosts=" + hosts;
            std::string log = dir + "/dnsmasq.log";
            if (FILE* out = freopen(log.c_str(), "w", stderr)) (void)out;
            execlp("dnsmasq", "dnsmasq", "--no-daemon", "--no-resolv", "--no-hosts",
                   "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53",
                   "--local=/peer.test/", addn.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ready when it answers; a dnsmasq that ended gives up at once.
        for (int i = 0; i < 500; i++) {
            std::vector<uint32_t> a;
            if (lookup("one.peer.test", &a) == 1) return;
            int status;
            if (waitpid(g_dnsmasq, &status, WNOHANG) == g_dnsmasq) break;
            usleep(10000);
        }
        kill(g_dnsmasq, SIGTERM);
        waitpid(g_dnsmasq, nullptr, 0);
        g_dnsmasq = 0;
    }
    static void TearDownTestSuite() {
        if (g_dnsmasq > 0) {
            kill(g_dnsmasq, SIGTERM);
            waitpid(g_dnsmasq, nullptr, 0);
        }
        if (!g_dir.empty()) run(("rm -rf " + g_dir).c_str());
    }
    void SetUp() override {
        EventSuite::SetUp();
        if (g_dnsmasq <= 0)
            GTEST_SKIP() << "dnsmasq does not serve names here (it runs in a network namespace "
                            "of the test's own: in_net_namespace.sh)";
        g_done.clear();
        g_asked.clear();
        g_busy = false;
    }
};

TEST_F(DnsPeer, AnswersOfTheResolverCompleteTheirQueries) {
    DnsQuery all, one, missing, dotted;
    start(&all, "three.peer.test", 8);
    join_all();
    start(&one, "three.peer.test", 1);
    join_all();
    start(&missing, "nobody.peer.test", 4);
    join_all();
    start(&dotted, "10.9.8.7", 2); // at once, no question asked
    ASSERT_EQ(g_done.size(), 4u);
    EXPECT_TRUE(g_done[0].query == &all && g_done[0].success);
    std::vector<uint32_t> three = g_done[0].addresses;
    std::sort(three.begin(), three.end());
    EXPECT_EQ(three, (std::vector<uint32_t>{0x0A010001, 0x0A010002, 0x0A010003}));
    EXPECT_TRUE(g_done[1].query == &one && g_done[1].success);
    ASSERT_EQ(g_done[1].addresses.size(), 1u);
    EXPECT_EQ(g_done[1].addresses[0] >> 8, 0x0A0100u);
    EXPECT_TRUE(g_done[2].query == &missing && !g_done[2].success);
    EXPECT_TRUE(g_done[3].query == &dotted && g_done[3].success);
    EXPECT_EQ(g_done[3].addresses, (std::vector<uint32_t>{0x0A090807}));
    EXPECT_EQ(g_asked,
              (std::vector<std::string>{"three.peer.test", "three.peer.test", "nobody.peer.test"}));
    EXPECT_EQ(DnsPendingCount(), 0);
}

TEST_F(DnsPeer, AQueryRefusedAsBusyIsAskedWhenAnotherCompletes) {
    DnsQuery first, second;
    {
        std::lock_guard<std::mutex> hold(g_serial); // both start before any answer
        first = DnsQuery{};
        first.fHostname = "one.peer.test";
        first.fCallback = record;
        first.fNumAddrs = 2;
        DnsQueryStart(&first);
        second = DnsQuery{};
        second.fHostname = "three.peer.test";
        second.fCallback = record;
        second.fNumAddrs = 2;
        DnsQueryStart(&second); // busy: waits
        EXPECT_EQ(second.fState, 0);
        EXPECT_EQ(DnsPendingCount(), 2);
    }
    join_all();
    ASSERT_EQ(g_done.size(), 2u);
    EXPECT_TRUE(g_done[0].query == &first && g_done[0].success);
    EXPECT_EQ(g_done[0].addresses, (std::vector<uint32_t>{0x0A020001}));
    EXPECT_TRUE(g_done[1].query == &second && g_done[1].success);
    EXPECT_EQ(g_done[1].addresses.size(), 2u);
    // Asked twice for the second name: refused as busy, then asked again.
    EXPECT_EQ(g_asked,
              (std::vector<std::string>{"one.peer.test", "three.peer.test", "three.peer.test"}));
}

TEST_F(DnsPeer, AnAnswerAfterACancelIsDropped) {
    DnsQuery q;
    {
        std::lock_guard<std::mutex> hold(g_serial);
        q = DnsQuery{};
        q.fHostname = "three.peer.test";
        q.fCallback = record;
        q.fNumAddrs = 3;
        DnsQueryStart(&q);
        DnsQueryCancel(&q); // the answer is still on its way
    }
    join_all();
    EXPECT_TRUE(g_done.empty());
    EXPECT_EQ(DnsPendingCount(), 0);
}

} // namespace

// The device resolver: one question at a time, asked on a thread of its own whose answer comes
// back through DnsResult.
uint8_t DevDnsGetAddressesByName(const char* name, int32_t, int32_t* id, uint32_t*, uint8_t*) {
    g_asked.push_back(name);
    if (g_busy) return 1;
    g_busy = true;
    int32_t handle = g_next_handle++;
    *id = handle;
    std::string host = name;
    g_threads.emplace_back([host, handle] {
        std::vector<uint32_t> found;
        int n = lookup(host, &found);
        std::lock_guard<std::mutex> hold(g_serial);
        g_busy = false;
        DnsResult(uint32_t(handle), found.data(), n < 0 ? 0 : uint32_t(n));
    });
    return 2;
}

void DevDnsCancelResolve(int32_t) {
    // The question stays out; its answer finds no query.
}
