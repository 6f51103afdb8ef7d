// The SMS service: the send queue and reports, the duplicate filter, joining segments across
// the fragment store, class 0, the 48-hour limit, listener order and answers.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_sms.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/common/xml/nq_rodom_standin.h"
#include "browser/framework/net/sms/nq_sms_frags.h"
#include "browser/framework/net/sms/nq_sms_service.h"
#include "browser/framework/storage/db/nq_db.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "tests/browser/suite_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sent {
    int32_t kind;
    Bytes data;
};
std::vector<Sent> g_sent;
void record_send(int32_t kind, const void* data, int32_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    g_sent.push_back(Sent{kind, Bytes(p, p + length)});
}

uint8_t bcd(int v) {
    return uint8_t((v % 10) << 4 | (v / 10 % 10));
}

// A 7-bit SMS-DELIVER from 1234 stamped at the given time (seconds since 1970, UTC).
Bytes deliver(const char* text, uint8_t dcs = 0x00, int n = 0, int count = 0, uint8_t ref = 1,
              time_t when = time(nullptr)) {
    tm t;
    gmtime_r(&when, &t);
    Bytes pdu = {uint8_t(count ? 0x44 : 0x04), 0x04, 0x81, 0x21, 0x43, 0x00, dcs,
                 bcd(t.tm_year % 100), bcd(t.tm_mon + 1), bcd(t.tm_mday), bcd(t.tm_hour),
                 bcd(t.tm_min), bcd(t.tm_sec), 0x00};
    uint8_t ud[140] = {5, 0, 3, ref, uint8_t(count), uint8_t(n)};
    int32_t h = count ? 6 : 0, septets = 0;
    NqSMSGSMEncode7(text, int32_t(strlen(text)), ud + h, 140 - h, count ? 1 : 0, nullptr,
                    &septets, false);
    pdu.push_back(uint8_t((count ? 7 : 0) + septets));
    pdu.insert(pdu.end(), ud, ud + h + ((count ? 1 : 0) + 7 * septets + 7) / 8);
    return pdu;
}

std::string text_of(NqSMSGSM* sms) {
    std::string out;
    for (int32_t i = 0; i < sms->fragmentCount(); i++) {
        const NqSMSFragment& f = sms->fragment(i);
        out.append(reinterpret_cast<const char*>(sms->body()) + f.bodyStart, f.bodyLength);
    }
    return out;
}

std::vector<std::string> g_order;

struct Listener : NqSMSListener {
    Listener(const char* name, uint16_t priority, int32_t answer = kSMSTakenAck)
        : NqSMSListener(priority), name(name), answer(answer) {}
    int32_t process(NqSMSGSM* sms, int32_t segment, int32_t count, bool) override {
        g_order.push_back(name);
        if (answer != kSMSNotMine && sms->isComplete()) whole.push_back(text_of(sms));
        last = {segment, count};
        return answer;
    }
    const char* name;
    int32_t answer;
    std::vector<std::string> whole;
    std::pair<int32_t, int32_t> last;
};

int32_t receive(const Bytes& pdu, int32_t kind = 0) {
    const uint8_t smsc[] = {0x03, 0x91, 0x94, 0xF1}; // +491
    return NqSMSReceiveFrom(kind, pdu.data(), int32_t(pdu.size()), smsc, sizeof smsc);
}

class Service : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqDB::Delete("gsmfrags");
        NqFsDelete("/sys/gsmfrags-master.ind");
        g_sent.clear();
        g_order.clear();
        DevHostSetSMSSend(record_send);
        NqSMSGSM::SetMaxFragmentsPerMessage(255);
        NqSMSOpen();
    }
    void TearDown() override {
        NqSMSClose();
        DevHostSetSMSSend(nullptr);
        NqDB::Delete("gsmfrags");
        NqFsDelete("/sys/gsmfrags-master.ind");
        Suite::TearDown();
    }
    // Completes every send the device holds.
    void complete_all() {
        for (int i = 0; i < 600 && NqSMSSendQueueLength(); i++) NqSMSSendComplete(0);
    }
    NqSMSGSM* message(const std::string& text) {
        NqSMSGSM* sms = new NqSMSGSM(kSMSBodyText, false);
        NqSMSAddressSet(&sms->meta().peer, "+4917");
        EXPECT_TRUE(sms->setBody(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())));
        return sms;
    }
};

