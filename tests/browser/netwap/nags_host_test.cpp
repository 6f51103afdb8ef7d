// The network agents: a page through the session (connect, Get, Reply to the request manager),
// a Post's content type and body as sent, groups, aborts and their codes, replies nobody waits
// for, connects that fail or time out over several addresses, the bearer prompt, the interface
// going down during a reply, "device:home", the secure connect's failures, redirects, saved
// sessions, the connect header forms, push sequence numbers and the dial-up linger, pushes over
// the session.
#include "tests/browser/netwap/netwap_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/wapstack/wtls/wtls_layer.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/engine/glue/tv_push.h"
#include "tests/browser/cache/cache_probe.h"

namespace {

class Agents : public Netwap {
  protected:
    void SetUp() override {
        Netwap::SetUp();
        if (!up_) return;
        // The gateway's port: what the handset sends is read here.
        gateway_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(9201);
        ASSERT_EQ(bind(gateway_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        fcntl(gateway_, F_SETFL, O_NONBLOCK);
        provision(0, 0, "127.0.0.1", "9201", "CO-WSP");
    }
    void TearDown() override {
        if (gateway_ >= 0) close(gateway_);
        Netwap::TearDown();
    }
    // The WSP PDUs the gateway got (each datagram's WTP header of an Invoke dropped).
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        char buffer[65536];
        ssize_t n;
        sockaddr_in from{};
        socklen_t size = sizeof from;
        while ((n = recvfrom(gateway_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                             &size)) > 0) {
            handset_ = from;
            raw_.emplace_back(buffer, size_t(n));
            if (n > 4 && ((buffer[0] >> 3) & 0x0F) == 1)
                out.emplace_back(buffer + 4, size_t(n - 4));
        }
        return out;
    }
    // A proxy with its session connected.
    NqNetProxyInstance* connected() {
        NqNetProxyInstance* p = create();
        NqMID* warm = action("http://origin.test/warm");
        p->fMethods->StartRequest(p, warm);
        drain();
        connect_reply(p);
        drain();
        result(wsp(p), agent(p)->slots[0].handle, reply_pdu(0x20, "warm"));
        drain();
        g_handed.clear();
        sent();
        return p;
    }
    // A datagram from the gateway to the handset's port.
    void send_to_handset(const std::string& datagram) {
        ASSERT_EQ(sendto(gateway_, datagram.data(), datagram.size(), 0,
                         reinterpret_cast<const sockaddr*>(&handset_), sizeof handset_),
                  ssize_t(datagram.size()));
    }
    // The device's notice of a waiting datagram on the handset's channel, then its events.
    void deliver() {
        WdpAdapterDatagramWaiting(0, 0, ntohs(handset_.sin_port));
        drain();
    }
    // A request sent on the session (connected first when it is not), waiting for its reply.
    NqMID* sent_request(NqNetProxyInstance* p, const char* url) {
        NqMID* a = action(url);
        p->fMethods->StartRequest(p, a);
        drain();
        WspClient* w = wsp(p);
        if (w && w->state == kWspConnecting) {
            connect_reply(p);
            drain();
        } else if (w && w->state == kWspResuming) {
            result(w, w->resumeHandle, reply_pdu(0x20, "")); // the gateway takes the session back
            drain();
        }
        return a;
    }
    int gateway_ = -1;
    sockaddr_in handset_{};
    std::vector<std::string> raw_; // every datagram the gateway got, whole
};

TEST_F(Agents, GetThroughTheSessionReachesTheRequestManager) {
    NqNetProxyInstance* p = create();
    ASSERT_TRUE(p);
    NqMID* a = action("http://origin.test/deck.wml");
    p->fMethods->StartRequest(p, a);
    drain();
    std::vector<std::string> pdus = sent();
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(uint8_t(pdus[0][0]), 0x01) << "a Connect first";
    EXPECT_EQ(p->fMethods->GetState(p), kProxyBearerUp) << "up, a connect still needed";
    connect_reply(p);
    drain();
    EXPECT_EQ(p->fMethods->GetState(p), kProxyConnected);
    EXPECT_EQ(p->fMethods->GetSecurity(p), 2);
    pdus = sent();
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(uint8_t(pdus[0][0]), 0x40);
    EXPECT_NE(pdus[0].find("http://origin.test/deck.wml"), std::string::npos);
    Nags* n = agent(p);
    ASSERT_TRUE(n->slots[0].waiting);
    result(wsp(p), n->slots[0].handle, reply_pdu(0x20, "WMLC bytes"));
    drain();
    ASSERT_EQ(g_handed.size(), 1u);
    EXPECT_EQ(g_handed[0].code, 72);
    EXPECT_EQ(g_handed[0].action, a);
    EXPECT_EQ(g_handed[0].status, 0x20);
    EXPECT_EQ(g_handed[0].data, "WMLC bytes");
    EXPECT_FALSE(n->slots[0].url) << "the slot is free again";
}

TEST_F(Agents, ReplyWithTheGatewaysTimeOfDay) {
    NqNetProxyInstance* p = connected();
    p->fMethods->StartRequest(p, action("http://origin.test/t"));
    drain();
    // Content type WMLC, then Server (text), X-Wap-Tod (4 octets) and the data.
    std::string headers = std::string("\x94\xA6"
                                      "gw\0\xBF\x04\x5F\x00\x00\x01",
                                      11);
    std::string pdu = std::string{char(0x04), char(0x20), char(headers.size())} + headers + "deck";
    calls();
    result(wsp(p), agent(p)->slots[0].handle, pdu);
    drain();
    // Event 76 sets the cache's clock to the gateway's time.
    EXPECT_LE(CacheClockNow() - 1593835521u, 2u) << "event 76";
    EXPECT_FALSE(agent(p)->timeWanted);
    ASSERT_EQ(g_handed.size(), 1u);
    EXPECT_EQ(g_handed[0].data, "deck");
}

TEST_F(Agents, PostSendsItsContentTypeAndBody) {
    NqNetProxyInstance* p = connected();
    NqMID* a = action("http://origin.test/form", "a=1&b=%20");
    auto* r = static_cast<RequestAction*>(NqMidGetPtr(a));
    NqMID* headers = MimeHeaderNew();
    const char text[] = "Content-Type: application/x-www-form-urlencoded\r\nX-Mark: on\r\n";
    MimeHeaderParse(headers, text, int32_t(sizeof text - 1), 0, 0);
    r->request.headerMID = ptr_word(headers);
    p->fMethods->StartRequest(p, a);
    drain();
    std::vector<std::string> pdus = sent();
    ASSERT_EQ(pdus.size(), 1u);
    const std::string& post = pdus[0];
    ASSERT_EQ(uint8_t(post[0]), 0x60);
    size_t uriLength = uint8_t(post[1]), fields = uint8_t(post[2]);
    std::string uri = post.substr(3, uriLength);
    EXPECT_EQ(uri, "http://origin.test/form");
    std::string type = post.substr(3 + uriLength, fields);
    // The content type by its well-known code (0x12), then the other header as text.
    EXPECT_EQ(type, std::string("\x92X-Mark\0on\0", 11));
    EXPECT_EQ(post.substr(3 + uriLength + fields), std::string("a=1&b=%20\0", 10));
    r->request.headerMID = 0;
    MimeHeaderFree(headers);
}

TEST_F(Agents, AbortsFailTheirRequestWithTheMappedCode) {
    NqNetProxyInstance* p = connected();
    struct Case {
        uint8_t reason;
        int32_t code;
    } cases[] = {{7, 22}, {9, 22}, {230, 22}, {160, 16}, {161, 21}, {240, 26}, {1, 1}};
    for (const Case& c : cases) {
        p->fMethods->StartRequest(p, action("http://origin.test/x"));
        drain();
        Nags* n = agent(p);
        ASSERT_TRUE(n->slots[0].waiting)
            << int(c.reason) << " needs " << int(n->needs) << " doing " << int(n->doing) << " url "
            << (n->slots[0].url != nullptr) << " failures " << failures() << " state "
            << wsp(p)->state;
        // The transaction ends in WTP, which tells the session.
        WtpAbortReq(wsp(p)->wtp, n->slots[0].handle, c.reason);
        kWspWtpOps.abortInd(wsp(p), n->slots[0].handle, c.reason);
        drain();
        EXPECT_EQ(failures(), std::to_string(c.code) + ",") << int(c.reason);
        EXPECT_FALSE(n->slots[0].url);
        g_handed.clear();
    }
}

TEST_F(Agents, ResultsNobodyWaitsForAreReleasedOnce) {
    NqNetProxyInstance* p = connected();
    p->fMethods->StartRequest(p, action("http://origin.test/x"));
    drain();
    Nags* n = agent(p);
    uint16_t other = uint16_t((n->slots[0].handle + 1) % CMaxPendingTxns);
    int32_t buffers = WNetLiveCount(), primitives = WapPrimitiveLiveCount();
    // A Reply, a group and an abort for a transaction no slot sent.
    result(wsp(p), other, reply_pdu(0x20, "stray"));
    result(wsp(p), other, reply_pdu(0x20, "first"), 1);
    kWspWtpOps.abortInd(wsp(p), other, 7);
    drain();
    EXPECT_TRUE(g_handed.empty());
    EXPECT_TRUE(n->slots[0].waiting) << "the request still waits for its own";
    EXPECT_EQ(WapPrimitiveLiveCount(), primitives);
    EXPECT_EQ(WNetLiveCount(), buffers);
}

TEST_F(Agents, GroupsThenTheInterfaceGoingDownFailsWithSeven) {
    NqNetProxyInstance* p = connected();
    NqMID* a = action("http://origin.test/big");
    p->fMethods->StartRequest(p, a);
    drain();
    Nags* n = agent(p);
    uint16_t handle = n->slots[0].handle;
    result(wsp(p), handle, reply_pdu(0x20, "part one"), 1);
    result(wsp(p), handle, "part two", 2);
    drain();
    ASSERT_EQ(g_handed.size(), 2u);
    EXPECT_EQ(g_handed[0].code, 120);
    EXPECT_EQ(g_handed[0].type, kNagsReplyFirst);
    EXPECT_EQ(g_handed[0].data, "part one");
    EXPECT_EQ(g_handed[1].type, kNagsReplyMiddle);
    EXPECT_EQ(g_handed[1].data, "part two");
    g_handed.clear();
    DevHostSetInterfaceState(4);
    NagsRunStep(WspProxyOf(p)->agent);
    drain();
    EXPECT_EQ(failures(), "7,");
}

TEST_F(Agents, ThreeFailedConnectsFailTheRequestsWithOne) {
    NqNetProxyInstance* p = create();
    p->fMethods->StartRequest(p, action("http://origin.test/x"));
    drain();
    for (int32_t attempt = 1; attempt <= 3; attempt++) {
        EXPECT_EQ(failures(), "") << attempt;
        WspClient* w = wsp(p);
        ASSERT_EQ(w->state, kWspConnecting) << attempt;
        kWspWtpOps.abortInd(w, w->connectHandle, 1);
        drain();
    }
    EXPECT_EQ(failures(), "1,");
}

TEST_F(Agents, ConnectTimeoutsWalkEveryAddressThenEighteen) {
    NqConfigSetInt("phone:napdef..0.maxrequesttime", 2);
    for (int32_t i = 0; i < 3; i++) {
        WdpAddress a{};
        a.addrLen = 4;
        a.address[0] = 127;
        a.address[3] = 1;
        WdpAddrSetPort(&a, uint16_t(9301 + i));
        char text[80];
        ASSERT_TRUE(WspAddressToText(&a, text, sizeof text));
        NqConfigSetString(
            ("browser:pxlogical..0.pxphysical..0.address.." + std::to_string(i) + ".wdp").c_str(),
            text);
    }
    NqNetProxyInstance* p = create();
    p->fMethods->StartRequest(p, action("http://origin.test/x"));
    drain();
    std::vector<int32_t> ports;
    for (int32_t i = 0; i < 3; i++) {
        ports.push_back(WdpAddrPort(&agent(p)->inUse));
        wait(2000);
    }
    EXPECT_EQ(ports, (std::vector<int32_t>{9301, 9302, 9303}));
    EXPECT_EQ(failures(), "18,");
}

TEST_F(Agents, GatewayByHostNameResolvesBeforeTheConnect) {
    struct Case {
        const char* host;
        const char* address; // the name's answer, none: it does not resolve
        const char* delay;
        const char* outcome;
    } cases[] = {{"gw.mmc.handset.test", "127.0.0.1", nullptr, ""},
                 {"slow.mmc.handset.test", "127.0.0.1", "300", ""},
                 {"none.mmc.handset.test", nullptr, nullptr, "8,"}};
    int32_t l = 1;
    for (const Case& c : cases) {
        std::string root = "browser:pxlogical.." + std::to_string(l) + ".pxphysical..0";
        provision(l, 0, "127.0.0.1", "9201", "CO-WSP");
        NqConfigDelete((root + ".pxaddr").c_str());
        NqConfigSetString((root + ".pxaddr-fqdn").c_str(), c.host);
        std::string label = std::string(c.host).substr(0, std::string(c.host).find('.'));
        if (c.address) NqConfigSetString(("net:dns." + label + ".address").c_str(), c.address);
        if (c.delay) NqConfigSetString(("net:dns." + label + ".delay").c_str(), c.delay);
        NqNetProxyInstance* p = create(l++, 0);
        ASSERT_TRUE(p) << c.host;
        char text[256];
        p->fMethods->Describe(p, text, sizeof text);
        EXPECT_NE(strstr(text, "[no address]@"), nullptr) << text;
        EXPECT_NE(strstr(text, c.host), nullptr) << text;
        p->fMethods->StartRequest(p, action("http://origin.test/x"));
        drain();
        wait(400);
        EXPECT_EQ(failures(), c.outcome) << c.host;
        std::vector<std::string> pdus = sent();
        EXPECT_EQ(!pdus.empty() && uint8_t(pdus[0][0]) == 0x01, c.address != nullptr)
            << c.host << ": the Connect goes to the resolved address";
        g_handed.clear();
    }
}

std::vector<int32_t> g_states;
void note_state(NqNetProxyInstance*, int32_t state, void*) {
    g_states.push_back(state);
}

TEST_F(Agents, InterfaceChangesReachTheProxysListeners) {
    NqNetProxyInstance* p = connected();
    g_states.clear();
    ProxyAddStatusCallback(p, note_state, nullptr);
    for (int32_t device : {1, 2, 4, 3}) {
        DevHostSetInterfaceState(device);
        NetWapInterfaceChanged();
        drain();
    }
    DevHostSetInterfaceState(3);
    NetWapInterfaceChanged(); // no change: nothing told
    drain();
    ProxyRemoveStatusCallback(p, note_state, nullptr);
    // The state at the listener's start (up and connected), then down, activating, idle and up
    // again (the session still there: no connect needed yet).
    EXPECT_EQ(g_states, (std::vector<int32_t>{kProxyConnected, kProxyUnavailable, kProxyActivating,
                                              kProxyIdle, kProxyConnected}));
    EXPECT_TRUE(agent(p)->needs & (kNeedsConnect | kNeedsDeferred)) << "a new connect is due";
}

TEST_F(Agents, DeviceHomeWithoutAHomePageFailsWithFour) {
    NqNetProxyInstance* p = connected();
    p->fMethods->StartRequest(p, action("device:home"));
    drain();
    EXPECT_EQ(failures(), "4,");
    EXPECT_TRUE(sent().empty()) << "nothing went to the gateway";
}

TEST_F(Agents, KeyExchangeOnAPlainGatewayFailsWithThirtyOne) {
    NqNetProxyInstance* p = connected();
    p->fMethods->StartRequest(p, action("device:key-exch"));
    drain();
    EXPECT_EQ(failures(), "31,");
    EXPECT_TRUE(sent().empty()) << "nothing went to the gateway";
}

// "device:key-exch" with the header text "type=anon": the user's anonymous key exchange offers
// class 1 alone, for that handshake only; without the header both classes are offered.
TEST_F(Agents, TheUsersAnonymousKeyExchangeOffersClassOneForOneHandshake) {
    provision(1, 0, "127.0.0.1", "9203", "CO-SEC-WSP");
    NqNetProxyInstance* p = create(1, 0);
    ASSERT_TRUE(p);
    Nags* n = agent(p);
    ASSERT_TRUE(n && n->secure);
    struct Case {
        const char* headers;
        uint8_t classes;
    } cases[] = {
        {"type: anon\r\n", kWtlsClass1},
        {"", kWtlsClass1 | kWtlsClass2},
        {"type: anon\r\nAccept: */*\r\n", kWtlsClass1 | kWtlsClass2}, // not exactly the text
        {"Type:anon\r\n", kWtlsClass1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers);
        NqMID* a = action("device:key-exch");
        NqMID* list = MimeHeaderNew();
        MimeHeaderParse(list, c.headers, int32_t(strlen(c.headers)), 0, 0);
        static_cast<RequestAction*>(NqMidGetPtr(a))->request.headerMID = ptr_word(list);
        p->fMethods->StartRequest(p, a);
        drain();
        WtlsConn* conn = WtlsStackConn(agent(p)->si);
        ASSERT_TRUE(conn);
        EXPECT_EQ(conn->p.classes, c.classes);
        // The secure session stands (primitive 14): the next handshake offers both again.
        NqMID* h = WapPrimitiveNew();
        WapPrimitiveLock(h)->code = 14;
        NqMidUnlock(h);
        NagsPrimitive(agent(p)->si, h, WspProxyOf(p)->agent);
        EXPECT_FALSE(agent(p)->wtlsBehavior & kWtlsBehaviorFallback);
        p->fMethods->CancelRequest(p, a);
        drain();
        MimeHeaderFree(list);
        static_cast<RequestAction*>(NqMidGetPtr(a))->request.headerMID = 0;
    }
}

// A gateway that accepts header code page 16: the agent connects again in the long form, and
// the page-16 headers of a reply (notify, time of day) take effect; without the page they do not.
TEST_F(Agents, PageSixteenReplyHeadersOnceTheGatewayAcceptsThePage) {
    // Shift to page 16: notify 0x81 (poll wanted), time of day 4 octets.
    const std::string headers = std::string("\x10\x83\x81\x90\x04\x01\x02\x03\x04", 9);
    const std::string reply =
        std::string{0x04, 0x20, char(1 + headers.size()), char(0x94)} + headers + "deck";
    // A session that did not accept the page: the headers change nothing.
    NqNetProxyInstance* q = connected();
    Nags* m = agent(q);
    m->needs &= uint8_t(~kNeedsPoll);
    sent_request(q, "http://origin.test/y");
    result(wsp(q), m->slots[0].handle, reply);
    EXPECT_FALSE(m->needs & kNeedsPoll);
    EXPECT_TRUE(m->timeWanted);
    drain();
    // One that did: the agent connects again in the long form, then the headers take effect.
    provision(1, 0, "127.0.0.1", "9201", "CO-WSP");
    NqNetProxyInstance* p = create(1, 0);
    ASSERT_TRUE(p);
    p->fMethods->StartRequest(p, action("http://origin.test/x"));
    drain();
    sent();
    const std::string accepted =
        std::string("\x02\x21\x0A\x00", 4) + std::string("\x09\x86\x10x-vd-1\0", 10);
    ASSERT_EQ(wsp(p)->state, kWspConnecting);
    result(wsp(p), wsp(p)->connectHandle, accepted);
    drain();
    std::vector<std::string> pdus = sent();
    ASSERT_FALSE(pdus.empty());
    EXPECT_EQ(uint8_t(pdus.back()[0]), 0x01) << "connected again, in the long form";
    EXPECT_TRUE(agent(p)->longForm);
    ASSERT_EQ(wsp(p)->state, kWspConnecting);
    result(wsp(p), wsp(p)->connectHandle, accepted);
    drain();
    EXPECT_TRUE(agent(p)->page16Seen);
    Nags* n = agent(p);
    ASSERT_TRUE(n->slots[0].waiting);
    n->needs &= uint8_t(~kNeedsPoll);
    result(wsp(p), n->slots[0].handle, reply);
    // Looked at before the step runs (which drops the poll: the gateway offers no poll method).
    EXPECT_TRUE(n->needs & kNeedsPoll);
    EXPECT_FALSE(n->timeWanted);
    drain();
}

// Once the gateway accepted page 16, requests carry the push sequence number last stored and,
// while the gateway's time of day is wanted, the time request; a reply's page-16 push sequence
// number is stored and its time of day ends the request. Without a reason to send them (time
// had, no numbered push seen, no poll wanted) and on a session without the page, none goes.
TEST_F(Agents, PageSixteenRequestHeadersCarryThePushSequenceAndTheTimeRequest) {
    CacheProbe cache; // the push sequence number is kept in the cache's counters
    ASSERT_TRUE(cache.running());
    CacheSetSavedWord(5);
    // A session without the page: no page-16 header although the time is wanted.
    NqNetProxyInstance* q = connected();
    ASSERT_TRUE(agent(q)->timeWanted);
    sent_request(q, "http://origin.test/plain");
    std::vector<std::string> pdus = sent();
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(pdus[0].find('\x10'), std::string::npos) << "no shift to page 16";
    result(wsp(q), agent(q)->slots[0].handle, reply_pdu(0x20, "a"));
    drain();
    provision(1, 0, "127.0.0.1", "9201", "CO-WSP");
    NqNetProxyInstance* p = create(1, 0);
    ASSERT_TRUE(p);
    p->fMethods->StartRequest(p, action("http://origin.test/x"));
    drain();
    sent();
    const std::string accepted =
        std::string("\x02\x21\x0A\x00", 4) + std::string("\x09\x86\x10x-vd-1\0", 10);
    for (int32_t i = 0; i < 2; i++) { // the short form accepted, then the long one
        ASSERT_EQ(wsp(p)->state, kWspConnecting);
        result(wsp(p), wsp(p)->connectHandle, accepted);
        drain();
    }
    Nags* n = agent(p);
    ASSERT_TRUE(n->slots[0].waiting);
    pdus = sent();
    ASSERT_FALSE(pdus.empty());
    const std::string& get = pdus.back();
    ASSERT_EQ(uint8_t(get[0]), 0x40);
    EXPECT_EQ(get.substr(get.size() - 6),
              std::string("\x10\x82\x85") + std::string("\x10\x90\x80", 3));
    n->needs &= uint8_t(~kNeedsPoll);
    // The reply: page 16's push sequence 0x0107 (a long integer) and time of day.
    const std::string headers = std::string("\x10\x82\x02\x01\x07\x90\x04\x01\x02\x03\x04", 11);
    result(wsp(p), n->slots[0].handle,
           std::string{0x04, 0x20, char(1 + headers.size()), char(0x94)} + headers + "deck");
    drain();
    // The replies came to the session straight: the WTP transactions are let go here.
    WtpAbortAll(wsp(p)->wtp, 0, false);
    EXPECT_FALSE(n->timeWanted);
    EXPECT_EQ(CacheGetSavedWord(), 0x0107u);
    // Nothing to ask for: no page-16 header.
    sent_request(p, "http://origin.test/y");
    pdus = sent();
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(pdus[0].find('\x10'), std::string::npos);
    result(wsp(p), n->slots[0].handle, reply_pdu(0x20, "y"));
    drain();
    WtpAbortAll(wsp(p)->wtp, 0, false);
    // The push agent saw a numbered push: the number goes, the time request does not.
    Nags* push = NagsPushAgent(kNagsPushType);
    ASSERT_TRUE(push);
    push->pushSeqSeen = 1;
    sent_request(p, "http://origin.test/z");
    pdus = sent();
    ASSERT_EQ(pdus.size(), 1u);
    const std::string seq("\x10\x82\x02\x01\x07", 5);
    EXPECT_EQ(pdus[0].substr(pdus[0].size() - seq.size()), seq);
    EXPECT_EQ(pdus[0].find("\x90\x80"), std::string::npos);
    result(wsp(p), n->slots[0].handle, reply_pdu(0x20, "z"));
    drain();
    CacheSetSavedWord(0);
}

// A signal's poll: an agent without a session connects; at most one poll a minute, one asked
// for meanwhile follows when the minute ends.
TEST_F(Agents, PollForNotificationsAtMostOnceAMinute) {
    NqNetProxyInstance* p = create();
    ASSERT_EQ(agent(p)->sessionId, 0u);
    NetWapPollNotify();
    EXPECT_TRUE(agent(p)->needs & kNeedsPoll);
    EXPECT_TRUE(agent(p)->needs & kNeedsConnect);
    EXPECT_NE(agent(p)->pollTimer, 0u);
    drain();
    std::vector<std::string> pdus = sent();
    ASSERT_FALSE(pdus.empty());
    EXPECT_EQ(uint8_t(pdus.back()[0]), 0x01) << "a Connect for the poll";
    connect_reply(p);
    drain();
    sent();
    NetWapPollNotify(); // within the minute: kept for its end
    EXPECT_TRUE(agent(p)->receivedSignal);
    EXPECT_FALSE(agent(p)->needs & kNeedsPoll);
    uint32_t first = agent(p)->pollTimer;
    wait(60000);
    EXPECT_FALSE(agent(p)->receivedSignal);
    EXPECT_NE(agent(p)->pollTimer, 0u) << "the kept poll asked for again";
    EXPECT_NE(agent(p)->pollTimer, first);
    drain();
    for (const std::string& pdu : sent())
        EXPECT_NE(uint8_t(pdu[0]), 0x51) << "no poll method agreed: no poll sent";
}

TEST_F(Agents, DialUpBearerPromptFailsWithNine) {
    struct Case {
        const char* prompt;
        uint8_t flags;
        const char* outcome;
    } cases[] = {{"t", 0, "9,"},
                 {"t", kReqForeground, "9,"},
                 {"f", 0, "5,"},
                 {"f", kReqForeground, "5,"},
                 {"t", kReqUserAsked, "5,"}};
    int32_t l = 1;
    for (const Case& c : cases) {
        provision(l, 0, "127.0.0.1", "9201", "CO-WSP");
        NqConfigSetString("browser:bearer.csd.prompt", c.prompt);
        NqConfigSetInt("phone:napdef..0.maxrequesttime", 1);
        DevHostSetInterfaceState(4);
        NqNetProxyInstance* p = create(l++, 0, 2);
        ASSERT_TRUE(p);
        p->fMethods->StartRequest(p, action("http://origin.test/x", nullptr, c.flags));
        drain();
        wait(1000); // the bearer wait
        EXPECT_EQ(failures(), c.outcome) << c.prompt << " " << int(c.flags);
        g_handed.clear();
    }
}

TEST_F(Agents, SecureGatewayStartsTheHandshake) {
    provision(1, 0, "127.0.0.1", "9203", "CO-SEC-WSP");
    NqNetProxyInstance* p = create(1, 0);
    p->fMethods->StartRequest(p, action("http://origin.test/x"));
    drain();
    // The request waits for the secure layer: its ClientHello is out, nothing failed.
    EXPECT_EQ(failures(), "");
    WtlsConn* conn = WtlsStackConn(agent(p)->si);
    ASSERT_TRUE(conn);
    EXPECT_EQ(conn->state, kWtlsCreating);
    EXPECT_EQ(conn->p.hs[0], kHsClientHello);
}

TEST_F(Agents, WtlsFailuresRetryTransportAlertsAndNeverDowngrade) {
    NqNetProxyInstance* p = connected();
    Nags* n = agent(p);
    p->fMethods->StartRequest(p, action("http://origin.test/x"));
    drain();
    for (int32_t i = 1; i <= 3; i++) {
        NagsWtlsFailure(n, 5);
        drain();
        EXPECT_EQ(failures(), "") << "retried " << i;
    }
    NagsWtlsFailure(n, 5);
    drain();
    EXPECT_EQ(failures(), "1,") << "the fourth fails the requests";
    struct Case {
        int32_t alert, code;
    } cases[] = {{42, 28}, {43, 29}, {44, 30}, {45, 31}, {46, 31},
                 {48, 31}, {52, 29}, {53, 30}, {54, 31}, {47, 28}};
    for (const Case& c : cases) {
        g_handed.clear();
        p->fMethods->StartRequest(p, action("http://origin.test/x"));
        drain();
        NagsWtlsFailure(agent(p), c.alert);
        drain();
        EXPECT_EQ(failures(), std::to_string(c.code) + ",") << c.alert;
        EXPECT_FALSE(agent(p)->wtlsBehavior & kWtlsBehaviorFallback)
            << "no anonymous key exchange behind the user's back, alert " << c.alert;
    }
}

TEST_F(Agents, KeyRecordStaysOutOfTheStore) {
    NqNetProxyInstance* p = connected();
    uint8_t session[kNagsResumeSize] = {};
    session[0] = 5;                // bulk cipher
    session[4] = 2;                // MAC
    memset(session + 8, 0xAB, 20); // master secret
    session[28] = 3;               // id length
    memcpy(session + 29, "\x01\x02\x03", 3);
    memset(session + 44, 0xCD, 12);
    NagsKeyRecordKept(agent(p), session, sizeof session);
    uint8_t key[64];
    ASSERT_EQ(WspProxyGetKey(WspProxyOf(p), key, sizeof key), 37);
    EXPECT_EQ(key[0], 5);
    EXPECT_EQ(key[2], 0xAB);
    EXPECT_EQ(key[22], 1);
    EXPECT_EQ(key[25], 0xCD);
    EXPECT_EQ(NqConfigGetType("state:pxlogical..0.key"), 4);
    int32_t length = 0;
    EXPECT_FALSE(NqConfigGetBinaryBuf("state:pxlogical..0.key", nullptr, &length));
}

TEST_F(Agents, RedirectsAreReadWithinTheirBytes) {
    NqNetProxyInstance* p = connected();
    Nags* n = agent(p);
    struct Case {
        std::string pdu; // after the type octet
        bool taken;
    } cases[] = {
        {std::string("\x40", 1), false},                                // no address
        {std::string("\x40\x9A\x0B", 3) + std::string(26, 'a'), false}, // 26 octets
        {std::string("\x40\x44\x23", 3), false},                        // cut in the port
        {std::string("\x40\x04\x7f\x00\x00", 5), false},                // cut in the address
        {std::string("\x40\x44\x23\x29\x7f\x00\x00\x02", 8), true},     // port 9001, 127.0.0.2
    };
    for (const Case& c : cases) {
        int32_t before = n->provisionedCount;
        EXPECT_EQ(
            NagsRedirect(n, reinterpret_cast<const uint8_t*>(c.pdu.data()), int32_t(c.pdu.size())),
            c.taken)
            << c.pdu.size();
        if (!c.taken) {
            EXPECT_EQ(n->provisionedCount, before);
        }
    }
    ASSERT_EQ(n->provisionedCount, 1);
    EXPECT_EQ(WdpAddrPort(&n->provisioned[0]), 0x2329);
    EXPECT_EQ(n->provisioned[0].address[3], 2);
    EXPECT_FALSE(n->wtlsBehavior & kWtlsKeyRefresh) << "bit 6 set: the security session stays";
    WdpAddress learned[8];
    EXPECT_EQ(WspProxyReadAddresses("state:pxlogical..0.pxphysical..0", learned, 8), 1);
    drain();
}

TEST_F(Agents, SavedSessionOfTheWrongFormFallsBackToAFullConnect) {
    uint8_t item[kNagsSavedSessionSize] = {};
    WdpAddress saved{};
    saved.addrLen = 4;
    saved.address[0] = 127;
    saved.address[3] = 9;
    WdpAddrSetPort(&saved, 9400);
    struct Case {
        uint8_t length;
        uint8_t sessionState; // of the WSP session's record behind the address
        bool restored;
    } cases[] = {{30, 0, false}, {0, 0, false}, {4, 0, true}, {4, 7, false}, {4, 2, false}};
    int32_t l = 1;
    for (const Case& c : cases) {
        provision(l, 0, "127.0.0.1", "9201", "CO-WSP");
        saved.addrLen = c.length;
        memcpy(item + 4, &saved, sizeof saved);
        item[kNagsSavedRecordAt] = c.sessionState; // a standing session without SDU sizes: bad
        NqConfigSetBinary(
            ("state:pxlogical.." + std::to_string(l) + ".pxphysical..0.session").c_str(), item,
            sizeof item);
        NqNetProxyInstance* p = create(l++, 0);
        ASSERT_TRUE(p);
        EXPECT_EQ(bool(agent(p)->restored), c.restored) << int(c.length);
        if (c.restored) {
            EXPECT_EQ(WdpAddrPort(&agent(p)->inUse), 9400);
        }
    }
}

// A session the gateway lets resume outlives a bearer that goes down and the agent itself: it is
// suspended, saved, and resumed by its id instead of connected afresh.
TEST_F(Agents, ASessionTheGatewayKeepsIsSuspendedAndResumed) {
    NqNetProxyInstance* p = connected();
    uint32_t session = WspGetSessionId(wsp(p));
    ASSERT_NE(session, 0u);
    NqEvent_PostLegacy(19, 0x00000001); // the packet bearer closed
    drain();
    std::vector<std::string> pdus = sent();
    ASSERT_FALSE(pdus.empty());
    EXPECT_EQ(pdus.back(), (std::string{0x08, char(session)})) << "a Suspend of the session";
    EXPECT_EQ(wsp(p)->state, kWspSuspendedState);
    // The next request resumes (Resume, session id, no capabilities, no headers), then goes.
    NqMID* a = action("http://origin.test/after");
    p->fMethods->StartRequest(p, a);
    drain();
    pdus = sent();
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(pdus[0], (std::string{0x09, char(session), 0x00}));
    result(wsp(p), wsp(p)->resumeHandle, reply_pdu(0x20, ""));
    drain();
    pdus = sent();
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(uint8_t(pdus[0][0]), 0x40);
    EXPECT_NE(pdus[0].find("http://origin.test/after"), std::string::npos);
    result(wsp(p), agent(p)->slots[0].handle, reply_pdu(0x20, "again"));
    drain();
    // Torn down without removing, saved suspended: a fresh agent of the proxy (a restarted
    // handset) takes the session from the saved item and resumes it too.
    NetWapTeardown(p, false, false);
    drain();
    sent();
    uint8_t item[kNagsSavedSessionSize];
    ASSERT_TRUE(WspProxyReadSession(WspProxyOf(p), item));
    provision(1, 0, "127.0.0.1", "9201", "CO-WSP");
    NqConfigSetBinary("state:pxlogical..1.pxphysical..0.session", item, sizeof item);
    NqNetProxyInstance* r = create(1, 0);
    ASSERT_TRUE(r && agent(r)->restored);
    EXPECT_EQ(wsp(r)->state, kWspSuspendedState);
    EXPECT_EQ(WspGetSessionId(wsp(r)), session);
    r->fMethods->StartRequest(r, action("http://origin.test/restarted"));
    drain();
    pdus = sent();
    ASSERT_FALSE(pdus.empty());
    EXPECT_EQ(pdus[0], (std::string{0x09, char(session), 0x00})) << "resumed, not connected";
    // A gateway that refuses the Resume (404) ends the session; the agent connects afresh.
    result(wsp(r), wsp(r)->resumeHandle, reply_pdu(0x44, ""));
    drain();
    pdus = sent();
    ASSERT_FALSE(pdus.empty());
    EXPECT_EQ(uint8_t(pdus.back()[0]), 0x01) << "a Connect after the refusal";
}

TEST_F(Agents, ConnectHeadersInShortAndLongForm) {
    NqNetProxyInstance* p = create();
    Nags* n = agent(p);
    NqMID* shortForm = NagsConnectHeaders(n, true, false);
    NqMID* longForm = NagsConnectHeaders(n, false, false);
    std::string s(static_cast<const char*>(NqMidGetPtr(shortForm)),
                  size_t(NqMidGetSize(shortForm)));
    std::string l(static_cast<const char*>(NqMidGetPtr(longForm)), size_t(NqMidGetSize(longForm)));
    NqMidUnref(shortForm);
    NqMidUnref(longForm);
    EXPECT_EQ(s.substr(0, 21), std::string("Encoding-version\0"
                                           "1.3\0",
                                           21));
    // The Accepts from WMLC to WBMP, then the push types.
    EXPECT_EQ(s.substr(21, 8), "\x80\x94\x80\x95\x80\xB3\x80\xA3");
    size_t wbmp = s.find("\x80\xA1"), push = s.find("\x80\xAE\x80\xB0\x80\xB2");
    EXPECT_EQ(push, wbmp + 2);
    EXPECT_EQ(s.find('\x10'), std::string::npos) << "no page 16 in the short form";
    EXPECT_NE(s.find("application/vnd.morvast.bearer-choice-wbxml"), std::string::npos);
    EXPECT_EQ(l.substr(21, 24), std::string("Encoding-version\0"
                                            "10 1.3\0",
                                            24));
    EXPECT_NE(l.find("x-vd-proxy-enable-trust"), std::string::npos);
    EXPECT_NE(l.find("\x10\x91\x81\x93\x81"), std::string::npos);
    // The header form as connect replies decide it.
    struct Case {
        bool longForm, seen, page16;
        int32_t result;
        bool longAfter, seenAfter;
    } cases[] = {{false, false, true, -1, true, true},
                 {true, false, true, 0, true, true},
                 {false, true, true, 0, false, true},
                 {true, true, false, -1, false, false},
                 {false, false, false, 0, false, false}};
    for (const Case& c : cases) {
        n->longForm = c.longForm;
        n->page16Seen = c.seen;
        EXPECT_EQ(NagsApplyReplyHeaders(n, nullptr, 0, c.page16), c.result);
        EXPECT_EQ(bool(n->longForm), c.longAfter);
        EXPECT_EQ(bool(n->page16Seen), c.seenAfter);
    }
}

TEST_F(Agents, PushSequenceNumbersAndLinger) {
    struct Seq {
        uint16_t stored, number;
        bool taken;
    } seqs[] = {{4, 5, true},      {4, 6, false},      {4, 4, false}, {0xFFFF, 0, true},
                {0xFFFF, 1, true}, {0xFFFF, 2, false}, {0, 77, true}};
    for (const Seq& s : seqs)
        EXPECT_EQ(NagsPushSequenceAccepted(s.stored, s.number), s.taken)
            << s.stored << " " << s.number;
    EXPECT_TRUE(NagsStoreLinger("45", 2));
    char text[16];
    int32_t length = sizeof text;
    ASSERT_TRUE(NqConfigGetStringBuf("circuit:MinimumCircuitLinger", text, &length));
    EXPECT_STREQ(text, "30") << "the minimum written when missing";
    struct Linger {
        const char* value;
        bool stored;
    } lingers[] = {
        {"10", false}, {"29", false}, {"30", true}, {"x1", false}, {"12345678901234", false}};
    for (const Linger& g : lingers) {
        NqConfigDelete("phone:bearer.csd.linger");
        EXPECT_EQ(NagsStoreLinger(g.value, int32_t(strlen(g.value))), g.stored) << g.value;
        EXPECT_EQ(NqConfigGetType("phone:bearer.csd.linger") != 4, g.stored) << g.value;
    }
}

// The browser's push application as a listener that keeps each whole push.
class KeptPushes : public NqNetPushCollector {
  public:
    void onPush(NqNetPushCollectedTxn* txn, MimeHeaderList* headers, NqMID* data) override {
        char* text = nullptr;
        MimeHeaderGetString(headers, kHeaderContentType, &text);
        std::string s = std::string(text ? text : "") + " ";
        MimeHeaderFreeString(text);
        if (data) {
            s.append(static_cast<const char*>(NqMidLock(data)), size_t(NqMidGetSize(data)));
            NqMidUnlock(data);
        }
        got.push_back(s);
        WdpAddress from{};
        if (txn->fSourceAddress && NqMidGetSize(txn->fSourceAddress) == int32_t(sizeof from))
            memcpy(&from, NqMidGetPtr(txn->fSourceAddress), sizeof from);
        senders.push_back(from);
        txn->AddRef();
        txn->ack(0);
    }
    std::vector<std::string> got;
    std::vector<WdpAddress> senders; // length 0 when the push came without one
};

// Pushes over the open session, unconfirmed (class 0) and confirmed (class 1), sent by the gateway
// as WTP Invokes: both reach the push dispatch with their content type and content; the
// confirmed one is acknowledged to the gateway with its TID. A confirmed push of an application
// nobody listens to is refused to the gateway with an Abort.
TEST_F(Agents, SessionPushesReachTheDispatchAndTheConfirmedOneIsAcknowledged) {
    NqNetProxyInstance* p = connected();
    ASSERT_TRUE(p);
    ASSERT_NE(handset_.sin_port, 0) << "the session's datagrams came from the handset's channel";
    auto* app = new KeptPushes;
    app->SetAppURI("x-wap-application:wml.ua");
    // Push (0x06) and ConfirmedPush (0x07): headers length 1, content type 0xAE (an SI in
    // WBXML), the content.
    const std::string si = std::string("\x02\x05\x6A\x00\x45\xC6\x0B\x03hi\x00\x01\x01", 14);
    const std::string type = "application/vnd.wap.sic ";
    raw_.clear();
    // Invoke, class 0 (no acknowledgement), TID 0x0101.
    send_to_handset(std::string("\x0A\x01\x01\x00", 4) + std::string("\x06\x01\xAE", 3) + si);
    deliver();
    ASSERT_EQ(app->got.size(), 1u);
    EXPECT_EQ(app->got[0], type + si);
    // Its sender is the session's gateway (what a trusted push's source is looked up by).
    IPv4HostAddress gw{{127, 0, 0, 1}, 9201};
    WdpAddress gateway{};
    IP2WDP(&gw, &gateway);
    ASSERT_EQ(app->senders.size(), 1u);
    EXPECT_TRUE(WdpAddrEqual(&app->senders[0], &gateway));
    sent();
    EXPECT_TRUE(raw_.empty()) << "an unconfirmed push is not answered";
    // Invoke, class 1, TID 0x0102: the gateway gets an Ack (type 3) of that TID, responder bit set.
    send_to_handset(std::string("\x0A\x01\x02\x01", 4) + std::string("\x07\x01\xAE", 3) + si);
    deliver();
    ASSERT_EQ(app->got.size(), 2u);
    EXPECT_EQ(app->got[1], type + si);
    sent();
    bool acked = false;
    for (const std::string& d : raw_)
        acked |= d.size() >= 3 && ((uint8_t(d[0]) >> 3) & 0x0F) == 3 && uint8_t(d[1]) == 0x81 &&
                 uint8_t(d[2]) == 0x02;
    EXPECT_TRUE(acked) << "no Ack of TID 0x0102 among " << raw_.size();
    // Class 1 again, for an application nobody listens to: refused with an Abort (type 4).
    raw_.clear();
    send_to_handset(std::string("\x0A\x01\x03\x01", 4) + std::string("\x07\x03\xAE\xAF\x89", 5) +
                    si); // X-Wap-Application-Id 9
    deliver();
    EXPECT_EQ(app->got.size(), 2u);
    sent();
    bool aborted = false;
    for (const std::string& d : raw_)
        aborted |= d.size() >= 3 && ((uint8_t(d[0]) >> 3) & 0x0F) == 4 && uint8_t(d[2]) == 0x03;
    EXPECT_TRUE(aborted) << "no Abort of TID 0x0103 among " << raw_.size();
    app->Release();
}

// A gateway whose ConnectReply lists the poll method 0x51 (the Connect offers none): a signal's
// poll goes as that method without a URI; a Reply other than 204 is a notification handed to the
// push dispatch as a session push and the agent polls again (a signal kept meanwhile is taken
// into the new poll), until a 204 ends the need. A poll of another status or a result of another
// transaction changes nothing for the request slots.
TEST_F(Agents, TheNotificationPollGoesToAGatewayThatListsItsMethod) {
    // The poll's look for the default proxy reads the settings first; done here, before the
    // session, so that reading them does not reload the proxy made below.
    if (NqNetProxyInstance* d = ProxyGetDefault()) ProxyRelease(d);
    NqNetProxyInstance* p = create();
    ASSERT_TRUE(p);
    p->fMethods->StartRequest(p, action("http://origin.test/warm"));
    drain();
    // ConnectReply: session 0x21, capabilities {extended methods: 0x51 "x-vd-gn"}, no headers.
    const std::string caps = std::string("\x0A\x85\x51x-vd-gn\0", 11);
    ASSERT_EQ(wsp(p)->state, kWspConnecting);
    result(wsp(p), wsp(p)->connectHandle,
           std::string("\x02\x21", 2) + char(caps.size()) + std::string(1, '\0') + caps);
    drain();
    Nags* n = agent(p);
    ASSERT_TRUE(WspHasExtMethod(wsp(p), kWspGetNotify));
    result(wsp(p), n->slots[0].handle, reply_pdu(0x20, "warm"));
    drain();
    g_handed.clear();
    sent();
    auto* app = new KeptPushes;
    app->SetAppURI("x-wap-application:wml.ua");
    NetWapPollNotify();
    drain();
    std::vector<std::string> pdus = sent();
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(pdus[0], std::string("\x51\x00", 2)) << "the poll method, no URI, no headers";
    ASSERT_TRUE(n->pollWaiting);
    EXPECT_FALSE(n->slots[0].url) << "the poll takes no request slot";
    NetWapPollNotify(); // within the minute: kept
    EXPECT_TRUE(n->receivedSignal);
    drain();
    EXPECT_TRUE(sent().empty()) << "one poll out at a time";
    // The gateway's notification: 200 with an SI (WBXML).
    const std::string si = std::string("\x02\x05\x6A\x00\x45\xC6\x0B\x03hi\x00\x01\x01", 14);
    result(wsp(p), n->pollHandle, std::string("\x04\x20\x01\xAE", 4) + si);
    EXPECT_EQ(n->pollTimer, 0u) << "the poll's minute ends with its result";
    EXPECT_FALSE(n->receivedSignal);
    EXPECT_TRUE(n->needs & kNeedsPoll) << "a notification came: poll again";
    // The result came to the session straight: its WTP transaction is let go here.
    WtpAbortAll(wsp(p)->wtp, 0, false);
    drain();
    ASSERT_EQ(app->got.size(), 1u);
    EXPECT_EQ(app->got[0], "application/vnd.wap.sic " + si);
    IPv4HostAddress gw{{127, 0, 0, 1}, 9201};
    WdpAddress gateway{};
    IP2WDP(&gw, &gateway);
    EXPECT_TRUE(WdpAddrEqual(&app->senders[0], &gateway)) << "the session's gateway sent it";
    EXPECT_TRUE(g_handed.empty()) << "no reply to a request";
    pdus = sent();
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(uint8_t(pdus[0][0]), kWspGetNotify) << "the next poll";
    // Nothing more waits: 204 ends the need; nothing further goes out.
    result(wsp(p), n->pollHandle, reply_pdu(0x24, ""));
    EXPECT_FALSE(n->needs & kNeedsPoll);
    EXPECT_FALSE(n->pollWaiting);
    drain();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(app->got.size(), 1u);
    WtpAbortAll(wsp(p)->wtp, 0, false);
    app->Release();
}

// Trusted content over the session: the glue's push listener hands a push marked trusted
// (Push-Flag 2) to the content dispatch; sent by the session's gateway (a known push source) for a
// URL inside the trusted domain, it is stored in the cache under its X-Wap-Content-URI, converted
// (plain text into a compiled deck); for a URL outside the domain, or with Cache-Control no-store,
// nothing is stored.
TEST_F(Agents, TrustedContentFromTheSessionsGatewayGoesIntoTheCache) {
    CacheProbe cache;
    ASSERT_TRUE(cache.running());
    ASSERT_TRUE(NqConfigSetString("browser:domain.trusted", "http:t.test"));
    // The store's look for the default proxy reads the settings first; done here, before the
    // session, so that reading them does not reload the proxy made below.
    if (NqNetProxyInstance* d = ProxyGetDefault()) ProxyRelease(d);
    NqNetProxyInstance* p = connected();
    ASSERT_TRUE(p);
    TVWmlUaPushStart();
    // Push: content type text/plain, X-Wap-Content-URI, Push-Flag 2 (trusted), the text.
    auto trusted_push = [](const std::string& url, uint16_t tid, const std::string& more = "") {
        std::string headers =
            std::string("\x83\xB0", 2) + url + std::string("\0\xB4\x82", 3) + more;
        return std::string{0x0A, char(tid >> 8), char(tid & 0xFF), 0x00} + "\x06" +
               char(headers.size()) + headers + "pushed text";
    };
    send_to_handset(trusted_push("http://t.test/page", 0x0101));
    deliver();
    EXPECT_TRUE(cache.has("http://t.test/page"));
    if (CacheHandle e = NqCacheGlobal() ? NqCacheGlobal()->find("http://t.test/page") : nullptr) {
        EXPECT_EQ(GetCacheStatus(e), 200);
        EXPECT_EQ(GetCacheType(e), 10) << "converted to a compiled deck";
        NqMID* body = GetCacheData(e);
        ASSERT_TRUE(body);
        std::string deck(static_cast<const char*>(NqMidGetPtr(body)), size_t(NqMidGetSize(body)));
        EXPECT_NE(deck.find("pushed text"), std::string::npos);
    }
    send_to_handset(trusted_push("http://other.test/page", 0x0102));
    deliver();
    EXPECT_FALSE(cache.has("http://other.test/page")) << "outside the trusted domain";
    send_to_handset(trusted_push("http://t.test/kept-out", 0x0103, "\x88\x81")); // no-store
    deliver();
    EXPECT_FALSE(cache.has("http://t.test/kept-out")) << "Cache-Control: no-store";
    TVWmlUaPushStop();
    NqConfigDelete("browser:domain.trusted");
}

TEST_F(Agents, BearerNotificationsOfTheDeviceReachTheAgentsOnThatBearer) {
    NqNetProxyInstance* p = connected(); // bearer 1 (the packet bearer), access point 0
    const struct {
        int32_t code;
        uint32_t payload;
        const char* failures;
        bool reconnects;
    } rows[] = {
        {45, 0x00000001, "1,",
         true}, // access point 0 of bearer 1 going down: sent requests fail with 1
        {45, 0x00030001, "", false},  // another access point
        {45, 0x00000002, "", false},  // another bearer
        {19, 0x00000001, "1,", true}, // the bearer closed
        {19, 0x00000004, "", false},
        {10, 0x00008105, "33029,", false}, // a device error on access point 0: its status
        {10, 0x02008105, "", false},       // on access point 2
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + " " + std::to_string(row.payload));
        NqMID* a = sent_request(p, "http://origin.test/x");
        Nags* n = agent(p);
        ASSERT_TRUE(n && n->slots[0].waiting);
        g_handed.clear();
        NqEvent_PostLegacy(row.code, int32_t(row.payload));
        drain();
        EXPECT_EQ(failures(), row.failures);
        if (*row.failures) {
            EXPECT_EQ(g_handed.back().action, a);
        }
        EXPECT_EQ(bool(n->needs & kNeedsDeferred), row.reconnects);
        if (n->slots[0].action) {
            p->fMethods->CancelRequest(p, a); // the next row starts afresh
            drain();
        }
    }
    // The locale changed: the connected session connects again when next it runs.
    NqEvent_PostLegacy(8, 0);
    drain();
    EXPECT_TRUE(agent(p)->needs & kNeedsDeferred);
    EXPECT_EQ(failures(), "");
    // The stack's abort of this agent: a Disconnect, the sent request failed, the agent gone.
    sent_request(p, "http://origin.test/y");
    g_handed.clear();
    NqMID* handle = WspProxyOf(p)->agent;
    int32_t agents = NagsCount();
    EXPECT_TRUE(WapSinkPostStackAbort(handle));
    drain();
    EXPECT_EQ(failures(), "1,");
    EXPECT_EQ(NagsCount(), agents - 1);
    std::vector<std::string> pdus = sent();
    ASSERT_FALSE(pdus.empty());
    EXPECT_EQ(uint8_t(pdus.back()[0]), 0x05) << "a Disconnect";
    EXPECT_EQ(WspProxyOf(p)->agent, nullptr);
    // Without its agent the proxy fails what it is given with 2.
    g_handed.clear();
    p->fMethods->StartRequest(p, action("http://origin.test/z"));
    drain();
    EXPECT_EQ(failures(), "2,");
}

// A confirmed push too long for one packet comes as a segmented invoke in three groups: the agent
// hands on its first, middle and last pieces (primitives 32, 33, 34), the dispatch joins them for
// the application, and the gateway gets an Ack at each group's end (with the Maximum Group Size
// the handset takes) and the final one.
TEST_F(Agents, ASessionPushInThreeGroupsReachesTheApplicationWhole) {
    NqNetProxyInstance* p = connected();
    ASSERT_TRUE(p);
    auto* app = new KeptPushes;
    app->SetAppURI("x-wap-application:wml.ua");
    const std::string si = std::string("\x02\x05\x6A\x00\x45\xC6\x0B\x03hi\x00\x01\x01", 14);
    raw_.clear();
    // Invoke (group end), class 1 with U/P, TID 0x0201: ConfirmedPush, the content type, 5 bytes.
    send_to_handset(std::string("\x0C\x02\x01\x11", 4) + std::string("\x07\x01\xAE", 3) +
                    si.substr(0, 5));
    deliver();
    // Segmented Invoke PSN 1 (group end), then PSN 2 (the message's end).
    send_to_handset(std::string("\x2C\x02\x01\x01", 4) + si.substr(5, 5));
    deliver();
    EXPECT_TRUE(app->got.empty()) << "not whole yet";
    send_to_handset(std::string("\x2A\x02\x01\x02", 4) + si.substr(10));
    deliver();
    ASSERT_EQ(app->got.size(), 1u);
    EXPECT_EQ(app->got[0], "application/vnd.wap.sic " + si);
    sent();
    // Acks of TID 0x8201: PSN 0 and 1 at the group ends, then the final one (PSN 2).
    std::vector<int32_t> psns;
    // The group ends' Acks also say the handset takes groups of up to 4096 bytes.
    std::vector<bool> sized;
    for (const std::string& d : raw_)
        if (d.size() >= 3 && ((uint8_t(d[0]) >> 3) & 0x0F) == 3 && uint8_t(d[1]) == 0x82 &&
            uint8_t(d[2]) == 0x01) {
            psns.push_back(d.size() >= 5 && (uint8_t(d[3]) & 0x7F) == 0x19 ? uint8_t(d[4]) : -1);
            sized.push_back(d.size() == 9 && d.substr(5) == std::string("\x13\x04\x10\x00", 4));
        }
    EXPECT_EQ(psns, (std::vector<int32_t>{0, 1, 2})) << raw_.size() << " datagrams";
    EXPECT_EQ(sized, (std::vector<bool>{true, true, false}));
    app->Release();
}

// The two push agents listen on the SMS adapter (the first adapter with a push port that is not
// the dial-up bearer's): type 1 on the gateway's port 4445, type 2 on 2948. Type 1 takes a push
// only when its page-16 sequence number follows the stored one (any while none is stored) and
// stores it; type 2 takes every push. What they take reaches the push dispatch.
TEST_F(Agents, PushAgentsOfBothTypesKeepTheirPortsAndTheSequence) {
    CacheProbe cache;
    ASSERT_TRUE(cache.running());
    CacheSetSavedWord(0);
    Nags* one = NagsPushAgent(kNagsPushType);
    Nags* two = NagsPushAgent(kNagsWapPushType);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(NagsCount(), 0) << "push agents are no gateway's";
    ASSERT_TRUE(one->si && two->si);
    EXPECT_EQ(one->si->kind, CPushOnlyStack);
    EXPECT_EQ(one->si->localPort, 4445);
    EXPECT_EQ(two->si->localPort, 2948);
    EXPECT_EQ(one->bearerIndex, two->bearerIndex);
    WdpAdapterInstance* sms = WdpAdapterFind(one->bearerIndex);
    ASSERT_TRUE(sms);
    auto* app = new KeptPushes;
    app->SetAppURI("x-wap-application:wml.ua");
    const std::string si = std::string("\x02\x05\x6A\x00\x45\xC6\x0B\x03hi\x00\x01\x01", 14);
    const std::string type = "application/vnd.wap.sic ";
    WdpAddress from{};
    from.addrLen = 4;
    from.bearerType = CBearer_GSM_SMS;
    memcpy(from.address, "\x91\x21\x43\x65", 4);
    uint8_t tid = 0x30;
    // A connectionless push (transaction id, Push, headers: the content type 0xAE and, when
    // numbered, page 16's sequence number) to the port.
    auto push_to = [&](uint16_t port, int32_t number) {
        std::string headers = "\xAE";
        if (number >= 0) headers += std::string("\x10\x82") + char(0x80 | number);
        std::string pdu = std::string{char(tid++), 0x06, char(headers.size())} + headers + si;
        WdpAdapterDeliver(sms, port, &from, WNetFromBytes(0, pdu.data(), int32_t(pdu.size())),
                          9200);
        drain();
    };
    struct Step {
        uint16_t port;
        int32_t number; // -1: none
        bool taken;
        uint32_t stored; // afterwards
    } steps[] = {
        {4445, 5, true, 5}, {4445, 5, false, 5}, {4445, 7, false, 5},
        {4445, 6, true, 6}, {2948, -1, true, 6}, {2948, 3, true, 6},
    };
    size_t taken = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(st.port) + " " + std::to_string(st.number));
        push_to(st.port, st.number);
        taken += st.taken;
        ASSERT_EQ(app->got.size(), taken);
        if (st.taken) {
            EXPECT_EQ(app->got.back(), type + si);
        }
        EXPECT_EQ(CacheGetSavedWord(), st.stored);
    }
    EXPECT_TRUE(one->pushSeqSeen);
    EXPECT_FALSE(two->pushSeqSeen);
    // Each taken push names its sender, the SMS peer.
    ASSERT_EQ(app->senders.size(), taken);
    for (const WdpAddress& sender : app->senders)
        EXPECT_TRUE(WdpAddrEqual(&sender, &from));
    app->Release();
    CacheSetSavedWord(0);
}

} // namespace
