// The WTP layer on the network timer's test clock, over a lower layer that keeps every PDU sent:
// the handset's transactions (single and segmented Invokes, retransmissions and the abort after
// them, TID verification and TIDnew, segmented Results with Negative Acks and groups) and the
// server's invokes, with every buffer given back at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wapstack/wtp/wtp_layer.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_timer.h"
#include "tests/browser/net/net_fixture.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

std::vector<std::string> g_sent;
std::vector<std::string> g_up;
uint16_t g_send_status = kWapSuccess;

std::string window(WNetBufH buf) {
    TWNetBuf* b = WNetLock(buf);
    std::string s(reinterpret_cast<const char*>(WNetData(b)), b->actualDataLen);
    WNetUnlock(buf);
    return s;
}

std::string hex(const std::string& bytes) {
    std::string all;
    for (unsigned char c : bytes) {
        char h[4];
        snprintf(h, sizeof h, "%02X", c);
        all += h;
    }
    return all;
}

uint16_t capture(WapLayer*, WNetBufH buf) {
    g_sent.push_back(window(buf));
    WNetFree(buf);
    return g_send_status;
}

uint16_t no_header(WapLayer*) {
    return 0;
}

void cnf(void*, uint16_t h) {
    g_up.push_back("cnf " + std::to_string(h));
}
void result(void*, uint16_t h, WNetBufH buf, int32_t position, int32_t total) {
    g_up.push_back("result " + std::to_string(h) + " " + std::to_string(position) + " " +
                   std::to_string(total) + " " + window(buf));
    WNetFree(buf);
}
void aborted(void*, uint16_t h, uint8_t reason) {
    g_up.push_back("abort " + std::to_string(h) + " " + std::to_string(reason));
}
void invoked(void*, uint16_t h, int32_t tclass, WNetBufH buf, int32_t position, int32_t) {
    g_up.push_back("invoke " + std::to_string(int16_t(h)) + " " + std::to_string(tclass) + " " +
                   std::to_string(position) + " " + window(buf));
    WNetFree(buf);
}
void idle(void*) {
    g_up.push_back("idle");
}
bool g_connecting = true;
bool connecting(void*) {
    return g_connecting;
}
void next_group(void*, uint16_t h, int32_t sent, int32_t total) {
    g_up.push_back("next " + std::to_string(h) + " " + std::to_string(sent) + " " +
                   std::to_string(total));
}

class Wtp : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        NetTimerInit();
        g_sent.clear();
        g_up.clear();
        g_send_status = kWapSuccess;
        below_.m_SendUnitData = capture;
        below_.m_GetHeaderLen = no_header;
        wtp_.layer.dgramscb = &below_;
        WtpConfig config;
        memcpy(&config, WapStackConfigFind(CBearer_GSM_GPRS)->wtp, sizeof config);
        const WtpUpOps ops{cnf, result, aborted, invoked, idle};
        WtpInit(&wtp_, &config, CNonSecureWapStack, &ops, nullptr);
        wtp_.tids.counter = 0x0100; // the next TID is 0x0101
    }
    void TearDown() override {
        WtpAbortAll(&wtp_, 0, false);
        EXPECT_EQ(WtpBusyCount(&wtp_), 0);
        NetTimerStop();
        EXPECT_EQ(WNetLiveCount(), 0) << "buffers lost";
        NetSuite::TearDown();
    }
    uint16_t request(const std::string& message, int32_t tclass = 2) {
        uint16_t handle = 0xFFFF;
        WNetBufH buf = WNetFromBytes(8, message.data(), int32_t(message.size()));
        EXPECT_EQ(WtpInvokeReq(&wtp_, true, buf, tclass, &handle), kWtpResultOk);
        return handle;
    }
    void from_server(const std::string& pdu) {
        wtp_.layer.m_UnitdataArrived(&wtp_.layer, nullptr,
                                     WNetFromBytes(0, pdu.data(), int32_t(pdu.size())));
    }
    std::string sent() {
        std::string all;
        for (const std::string& s : g_sent) {
            for (unsigned char c : s.substr(0, 6)) {
                char hex[4];
                snprintf(hex, sizeof hex, "%02X", c);
                all += hex;
            }
            all += s.size() > 6 ? "+;" : ";";
        }
        g_sent.clear();
        return all;
    }
    std::string up() {
        std::string all;
        for (const std::string& s : g_up)
            all += s + ";";
        g_up.clear();
        return all;
    }
    WapLayer below_{};
    WtpLayer wtp_{};
};

