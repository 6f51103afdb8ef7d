// WDP adapters and stack instances: the adapters of the device's bearers, the ten stack slots,
// the delivery rules, transactions and sends, and datagrams over the host's UDP channels.
#include "tests/browser/wapstack/wap_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "browser/engine/framework/wapstack/wdp/wap_cl_layers.h"
#include "browser/engine/framework/wapstack/wsp/wsp_client.h"
#include "browser/engine/framework/wapstack/wtls/wtls_layer.h"
#include "browser/engine/framework/wapstack/wtp/wtp_layer.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "ruda/klvn/devlayer/dev_net.h"

namespace {

TEST_F(WapStack, OneAdapterInstancePerBearerWithItsPortsAndConfiguration) {
    int32_t count = 0;
    WdpAdapterInstance* list = WdpAdapterList(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].m_AdapterIx, 0); // GPRS and CSD on the IP adapter
    EXPECT_EQ(list[1].m_AdapterIx, 0);
    EXPECT_EQ(list[2].m_AdapterIx, 1); // SMS on its own
    EXPECT_EQ(NetGSMSMSInstance(), &list[2]);
    EXPECT_EQ(WdpAdapterSessionPort(0), 8502);
    EXPECT_EQ(WdpAdapterPushPort(0), 0);
    EXPECT_EQ(WdpAdapterSessionPort(2), 8502);
    EXPECT_EQ(WdpAdapterPushPort(2), 4445);
    EXPECT_STREQ(WdpAdapterBearer(2)->name, "GSM-SMS");
    char text[256];
    ASSERT_EQ(WdpAdapterOwnAddress(2, text, sizeof text), 0);
    EXPECT_STREQ(text, "3/0/TON(0),NPI(1),4915550100");
    ASSERT_EQ(WdpAdapterOwnAddress(0, text, sizeof text), 0);
    EXPECT_STREQ(text, "0/0/127.0.0.1");
    EXPECT_EQ(WdpAdapterSessionPort(3), 0);
    EXPECT_EQ(new_asserts(), 1u) << "an instance that does not exist";

    // Rows: IP bearers (GPRS 0x0B, CSD 0x0A) share row 0; SMS has its slower timers.
    const WapStackConfig* ip = WapStackConfigFind(0x0B);
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip, WapStackConfigFind(0x0A));
    EXPECT_EQ(ip->wtp[0], 4);  // A
    EXPECT_EQ(ip->wtp[2], 5);  // R[0]
    EXPECT_EQ(ip->wtp[6], 15); // R[4]
    EXPECT_EQ(ip->wtp[12], 5); // retransmissions
    EXPECT_EQ(ip->wtp[13], 6); // acknowledgement expirations
    EXPECT_EQ(ip->wtp[14], 40);
    uint32_t sdu = 0;
    memcpy(&sdu, ip->wsp, 4);
    EXPECT_EQ(sdu, 327680u);
    EXPECT_EQ(ip->wsp[8], 0xF0);
    const WapStackConfig* sms = WapStackConfigFind(3);
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->wtp[0], 10);
    EXPECT_EQ(sms->wtp[2], 60);
    EXPECT_EQ(sms->wtp[12], 4);
    EXPECT_EQ(sms->wtp[14], 300);
    EXPECT_EQ(WapStackConfigFind(4)->wtp[14], 30);
    EXPECT_EQ(WapStackConfigFind(128), nullptr);
}

TEST_F(WapStack, TenStackSlotsAndTheEleventhRefused) {
    WapStackInstance* made[CMaxStackInstances];
    WdpAddress peer = ipv4(10, 0, 0, 1, 9200);
    for (int32_t i = 0; i < CMaxStackInstances; i++) {
        made[i] = WapClStackCreate(adapter(kGprs), uint16_t(5000 + i), &peer, 9200);
        ASSERT_TRUE(made[i]) << i;
    }
    EXPECT_EQ(WapStackCount(), 10);
    EXPECT_EQ(WapClStackCreate(adapter(kGprs), 6000, &peer, 9200), nullptr);
    EXPECT_EQ(WapStackCreate(adapter(kGprs), 2948, nullptr, 0xFFFF, CPushOnlyStack), nullptr);
    WapStackFree(made[4]);
    EXPECT_EQ(made[4]->kind, 0);
    EXPECT_EQ(made[4]->remotePort, 0xFFFF);
    WapStackInstance* again = WapStackCreate(adapter(kGprs), 2948, nullptr, 0xFFFF, CPushOnlyStack);
    EXPECT_EQ(again, made[4]);
    EXPECT_EQ(adapter(kGprs)->stacks, again) << "the newest stack heads the list";
    EXPECT_EQ(WapStackCreate(adapter(kGprs), 1, nullptr, 0, 7), nullptr);
    EXPECT_EQ(new_asserts(), 1u);
}

