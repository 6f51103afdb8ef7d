// The WAP stack's bottom against a real gateway: kannel's bearerbox and wapbox on 127.0.0.1 (in
// the test's own network namespace, started by tests/support/kannel_gateway.py) with a Python
// origin serving a WML deck. A connectionless Get (WspUnitGetReq) goes out through a
// connectionless stack on local port 8502 and the IP adapter's device channel; the gateway's
// Reply comes back through the adapter to the stack: same transaction id, status 200, the deck
// compiled to WMLC by the gateway. And a push over SMS: the gateway's push proxy (driven by
// kannel's test_ppg) sends a long SI through a fake SMSC (kannel's fakesmsc); the three
// concatenated, port-addressed messages it printed are handed to the SMS adapter in the order 3,
// 1, 2 and reach the push-only stack once; as SMS through the SMS service they reach the stack,
// or without the stack the push application.
#include "tests/browser/wapstack/wap_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "browser/engine/framework/wapstack/wdp/wap_cl_layers.h"
#include "browser/engine/framework/wapstack/wsp/wsp_client.h"
#include "browser/engine/framework/wapstack/wsp/wsp_session.h"
#include "browser/engine/framework/net/nq_gsm_sms.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/net/sms/nq_sms_service.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/browser/sms/sms_deliver.h"