const std::string kReply = std::string("\x12\x81\x01", 3); // Result, TTR, TID 0x0101 | 0x8000

TEST_F(Wtp, ClassTwoRequestResultAndFinalAck) {
    uint16_t h = request("GET");
    // Invoke, TTR, TID 0x0101, U/P and class 2; the message behind it.
    EXPECT_EQ(sent(), "0A0101124745+;");
    EXPECT_EQ(g_sent.size(), 0u);
    from_server(kReply + "reply");
    EXPECT_EQ(up(), "result 0 0 5 reply;");
    WtpResultRes(&wtp_, h);
    EXPECT_EQ(sent(), "180101;");
    // A retransmitted Result gets the same Ack again; W ends the transaction.
    from_server(std::string("\x13\x81\x01", 3) + "reply");
    EXPECT_EQ(sent(), "190101;");
    EXPECT_EQ(up(), "");
    wait(40000);
    EXPECT_EQ(up(), "idle;");
    EXPECT_EQ(WtpBusyCount(&wtp_), 0);
}

TEST_F(Wtp, GroupSizeForcedSegmentationAndTheSavedState) {
    EXPECT_EQ(wtp_.groupSize, 3); // three packets until it is set in bytes
    WtpSetGroupSize(&wtp_, true, 2);
    EXPECT_EQ(wtp_.groupSize, 2 * 1405);
    // Forced, an answer of one packet (group and message end in one) leaves segmentation on.
    uint16_t h = request("GET");
    from_server(std::string("\x16\x81\x01", 3) + "reply");
    WtpResultRes(&wtp_, h);
    EXPECT_TRUE(WtpGetSegmentation(&wtp_));
    WtpSetGroupSize(&wtp_, false, 0);
    EXPECT_EQ(wtp_.groupSize, 3 * 1405);
    // The peer's Maximum Group Size option (an Option TPI: identity 4, 4096) takes over.
    h = request("GET");
    from_server(std::string("\x96\x81\x02\x13\x04\x10\x00", 7) + "reply");
    EXPECT_EQ(up(), "result 0 0 5 reply;result 1 0 5 reply;");
    WtpResultRes(&wtp_, h);
    EXPECT_EQ(wtp_.groupSize, 4096);
    EXPECT_FALSE(WtpGetSegmentation(&wtp_)) << "unforced, a one-packet answer turns it off";
    // What the session store keeps comes back into a fresh layer: the next TID follows on.
    WtpSavedState saved;
    WtpSaveState(&wtp_, &saved);
    EXPECT_EQ(saved.tidCounter, 0x0102);
    EXPECT_FALSE(saved.segmentation);
    wait(40000);
    sent();
    WtpLayer fresh{};
    fresh.layer.dgramscb = &below_;
    WtpConfig config;
    memcpy(&config, WapStackConfigFind(CBearer_GSM_GPRS)->wtp, sizeof config);
    const WtpUpOps ops{cnf, result, aborted, invoked, idle};
    WtpInit(&fresh, &config, CNonSecureWapStack, &ops, nullptr);
    WtpRestoreState(&fresh, &saved);
    EXPECT_FALSE(WtpGetSegmentation(&fresh));
    uint16_t handle = 0xFFFF;
    EXPECT_EQ(WtpInvokeReq(&fresh, true, WNetFromBytes(8, "GET", 3), 2, &handle), kWtpResultOk);
    EXPECT_EQ(sent().substr(2, 4), "0103") << "TID 0x0103";
    WtpAbortAll(&fresh, 0, false);
    up();
}