TEST_F(WapStack, DatagramsReachTheStackTheirPortAndPeerName) {
    WdpAddress server = ipv4(10, 0, 0, 1, 9200);
    WapStackInstance* session = WapClStackCreate(adapter(kGprs), 8502, &server, 9200);
    WapStackSetOwner(session, keep_primitive, nullptr);
    struct Case {
        const char* why;
        int32_t bearer;
        uint16_t localPort;
        WdpAddress from;
        uint16_t fromPort;
        bool delivered;
    } cases[] = {
        {"the peer, its port", kGprs, 8502, server, 9200, true},
        {"the peer, another port", kGprs, 8502, ipv4(10, 0, 0, 1, 9201), 9201, false},
        {"another host", kGprs, 8502, ipv4(10, 0, 0, 2, 9200), 9200, false},
        {"another local port", kGprs, 8503, server, 9200, false},
        {"another bearer", 1, 8502, server, 9200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        g_reported.clear();
        int32_t r = WdpAdapterDeliver(adapter(c.bearer), c.localPort, &c.from, buffer_of("pdu"),
                                      c.fromPort);
        EXPECT_EQ(r, c.delivered ? 0 : -1);
        ASSERT_EQ(g_reported.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(g_reported[0].code, kWapPrimDatagram);
            EXPECT_EQ(g_reported[0].data, "pdu");
            EXPECT_TRUE(WdpAddrEqual(&g_reported[0].from, &server));
        }
    }
    // A push-only stack on the same port takes what the session refused, from anyone.
    WapStackInstance* push = WapStackCreate(adapter(kGprs), 8502, nullptr, 0xFFFF, CPushOnlyStack);
    WapStackSetOwner(push, keep_primitive, nullptr);
    g_reported.clear();
    WdpAddress stranger = ipv4(10, 0, 0, 1, 9201);
    const std::string pushPdu("\x2A\x06\x03\xAE\x81\xEA"
                              "body",
                              10);
    EXPECT_EQ(WdpAdapterDeliver(adapter(kGprs), 8502, &stranger, buffer_of(pushPdu), 9201), 0);
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].si, push);
    EXPECT_EQ(g_reported[0].code, kWapPrimClPush);
    EXPECT_EQ(g_reported[0].tid, 0x2A);
    EXPECT_TRUE(WdpAddrEqual(&g_reported[0].from, &stranger));
    // Content type at 3 (one byte), headers 4-5, data from 6.
    const uint16_t want[6] = {3, 1, 4, 2, 6, 4};
    EXPECT_EQ(memcmp(g_reported[0].offsets, want, sizeof want), 0);
    // What is neither Push nor Reply, or runs past the datagram, is dropped.
    g_reported.clear();
    for (const std::string& bad : {std::string("\x01\x40", 2), std::string("\x01\x06\x09\xAE", 4),
                                   std::string("\x01\x06\x02\x1F\x05", 5), std::string("\x01", 1)})
        WdpAdapterDeliver(adapter(kGprs), 8502, &stranger, buffer_of(bad), 9201);
    EXPECT_TRUE(g_reported.empty());
}

TEST_F(WapStack, ReconfiguringASessionKeepsTheNextTid) {
    WdpAddress server = ipv4(10, 0, 0, 1, 9201), other = ipv4(10, 0, 0, 3, 9201);
    WapStackInstance* si = WapStackCreate(adapter(kGprs), 8502, &server, 9201, CNonSecureWapStack);
    ASSERT_TRUE(si);
    auto* wtp = static_cast<WtpLayer*>(si->wtp);
    wtp->tids.counter = 0x1234;
    WapStackReconfigure(si, &other);
    EXPECT_EQ(static_cast<WtpLayer*>(si->wtp)->tids.counter, 0x1234);
    EXPECT_TRUE(WdpAddrEqual(reinterpret_cast<const WdpAddress*>(si->peer), &other));
    // A secure session stack: the secure layer between the instance and the transactions, its
    // five header bytes on top of the adapter's, and the same on a reconfigured stack.
    WapStackInstance* sec = WapStackCreate(adapter(kGprs), 8503, &server, 9203, CSecureWapStack);
    ASSERT_TRUE(sec);
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(sec->wtls && sec->wtp);
        EXPECT_EQ(sec->first, static_cast<WapLayer*>(sec->wtls));
        EXPECT_EQ(static_cast<WtpLayer*>(sec->wtp)->layer.dgramscb, static_cast<WapLayer*>(sec->wtls));
        EXPECT_EQ(WapStackHeaderLen(&static_cast<WtpLayer*>(sec->wtp)->layer),
                  WapStackHeaderLen(static_cast<WapLayer*>(sec->wtls)) + 5);
        EXPECT_EQ(WapStackOf(&static_cast<WtpLayer*>(sec->wtp)->layer), sec);
        WapStackReconfigure(sec, &other);
    }
    WapStackFree(sec);
    // A secure connectionless stack: the datagram layer on top of the secure layer, which sits
    // on the instance; its connection is there to be opened, and goes with the stack.
    WapStackInstance* cl = WapSecureClStackCreate(adapter(kGprs), 8504, &server, 9202);
    ASSERT_TRUE(cl);
    EXPECT_EQ(cl->kind, CSecureClStack);
    ASSERT_TRUE(cl->wtls && cl->last && WtlsStackConn(cl));
    EXPECT_EQ(cl->first, static_cast<WapLayer*>(cl->wtls));
    EXPECT_EQ(cl->last->dgramscb, static_cast<WapLayer*>(cl->wtls));
    EXPECT_EQ(cl->first->upl, cl->last);
    EXPECT_EQ(WapStackHeaderLen(cl->last), WapStackHeaderLen(cl->first) + 5);
    EXPECT_FALSE(WtlsIsOpen(WtlsStackConn(cl)));
    EXPECT_EQ(WdpStackFind(kGprs, 8504, &server, 9202), cl);
    WapStackFree(cl);
    EXPECT_EQ(WdpStackFind(kGprs, 8504, &server, 9202), nullptr);
    EXPECT_EQ(WapSecureClStackCreate(nullptr, 8504, &server, 9202), nullptr);
}

