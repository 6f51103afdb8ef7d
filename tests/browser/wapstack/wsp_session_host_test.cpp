// The WSP client's session in a session stack on the SMS adapter (the SMS service's PDUs read
// back): the Connect and its capabilities, ConnectReplies that negotiate or fail, a
// server Disconnect with requests open, a Reply in four groups, refused methods.
#include "tests/browser/wapstack/wap_fixture.h"

#include "browser/engine/framework/wapstack/wsp/wsp_session.h"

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
        ASSERT_EQ(WspConnectReq(wsp_, nullptr, 0), kWapSuccess);
        std::string reply = std::string{0x02, 0x05, char(caps.size()), 0} + caps;
        from_server(std::string{0x12} + answer_tid() + reply);
    }
    WdpAddress centre_{};
    WapStackInstance* si_ = nullptr;
    WspClient* wsp_ = nullptr;
};

TEST_F(WspSession, ConnectCarriesTheCapabilitiesAndTheReplyNegotiates) {
    EXPECT_EQ(WspMethodGetReq(wsp_, 0x40, "u", 1, nullptr, 0, nullptr), kWspNoSession);
    ASSERT_EQ(WspConnectReq(wsp_, reinterpret_cast<const uint8_t*>("\x81\xEA"), 2), kWapSuccess);
    // WTP Invoke, class 2; then Connect, version 1.0, capabilities and headers.
    std::string s = last();
    ASSERT_GE(s.size(), 8u);
    EXPECT_EQ(uint8_t(s[0]), 0x0A);
    EXPECT_EQ(uint8_t(s[3]) & 0x1F, 0x12);
    const std::string caps = std::string("\x04\x80\x94\x80\x00", 5) +
                             std::string("\x04\x81\x94\x80\x00", 5) +
                             std::string("\x02\x82\xF0", 3) + std::string("\x02\x83\x03", 3) +
                             std::string("\x02\x84\x01", 3);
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
        ASSERT_EQ(WspConnectReq(wsp_, nullptr, 0), kWapSuccess);
        from_server(std::string{0x12} + answer_tid() + c.reply);
        // Disconnected, and (the transaction released) nothing pending any more.
        std::string got = codes();
        EXPECT_TRUE(got == "3," || got == "3,22,") << got;
        EXPECT_FALSE(WspIsEstablished(wsp_));
    }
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

} // namespace
