// The WAP stack's bottom against a real gateway: kannel's bearerbox and wapbox on 127.0.0.1
// (in the test's own network namespace) with a Python origin serving a WML deck. A
// connectionless Get goes out through a connectionless stack on local port 8502 and the IP
// adapter's device channel; the gateway's Reply comes back through the adapter to the stack:
// same transaction id, status 200, the deck compiled to WMLC by the gateway.
#include "tests/browser/wapstack/wap_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "browser/engine/framework/wapstack/wdp/wap_cl_layers.h"

namespace {

pid_t spawn(const std::vector<std::string>& argv, const std::string& out) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* f = freopen(out.c_str(), "w", stdout);
        (void)f;
        dup2(1, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits (a bounded number of tries) until something listens on the TCP port of 127.0.0.1.
bool listening(uint16_t port) {
    for (int32_t i = 0; i < 100; i++) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (ok) return true;
        usleep(100 * 1000);
    }
    return false;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

class KannelPeer : public WapStack {
  protected:
    void SetUp() override {
        for (const char* tool : {"/usr/sbin/bearerbox", "/usr/sbin/wapbox", "/usr/bin/python3"})
            if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " missing: ./handset setup installs it";
        if (system("ip link set lo up 2>/dev/null") != 0) GTEST_SKIP() << "no loopback of our own";
        char dir[] = "/tmp/wap-kannel-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        dir_ = dir;
        std::ofstream(dir_ + "/kannel.conf")
            << "group = core\nadmin-port = 13000\nadmin-password = secret\nwapbox-port = 13002\n"
               "wdp-interface-name = \"127.0.0.1\"\nbox-allow-ip = \"127.0.0.1\"\n"
               "log-file = \"" << dir_ << "/bearerbox.log\"\nlog-level = 1\n\n"
               "group = wapbox\nbearerbox-host = \"127.0.0.1\"\nlog-file = \"" << dir_
            << "/wapbox.log\"\nlog-level = 1\nsyslog-level = none\n";
        std::ofstream(dir_ + "/deck.wml")
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
               "\"http://www.wapforum.org/DTD/wml_1.1.xml\">\n"
               "<wml><card id=\"a\" title=\"Peer\"><p>Hello from the origin</p></card></wml>\n";
        std::ofstream(dir_ + "/origin.py")
            << "import http.server, os, sys\n"
               "class H(http.server.SimpleHTTPRequestHandler):\n"
               "    extensions_map = {'.wml': 'text/vnd.wap.wml', '': 'application/octet-stream'}\n"
               "    def log_message(self, *a): pass\n"
               "os.chdir(sys.argv[2])\n"
               "http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), H).serve_forever()\n";
        origin_ = spawn({"/usr/bin/python3", dir_ + "/origin.py", "8080", dir_}, dir_ + "/origin.out");
        bearerbox_ = spawn({"/usr/sbin/bearerbox", dir_ + "/kannel.conf"}, dir_ + "/bb.out");
        WapStack::SetUp();
        // The wapbox connects once, so the bearerbox must listen for it first.
        ASSERT_TRUE(listening(13002)) << "the bearerbox does not listen for the wapbox";
        ASSERT_TRUE(listening(8080)) << "the origin does not listen";
        wapbox_ = spawn({"/usr/sbin/wapbox", dir_ + "/kannel.conf"}, dir_ + "/wb.out");
    }
    void TearDown() override {
        if (dir_.empty()) return;
        WapStack::TearDown();
        stop(wapbox_);
        stop(bearerbox_);
        stop(origin_);
        if (HasFailure()) {
            for (const char* log : {"/bearerbox.log", "/wapbox.log", "/wb.out", "/bb.out"}) {
                std::ifstream f(dir_ + log);
                std::string text((std::istreambuf_iterator<char>(f)), {});
                printf("--- %s\n%s\n", log, text.c_str());
            }
        }
        system(("rm -rf " + dir_).c_str());
    }
    std::string dir_;
    pid_t origin_ = -1, bearerbox_ = -1, wapbox_ = -1;
};

// tid, Get, URI length (one octet), URI, Accept: application/vnd.wap.wmlc.
std::string connectionless_get(uint8_t tid, const std::string& uri) {
    return std::string{char(tid), 0x40, char(uri.size())} + uri + std::string("\x80\x94", 2);
}

TEST_F(KannelPeer, ConnectionlessGetIsAnsweredThroughTheAdapter) {
    WdpAddress gateway = ipv4(127, 0, 0, 1, 9200);
    WapStackInstance* si = WapClStackCreate(adapter(kGprs), 8502, &gateway, 9200);
    ASSERT_TRUE(si);
    WapStackSetOwner(si, keep_primitive, nullptr);
    // The gateway's boxes take a moment to connect: ask again (a new id) until one answers.
    uint8_t tid = 0;
    for (int32_t attempt = 0; attempt < 15 && g_reported.empty(); attempt++) {
        tid = uint8_t(0x21 + attempt);
        ASSERT_EQ(WapStackSendDown(si->first,
                                   buffer_of(connectionless_get(tid, "http://127.0.0.1:8080/deck.wml"))),
                  kWapSuccess);
        WdpAdapterReceive(kGprs, 0, 8502);
        while (!g_reported.empty() && uint8_t(g_reported.back().data[0]) != tid) g_reported.pop_back();
    }
    ASSERT_EQ(g_reported.size(), 1u) << "no Reply from the gateway";
    const Reported& r = g_reported[0];
    EXPECT_EQ(r.code, kWapPrimDatagram);
    EXPECT_TRUE(WdpAddrEqual(&r.from, &gateway));
    WapClPdu pdu{};
    ASSERT_TRUE(WapClPduParse(reinterpret_cast<const uint8_t*>(r.data.data()), int32_t(r.data.size()), &pdu));
    EXPECT_EQ(pdu.transactionId, tid);
    EXPECT_EQ(pdu.type, 0x04);
    EXPECT_EQ(pdu.status, 0x20) << "200 OK";
    ASSERT_EQ(pdu.contentTypeLength, 1);
    EXPECT_EQ(uint8_t(r.data[pdu.contentType]), 0x94) << "application/vnd.wap.wmlc";
    // WBXML: version, public id of WML 1.1, then the deck's text somewhere in it.
    std::string body = r.data.substr(pdu.data);
    ASSERT_GE(body.size(), 4u);
    EXPECT_GE(uint8_t(body[0]), 0x01);
    EXPECT_LE(uint8_t(body[0]), 0x03);
    EXPECT_EQ(uint8_t(body[1]), 0x04);
    EXPECT_NE(body.find("Hello from the origin"), std::string::npos);
}

} // namespace