// A streamed request: groups of two packets (group size 3 x 1405 less 100 bytes), the next one
// sent once the peer acknowledged the last PSN of the one before; the packets' payloads joined
// give back the head and the body.
TEST_F(Wtp, AStreamedRequestGoesGroupByGroup) {
    wtp_.ops.nextGroup = next_group;
    WtpSetGroupSize(&wtp_, false, 3);
    const std::string head = "POSTHEAD";
    std::string body(5000, 0);
    for (size_t i = 0; i < body.size(); i++)
        body[i] = char('a' + i % 26);
    NqMID* data = NqMidFromBytes(body.data(), int32_t(body.size()), 0);
    uint16_t handle = 0xFFFF;
    ASSERT_EQ(
        WtpInvokeStreamReq(&wtp_, true, WNetFromBytes(8, head.data(), 8), data, 2, 0, &handle),
        kWtpResultOk);
    NqMidUnref(data); // the transaction holds its own reference
    std::string joined;
    auto take_group = [&](const std::vector<std::string>& headers) {
        ASSERT_EQ(g_sent.size(), headers.size());
        for (size_t i = 0; i < headers.size(); i++) {
            EXPECT_EQ(g_sent[i].substr(0, 4), headers[i]) << i;
            joined += g_sent[i].substr(4);
        }
        g_sent.clear();
    };
    // 5008 bytes in packets of 1401: Invoke, Segmented Invoke 1 with GTR; nothing more yet.
    take_group({std::string("\x08\x01\x01\x12", 4), std::string("\x2C\x01\x01\x01", 4)});
    wait(4999);
    EXPECT_EQ(sent(), "") << "the second group waits for the Ack";
    from_server(std::string("\x98\x81\x01\x19\x01", 5)); // Ack, PSN TPI 1
    EXPECT_EQ(up(), "next " + std::to_string(handle) + " 2794 5000;");
    // PSN 2, then 3 with TTR (the message's end).
    take_group({std::string("\x28\x01\x01\x02", 4), std::string("\x2A\x01\x01\x03", 4)});
    EXPECT_EQ(joined, head + body);
    // An empty Negative Ack brings the whole second group again, with RID.
    from_server(std::string("\x38\x81\x01\x00", 4));
    EXPECT_EQ(sent(), "290101026D6E+;2B0101036A6B+;");
    from_server(std::string("\x98\x81\x01\x19\x03", 5)); // the last PSN acknowledged
    EXPECT_EQ(up(), "cnf " + std::to_string(handle) + ";");
    from_server(kReply + "done");
    EXPECT_EQ(up(), "result 0 0 4 done;");
    WtpResultRes(&wtp_, handle);
    sent();
    wait(40000);
    up();
}

