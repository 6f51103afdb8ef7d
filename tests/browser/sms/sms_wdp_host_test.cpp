// WDP and connectionless push over SMS through the SMS service: datagrams and WCMP messages sent
// as SMS-SUBMIT PDUs (read back from what the device port was handed), received SMS-DELIVER PDUs
// through the listeners to the WAP stack's SMS adapter or to the push listeners, and the
// connectionless push reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_gsm_sms.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/sms/nq_sms_service.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/browser/net/net_layer_fixture.h"
#include "tests/browser/sms/sms_deliver.h"
#include "tests/browser/sms/sms_sent.h"
#include "tests/browser/wapstack/wap_fixture.h"

namespace {

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += char(b);
    return s;
}

std::string deliver(const std::string& header, const std::string& data, bool text = false) {
    return sms_deliver_pdu(header, data, text);
}

std::string ports16(uint16_t dst, uint16_t src) {
    return bytes({5, 4, dst >> 8, dst & 0xFF, src >> 8, src & 0xFF});
}
std::string concat(uint8_t ref, uint8_t total, uint8_t seq) {
    return bytes({0, 3, ref, total, seq});
}

// A connectionless push: transaction id 7, application/vnd.wap.sic, X-Wap-Application-Id 4
// (wml.ua), a text-named header, then the content.
std::string push_pdu(const std::string& content) {
    std::string headers = bytes({0xAE, 0xAF, 0x84}) + std::string("X-Test\0yes\0", 11);
    return bytes({7, 6, int(headers.size())}) + headers + content;
}

int32_t receive(const std::string& pdu) {
    const uint8_t smsc[] = {0x03, 0x91, 0x94, 0xF1};
    return NqSMSReceiveFrom(0, reinterpret_cast<const uint8_t*>(pdu.data()), int32_t(pdu.size()),
                            smsc, sizeof smsc);
}

// A push application that keeps each whole push it is given.
struct Got {
    std::string type, appId, test, data;
    std::string params; // "charset=...;sec=...;mac=..." of those the content type carried
    uint32_t pushID;
    WdpAddress from;
};
class Application : public NqNetPushCollector {
  public:
    void onPush(NqNetPushCollectedTxn* txn, MimeHeaderList* headers, NqMID* data) override {
        Got g{};
        char* text = nullptr;
        MimeHeaderGetString(headers, kHeaderContentType, &text);
        g.type = text ? text : "";
        MimeHeaderFreeString(text);
        text = nullptr;
        MimeHeaderGetString(headers, kHeaderXWapApplicationId, &text);
        g.appId = text ? text : "";
        MimeHeaderFreeString(text);
        for (int32_t id : {int32_t(kHeaderCharset), 121 /* sec */, 120 /* mac */}) {
            text = nullptr;
            if (MimeHeaderGetString(headers, id, &text) > 0 && text)
                g.params +=
                    std::string(g.params.empty() ? "" : ";") + MimeHeaderIdToName(id) + "=" + text;
            MimeHeaderFreeString(text);
        }
        if (NqMID* raw = MimeHeaderGetRaw(headers, "X-Test")) {
            g.test = static_cast<const char*>(NqMidLock(raw));
            NqMidUnlock(raw);
            NqMidUnref(raw);
        }
        if (data) {
            g.data.assign(static_cast<const char*>(NqMidLock(data)), size_t(NqMidGetSize(data)));
            NqMidUnlock(data);
        }
        g.pushID = txn->fPushID;
        if (txn->fSourceAddress) {
            memcpy(&g.from, NqMidLock(txn->fSourceAddress), sizeof g.from);
            NqMidUnlock(txn->fSourceAddress);
        }
        got.push_back(g);
        txn->AddRef();
        txn->ack(0);
    }
    std::vector<Got> got;
};

