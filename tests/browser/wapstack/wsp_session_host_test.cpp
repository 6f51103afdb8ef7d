// The WSP client's session in a session stack on the SMS adapter (the SMS service's PDUs read
// back): the Connect and its capabilities, ConnectReplies that negotiate or fail, a
// server Disconnect with requests open, a Reply in four groups, refused methods.
#include "tests/browser/wapstack/wap_fixture.h"

#include "browser/engine/framework/wapstack/wsp/wsp_session.h"

#include <cstring>

namespace {

class WspSession : public WapStack {
  protected:
    void SetUp() override {
        WapStack::SetUp();
        centre_ = gsm("4915550199", 9200);
        si_ = WapStackCreate(adapter(kSms), 8502, &centre_, 9200, CNonSecureWapStack);
        ASSERT_TRUE(si_);
        WapStackSetOwner(si_, keep_primitive, nullptr);
        wsp_ = static_cast<WspClient*>(si_->wsp);
    }
    // The last datagram sent, and its WTP TID as the server answers it (bit 15 set).
    std::string last() { return sms_last_body(); }
    std::string answer_tid() {
        std::string s = last();
        return std::string{char(s[1] | 0x80), s[2]};
    }
    void from_server(const std::string& pdu) {
        WdpAdapterDeliver(adapter(kSms), 8502, &centre_,
                          WNetFromBytes(0, pdu.data(), int32_t(pdu.size())), 9200);
    }
    std::string codes() {
        std::string s;
        for (const Reported& r : g_reported)
            s += std::to_string(r.code) + ",";
        g_reported.clear();
        return s;
    }
    void connect(const std::string& caps) {
        ASSERT_EQ(WspConnectReq(wsp_, nullptr, nullptr, nullptr, 0), kWapSuccess);
        std::string reply = std::string{0x02, 0x05, char(caps.size()), 0} + caps;
        from_server(std::string{0x12} + answer_tid() + reply);
    }
    WdpAddress centre_{};
    WapStackInstance* si_ = nullptr;
    WspClient* wsp_ = nullptr;
};

TEST_F(WspSession, ConnectCarriesTheCapabilitiesAndTheReplyNegotiates) {
    EXPECT_EQ(WspMethodGetReq(wsp_, 0x40, "u", 1, nullptr, 0, nullptr), kWspNoSession);
    ASSERT_EQ(
        WspConnectReq(wsp_, nullptr, nullptr, reinterpret_cast<const uint8_t*>("\x81\xEA"), 2),
        kWapSuccess);
    // WTP Invoke, class 2; then Connect, version 1.0, capabilities and headers.
    std::string s = last();
    ASSERT_GE(s.size(), 8u);
    EXPECT_EQ(uint8_t(s[0]), 0x0A);
    EXPECT_EQ(uint8_t(s[3]) & 0x1F, 0x12);
    const std::string caps = std::string("\x04\x80\x94\x80\x00", 5) +
                             std::string("\x04\x81\x94\x80\x00", 5) +
                             std::string("\x02\x82\xF0", 3) + std::string("\x02\x83\x03", 3) +
                             std::string("\x02\x84\x01", 3) + std::string("\x01\x85\x01\x86", 4);
    const std::string connect = std::string{0x01, 0x10, char(caps.size()), 2} + caps + "\x81\xEA";
    EXPECT_EQ(s.substr(4), connect);
    // Client-SDU 2048, Server-SDU 1400, method MOR 1: taken.
    from_server(std::string{0x12} + answer_tid() +
                std::string("\x02\x05\x0B\x00\x03\x80\x90\x00\x03\x81\x8A\x78\x02\x83\x01", 15));
    EXPECT_EQ(codes(), "5,");
    EXPECT_TRUE(WspIsEstablished(wsp_));
    EXPECT_EQ(WspGetSessionId(wsp_), 5u);
    EXPECT_EQ(wsp_->clientSdu, 2048u);
    EXPECT_EQ(wsp_->serverSdu, 1400u);
    EXPECT_EQ(wsp_->methodMor, 1);
    EXPECT_EQ(uint8_t(last()[0]), 0x18) << "the ConnectReply acknowledged";
    EXPECT_EQ(WspMethodGetReq(wsp_, 0x60, "u", 1, nullptr, 0, nullptr), kWspMethodOutOfRange);
}

TEST_F(WspSession, ALargerClientSduOrABrokenReplyEndsTheSession) {
    struct Case {
        const char* why;
        std::string reply;
    } cases[] = {
        {"Client-SDU above ours", std::string("\x02\x05\x05\x00\x04\x80\xFF\xFF\x7F", 9)},
        {"capabilities past the PDU", std::string("\x02\x05\x09\x00\x04\x80", 6)},
        {"not a ConnectReply", std::string("\x40\x01", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(WspConnectReq(wsp_, nullptr, nullptr, nullptr, 0), kWapSuccess);
        from_server(std::string{0x12} + answer_tid() + c.reply);
        // Disconnected, and (the transaction released) nothing pending any more.
        std::string got = codes();
        EXPECT_TRUE(got == "3," || got == "3,22,") << got;
        EXPECT_FALSE(WspIsEstablished(wsp_));
    }
}

// A gateway that answers the Connect in one packet saying it does not segment (GTR and TTR
// both set) cannot carry the large transfers the Connect offered: the session ends with 229 and
// no PDU (the reply acknowledged first), and the next Connect offers what one packet carries
// (Client-SDU 4096, Server-SDU 1450), which the same answer then establishes.
TEST_F(WspSession, AGatewayThatDoesNotSegmentEndsALargeTransferConnectWith229) {
    ASSERT_EQ(WspConnectReq(wsp_, nullptr, nullptr, nullptr, 0), kWapSuccess);
    EXPECT_NE(last().find(std::string("\x04\x80\x94\x80\x00", 5)), std::string::npos);
    const std::string reply("\x02\x05\x00\x00", 4);
    from_server(std::string{0x16} + answer_tid() + reply);
    ASSERT_GE(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].code, kWapPrimDisconnected);
    EXPECT_EQ(g_reported[0].reason, 229);
    codes();
    EXPECT_FALSE(WspIsEstablished(wsp_));
    EXPECT_EQ(uint8_t(last()[0]), 0x18) << "the ConnectReply acknowledged, no Disconnect";
    EXPECT_FALSE(wsp_->largeTransfers);
    ASSERT_EQ(WspConnectReq(wsp_, nullptr, nullptr, nullptr, 0), kWapSuccess);
    std::string s = last();
    EXPECT_EQ(uint8_t(s[0]), 0x0E) << "an Invoke saying we do not segment either";
    EXPECT_NE(s.find(std::string("\x03\x80\xA0\x00\x03\x81\x8B\x2A", 8)), std::string::npos);
    from_server(std::string{0x16} + answer_tid() + reply);
    EXPECT_EQ(codes(), "5,");
    EXPECT_TRUE(WspIsEstablished(wsp_));
}

TEST_F(WspSession, AServerDisconnectAbortsEveryOpenRequest) {
    connect("");
    codes();
    uint16_t h[3];
    for (uint16_t& handle : h)
        ASSERT_EQ(WspMethodGetReq(wsp_, 0x40, "u", 1, nullptr, 0, &handle), kWapSuccess);
    // A class 0 Invoke carrying Disconnect (session 5).
    from_server(std::string("\x0A\x00\x44\x00\x05\x05", 6));
    ASSERT_EQ(g_reported.size(), 5u);
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_EQ(g_reported[size_t(i)].code, kWapPrimMethodAbort);
    }
    EXPECT_EQ(g_reported[3].code, kWapPrimDisconnected);
    EXPECT_EQ(g_reported[4].code, kWapPrimIdle);
    g_reported.clear();
    EXPECT_FALSE(WspIsEstablished(wsp_));
    EXPECT_EQ(WtpBusyCount(wsp_->wtp), 0);
}

TEST_F(WspSession, AReplyInFourGroups) {
    connect("");
    codes();
    uint16_t handle = 0xFFFF;
    ASSERT_EQ(WspMethodGetReq(wsp_, 0x40, "u", 1, nullptr, 0, &handle), kWapSuccess);
    std::string tid = answer_tid();
    from_server(std::string{0x14} + tid + std::string("\x04\x20\x01\x94", 4) + "a"); // GTR
    from_server(std::string{0x34} + tid +
                "\x01"
                "b");
    from_server(std::string{0x34} + tid +
                "\x02"
                "c");
    from_server(std::string{0x32} + tid +
                "\x03"
                "d"); // TTR
    EXPECT_EQ(codes(), "23,24,24,25,");
    WspMethodResultRes(wsp_, handle);
    EXPECT_EQ(uint8_t(last()[0]), 0x98) << "the final Ack names the last PSN";
    EXPECT_EQ(WspDisconnectReq(wsp_), kWtpResultOk);
    EXPECT_EQ(last().substr(4), "\x05\x05") << "Disconnect of session 5";
}

TEST_F(WspSession, SuspendAndResume) {
    // A server that did not agree to session resume (options 0): suspending changes nothing.
    connect(std::string("\x02\x82\x00", 3));
    codes();
    EXPECT_EQ(WspSuspendReq(wsp_), kWspNoResumeOption);
    EXPECT_EQ(wsp_->state, kWspConnected);
    // One that did (our options kept): the open requests go, the Suspend names session 5.
    connect("");
    codes();
    uint16_t h[2];
    for (uint16_t& handle : h)
        ASSERT_EQ(WspMethodGetReq(wsp_, 0x40, "u", 1, nullptr, 0, &handle), kWapSuccess);
    EXPECT_EQ(WspSuspendReq(wsp_), kWapSuccess);
    EXPECT_EQ(last().substr(4), "\x08\x05") << "Suspend of session 5";
    EXPECT_EQ(WtpBusyCount(wsp_->wtp), 0);
    EXPECT_EQ(wsp_->state, kWspSuspendedState);
    EXPECT_TRUE(WspIsEstablished(wsp_));
    EXPECT_EQ(WspSuspendReq(wsp_), kWspSuspended);
    EXPECT_EQ(WspMethodGetReq(wsp_, 0x40, "u", 1, nullptr, 0, nullptr), kWspSuspended);
    codes();
    // The Resume: session id, no capabilities, the headers.
    ASSERT_EQ(WspResumeReq(wsp_, reinterpret_cast<const uint8_t*>("\x81\xEA"), 2), kWapSuccess);
    EXPECT_EQ(last().substr(4), std::string("\x09\x05\x00\x81\xEA", 5));
    EXPECT_EQ(wsp_->state, kWspResuming);
    EXPECT_EQ(WspResumeReq(wsp_, nullptr, 0), kWspResumeUnderWay);
    // Its Reply 200: the session is back.
    from_server(std::string{0x12} + answer_tid() + std::string("\x04\x20\x01\x83", 4));
    EXPECT_EQ(codes(), "20,");
    EXPECT_EQ(wsp_->state, kWspConnected);
    EXPECT_EQ(WspGetSessionId(wsp_), 5u);
    EXPECT_EQ(uint8_t(last()[0]), 0x18) << "the Reply acknowledged";
    // Resumed again, and refused (404): the session ends.
    ASSERT_EQ(WspSuspendReq(wsp_), kWapSuccess);
    ASSERT_EQ(WspResumeReq(wsp_, nullptr, 0), kWapSuccess);
    codes();
    from_server(std::string{0x12} + answer_tid() + std::string("\x04\x44\x01\x83", 4));
    // The open transaction (the Resume's) reported aborted with 225, then the session ended.
    std::string got = codes();
    EXPECT_NE(got.find("2,3,"), std::string::npos) << got;
    EXPECT_EQ(wsp_->state, kWspNull);
}

TEST_F(WspSession, AServerSuspendAbortsTheRequestsAndSuspends) {
    connect("");
    codes();
    uint16_t handle = 0xFFFF;
    ASSERT_EQ(WspMethodGetReq(wsp_, 0x40, "u", 1, nullptr, 0, &handle), kWapSuccess);
    std::string tid = answer_tid();
    // A user Abort with reason 226 (suspend) on the request.
    from_server(std::string{0x21} + tid + "\xE2");
    std::string got = codes();
    EXPECT_TRUE(got == "2,9," || got == "2,9,22,") << got;
    EXPECT_EQ(wsp_->state, kWspSuspendedState);
}

TEST_F(WspSession, CodePagesAndExtendedMethodsOfferedAndNegotiated) {
    static const WspCapName kPages[] = {{16, "x-vd-1"}, {0, nullptr}};
    static const WspCapName kMethods[] = {{0x50, "PROPFIND"}, {0x70, "MKCOL"}, {0, nullptr}};
    ASSERT_EQ(WspConnectReq(wsp_, kPages, kMethods, nullptr, 0), kWapSuccess);
    std::string s = last().substr(4);
    // After the five single values: the methods (length 18: id and two pairs), then the pages.
    const std::string methods = std::string("\x12\x85\x50PROPFIND\0\x70MKCOL\0", 19);
    const std::string pages = std::string("\x09\x86\x10x-vd-1\0", 10);
    EXPECT_NE(s.find(methods + pages), std::string::npos);
    EXPECT_EQ(uint8_t(s[2]), 10 + 9 + 19 + 10) << "the capabilities' length";
    struct Case {
        const char* why;
        std::string caps;
        std::string methods, pages;
        bool page16;
    } cases[] = {
        {"none accepted", "", "", "", false},
        {"page 16 accepted", pages, "", std::string("\x10x-vd-1\0", 8), true},
        {"another page", std::string("\x04\x86\x11x\0", 5), "", std::string("\x11x\0", 3), false},
        {"a long list kept to ten bytes", methods, std::string("\x50PROPFIND\0", 10), "", false},
        {"an empty list", std::string("\x01\x86", 2), "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        codes();
        connect(c.caps); // the last session's end first (22), then connected
        EXPECT_NE(("," + codes()).find(",5,"), std::string::npos);
        const uint8_t* data = nullptr;
        int32_t n = WspGetExtMethods(wsp_, &data);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(n)), c.methods);
        n = WspGetCodePages(wsp_, &data);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(n)), c.pages);
        EXPECT_EQ(WspHasCodePage(wsp_, 16), c.page16);
    }
    // A disconnect forgets what was agreed.
    connect(pages);
    WspDisconnectReq(wsp_);
    EXPECT_EQ(WspGetCodePages(wsp_, nullptr), 0);
    EXPECT_FALSE(WspHasCodePage(wsp_, 16));
}