TEST_F(Wtp, StreamedRequestsThatCannotGo) {
    NqMID* big = NqMidNew(5000);
    NqMID* small = NqMidFromBytes("body", 4, 0);
    uint16_t handle = 0xFFFF;
    struct Case {
        const char* why;
        NqMID* body;
        uint32_t serverSdu;
        bool segmentation;
        uint16_t result;
        const char* up;
        const char* sent;
    } cases[] = {
        {"above the server's SDU size", big, 4096, true, kWtpTooLarge, "abort 65535 160;", ""},
        {"segmentation off", big, 0, false, kWtpTooLarge, "abort 65535 160;", ""},
        {"small enough for one Invoke", small, 0, false, kWtpResultOk, "", "0E0101124845+;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WtpSetSegmentation(&wtp_, c.segmentation);
        EXPECT_EQ(WtpInvokeStreamReq(&wtp_, true, WNetFromBytes(8, "HEAD", 4), c.body, 2,
                                     c.serverSdu, &handle),
                  c.result);
        EXPECT_EQ(up(), c.up);
        EXPECT_EQ(sent(), c.sent);
    }
    WtpAbortAll(&wtp_, 0, false);
    up();
    NqMidUnref(big);
    NqMidUnref(small);
}

TEST_F(Wtp, RetransmissionsThenAbort240) {
    request("GET");
    sent();
    // 5, 7, 8, 10, 15 seconds: five retransmissions with RID; after 15 more, the abort.
    for (uint32_t s : {5u, 7u, 8u, 10u, 15u}) {
        wait(s * 1000 - 1);
        EXPECT_EQ(sent(), "") << s;
        wait(1);
        EXPECT_EQ(sent(), "0B0101124745+;") << s;
    }
    wait(15000);
    EXPECT_EQ(sent(), "200101F0;");
    EXPECT_EQ(up(), "idle;abort 0 240;");
}

TEST_F(Wtp, TidWrapsWithTidNewAndVerification) {
    wtp_.tids.counter = 0x7FFF;
    uint16_t h = request("A");
    EXPECT_EQ(sent(), "0A00003241;") << "TID 0 with TIDnew";
    // The server asks to verify the TID: Tok once; a repeat only with RID.
    from_server(std::string("\x1C\x80\x00", 3));
    EXPECT_EQ(sent(), "1C0000;");
    from_server(std::string("\x1C\x80\x00", 3));
    EXPECT_EQ(sent(), "");
    from_server(std::string("\x1D\x80\x00", 3));
    EXPECT_EQ(sent(), "1D0000;");
    WtpAbortReq(&wtp_, h, 234);
    EXPECT_EQ(sent(), "210000EA;");
    // Tve for a TID the handset does not know: Abort 2, and the next Invoke carries TIDnew.
    from_server(std::string("\x1C\x80\x33", 3));
    EXPECT_EQ(sent(), "20003302;");
    request("B");
    EXPECT_EQ(sent(), "0A00013242;");
}

TEST_F(Wtp, ServerPushesOfClassOneAndRefusedInvokes) {
    // Class 1 without U/P: delivered, acknowledged, and a duplicate answered with the stored Ack.
    const std::string push = std::string("\x0A\x00\x07\x01", 4) + "push";
    from_server(push);
    EXPECT_EQ(up(), "invoke 0 1 0 push;");
    EXPECT_EQ(sent(), "188007;");
    std::string again = push;
    again[0] = 0x0B;
    from_server(again);
    EXPECT_EQ(sent(), "198007;");
    EXPECT_EQ(up(), "");
    // Class 0: up at once, no transaction. Class 2 from the server: Abort 3; version 1: Abort 6.
    from_server(std::string("\x0A\x00\x08\x00", 4) + "c0");
    EXPECT_EQ(up(), "invoke -1 0 0 c0;");
    from_server(std::string("\x0A\x00\x09\x02", 4) + "c2");
    from_server(std::string("\x0A\x00\x0A\x41", 4) + "v1");
    EXPECT_EQ(sent(), "20800903;20800A06;");
    EXPECT_EQ(WtpBusyCount(&wtp_), 1);
    wait(40000);
    EXPECT_EQ(WtpBusyCount(&wtp_), 0);
}

TEST_F(Wtp, SegmentedResultWithANackAndFourGroups) {
    uint16_t h = request("GET");
    sent();
    // Group 1: PSN 0 (the Result), 1, then 3 with GTR before 2.
    from_server(std::string("\x10\x81\x01", 3) + "a");
    from_server(std::string("\x30\x81\x01\x01", 4) + "b");
    from_server(std::string("\x34\x81\x01\x03", 4) + "d");
    EXPECT_EQ(sent(), "3801010102;") << "NACK of 2";
    EXPECT_EQ(up(), "");
    from_server(std::string("\x30\x81\x01\x02", 4) + "c");
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(hex(g_sent[0]), "9801019903"
                              "13041000")
        << "Ack of PSN 3, groups up to 4096 bytes";
    g_sent.clear();
    EXPECT_EQ(up(), "result 0 1 4 abcd;");
    // Groups of one packet each: a middle one twice, then the last.
    from_server(std::string("\x34\x81\x01\x04", 4) + "e");
    from_server(std::string("\x34\x81\x01\x04", 4) + "e"); // a duplicate: dropped
    from_server(std::string("\x34\x81\x01\x05", 4) + "f");
    from_server(std::string("\x32\x81\x01\x06", 4) + "g");
    EXPECT_EQ(up(), "result 0 2 1 e;result 0 2 1 f;result 0 3 1 g;");
    WtpResultRes(&wtp_, h);
    g_sent.clear();
    wait(40000);
    EXPECT_EQ(up(), "idle;");
}

// The peer's Total Message Size (an Option TPI on the first packet): a segmented Result that
// brings more is aborted (provider, 9); one within it is delivered.
TEST_F(Wtp, ASegmentedResultPastItsTotalMessageSizeIsAborted) {
    struct Case {
        char announced;
        const char* up;
    } cases[] = {{4, "idle;abort 0 9;"}, {5, "result 0 0 5 abcde;"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.announced));
        uint16_t h = request("GET");
        std::string tid = g_sent.back().substr(1, 2);
        tid[0] = char(tid[0] | 0x80);
        sent();
        // Result with CON, no GTR or TTR; Option TPI: Total Message Size c.announced.
        from_server(std::string("\x90", 1) + tid + std::string("\x12\x02", 2) + c.announced + "ab");
        from_server(std::string("\x32", 1) + tid + "\x01" + "cde"); // PSN 1, TTR
        std::string got = up();
        EXPECT_EQ(got.substr(0, strlen(c.up)), c.up);
        if (got.find("abort") != std::string::npos) {
            std::string s = sent();
            EXPECT_NE(s.find("09;"), std::string::npos) << s;
        } else {
            WtpResultRes(&wtp_, h);
            sent();
            wait(40000);
            up();
        }
    }
}