TEST_F(WapStack, PushPortIsSearchedOnEveryAdapter) {
    WapStackInstance* push = WapStackCreate(adapter(kGprs), 2948, nullptr, 0xFFFF, CPushOnlyStack);
    WdpAddress phone = gsm("4915550199", 9200);
    EXPECT_EQ(WdpStackFind(kSms, 2948, &phone, 9200), push);
    EXPECT_EQ(WdpStackFind(kSms, 2949, &phone, 9200), nullptr);
    WapStackInstance* own = WapStackCreate(adapter(kSms), 2948, nullptr, 0xFFFF, CPushOnlyStack);
    EXPECT_EQ(WdpStackFind(kSms, 2948, &phone, 9200), own);
    // Rebinding moves a stack to another adapter and ports.
    WapStackRebind(push, adapter(kSms), 2949, nullptr, 0xFFFF);
    EXPECT_EQ(WdpStackFind(kSms, 2949, &phone, 9200), push);
    EXPECT_EQ(adapter(kGprs)->stacks, nullptr);
}

TEST_F(WapStack, TransactionsNameTheLocalPortOnlyOnIpBearers) {
    WdpAddress server = ipv4(10, 0, 0, 1, 9201);
    WapStackInstance* ip = WapClStackCreate(adapter(kGprs), 8502, &server, 9201);
    WapStackStartTransaction(ip);
    EXPECT_EQ(DevHostWdp()->starts, 1);
    EXPECT_EQ(DevHostWdp()->lastA, kGprs);
    EXPECT_EQ(DevHostWdp()->lastB, 9201);
    EXPECT_EQ(DevHostWdp()->lastC, 8502);
    WdpAddress centre = gsm("4915550199", 9200);
    WapStackInstance* sms = WapClStackCreate(adapter(kSms), 8502, &centre, 9200);
    WapStackEndTransaction(sms);
    EXPECT_EQ(DevHostWdp()->ends, 1);
    EXPECT_EQ(DevHostWdp()->lastA, kSms);
    EXPECT_EQ(DevHostWdp()->lastC, 0);
}

TEST_F(WapStack, AnAdapterSendErrorReachesTheSenderAsAFailure) {
    WdpAddress centre = gsm("4915550199", 9200);
    WapStackInstance* sms = WapClStackCreate(adapter(kSms), 8502, &centre, 9200);
    EXPECT_EQ(WapStackSendDown(sms->first, buffer_of("get")), kWapSuccess);
    // One SMS to the centre: 16-bit ports 9200 <- 8502, then the datagram.
    ASSERT_EQ(sms_messages().size(), 1u);
    EXPECT_EQ(sms_messages()[0].to, "4915550199");
    EXPECT_EQ(sms_messages()[0].header, std::string("\x05\x04\x23\xF0\x21\x36", 6));
    EXPECT_EQ(sms_messages()[0].body, "get");
    // An address the SMS service cannot send to (no GSM address): refused.
    WdpAddress notGsm = ipv4(127, 0, 0, 1, 9200);
    WapStackInstance* wrong = WapClStackCreate(adapter(kSms), 8502, &notGsm, 9200);
    EXPECT_EQ(WapStackSendDown(wrong->first, buffer_of("get")), kWapSendFailed);
    EXPECT_EQ(sms_messages().size(), 1u);
    // The IP adapter: an address the device cannot send to.
    WdpAddress nowhere = gsm("1", 1);
    WapStackInstance* ip = WapClStackCreate(adapter(kGprs), 8502, &nowhere, 1);
    EXPECT_NE(WapStackSendDown(ip->first, buffer_of("get")), kWapSuccess);
}