TEST_F(Service, ListenerAnswersAndReports) {
    struct Case {
        int32_t answer, result, reportKind;
        uint8_t cause;
    } cases[] = {
        {kSMSTaken, 0, 1, 0},          {kSMSTakenNoRoom, 2, 2, 0xD3}, {kSMSTakenAck, 3, 1, 0},
        {kSMSError, 4, 2, 0xFF},       {7, 4, 2, 0xFF},               {kSMSTakenReported, 3, 0, 0},
        {kSMSTakenReported0, 0, 0, 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        Listener l("l", 10, c.answer);
        g_sent.clear();
        std::string text = "answer " + std::to_string(i++);
        EXPECT_EQ(receive(deliver(text.c_str())), c.result) << c.answer;
        if (!c.reportKind) {
            EXPECT_TRUE(g_sent.empty()) << c.answer;
            continue;
        }
        ASSERT_EQ(g_sent.size(), 1u) << c.answer;
        EXPECT_EQ(g_sent[0].kind, c.reportKind);
        EXPECT_EQ(g_sent[0].data, (c.reportKind == 1 ? Bytes{0, 0} : Bytes{0, 0, c.cause}));
        complete_all();
    }
    // Nobody takes it, or it does not decode: 1 and no report.
    g_sent.clear();
    EXPECT_EQ(receive(deliver("nobody")), 1);
    Listener l("l", 10);
    EXPECT_EQ(receive(Bytes{0x04, 0x04, 0x81}), 1);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_TRUE(l.whole.empty());
}

TEST_F(Service, DuplicatesWithinTenMinutesReachListenersOnce) {
    Listener l("l", 10, kSMSTakenNoRoom);
    Bytes pdu = deliver("twice");
    EXPECT_EQ(receive(pdu), 2);
    EXPECT_EQ(receive(pdu), 2);
    EXPECT_EQ(l.whole.size(), 1u);
    ASSERT_EQ(g_sent.size(), 2u); // the same report again
    EXPECT_EQ(g_sent[1].data, g_sent[0].data);
    // Another PDU from that service centre replaces the entry.
    EXPECT_EQ(receive(deliver("other")), 2);
    EXPECT_EQ(l.whole.size(), 2u);
    // Ten minutes on, the same PDU is new again.
    EXPECT_EQ(receive(pdu), 2);
    EXPECT_EQ(l.whole.size(), 3u);
    // The host clock runs on in real time under the advances, so the edge is checked with two
    // seconds to spare on either side (a loaded machine took the last millisecond).
    DevHostAdvanceClock(598000);
    EXPECT_EQ(receive(pdu), 2);
    EXPECT_EQ(l.whole.size(), 3u);
    DevHostAdvanceClock(4000);
    EXPECT_EQ(receive(pdu), 2);
    EXPECT_EQ(l.whole.size(), 4u);
}

TEST_F(Service, SegmentsJoinOutOfOrderWithADuplicateAndAcrossARestart) {
    Listener l("l", 10);
    EXPECT_EQ(receive(deliver("world", 0, 3, 3, 0x33)), 3);
    EXPECT_EQ(receive(deliver("world", 0, 3, 3, 0x33)), 3); // filtered
    EXPECT_EQ(receive(deliver("lo ", 0, 2, 3, 0x33)), 3);
    EXPECT_EQ(l.last, std::make_pair(2, 3));
    EXPECT_EQ(NqSMSPendingCount(), 1);
    EXPECT_EQ(gTotalFragments, 2);
    EXPECT_TRUE(l.whole.empty());
    NqSMSClose();
    NqSMSOpen();
    EXPECT_EQ(NqSMSPendingCount(), 1);
    EXPECT_EQ(receive(deliver("hel", 0, 1, 3, 0x33)), 3);
    ASSERT_EQ(l.whole.size(), 1u);
    EXPECT_EQ(l.whole[0], "hello world");
    EXPECT_EQ(NqSMSPendingCount(), 0);
    EXPECT_EQ(gTotalFragments, 0);
    EXPECT_EQ(NqSMSFragsFind(0xF, nullptr), 0u);
}

TEST_F(Service, ClassZeroStaysInMemory) {
    Listener l("l", 10);
    EXPECT_EQ(receive(deliver("flash", 0x10, 1, 2, 5)), 3); // class 0
    EXPECT_EQ(NqSMSPendingCount(), 1);
    EXPECT_EQ(gTotalFragments, 0);
    EXPECT_EQ(receive(deliver("kept", 0x11, 1, 2, 6)), 3); // class 1
    EXPECT_EQ(NqSMSPendingCount(), 2);
    EXPECT_EQ(gTotalFragments, 1);
}

TEST_F(Service, PartialMessagesExpireAfterFortyEightHoursUnlessLocked) {
    Listener l("l", 10);
    time_t old = time(nullptr) - 49 * 3600;
    EXPECT_EQ(receive(deliver("old", 0, 1, 2, 7, old)), 3);
    EXPECT_EQ(receive(deliver("locked", 0, 1, 2, 8, old)), 3);
    EXPECT_EQ(receive(deliver("recent", 0, 1, 2, 9, time(nullptr) - 47 * 3600)), 3);
    EXPECT_EQ(NqSMSPendingCount(), 1) << "the first two expired on the way";
    NqSMSClose();
    NqDB::Delete("gsmfrags");
    NqFsDelete("/sys/gsmfrags-master.ind");
    NqSMSOpen();
    EXPECT_EQ(receive(deliver("old", 0, 1, 2, 7, old)), 3);
    uint32_t head = NqSMSFragsFind(kSMSFindUnmarkedIn, nullptr);
    ASSERT_NE(head, 0u);
    ASSERT_TRUE(NqSMSFragsSetLock(head, 1));
    EXPECT_EQ(receive(deliver("trigger")), 3);
    EXPECT_EQ(NqSMSPendingCount(), 1);
    ASSERT_TRUE(NqSMSFragsSetLock(head, 0));
    EXPECT_EQ(receive(deliver("trigger again")), 3);
    EXPECT_EQ(NqSMSPendingCount(), 0);
    EXPECT_EQ(gTotalFragments, 0);
}

TEST_F(Service, ListenersInPriorityOrder) {
    Listener a("250", 250, kSMSNotMine), b("99", 99, kSMSNotMine), c("100", 100, kSMSNotMine);
    EXPECT_EQ(a.priority(), 100);
    EXPECT_EQ(receive(deliver("order")), 1);
    EXPECT_EQ(g_order, (std::vector<std::string>{"99", "250", "100"}));
}

TEST_F(Service, SendQueue) {
    std::vector<std::pair<int32_t, int32_t>> done;
    auto note = [](NqSMSGSM*, int32_t index, int32_t status, void* arg) {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(arg)->push_back({index, status});
    };
    NqSMSGSM* first = message(std::string(161, 'f'));
    ASSERT_TRUE(NqSMSSend(first, note, &done));
    const uint8_t more[] = "x";
    EXPECT_FALSE(first->addFragment(nullptr, 0, more, 1)) << "a fragment after send";
    NqSMSGSM* second = message("second");
    ASSERT_TRUE(NqSMSSend(second, note, &done));
    ASSERT_EQ(g_sent.size(), 1u) << "the second waits";
    NqSMSSendComplete(0);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[1].data[0], 0x45);
    NqSMSSendComplete(0);
    ASSERT_EQ(g_sent.size(), 3u) << "the second starts after the first's last PDU";
    EXPECT_EQ(g_sent[2].data[0], 0x05);
    NqSMSSendComplete(1); // failed
    EXPECT_EQ(done, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(NqSMSSendQueueLength(), 0);
    // A report at the head: when it goes, the message behind it starts.
    g_sent.clear();
    NqSMSAck(nullptr, 0);
    ASSERT_TRUE(NqSMSSend(message("after report"), nullptr, nullptr));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].kind, 1);
    NqSMSSendComplete(0);
    ASSERT_EQ(g_sent.size(), 2u) << "the message behind the report never started";
    EXPECT_EQ(g_sent[1].kind, 0);
    NqSMSSendComplete(0);
    EXPECT_EQ(NqSMSSendQueueLength(), 0);
    // A message that cannot be prepared is refused; one whose number is refused fails.
    NqSMSGSM empty(kSMSBodyText, false);
    EXPECT_FALSE(NqSMSSend(&empty, nullptr, nullptr));
    NqSMSGSM* bad = message("to nowhere");
    NqSMSAddressSet(&bad->meta().peer, "12+3");
    done.clear();
    ASSERT_TRUE(NqSMSSend(bad, note, &done));
    EXPECT_EQ(done, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));
    EXPECT_EQ(NqSMSSendQueueLength(), 0);
}

} // namespace