// The peer does not do segmentation (provider abort, reason 4): segmentation goes off; while
// connecting the request ends with 4; outside a connect a single Invoke is sent again (RID) and
// a message in packets is aborted with 9.
TEST_F(Wtp, APeerWithoutSegmentationAbortsWithReasonFour) {
    wtp_.ops.connecting = connecting;
    struct Case {
        bool connecting;
        std::string message;
        const char* up;
        const char* sentStart; // the first PDU sent after the abort, as hexadecimal
        const char* sentEnd;
    } cases[] = {
        {true, "GET", "idle;abort 0 4;", "", ""},
        {false, "GET", "", "0B", "124745+;"},                            // the Invoke with RID
        {false, std::string(3000, 'x'), "idle;abort 0 9;", "20", "09;"}, // provider Abort 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.connecting) + " " + std::to_string(c.message.size()));
        g_connecting = c.connecting;
        WtpSetSegmentation(&wtp_, true);
        request(c.message);
        std::string tid = g_sent.back().substr(1, 2);
        tid[0] = char(tid[0] | 0x80);
        sent();
        from_server(std::string("\x20", 1) + tid + "\x04"); // Abort, provider, reason 4
        EXPECT_EQ(up(), c.up);
        std::string s = sent();
        EXPECT_EQ(s.rfind(c.sentStart, 0), 0u) << s;
        EXPECT_TRUE(s.size() >= strlen(c.sentEnd) &&
                    s.compare(s.size() - strlen(c.sentEnd), strlen(c.sentEnd), c.sentEnd) == 0)
            << s;
        EXPECT_FALSE(WtpGetSegmentation(&wtp_));
        WtpAbortAll(&wtp_, 0, false);
        up();
    }
    g_connecting = true;
}

TEST_F(Wtp, LongMessagesGoInPacketsAndTheThirdRequestIsTheLast) {
    uint16_t h = request(std::string(3000, 'x'));
    // Invoke (no TTR), Segmented Invokes 1 and 2 (the last with TTR).
    EXPECT_EQ(sent(), "080101127878+;280101017878+;2A0101027878+;");
    from_server(std::string("\x98\x81\x01\x19\x02", 5)); // Ack of the last PSN
    EXPECT_EQ(up(), "cnf " + std::to_string(h) + ";");
    request("B");
    request("C");
    uint16_t none = 0;
    EXPECT_EQ(WtpInvokeReq(&wtp_, true, WNetFromBytes(8, "D", 1), 2, &none), kWtpNoMemory);
    EXPECT_EQ(
        WtpInvokeReq(&wtp_, true, WNetFromBytes(8, std::string(2000, 'x').data(), 2000), 0, &none),
        kWtpClass0TooLarge);
    // The class 2 request waits for its result no longer than the retries would have taken.
    sent();
    wait(60000);
    EXPECT_NE(up().find("abort 0 240;"), std::string::npos);
}

TEST_F(Wtp, MalformedPdusAbortTheirTransaction) {
    request("GET");
    sent();
    // A Result whose TPI runs past the datagram: Abort 1 up and out.
    from_server(std::string("\x92\x81\x01\x0B\x01", 5));
    EXPECT_EQ(sent(), "20010101;");
    EXPECT_EQ(up(), "idle;abort 0 1;");
    // PSN 255 without TTR in a segmented result: Abort 9.
    request("GET");
    sent();
    from_server(std::string("\x10\x81\x02", 3) + "a");
    from_server(std::string("\x30\x81\x02\xFF", 4) + "z");
    EXPECT_EQ(sent(), "20010209;");
    EXPECT_EQ(up(), "idle;abort 0 9;");
}

} // namespace