// The SMS service with its listeners and the WAP sink; the WAP stack (and with it the SMS
// adapter) only when a test starts it.
class SmsWdp : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        NqDB::Delete("gsmfrags");
        NqFsDelete("/sys/gsmfrags-master.ind");
        sms_capture_start();
        g_reported.clear();
        NqSMSGSM::SetMaxFragmentsPerMessage(255);
        NqSMSOpen();
        NetGSMSMSListenersStart();
        WapSinkStart();
        app_ = new Application;
        app_->SetAppID(4);
    }
    void TearDown() override {
        drain();
        if (stack_) {
            WdpStackStop();
            WapBufCacheStop(WapBufCacheInstance());
            DevHostWdpReset();
        }
        delete app_;
        WapSinkStop();
        NetGSMSMSListenersStop();
        NqSMSClose();
        sms_capture_stop();
        g_reported.clear();
        NqDB::Delete("gsmfrags");
        NqFsDelete("/sys/gsmfrags-master.ind");
        EXPECT_EQ(WNetLiveCount(), 0) << "buffers lost";
        EXPECT_EQ(WapPrimitiveLiveCount(), 0) << "primitives lost";
        NetSuite::TearDown();
    }
    // The WAP stack with a push-only stack on the SMS adapter's port 2948.
    void start_stack() {
        DevHostWdpReset();
        WapBufferCacheCreate(44, 170);
        WdpStackStart();
        stack_ = WapStackCreate(WdpAdapterFind(kSms), 2948, nullptr, 0xFFFF, CPushOnlyStack);
        ASSERT_TRUE(stack_);
        WapStackSetOwner(stack_, keep_primitive, nullptr);
    }
    size_t acks() {
        size_t n = 0;
        for (const SmsSent& s : sms_sent()) n += s.kind == 1;
        return n;
    }
    WapStackInstance* stack_ = nullptr;
    Application* app_ = nullptr;
};

TEST_F(SmsWdp, DatagramsGoOutWithTheNarrowestPortElement) {
    struct {
        uint16_t from, to;
        std::string header;
    } cases[] = {
        {9200, 2948, ports16(2948, 9200)},  // the source port is above 255
        {49, 49, bytes({4, 2, 49, 49})},    // both fit a byte
        {255, 255, bytes({4, 2, 255, 255})},
        {49, 256, ports16(256, 49)},        // the destination's high byte is set
        {256, 49, ports16(49, 256)},
    };
    WdpAddress to = gsm("4915550199", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        sms_sent().clear();
        WdpAddrSetPort(&to, c.to);
        WNetBufH buf = buffer_of("datagram");
        ASSERT_TRUE(NetGSMSMSSendDatagram(c.from, &to, buf));
        WNetFree(buf);
        ASSERT_EQ(sms_messages().size(), 1u);
        const SmsSent s = sms_messages()[0];
        EXPECT_EQ(s.header, c.header);
        EXPECT_EQ(s.body, "datagram");
        EXPECT_EQ(s.to, "4915550199");
        EXPECT_EQ(s.toType, 1);
        EXPECT_EQ(s.coding, CS_8BIT);
        EXPECT_EQ(s.pid, 0);
    }
    // A datagram of three messages: the port element in each, the data in order.
    sms_sent().clear();
    std::string big;
    for (int i = 0; i < 300; i++) big += char('a' + i % 26);
    WdpAddrSetPort(&to, 9200);
    WNetBufH buf = buffer_of(big);
    ASSERT_TRUE(NetGSMSMSSendDatagram(9200, &to, buf));
    WNetFree(buf);
    std::vector<SmsSent> m = sms_messages();
    ASSERT_EQ(m.size(), 3u);
    std::string joined;
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(m[i].header, ports16(9200, 9200));
        EXPECT_EQ(m[i].segment, int32_t(i + 1));
        EXPECT_EQ(m[i].count, 3);
        EXPECT_EQ(m[i].reference, m[0].reference);
        joined += m[i].body;
    }
    EXPECT_EQ(joined, big);
    // Not a GSM address: refused, nothing sent.
    sms_sent().clear();
    WdpAddress ip = ipv4(127, 0, 0, 1, 9200);
    buf = buffer_of("x");
    EXPECT_FALSE(NetGSMSMSSendDatagram(9200, &ip, buf));
    WNetFree(buf);
    EXPECT_TRUE(sms_sent().empty());
}