namespace {

// The handset description's "sms" element sets the fragment limit (at most 255) and the
// lock-on-startup flag; a bad or missing value keeps the defaults.
TEST_F(Service, HandsetDescriptionSettings) {
    struct Case {
        const char* element;
        int32_t most;
        bool lock;
    } cases[] = {
        {"<sms max-fragments-per-message='3' lock-on-startup='true'/>", 3, true},
        {"<sms max-fragments-per-message='256'/>", 255, false},
        {"<sms max-fragments-per-message='12x'/>", 255, false},
        {"<sms max-fragments-per-message='-4' lock-on-startup='no'/>", 255, false},
        {"<sms/>", 255, false},
    };
    for (const Case& c : cases) {
        NqRODom dom(c.element, int32_t(strlen(c.element)), nullptr, true);
        NqSMS::ParseHandsetSettings(&dom, dom.getRootNode());
        EXPECT_EQ(NqSMSGSM::MaxFragmentsPerMessage(), c.most) << c.element;
        EXPECT_EQ(NqSMSGetLockOnStartup(), c.lock) << c.element;
    }
    // With 3, a message to send holds two segments at most.
    NqRODom dom(cases[0].element, int32_t(strlen(cases[0].element)), nullptr, true);
    NqSMS::ParseHandsetSettings(&dom, dom.getRootNode());
    NqSMSGSM* two = message(std::string(300, 't'));
    EXPECT_TRUE(NqSMSSend(two, nullptr, nullptr));
    NqSMSGSM* three = message(std::string(400, 't'));
    EXPECT_FALSE(NqSMSSend(three, nullptr, nullptr));
    delete three;
    complete_all();
    NqSMSGSM::SetMaxFragmentsPerMessage(255);
}

} // namespace