// The final Ack carries the caller's Info (short form up to three bytes, long form with a length
// byte above) and an Error TPI for each TPI of the peer that could not be read (here Option TPIs
// with parameters 7 and 9 that WTP does not define: error code 2, identity 2, the parameter),
// behind the PSN of a segmented message; every TPI but the last has CON set. A retransmitted
// Result is answered with the same Ack, RID set.
TEST_F(Wtp, TheFinalAckCarriesInfoAndErrorTpis) {
    struct Case {
        const char* why;
        std::string result; // the server's PDUs, each behind a one-byte length
        std::string info;
        const char* ack; // hex
    } cases[] = {
        {"no TPIs", std::string("\x05\x12\x81\x01", 4) + "r", "", "180101"},
        {"short Info", std::string("\x05\x12\x81\x01", 4) + "r", "ab", "9801010A6162"},
        {"long Info", std::string("\x05\x12\x81\x01", 4) + "r", "abcd", "9801010C0461626364"},
        {"an unknown parameter", std::string("\x07\x92\x81\x01\x12\x07\x01", 7) + "r", "",
         "980101022207"},
        {"Info then Error", std::string("\x07\x92\x81\x01\x12\x07\x01", 7) + "r", "abcd",
         "9801018C0461626364022207"},
        {"two unknown, one of them repeated by the second packet, behind the PSN",
         std::string("\x0A\x90\x81\x01\x92\x07\x01\x12\x09\x01", 10) + "a" +
             std::string("\x08\xB2\x81\x01\x01\x12\x07\x01", 8) + "b",
         "", "9801019901822207022209"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        wtp_.tids.counter = 0x0100; // TID 0x0101 each time
        uint16_t h = request("GET");
        sent();
        for (size_t at = 0; at < c.result.size(); at += 1 + size_t(uint8_t(c.result[at])))
            from_server(c.result.substr(at + 1, uint8_t(c.result[at])));
        g_sent.clear();
        up();
        WtpResultRes(&wtp_, h, reinterpret_cast<const uint8_t*>(c.info.data()),
                     int32_t(c.info.size()));
        ASSERT_EQ(g_sent.size(), 1u);
        EXPECT_EQ(hex(g_sent[0]), c.ack);
        g_sent.clear();
        // The Result again (RID): the stored Ack again, RID set.
        std::string again = c.result.substr(1, uint8_t(c.result[0]));
        again[0] = char(again[0] | 1);
        from_server(again);
        ASSERT_EQ(g_sent.size(), 1u);
        std::string expected = c.ack;
        expected[1] = char(expected[1] + 1);
        EXPECT_EQ(hex(g_sent[0]), expected);
        g_sent.clear();
        WtpAbortAll(&wtp_, 0, false);
        up();
    }
}

// A confirmed push (class 1 with U/P) with an unknown parameter is answered by TR-Invoke.res:
// the Ack on the server's TID carries the acknowledgement headers and the Error TPI.
TEST_F(Wtp, AConfirmedPushIsAcknowledgedWithItsHeadersAndErrors) {
    from_server(std::string("\x8A\x00\x07\x11\x12\x07\x01", 7) + "push");
    EXPECT_EQ(up(), "invoke 0 1 0 push;");
    EXPECT_EQ(g_sent.size(), 0u) << "the user acknowledges";
    WtpInvokeRes(&wtp_, 0, reinterpret_cast<const uint8_t*>("\x81\xEA"), 2);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(hex(g_sent[0]), "9880078A81EA022207");
    g_sent.clear();
}

// Our final Acks and a group's Ack in a pcap (UDP from 8502 to 9201, written by Python),
// dissected by tshark: the TPIs read as we meant them (the Info, the PSN, one Error TPI per
// unread TPI of the peer, the Maximum Group Size option) and nothing is malformed.
const char kAckPeer[] = R"(
import struct, subprocess, sys, tempfile, os, shutil
if not shutil.which('tshark'):
    sys.stdout.write('no tshark'); sys.exit(0)
def pcap(payloads):
    out = struct.pack('<IHHiIII', 0xa1b2c3d4, 2, 4, 0, 0, 65535, 101)
    for i, data in enumerate(payloads):
        udp = struct.pack('>HHHH', 8502, 9201, 8 + len(data), 0) + data
        ip = struct.pack('>BBHHHBBH4s4s', 0x45, 0, 20 + len(udp), i + 1, 0, 64, 17, 0,
                         bytes([127, 0, 0, 1]), bytes([127, 0, 0, 1]))
        s = sum(struct.unpack('>10H', ip)); s = (s & 0xffff) + (s >> 16); s = (s & 0xffff) + (s >> 16)
        ip = ip[:10] + struct.pack('>H', ~s & 0xffff) + ip[12:]
        out += struct.pack('<IIII', 1, i, len(ip + udp), len(ip + udp)) + ip + udp
    return out
path = tempfile.mktemp(suffix='.pcap')
open(path, 'wb').write(pcap([bytes.fromhex(h) for h in ACKS]))
r = subprocess.run(['tshark', '-r', path, '-V', '-d', 'udp.port==9201,wtp'], capture_output=True,
                   text=True)
os.remove(path)
sys.stdout.write(r.stdout)
)";