TEST_F(SmsWdp, WcmpUserDataBecomesHeaderAndBody) {
    WdpAddress to = gsm("4915550199", 0);
    const std::string user = bytes({5, 9, 3, 0xB3, 0, 1}) + "xy";
    EXPECT_TRUE(NetGSMSMSHandleWCMP(&to, reinterpret_cast<const uint8_t*>(user.data()),
                                    int32_t(user.size())));
    ASSERT_EQ(sms_messages().size(), 1u);
    EXPECT_EQ(sms_messages()[0].userData(), user);
    // A header length past the data, and a header that breaks the element rules: refused with
    // their reports, nothing sent.
    sms_sent().clear();
    for (const std::string& bad : {bytes({9, 9, 3, 1}), bytes({4, 9, 5, 1, 2})}) {
        EXPECT_FALSE(NetGSMSMSHandleWCMP(&to, reinterpret_cast<const uint8_t*>(bad.data()),
                                         int32_t(bad.size())));
        EXPECT_EQ(new_asserts(), 1u);
    }
    EXPECT_TRUE(sms_sent().empty());
}

TEST_F(SmsWdp, PortAddressedSegmentsReachTheStackWhenTheLastArrives) {
    start_stack();
    std::string content(300, 'c');
    for (int i = 0; i < 300; i++) content[size_t(i)] = char('A' + i % 23);
    const std::string pdu = push_pdu(content);
    const std::string parts[3] = {pdu.substr(0, 128), pdu.substr(128, 128), pdu.substr(256)};
    for (int seq : {2, 3, 1}) {
        EXPECT_TRUE(g_reported.empty());
        EXPECT_EQ(receive(deliver(ports16(2948, 9200) + concat(9, 3, uint8_t(seq)),
                                  parts[seq - 1])),
                  kSMSTakenAck)
            << seq;
        drain();
    }
    EXPECT_EQ(acks(), 3u) << "each segment acknowledged";
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].code, kWapPrimClPush);
    EXPECT_EQ(g_reported[0].data, pdu);
    EXPECT_EQ(WdpAddrPort(&g_reported[0].from), 9200);
    WdpAddress sender = gsm("4915550199", 9200);
    EXPECT_TRUE(WdpAddrEqual(&g_reported[0].from, &sender));
    EXPECT_TRUE(app_->got.empty()) << "the WDP listener took it, not the push listener";
    EXPECT_EQ(NqSMSPendingCount(), 0);
}