namespace {

TEST_F(Service, SubmitStatusesReachTheListenersAsReports) {
    struct Reports : NqSMSListener {
        Reports() : NqSMSListener(5) {}
        bool receive(NqSMSGSM* sms, int32_t, int32_t, bool) override {
            if (!sms->isReport()) return false;
            got.push_back(sms->meta());
            return true;
        }
        std::vector<NqSMSGSMMetaData> got;
    } reports;
    uint32_t before = DevGetTimeOfDay(); // the device's clock (tests move it on)
    EXPECT_EQ(NqSMSReceiveSubmitStatus(7, false, 0), 3);
    EXPECT_EQ(NqSMSReceiveSubmitStatus(8, true, 0xC5), 3);
    uint32_t after = DevGetTimeOfDay();
    ASSERT_EQ(reports.got.size(), 2u);
    EXPECT_FALSE(reports.got[0].hasFcs);
    EXPECT_TRUE(reports.got[1].hasFcs);
    EXPECT_EQ(reports.got[1].fcs, 0xC5);
    for (const NqSMSGSMMetaData& m : reports.got) {
        EXPECT_EQ(m.mti, kSMSMtiSubmit);
        ASSERT_TRUE(m.hasScts);
        uint32_t stamp = NqSMSTimeSeconds(m.scts);
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
    }
}

} // namespace