TEST_F(WspSession, TheSessionRecordCarriesASessionIntoAFreshStack) {
    connect(std::string("\x03\x80\x90\x00", 4) + std::string("\x09\x86\x10x-vd-1\0", 10));
    codes();
    ASSERT_EQ(WspSuspendReq(wsp_), kWapSuccess);
    std::string suspendTid = last().substr(1, 2);
    uint8_t record[kWspSessionRecordSize];
    ASSERT_TRUE(WspSaveSession(wsp_, record, nullptr));
    // A fresh stack (a restarted handset) takes the session back.
    WapStackFree(si_);
    si_ = WapStackCreate(adapter(kSms), 8502, &centre_, 9200, CNonSecureWapStack);
    ASSERT_TRUE(si_);
    WapStackSetOwner(si_, keep_primitive, nullptr);
    wsp_ = static_cast<WspClient*>(si_->wsp);
    EXPECT_FALSE(WspIsEstablished(wsp_));
    ASSERT_TRUE(WspRestoreSession(wsp_, record, nullptr));
    EXPECT_EQ(wsp_->state, kWspSuspendedState);
    EXPECT_TRUE(WspCanResume(wsp_));
    EXPECT_EQ(WspGetSessionId(wsp_), 5u);
    EXPECT_EQ(wsp_->clientSdu, 2048u);
    EXPECT_TRUE(WspHasCodePage(wsp_, 16));
    // The Resume names the session, and its TID follows the one saved (no TID reused).
    ASSERT_EQ(WspResumeReq(wsp_, nullptr, 0), kWapSuccess);
    std::string s = last();
    EXPECT_EQ(s.substr(4), std::string("\x09\x05\x00", 3));
    uint16_t before = uint16_t((uint8_t(suspendTid[0]) << 8 | uint8_t(suspendTid[1])) & 0x7FFF);
    uint16_t after = uint16_t((uint8_t(s[1]) << 8 | uint8_t(s[2])) & 0x7FFF);
    EXPECT_EQ(after, uint16_t(before + 1));
    codes();
    from_server(std::string{0x12} + answer_tid() + std::string("\x04\x20\x01\x83", 4));
    EXPECT_EQ(codes(), "20,");
    EXPECT_EQ(wsp_->state, kWspConnected);
    // Saved while resuming, it comes back suspended (the Resume never ended); saved while
    // connecting, as no session.
    ASSERT_EQ(WspSuspendReq(wsp_), kWapSuccess);
    ASSERT_EQ(WspResumeReq(wsp_, nullptr, 0), kWapSuccess);
    ASSERT_TRUE(WspSaveSession(wsp_, record, nullptr));
    ASSERT_TRUE(WspRestoreSession(wsp_, record, nullptr));
    EXPECT_EQ(wsp_->state, kWspSuspendedState);
    ASSERT_EQ(WspConnectReq(wsp_, nullptr, nullptr, nullptr, 0), kWapSuccess);
    ASSERT_TRUE(WspSaveSession(wsp_, record, nullptr));
    ASSERT_TRUE(WspRestoreSession(wsp_, record, nullptr));
    EXPECT_EQ(wsp_->state, kWspNull);
    EXPECT_FALSE(WspCanResume(wsp_));
}