TEST_F(Wtp, TsharkReadsTheFinalAcksTpis) {
    // Info and an unknown parameter; then a segmented Result whose packets named two.
    std::vector<std::string> acks;
    const std::string results[] = {
        std::string("\x92\x81\x01\x12\x07\x01", 6) + "r",
        std::string("\x90\x81\x01\x92\x07\x01\x12\x09\x01", 9) + "a",
    };
    for (const std::string& r : results) {
        wtp_.tids.counter = 0x0100;
        uint16_t h = request("GET");
        sent();
        from_server(r);
        if (acks.size() == 1) from_server(std::string("\xB2\x81\x01\x01\x12\x07\x01", 7) + "b");
        g_sent.clear();
        up();
        WtpResultRes(&wtp_, h, reinterpret_cast<const uint8_t*>("abcd"), acks.empty() ? 4 : 0);
        ASSERT_EQ(g_sent.size(), 1u);
        acks.push_back(hex(g_sent[0]));
        g_sent.clear();
        WtpAbortAll(&wtp_, 0, false);
        up();
    }
    // A group's end (a Result with GTR): the Ack of its PSN with the Maximum Group Size option.
    wtp_.tids.counter = 0x0100;
    request("GET");
    sent();
    from_server(std::string("\x14\x81\x01", 3) + "a");
    ASSERT_EQ(g_sent.size(), 1u);
    acks.push_back(hex(g_sent[0]));
    EXPECT_EQ(acks.back(), "980101990013041000");
    g_sent.clear();
    WtpAbortAll(&wtp_, 0, false);
    up();
    std::string program = kAckPeer;
    program.replace(program.find("ACKS"), 4,
                    "['" + acks[0] + "', '" + acks[1] + "', '" + acks[2] + "']");
    std::string out = python(program);
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    if (out == "no tshark") GTEST_SKIP() << "tshark not installed";
    EXPECT_EQ(out.find("Malformed"), std::string::npos) << out;
    size_t second = out.find("Frame 2:");
    ASSERT_NE(second, std::string::npos) << out;
    auto count = [](const std::string& text, const char* what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    };
    size_t third = out.find("Frame 3:");
    ASSERT_NE(third, std::string::npos) << out;
    std::string group = out.substr(third);
    out = out.substr(0, third);
    EXPECT_EQ(count(group, "Packet sequence number: 0"), 1u) << group;
    EXPECT_EQ(count(group, "Option: Maximum group (0x04)"), 1u) << group;
    std::string first = out.substr(0, second), other = out.substr(second);
    EXPECT_EQ(count(first, "PDU Type: Ack (0x3)"), 1u) << first;
    EXPECT_EQ(count(first, "TPI: Info (0x01)"), 1u) << first;
    EXPECT_EQ(count(first, "TPI: Error (0x00)"), 1u) << first;
    EXPECT_EQ(count(other, "Packet sequence number: 1"), 1u) << other;
    EXPECT_EQ(count(other, "TPI: Error (0x00)"), 2u) << other;
    EXPECT_EQ(count(other, "TPI: Info"), 0u) << other;
}