namespace {

constexpr const char* kFakeSmsc = "/usr/lib/kannel/test/fakesmsc";
constexpr const char* kTestPpg = "/usr/lib/kannel/test/test_ppg";

pid_t spawn(const std::vector<std::string>& argv, const std::string& out) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* f = freopen(out.c_str(), "w", stdout);
        (void)f;
        dup2(1, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Runs a command of the shared kannel set-up (tests/support/kannel_gateway.py) and gives its exit
// status; its output goes to the test's log.
int gateway_command(const std::string& args) {
    return system(("python3 " KANNEL_GATEWAY_SCRIPT " " + args).c_str());
}

class KannelPeer : public WapStack {
  protected:
    void SetUp() override {
        for (const char* tool :
             {"/usr/sbin/bearerbox", "/usr/sbin/wapbox", "/usr/bin/python3", kFakeSmsc, kTestPpg})
            if (access(tool, X_OK) != 0)
                GTEST_SKIP() << tool << " missing: ./handset setup installs it";
        if (system("ip link set lo up 2>/dev/null") != 0) GTEST_SKIP() << "no loopback of our own";
        char dir[] = "/tmp/wap-kannel-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        dir_ = dir;
        ASSERT_EQ(mkdir((dir_ + "/www").c_str(), 0755), 0);
        std::ofstream(dir_ + "/www/deck.wml")
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
               "\"http://www.wapforum.org/DTD/wml_1.1.xml\">\n"
               "<wml><card id=\"a\" title=\"Peer\"><p>Hello from the origin</p></card></wml>\n";
        // A deck of about 5 KB: its WMLC needs more than one packet.
        std::ofstream big(dir_ + "/www/big.wml");
        big << "<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
               "\"http://www.wapforum.org/DTD/wml_1.1.xml\">\n<wml><card id=\"a\" title=\"Big\">";
        for (int32_t i = 0; i < 100; i++)
            big << "<p>Line " << i << " of the long deck, say it.</p>";
        big << "<p>The end</p></card></wml>\n";
        big.close();
        // The origin on 8080 serving www/, the bearerbox with the fake SMSC on 10000 (kannel's
        // fakesmsc printing what it is sent to smsc.out), the wapbox with its push proxy on
        // 18080; all up when the command returns, ended with this process at the latest.
        ASSERT_EQ(gateway_command("start --owner " + std::to_string(getpid()) +
                                  " --port 8080 --ppg --fake-smsc 10000 " + dir_ + " " + dir_ +
                                  "/www > " + dir_ + "/origin.port"),
                  0)
            << "the gateway did not start";
        started_ = true;
        WapStack::SetUp();
    }
    void TearDown() override {
        if (dir_.empty()) return;
        if (started_) {
            WapStack::TearDown();
            EXPECT_EQ(gateway_command("stop " + dir_), 0);
        }
        if (HasFailure()) {
            for (const char* log : {"/bearerbox.log", "/wapbox.log", "/wb.out", "/wb2.out",
                                    "/bb.out", "/smsc.out", "/ppg.out", "/gateway.log"}) {
                std::ifstream f(dir_ + log);
                std::string text((std::istreambuf_iterator<char>(f)), {});
                printf("--- %s\n%s\n", log, text.c_str());
            }
        }
        system(("rm -rf " + dir_).c_str());
    }
    // The new wapbox runs when this returns.
    bool restart_wapbox() { return gateway_command("restart-wapbox " + dir_) == 0; }
    std::string dir_;
    bool started_ = false;
};

TEST_F(KannelPeer, ConnectionlessGetIsAnsweredThroughTheAdapter) {
    WdpAddress gateway = ipv4(127, 0, 0, 1, 9200);
    WapStackInstance* si = WapClStackCreate(adapter(kGprs), 8502, &gateway, 9200);
    ASSERT_TRUE(si);
    WapStackSetOwner(si, keep_primitive, nullptr);
    // The gateway's boxes take a moment to connect: ask again (a new id) until one answers.
    uint8_t tid = 0;
    for (int32_t attempt = 0; attempt < 15 && g_reported.empty(); attempt++) {
        // Accept: application/vnd.wap.wmlc.
        const uint8_t accept[2] = {0x80, 0x94};
        const char uri[] = "http://127.0.0.1:8080/deck.wml";
        WspHandle h{};
        ASSERT_EQ(WspUnitGetReq(si->first, 0x40, uri, int32_t(sizeof uri - 1), accept, 2, &h),
                  kWapSuccess);
        tid = uint8_t(h.tid);
        WdpAdapterReceive(kGprs, 0, 8502);
        while (!g_reported.empty() && uint8_t(g_reported.back().data[0]) != tid)
            g_reported.pop_back();
    }
    ASSERT_EQ(g_reported.size(), 1u) << "no Reply from the gateway";
    const Reported& r = g_reported[0];
    EXPECT_EQ(r.code, kWapPrimDatagram);
    EXPECT_TRUE(WdpAddrEqual(&r.from, &gateway));
    WapClPdu pdu{};
    ASSERT_TRUE(WapClPduParse(reinterpret_cast<const uint8_t*>(r.data.data()),
                              int32_t(r.data.size()), &pdu));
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

// "%0B%05..." and "+" (a blank) as bytes.
std::string url_decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The user data (header and data) of each message the fake SMSC printed, by message number.
std::vector<std::string> smsc_printed(const std::string& log) {
    std::vector<std::string> out;
    std::ifstream f(log);
    std::string line;
    while (std::getline(f, line)) {
        size_t at = line.find("Got message ");
        if (at == std::string::npos) continue;
        size_t open = line.find('<', at), close = line.rfind('>');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::vector<std::string> words;
        std::string body = line.substr(open + 1, close - open - 1);
        for (size_t p = 0; p <= body.size();) {
            size_t q = body.find(' ', p);
            if (q == std::string::npos) q = body.size();
            words.push_back(body.substr(p, q - p));
            p = q + 1;
        }
        // sender receiver udh HEADER data DATA
        if (words.size() == 6 && words[2] == "udh" && words[4] == "data")
            out.push_back(url_decoded(words[3]) + url_decoded(words[5]));
    }
    return out;
}

// A long SI pushed through the gateway's push proxy to the fake SMSC: the user data of the
// three messages it printed (each: 16-bit ports 2948 <- 9200 and an 8-bit concatenation element
// of 3).
std::vector<std::string> long_si_over_sms(const std::string& dir_) {
    std::string text;
    for (int32_t i = 0; i < 9; i++)
        text += "Message " + std::to_string(i) + " of the long indication. ";
    std::ofstream(dir_ + "/si.txt")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE si PUBLIC \"-//WAPFORUM//DTD SI 1.0//EN\" "
           "\"http://www.wapforum.org/DTD/si.dtd\">\n<si><indication "
           "href=\"http://www.example.test/in\" "
           "si-id=\"1@example.test\" action=\"signal-high\">"
        << text << "</indication></si>\n";
    std::vector<std::string> messages;
    for (int32_t attempt = 0; attempt < 10 && messages.size() < 3; attempt++) {
        std::string command =
            std::string(kTestPpg) + " -c si http://127.0.0.1:18080/cgi-bin/wap-push.cgi " + dir_ +
            "/si.txt /usr/lib/kannel/test/smstestppg.txt >>" + dir_ + "/ppg.out 2>&1";
        EXPECT_EQ(system(command.c_str()), 0);
        for (int32_t wait = 0;
             wait < 30 && (messages = smsc_printed(dir_ + "/smsc.out")).size() < 3; wait++)
            usleep(100 * 1000);
    }
    if (messages.size() != 3) return messages;
    for (size_t i = 0; i < 3; i++) {
        if (messages[i].size() < 12) return {};
        EXPECT_EQ(messages[i].substr(0, 7), std::string("\x0B\x05\x04\x0B\x84\x23\xF0", 7));
        EXPECT_EQ(uint8_t(messages[i][11]), i + 1);
    }
    return messages;
}

TEST_F(KannelPeer, ConcatenatedPushOverSmsIsDeliveredOnceInAnyOrder) {
    WapStackInstance* push = WapStackCreate(adapter(kSms), 2948, nullptr, 0xFFFF, CPushOnlyStack);
    WapStackSetOwner(push, keep_primitive, nullptr);
    std::vector<std::string> messages = long_si_over_sms(dir_);
    ASSERT_EQ(messages.size(), 3u) << "the gateway sent no three-part push";
    std::string pdu;
    for (const std::string& m : messages)
        pdu += m.substr(12);
    WdpAddress centre = gsm("358408201681", 0);
    for (int32_t seq : {3, 1, 2}) {
        EXPECT_TRUE(g_reported.empty());
        WdpAdapterArrived(adapter(kSms), 0, &centre, buffer_of(messages[size_t(seq - 1)]), 0);
    }
    ASSERT_EQ(g_reported.size(), 1u);
    const Reported& r = g_reported[0];
    EXPECT_EQ(r.code, kWapPrimClPush);
    EXPECT_EQ(r.data, pdu);
    EXPECT_EQ(WdpAddrPort(&r.from), 9200);
    EXPECT_EQ(uint8_t(r.data[r.offsets[0]]), 0xAE) << "application/vnd.wap.sic";
    EXPECT_NE(r.data.find("Message 8 of the long indication."), std::string::npos);
    EXPECT_TRUE(sms_sent().empty()) << "nothing to answer";
}

// A push application that keeps each whole push it is given.
class PushApplication : public NqNetPushCollector {
  public:
    void onPush(NqNetPushCollectedTxn* txn, MimeHeaderList* headers, NqMID* data) override {
        char* text = nullptr;
        MimeHeaderGetString(headers, kHeaderContentType, &text);
        type = text ? text : "";
        MimeHeaderFreeString(text);
        if (data) {
            content.assign(static_cast<const char*>(NqMidLock(data)), size_t(NqMidGetSize(data)));
            NqMidUnlock(data);
        }
        pushes++;
        txn->AddRef();
        txn->ack(0);
    }
    int32_t pushes = 0;
    std::string type, content;
};

// The SMS service running with both of its port listeners and a push application for the
// gateway's SI; the gateway's messages go in as SMS-DELIVER PDUs in the order given, each must be
// acknowledged.
class SmsService {
  public:
    SmsService() {
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        NqDB::Delete("gsmfrags");
        NqFsDelete("/sys/gsmfrags-master.ind");
        NqSMSOpen();
        NetGSMSMSListenersStart();
        WapSinkStart();
        app = new PushApplication;
        // Whichever form of application id the gateway sent: wml.ua by number or by name.
        app->SetAppID(4);
        app->SetAppURI("x-wap-application:wml.ua");
    }
    ~SmsService() {
        delete app;
        WapSinkStop();
        NetGSMSMSListenersStop();
        NqSMSClose();
        NqDB::Delete("gsmfrags");
        NqFsDelete("/sys/gsmfrags-master.ind");
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
    }
    void feed(const std::vector<std::string>& messages, std::initializer_list<int32_t> order) {
        for (int32_t seq : order) {
            const std::string& m = messages[size_t(seq - 1)];
            std::string sms = sms_deliver_pdu(m.substr(1, size_t(uint8_t(m[0]))), m.substr(12));
            EXPECT_EQ(NqSMSReceive(0, reinterpret_cast<const uint8_t*>(sms.data()),
                                   int32_t(sms.size()), 0),
                      kSMSTakenAck)
                << seq;
            while (NqEvent_DispatchOne()) {
            }
        }
    }
    PushApplication* app;
};

int32_t acks_sent() {
    int32_t acks = 0;
    for (const SmsSent& s : sms_sent())
        acks += s.kind == 1;
    return acks;
}

// The same push as SMS-DELIVER PDUs through the SMS service: fed 3, 1, 1 again, 2, each is
// acknowledged and the WDP listener hands the whole datagram to the SMS adapter once; the push
// reader takes the gateway's WSP push headers and gives the SI to its application.
TEST_F(KannelPeer, PushOverSmsThroughTheSmsService) {
    WapStackInstance* push = WapStackCreate(adapter(kSms), 2948, nullptr, 0xFFFF, CPushOnlyStack);
    WapStackSetOwner(push, keep_primitive, nullptr);
    std::vector<std::string> messages = long_si_over_sms(dir_);
    ASSERT_EQ(messages.size(), 3u) << "the gateway sent no three-part push";
    std::string pdu;
    for (const std::string& m : messages)
        pdu += m.substr(12);
    SmsService service;
    service.feed(messages, {3, 1, 1, 2});
    ASSERT_EQ(g_reported.size(), 1u);
    const Reported& r = g_reported[0];
    EXPECT_EQ(r.code, kWapPrimClPush);
    EXPECT_EQ(r.data, pdu);
    EXPECT_EQ(WdpAddrPort(&r.from), 9200);
    EXPECT_EQ(acks_sent(), 4);
    EXPECT_EQ(PushHandleConnectionless(reinterpret_cast<const uint8_t*>(r.data.data()),
                                       int32_t(r.data.size()), &r.from),
              NqNetPush::kAckPending);
    while (NqEvent_DispatchOne()) {
    }
    EXPECT_EQ(service.app->pushes, 1);
    EXPECT_EQ(service.app->type, "application/vnd.wap.sic");
    EXPECT_NE(service.app->content.find("Message 8 of the long indication."), std::string::npos);
}

// With no SMS adapter bound (as when the WAP stack does not run), the WDP listener leaves the
// gateway's push to the SMS service's push listener, which joins the three messages (fed 2, 3, 3
// again, 1) and hands the whole push to port 2948's connectionless receiver: the application gets
// the SI once.
TEST_F(KannelPeer, PushOverSmsWithoutTheStackReachesItsApplication) {
    std::vector<std::string> messages = long_si_over_sms(dir_);
    ASSERT_EQ(messages.size(), 3u) << "the gateway sent no three-part push";
    NetGSMSMSUnregister();
    {
        SmsService service;
        service.feed(messages, {2, 3, 3, 1});
        EXPECT_TRUE(g_reported.empty()) << "nothing reaches the WAP stack";
        EXPECT_EQ(acks_sent(), 4);
        EXPECT_EQ(service.app->pushes, 1);
        EXPECT_EQ(service.app->type, "application/vnd.wap.sic");
        EXPECT_NE(service.app->content.find("Message 8 of the long indication."),
                  std::string::npos);
    }
    NetGSMSMSRegister(adapter(kSms));
}

// The primitives of the session stack, read until one of the codes comes (a bounded number of
// fetches, each waiting for the channel).
bool await(uint8_t code) {
    for (int32_t i = 0; i < 15; i++) {
        for (const Reported& r : g_reported)
            if (r.code == code) return true;
        WdpAdapterReceive(kGprs, 0, 8502);
    }
    for (const Reported& r : g_reported)
        if (r.code == code) return true;
    return false;
}

// True once the gateway answers a connectionless Get (its boxes are connected then).
bool gateway_ready(WdpAdapterInstance* wdp) {
    WdpAddress cl = ipv4(127, 0, 0, 1, 9200);
    WapStackInstance* probe = WapClStackCreate(wdp, 8503, &cl, 9200);
    WapStackSetOwner(probe, keep_primitive, nullptr);
    const char uri[] = "http://127.0.0.1:8080/deck.wml";
    for (int32_t attempt = 0; attempt < 15 && g_reported.empty(); attempt++) {
        WspUnitGetReq(probe->first, 0x40, uri, int32_t(sizeof uri - 1), nullptr, 0, nullptr);
        WdpAdapterReceive(kGprs, 0, 8503);
    }
    bool ready = !g_reported.empty();
    g_reported.clear();
    WapStackFree(probe);
    return ready;
}

// The lines of a command's output.
std::string output_of(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (p) pclose(p);
    return out;
}

bool file_has(const std::string& path, const char* text) {
    std::ifstream f(path);
    std::string all((std::istreambuf_iterator<char>(f)), {});
    return all.find(text) != std::string::npos;
}

TEST_F(KannelPeer, SessionConnectGetAndDisconnect) {
    if (access("/usr/bin/tshark", X_OK) != 0)
        GTEST_SKIP() << "no tshark: ./handset setup installs it";
    ASSERT_TRUE(gateway_ready(adapter(kGprs))) << "the gateway does not answer";
    // Everything on the loopback is captured for tshark's dissectors.
    pid_t tshark =
        spawn({"/usr/bin/tshark", "-i", "lo", "-w", dir_ + "/session.pcap"}, dir_ + "/tshark.out");
    for (int32_t i = 0; i < 100 && !file_has(dir_ + "/tshark.out", "Capture started"); i++)
        usleep(100 * 1000);
    ASSERT_TRUE(file_has(dir_ + "/tshark.out", "Capture started"));
    WdpAddress gateway = ipv4(127, 0, 0, 1, 9201);
    WapStackInstance* si = WapStackCreate(adapter(kGprs), 8502, &gateway, 9201, CNonSecureWapStack);
    ASSERT_TRUE(si);
    WapStackSetOwner(si, keep_primitive, nullptr);
    auto* wsp = static_cast<WspClient*>(si->wsp);
    ASSERT_EQ(WspConnectReq(wsp, nullptr, nullptr, nullptr, 0), kWapSuccess);
    ASSERT_TRUE(await(kWapPrimConnected)) << "no ConnectReply";
    EXPECT_TRUE(WspIsEstablished(wsp));
    g_reported.clear();
    const uint8_t accept[2] = {0x80, 0x94};
    for (const char* deck : {"deck.wml", "big.wml"}) {
        SCOPED_TRACE(deck);
        std::string uri = std::string("http://127.0.0.1:8080/") + deck;
        uint16_t handle = 0xFFFF;
        ASSERT_EQ(WspMethodGetReq(wsp, 0x40, uri.data(), int32_t(uri.size()), accept, 2, &handle),
                  kWapSuccess);
        // The whole Reply, or its groups first to last.
        std::string body;
        bool done = false;
        for (int32_t i = 0; i < 15 && !done; i++) {
            WdpAdapterReceive(kGprs, 0, 8502);
            for (const Reported& r : g_reported) {
                if (r.code == kWapPrimResult || r.code == kWapPrimResultFirst) {
                    ASSERT_EQ(uint8_t(r.data[0]), 0x04) << "a Reply";
                    EXPECT_EQ(uint8_t(r.data[1]), 0x20) << "200 OK";
                    EXPECT_EQ(uint8_t(r.data[r.offsets[0]]), 0x94) << "WMLC";
                    body += r.data.substr(r.offsets[4]);
                } else if (r.code == kWapPrimResultMiddle || r.code == kWapPrimResultLast) {
                    body += r.data;
                }
                if (r.code == kWapPrimResult || r.code == kWapPrimResultLast) done = true;
            }
            g_reported.clear();
        }
        ASSERT_TRUE(done) << "no Reply";
        WspMethodResultRes(wsp, handle);
        ASSERT_GE(body.size(), 4u);
        EXPECT_EQ(uint8_t(body[1]), 0x04) << "WML 1.1";
        EXPECT_NE(body.find(std::string(deck) == "deck.wml" ? "Hello from the origin" : "The end"),
                  std::string::npos);
    }
    EXPECT_EQ(WspDisconnectReq(wsp), kWtpResultOk);
    EXPECT_FALSE(WspIsEstablished(wsp));
    // The capture reaches its file in its own time (a busy host delays it): wait until the
    // Disconnect, the last datagram sent, is in it, then end the capture.
    const std::string read = "/usr/bin/tshark -r " + dir_ + "/session.pcap -Y ";
    const std::string disconnect =
        read + "'udp.srcport == 8502 && wsp.pdu_type == 0x05' 2>/dev/null";
    for (int32_t i = 0; i < 100 && output_of(disconnect).empty(); i++)
        usleep(100 * 1000);
    usleep(200 * 1000);
    kill(tshark, SIGINT);
    int status = 0;
    waitpid(tshark, &status, 0);
    // Every datagram the handset sent dissects as WTP (with WSP inside where it carries one),
    // none as malformed: the Connect, both Gets, the Acks and the Disconnect at least.
    std::string ours = output_of(read + "'udp.srcport == 8502 && udp.dstport == 9201' 2>/dev/null");
    EXPECT_GE(std::count(ours.begin(), ours.end(), '\n'), 6) << ours;
    EXPECT_EQ(output_of(read + "'udp.srcport == 8502 && (_ws.malformed || !wtp)' 2>/dev/null"), "");
    EXPECT_NE(output_of(read + "'udp.srcport == 8502 && wsp.pdu_type == 0x01' 2>/dev/null"), "")
        << "the Connect";
    EXPECT_NE(output_of(disconnect), "") << "the Disconnect";
}

// The network timer on a clock of the test's: retransmissions and timeouts come when the test
// moves it on, not while it waits for a datagram.
uint32_t g_now = 1000;
uint32_t test_clock() {
    return g_now;
}
struct TimedRun {
    TimedRun() {
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        g_now = 1000;
        NqTimer_SetClock(test_clock);
        NetTimerInit();
    }
    ~TimedRun() {
        NetTimerStop();
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
        NqTimer_SetClock(nullptr);
    }
    static void advance(uint32_t ms) {
        g_now += ms;
        NqTimer_FireDue();
        while (NqEvent_DispatchOne()) {
        }
    }
};

// A Get in the session: the deck's WMLC body, or "" when the request ended otherwise (the
// primitive that ended it is then in *ended). Each round waits up to two seconds for a datagram
// and moves the test's clock on by one, so a lost request is sent again on the retry timer.
std::string session_get(WspClient* wsp, const char* deck, uint8_t* ended) {
    std::string uri = std::string("http://127.0.0.1:8080/") + deck;
    const uint8_t accept[2] = {0x80, 0x94};
    uint16_t handle = 0xFFFF;
    *ended = 0;
    g_reported.clear();
    if (WspMethodGetReq(wsp, 0x40, uri.data(), int32_t(uri.size()), accept, 2, &handle) !=
        kWapSuccess)
        return "";
    std::string body;
    for (int32_t i = 0; i < 40; i++) {
        WdpAdapterReceive(kGprs, 0, 8502);
        for (const Reported& r : g_reported) {
            if (r.code == kWapPrimResult || r.code == kWapPrimResultFirst) {
                body += r.data.substr(r.offsets[4]);
            } else if (r.code == kWapPrimResultMiddle || r.code == kWapPrimResultLast) {
                body += r.data;
            } else if (r.code == kWapPrimMethodAbort || r.code == kWapPrimNoResponse ||
                       r.code == kWapPrimDisconnected) {
                *ended = r.code;
                g_reported.clear();
                return "";
            }
            if (r.code == kWapPrimResult || r.code == kWapPrimResultLast) {
                WspMethodResultRes(wsp, handle);
                g_reported.clear();
                return body;
            }
        }
        g_reported.clear();
        TimedRun::advance(1000);
    }
    return "";
}

// The wapbox restarted in the middle of a session: the new one does not know the session, so
// its WSP aborts the next method (our session ends) and a new Connect brings the page. Then the
// handset's TIDs jump back (as after a restart of the handset that drew a lower start): the
// gateway's WTP holds a later TID of ours and asks to verify the Invoke (an Ack with Tve),
// which we answer with Tok, and the Reply comes. tshark's capture shows both.
TEST_F(KannelPeer, AWapboxRestartAndTidsGoingBackMidSession) {
    if (access("/usr/bin/tshark", X_OK) != 0)
        GTEST_SKIP() << "no tshark: ./handset setup installs it";
    ASSERT_TRUE(gateway_ready(adapter(kGprs))) << "the gateway does not answer";
    pid_t tshark =
        spawn({"/usr/bin/tshark", "-i", "lo", "-w", dir_ + "/restart.pcap"}, dir_ + "/tshark.out");
    for (int32_t i = 0; i < 100 && !file_has(dir_ + "/tshark.out", "Capture started"); i++)
        usleep(100 * 1000);
    ASSERT_TRUE(file_has(dir_ + "/tshark.out", "Capture started"));
    TimedRun timed;
    WdpAddress gateway = ipv4(127, 0, 0, 1, 9201);
    WapStackInstance* si = WapStackCreate(adapter(kGprs), 8502, &gateway, 9201, CNonSecureWapStack);
    ASSERT_TRUE(si);
    WapStackSetOwner(si, keep_primitive, nullptr);
    auto* wsp = static_cast<WspClient*>(si->wsp);
    ASSERT_EQ(WspConnectReq(wsp, nullptr, nullptr, nullptr, 0), kWapSuccess);
    ASSERT_TRUE(await(kWapPrimConnected)) << "no ConnectReply";
    // The gateway segments: the Connect's large transfers stand.
    EXPECT_TRUE(wsp->largeTransfers);
    EXPECT_TRUE(WtpGetSegmentation(wsp->wtp));
    uint8_t ended = 0;
    EXPECT_NE(session_get(wsp, "deck.wml", &ended).find("Hello from the origin"),
              std::string::npos);
    ASSERT_TRUE(restart_wapbox()) << "the wapbox did not restart";
    ASSERT_TRUE(gateway_ready(adapter(kGprs))) << "the new wapbox does not answer";
    std::string body = session_get(wsp, "deck.wml", &ended);
    std::string events = "ended " + std::to_string(ended) + ", body " + std::to_string(body.size());
    if (body.empty()) {
        // The session is gone with the old wapbox: connect again.
        EXPECT_FALSE(WspIsEstablished(wsp)) << events;
        ASSERT_EQ(WspConnectReq(wsp, nullptr, nullptr, nullptr, 0), kWapSuccess);
        ASSERT_TRUE(await(kWapPrimConnected)) << "no ConnectReply from the new wapbox";
        body = session_get(wsp, "deck.wml", &ended);
    }
    EXPECT_NE(body.find("Hello from the origin"), std::string::npos) << events;
    EXPECT_EQ(ended, 0) << events;
    WtpLayer* wtp = wsp->wtp;
    wtp->tids.counter = uint16_t((wtp->tids.counter + 0x8000 - 1000) & 0x7FFF);
    body = session_get(wsp, "deck.wml", &ended);
    EXPECT_NE(body.find("Hello from the origin"), std::string::npos) << "ended " << int(ended);
    EXPECT_EQ(WspDisconnectReq(wsp), kWtpResultOk);
    WapStackFree(si);
    g_reported.clear();
    const std::string read = "/usr/bin/tshark -r " + dir_ + "/restart.pcap -Y ";
    const std::string disconnect =
        read + "'udp.srcport == 8502 && wsp.pdu_type == 0x05' 2>/dev/null";
    for (int32_t i = 0; i < 100 && output_of(disconnect).empty(); i++)
        usleep(100 * 1000);
    usleep(200 * 1000);
    kill(tshark, SIGINT);
    int status = 0;
    waitpid(tshark, &status, 0);
    printf("%s\n", events.c_str());
    EXPECT_NE(output_of(read + "'udp.srcport == 9201 && wtp.pdu_type == 3 && wtp.ack.tvetok == 1' "
                               "2>/dev/null"),
              "")
        << "the new wapbox asks to verify our TID";
    EXPECT_NE(output_of(read + "'udp.srcport == 8502 && wtp.pdu_type == 3 && wtp.ack.tvetok == 1' "
                               "2>/dev/null"),
              "")
        << "we answer with Tok";
    EXPECT_EQ(output_of(read + "'udp.srcport == 8502 && (_ws.malformed || !wtp)' 2>/dev/null"), "");
}

// A gateway port that takes datagrams and never answers: the Connect is sent again with RID on
// the retry timer (5, 7, 8, 10 and 15 s: five retransmissions), then the handset gives up with a
// provider Abort of reason 240 and the session reports primitive 3 with 240.
TEST_F(KannelPeer, ASilentPortGivesAbort240AfterTheRetries) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(9299);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    TimedRun timed;
    WdpAddress silent = ipv4(127, 0, 0, 1, 9299);
    WapStackInstance* si = WapStackCreate(adapter(kGprs), 8502, &silent, 9299, CNonSecureWapStack);
    ASSERT_TRUE(si);
    WapStackSetOwner(si, keep_primitive, nullptr);
    auto* wsp = static_cast<WspClient*>(si->wsp);
    ASSERT_EQ(WspConnectReq(wsp, nullptr, nullptr, nullptr, 0), kWapSuccess);
    std::vector<std::string> got;
    auto take = [&] {
        char buf[2048];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0)
            got.emplace_back(buf, size_t(n));
    };
    int32_t seconds = 0;
    for (; seconds < 120 && g_reported.empty(); seconds++)
        TimedRun::advance(1000);
    take();
    close(fd);
    ASSERT_EQ(got.size(), 7u) << "the Connect, five retransmissions and the Abort";
    EXPECT_EQ(seconds, 5 + 7 + 8 + 10 + 15 + 15);
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(uint8_t(got[i][0]) & 0x78, 0x08) << "an Invoke " << i;
        EXPECT_EQ(uint8_t(got[i][0]) & 1, i ? 1 : 0) << "RID " << i;
        EXPECT_EQ(got[i].substr(1, 2), got[0].substr(1, 2)) << "the same TID";
    }
    EXPECT_EQ(got[6], std::string{0x20} + got[0].substr(1, 2) + std::string(1, char(240)))
        << "Abort, provider, reason 240";
    // The transaction released (nothing pending: 22), then primitive 3 with 240.
    ASSERT_EQ(g_reported.size(), 2u);
    EXPECT_EQ(g_reported[0].code, kWapPrimIdle);
    EXPECT_EQ(g_reported[1].code, kWapPrimDisconnected);
    EXPECT_EQ(g_reported[1].reason, 240);
    g_reported.clear();
    EXPECT_FALSE(WspIsEstablished(wsp));
    WapStackFree(si);
    g_reported.clear();
}

} // namespace