TEST_F(WapStack, ConnectionlessRequestsCarryConsecutiveTransactionIds) {
    WdpAddress centre = gsm("4915550199", 9200);
    WapStackInstance* si = WapClStackCreate(adapter(kSms), 9200, &centre, 9200);
    auto sent = [] { return sms_last_body(); };
    const uint8_t accept[2] = {0x80, 0x94};
    WspHandle first{}, h{};
    ASSERT_EQ(WspUnitGetReq(si->first, 0x40, "http://a.test/", 14, accept, 2, &first), kWapSuccess);
    EXPECT_EQ(first.index, 0xFFFF);
    const std::string get = std::string{char(first.tid), 0x40, 14} + "http://a.test/\x80\x94";
    EXPECT_EQ(sent(), get);
    // The id goes up by one for each request and wraps at 256.
    for (int32_t i = 1; i <= 256; i++) {
        ASSERT_EQ(WspUnitGetReq(si->first, 0x40, "u", 1, nullptr, 0, &h), kWapSuccess);
        ASSERT_EQ(h.tid, uint8_t(first.tid + i));
        ASSERT_EQ(uint8_t(sent()[0]), h.tid);
    }
    const uint8_t type[1] = {0x83}, body[3] = {'a', '=', '1'};
    NqMID* data = NqMidFromBytes(body, 3, 0);
    ASSERT_EQ(WspUnitPostReq(si->first, 0x60, "http://a.test/f", 15, type, 1, accept, 2, data, &h),
              kWapSuccess);
    NqMidUnref(data);
    const std::string post = std::string{char(h.tid), 0x60, 15, 3} + "http://a.test/f\x83\x80\x94"
                                                                     "a=1";
    EXPECT_EQ(sent(), post);
    // Method types out of range are refused and send nothing.
    size_t before = sms_messages().size();
    EXPECT_EQ(WspUnitGetReq(si->first, 0x60, "u", 1, nullptr, 0, &h), kWspMethodOutOfRange);
    EXPECT_EQ(WspUnitPostReq(si->first, 0x40, "u", 1, nullptr, 0, nullptr, 0, nullptr, &h),
              kWspMethodOutOfRange);
    EXPECT_EQ(sms_messages().size(), before);
    EXPECT_EQ(WspUnitGetReq(si->first, 0x40, "u", 70000, nullptr, 0, &h), kWspPduTooLarge);
}

// A UDP peer in this process: datagrams through the host's channels both ways.
TEST_F(WapStack, DatagramsOverTheHostChannels) {
    int peer = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(peer, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(peer, reinterpret_cast<sockaddr*>(&a), &n), 0);
    uint16_t peerPort = ntohs(a.sin_port);
    WdpAddress server = ipv4(127, 0, 0, 1, peerPort);
    // A free local port for the stack.
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in l{};
    l.sin_family = AF_INET;
    l.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    n = sizeof l;
    bind(probe, reinterpret_cast<sockaddr*>(&l), sizeof l);
    getsockname(probe, reinterpret_cast<sockaddr*>(&l), &n);
    uint16_t localPort = ntohs(l.sin_port);
    close(probe);

    WapStackInstance* si = WapClStackCreate(adapter(kGprs), localPort, &server, peerPort);
    WapStackSetOwner(si, keep_primitive, nullptr);
    const std::string out("\x01\x40\x0Ehttp://x.test/", 17);
    ASSERT_EQ(WapStackSendDown(si->first, buffer_of(out, 8)), kWapSuccess);
    char got[64];
    sockaddr_in from{};
    n = sizeof from;
    pollfd p{peer, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    ssize_t k = recvfrom(peer, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&from), &n);
    EXPECT_EQ(std::string(got, size_t(k)), out);
    EXPECT_EQ(ntohs(from.sin_port), localPort);
    const std::string back("\x01\x04\x20\x01\x94"
                           "deck",
                           9);
    sendto(peer, back.data(), back.size(), 0, reinterpret_cast<sockaddr*>(&from), n);
    WdpAdapterReceive(kGprs, 0, localPort);
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].data, back);
    EXPECT_TRUE(WdpAddrEqual(&g_reported[0].from, &server));
    // Nothing waiting: nothing delivered, no buffer kept.
    WdpAdapterReceive(kGprs, 0, localPort);
    EXPECT_EQ(g_reported.size(), 1u);
    close(peer);
}

} // namespace