TEST_F(WspSession, ARecordThatCannotBeOneIsRefusedAndChangesNothing) {
    connect("");
    codes();
    uint8_t good[kWspSessionRecordSize];
    ASSERT_TRUE(WspSaveSession(wsp_, good, nullptr));
    struct Case {
        const char* why;
        int32_t at;
        uint8_t value;
    } cases[] = {
        {"state 5", 0, 5},
        {"eleven method bytes", 15, 11},
        {"a code-page length of 200", 26, 200},
        {"a session without a client SDU size", 4, 0},
        {"a segmentation flag of 2", 46, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        uint8_t bad[kWspSessionRecordSize];
        memcpy(bad, good, sizeof bad);
        bad[c.at] = c.value;
        if (c.at == 4) bad[5] = bad[6] = bad[7] = 0;
        uint16_t tids = wsp_->wtp->tids.counter;
        EXPECT_FALSE(WspRestoreSession(wsp_, bad, nullptr));
        EXPECT_EQ(wsp_->state, kWspConnected);
        EXPECT_EQ(WspGetSessionId(wsp_), 5u);
        EXPECT_EQ(wsp_->wtp->tids.counter, tids);
        uint8_t now[kWspSessionRecordSize];
        WspSaveSession(wsp_, now, nullptr);
        EXPECT_EQ(memcmp(now, good, sizeof now), 0);
    }
}

} // namespace