namespace {

std::vector<DevHostSMSRequest> g_requests;
void record_request(const DevHostSMSRequest& r) {
    g_requests.push_back(r);
}
struct Ended {
    uint32_t id;
    uint16_t kind;
    int32_t status;
    bool operator==(const Ended&) const = default;
};
std::vector<Ended> g_ended;
void note_end(uint32_t id, uint16_t kind, int32_t status) {
    g_ended.push_back({id, kind, status});
}

// Device requests go to the device when made and end oldest first: done, failed, retried or
// given up; a waiting one can be cancelled, the one with the device cannot; the stop drops all.
TEST_F(Service, DeviceRequestsEndInOrder) {
    g_requests.clear();
    g_ended.clear();
    DevHostSetSMSRequest(record_request);
    const uint8_t address[] = {0x05, 0x91, 0x94, 0x71, 0xF5}; // international 49175
    ASSERT_TRUE(NqSMSRequest(11, 1, 0x1234, 7, 9, address, sizeof address, note_end));
    ASSERT_TRUE(NqSMSRequest(12, 1, 0, 0, 0, address, sizeof address, note_end)); // no value
    ASSERT_TRUE(NqSMSRequest(13, 3, 5, 1, 2, nullptr, 0, note_end));
    ASSERT_TRUE(NqSMSRequest(14, 1, 77, 0, 0, address, 2, note_end)); // address cut short
    ASSERT_EQ(g_requests.size(), 4u);
    EXPECT_EQ(g_requests[0].kind, 1);
    EXPECT_EQ(g_requests[0].value, 0x1234u);
    EXPECT_EQ(g_requests[0].option1, 7);
    EXPECT_EQ(g_requests[0].option2, 9);
    EXPECT_EQ(g_requests[0].type, 1);
    EXPECT_EQ(g_requests[0].plan, 1);
    EXPECT_STREQ(g_requests[0].digits, "49175");
    EXPECT_EQ(g_requests[1].id, 12u) << "kind 1 without a value goes as (id, kind)";
    EXPECT_EQ(g_requests[1].kind, 1);
    EXPECT_EQ(g_requests[1].value, 0u);
    EXPECT_EQ(g_requests[2].id, 13u);
    EXPECT_EQ(g_requests[2].kind, 3);
    EXPECT_EQ(g_requests[3].value, 77u);
    EXPECT_STREQ(g_requests[3].digits, "") << "an address that does not decode goes empty";
    EXPECT_EQ(g_requests[3].type, 0);

    EXPECT_FALSE(NqSMSRequestCancel(11, 1)) << "the oldest is with the device";
    EXPECT_FALSE(NqSMSRequestCancel(13, 1)) << "kind and id must both match";
    EXPECT_TRUE(NqSMSRequestCancel(13, 3));
    EXPECT_EQ(NqSMSRequestCount(), 3);

    NqSMSRequestDone(true);
    NqSMSRequestStep(true); // 12 goes to the device again and stays
    ASSERT_EQ(g_requests.size(), 5u);
    EXPECT_EQ(g_requests[4].id, 12u);
    EXPECT_EQ(g_requests[4].kind, 1);
    NqSMSRequestDone(false);
    NqSMSRequestStep(false);
    NqSMSRequestDone(true); // nothing left: ignored
    NqSMSRequestStep(true);
    EXPECT_EQ(g_ended, (std::vector<Ended>{{11, 1, kSMSRequestSucceeded},
                                           {12, 1, kSMSRequestFailed},
                                           {14, 1, kSMSRequestGivenUp}}));
    EXPECT_EQ(g_requests.size(), 5u);

    // A done function may make the next request; the service's stop drops what waits.
    auto chain = [](uint32_t id, uint16_t kind, int32_t status) {
        note_end(id, kind, status);
        if (id == 20) NqSMSRequest(21, 2, 0, 0, 0, nullptr, 0, note_end);
    };
    ASSERT_TRUE(NqSMSRequest(20, 2, 0, 0, 0, nullptr, 0, chain));
    NqSMSRequestDone(true);
    EXPECT_EQ(NqSMSRequestCount(), 1);
    EXPECT_EQ(g_requests.back().id, 21u);
    g_ended.clear();
    NqSMSClose();
    EXPECT_EQ(NqSMSRequestCount(), 0);
    NqSMSRequestDone(true);
    EXPECT_TRUE(g_ended.empty()) << "a dropped request's owner hears nothing";
    NqSMSOpen();
    DevHostSetSMSRequest(nullptr);
}

} // namespace