TEST_F(SmsWdp, WhichMessagesTheListenersTake) {
    start_stack();
    const std::string wd = "//WDBgUEC4Qj8AcGAa5oaQ=="; // ports 2948 <- 9200, a push "hi"
    struct {
        const char* name;
        std::string pdu;
        int32_t result;
        bool delivered;
    } cases[] = {
        {"//WD text", deliver("", wd, true), kSMSTakenAck, true},
        {"a single slash", deliver("", "/WDBgUEC4Qj8AcGAa5oaQ==", true), 1, false},
        {"//SCK text", deliver("", "//SCK1234 ABCD", true), 1, false},
        {"8-bit ports", deliver(bytes({4, 2, 49, 49}), "data"), kSMSTakenAck, true},
        {"concatenation only", deliver(concat(1, 1, 1), "data"), 1, false},
        {"no header", deliver("", "data"), 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_reported.clear();
        EXPECT_EQ(receive(c.pdu), c.result);
        drain();
        // The stack on port 2948 takes the push; port 49 has no stack, which the sender hears
        // as WCMP Destination Unreachable.
        bool reached = !g_reported.empty();
        bool unreachable = false;
        for (const SmsSent& s : sms_messages())
            unreachable |= s.header.size() >= 3 && s.header[0] == 9 && uint8_t(s.header[2]) == 51;
        sms_sent().clear();
        EXPECT_EQ(reached || unreachable, c.delivered);
    }
    EXPECT_TRUE(app_->got.empty());
}

TEST_F(SmsWdp, WithoutTheStackAPushToPort2948ReachesItsApplication) {
    const std::string pdu = push_pdu("<si/>");
    // The application runs on the framework's events.
    auto taken = [&](const std::string& sms) {
        int32_t r = receive(sms);
        drain();
        return r;
    };
    EXPECT_EQ(taken(deliver(ports16(2948, 9200), pdu)), kSMSTakenAck);
    ASSERT_EQ(app_->got.size(), 1u);
    const Got& g = app_->got[0];
    EXPECT_EQ(g.type, "application/vnd.wap.sic");
    EXPECT_EQ(g.appId, "4");
    EXPECT_EQ(g.test, "yes");
    EXPECT_EQ(g.data, "<si/>");
    EXPECT_EQ(g.pushID, 7u);
    WdpAddress sender = gsm("4915550199", 0);
    EXPECT_TRUE(WdpAddrEqual(&g.from, &sender));
    // Another port is taken but no push; segments wait for the last one.
    EXPECT_EQ(taken(deliver(bytes({4, 2, 49, 49}), pdu)), kSMSTakenAck);
    EXPECT_EQ(taken(deliver(ports16(2948, 9200) + concat(4, 2, 2), pdu.substr(6))),
              kSMSTakenAck);
    EXPECT_EQ(app_->got.size(), 1u);
    EXPECT_EQ(taken(deliver(ports16(2948, 9200) + concat(4, 2, 1), pdu.substr(0, 6))),
              kSMSTakenAck);
    ASSERT_EQ(app_->got.size(), 2u);
    EXPECT_EQ(app_->got[1].data, "<si/>");
    // Text is never the push listener's.
    EXPECT_EQ(taken(deliver("", "//SCK" + pdu, true)), 1);
    EXPECT_EQ(app_->got.size(), 2u);
}

// The push listener hands a whole binary message for port 2948 to the connectionless push
// receiver with the originator as a WDP address of the GSM SMS bearer (type 3); text, another
// port and a message without a port element do not reach it.
TEST_F(SmsWdp, PortElementsFor2948ReachTheDatagramReceiver) {
    const std::string pdu = push_pdu("<si/>");
    size_t before = app_->got.size();
    EXPECT_EQ(receive(deliver(ports16(2948, 9200), pdu)), kSMSTakenAck);
    drain();
    ASSERT_EQ(app_->got.size(), before + 1);
    EXPECT_EQ(app_->got.back().data, "<si/>");
    EXPECT_EQ(app_->got.back().from.bearerType, 3);
    WdpAddress expected = gsm("4915550199", 0);
    EXPECT_TRUE(WdpAddrEqual(&app_->got.back().from, &expected));
    struct {
        const char* name;
        std::string sms;
    } others[] = {
        {"//WD text", deliver("", "//WD" + pdu, true)},
        {"//SCK text", deliver("", "//SCK" + pdu, true)},
        {"8-bit port 49", deliver(bytes({4, 2, 49, 49}), pdu)},
        {"no port element", deliver(concat(1, 1, 1), pdu)},
    };
    for (const auto& o : others) {
        receive(o.sms);
        drain();
        EXPECT_EQ(app_->got.size(), before + 1) << o.name;
    }
}

TEST_F(SmsWdp, ConnectionlessPushesThatDoNotReadAreDropped) {
    WdpAddress from = gsm("4915550199", 9200);
    auto handle = [&](const std::string& pdu) {
        return PushHandleConnectionless(reinterpret_cast<const uint8_t*>(pdu.data()),
                                        int32_t(pdu.size()), &from);
    };
    struct {
        const char* name;
        std::string pdu;
        int32_t result;
        const char* type;
    } cases[] = {
        {"a push", push_pdu("x"), NqNetPush::kAckPending, "application/vnd.wap.sic"},
        {"text content type", bytes({1, 6, 16}) + std::string("text/vnd.wap.si\0", 16) + "x",
         NqNetPush::kNoListener, nullptr}, // no application id: nobody is registered for 2
        {"general form", bytes({1, 6, 5, 2, 0xAE, 0x81, 0xAF, 0x84}) + "x",
         NqNetPush::kAckPending, "application/vnd.wap.sic"},
        {"a well-known type by its code", bytes({1, 6, 3, 0x8E, 0xAF, 0x84}) + "x",
         NqNetPush::kAckPending, "multipart/byteranges"},
        {"a reply, not a push", bytes({1, 4, 0x20, 1, 0xAE}), -1, nullptr},
        {"headers past the end", bytes({1, 6, 9, 0xAE}), -1, nullptr},
        {"unknown content type", bytes({1, 6, 3, 0xFF, 0xAF, 0x84}), -1, nullptr},
        {"a header value past the block", bytes({1, 6, 3, 0xAE, 0xAF, 5}) + "abcdef", -1,
         nullptr},
        {"an unended header name", bytes({1, 6, 3, 0xAE, 'X', 'y'}), -1, nullptr},
        {"too short", bytes({1, 6}), -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app_->got.clear();
        EXPECT_EQ(handle(c.pdu), c.result);
        drain();
        ASSERT_EQ(app_->got.size(), c.type ? 1u : 0u);
        if (c.type) {
            EXPECT_EQ(app_->got[0].type, c.type);
        }
    }
}

} // namespace

namespace {

// The content type's parameters reach the application with the type: a signed provisioning
// document's SEC and MAC (as kannel's OTA push sends them), a charset by number and by name.
TEST_F(SmsWdp, AConnectionlessPushKeepsItsContentTypeParameters) {
    WdpAddress from = gsm("4915550199", 9200);
    struct {
        const char* name;
        std::string contentType;
        const char* type;
        const char* params;
    } cases[] = {
        {"SEC and MAC", bytes({9, 0xB6, 0x91, 0x81, 0x92}) + std::string("0123\0", 5),
         "application/vnd.wap.connectivity-wbxml", "sec=1;mac=0123"},
        {"a charset by number", bytes({3, 0xAE, 0x81, 0xEA}), "application/vnd.wap.sic",
         "charset=utf-8"},
        {"a text type and a text parameter",
         bytes({19}) + std::string("text/vnd.wap.si\0", 16) +
             std::string("\x91"
                         "0\0",
                         3),
         "text/vnd.wap.si", "sec=0"},
        {"no parameters", bytes({0xAE}), "application/vnd.wap.sic", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app_->got.clear();
        // Application id 4 after the content type.
        std::string pdu = bytes({1, 6, int(c.contentType.size() + 2)}) + c.contentType +
                          bytes({0xAF, 0x84}) + "x";
        EXPECT_EQ(PushHandleConnectionless(reinterpret_cast<const uint8_t*>(pdu.data()),
                                           int32_t(pdu.size()), &from),
                  NqNetPush::kAckPending);
        drain();
        ASSERT_EQ(app_->got.size(), 1u);
        EXPECT_EQ(app_->got[0].type, c.type);
        EXPECT_EQ(app_->got[0].params, c.params);
        EXPECT_EQ(app_->got[0].data, "x");
    }
}

TEST_F(SmsWdp, TheDuplicateFilterIsSweptEveryTenMinutesWhileItHoldsAnything) {
    auto later = [&](uint32_t ms) {
        DevHostAdvanceClock(ms); // the filter's clock
        wait(ms);                // the framework's timers
    };
    // The filter keeps the last PDU of each service centre.
    auto from = [](const std::string& pdu, uint8_t centre) {
        const uint8_t smsc[] = {0x03, 0x91, 0x94, uint8_t(0xF0 | centre)};
        return NqSMSReceiveFrom(0, reinterpret_cast<const uint8_t*>(pdu.data()),
                                int32_t(pdu.size()), smsc, sizeof smsc);
    };
    EXPECT_EQ(from(deliver("", "first", true), 1), 1);
    later(100000);
    EXPECT_EQ(from(deliver("", "second", true), 2), 1);
    EXPECT_EQ(NqSMSFilterCount(), 2);
    // The first sweep comes 600000 ms after the first entry: it is 600000 ms old, the second
    // 500000 ms.
    later(499999);
    EXPECT_EQ(NqSMSFilterCount(), 2);
    later(1);
    EXPECT_EQ(NqSMSFilterCount(), 1);
    // Re-armed while one remains: the next sweep at 1200000 ms takes it.
    later(599999);
    EXPECT_EQ(NqSMSFilterCount(), 1);
    later(1);
    EXPECT_EQ(NqSMSFilterCount(), 0);
    // Nothing left: no further sweep waits, and a new entry arms it again.
    later(1200000);
    EXPECT_EQ(receive(deliver("", "third", true)), 1);
    later(599999);
    EXPECT_EQ(NqSMSFilterCount(), 1);
    later(1);
    EXPECT_EQ(NqSMSFilterCount(), 0);
}

} // namespace
