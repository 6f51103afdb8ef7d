// WDP over SMS: the user-data header, reassembly of concatenated datagrams in the buffer cache,
// the "//WD" text form and the WCMP answers, sent by the SMS service as SMS-SUBMIT PDUs.
#include "tests/browser/wapstack/wap_fixture.h"

#include "browser/engine/framework/wapstack/sms/sms_adapt.h"

namespace {

std::string udh_ports_concat(uint16_t dst, uint16_t orig, uint8_t ref, uint8_t total, uint8_t seq) {
    return std::string{char(11),          5, 4, char(dst >> 8), char(dst & 0xFF), char(orig >> 8),
                       char(orig & 0xFF), 0, 3, char(ref),      char(total),      char(seq)};
}

std::string udh_ports(uint16_t dst, uint16_t orig) {
    return std::string{
        6, 5, 4, char(dst >> 8), char(dst & 0xFF), char(orig >> 8), char(orig & 0xFF)};
}

// A connectionless Push of that many bytes in all.
std::string push_pdu(size_t size) {
    std::string p("\x07\x06\x01\xAE", 4);
    for (size_t i = p.size(); i < size; i++)
        p += char('a' + i % 26);
    return p;
}

class WdpSms : public WapStack {
  protected:
    void SetUp() override {
        WapStack::SetUp();
        push_ = WapStackCreate(adapter(kSms), 2948, nullptr, 0xFFFF, CPushOnlyStack);
        WapStackSetOwner(push_, keep_primitive, nullptr);
        centre_ = gsm("4915550199", 0);
    }
    void arrive(const std::string& userData) {
        WdpAdapterArrived(adapter(kSms), 0, &centre_, buffer_of(userData), 0);
    }
    WapStackInstance* push_ = nullptr;
    WdpAddress centre_{};
};

TEST(SmsUdh, ElementsAndTheirErrors) {
    struct Case {
        const char* why;
        std::string udh;
        int32_t error;
        uint16_t dst, orig, total, segment;
    } cases[] = {
        {"16-bit ports", std::string("\x06\x05\x04\x0B\x84\x23\xF0", 7), 0, 2948, 9200, 1, 1},
        {"8-bit ports", std::string("\x04\x04\x02\x10\x20", 5), 0, 0x10, 0x20, 1, 1},
        {"8-bit concatenation", std::string("\x05\x00\x03\x07\x03\x02", 6), 0, 0, 0, 3, 2},
        {"16-bit concatenation", std::string("\x06\x08\x04\x01\x02\x05\x05", 7), 0, 0, 0, 5, 5},
        {"skipped elements", std::string("\x09\x01\x01\xFF\x0A\x00\x04\x02\x01\x02", 10), 0, 1, 2,
         1, 1},
        {"element past the header", std::string("\x03\x05\x04\x0B\x84\x00\x00", 7), 0, 0, 0, 1, 1},
        {"8-bit concatenation, length 2", std::string("\x04\x00\x02\x01\x02", 5), 10},
        {"8-bit concatenation, segment 0", std::string("\x05\x00\x03\x01\x02\x00", 6), 10},
        {"8-bit concatenation, segment past the count", std::string("\x05\x00\x03\x01\x02\x03", 6),
         10},
        {"8-bit concatenation, count 0", std::string("\x05\x00\x03\x01\x00\x00", 6), 10},
        {"8-bit ports, length 3", std::string("\x05\x04\x03\x01\x02\x03", 6), 8},
        {"16-bit ports, length 2", std::string("\x04\x05\x02\x01\x02", 5), 7},
        {"16-bit concatenation, length 3", std::string("\x05\x08\x03\x01\x02\x03", 6), 9},
        {"16-bit concatenation, segment past the count",
         std::string("\x06\x08\x04\x00\x01\x02\x03", 7), 9},
        {"header past the message", std::string("\x09\x05\x04", 3), kSmsErrHeaderLength},
        {"nothing", std::string(), kSmsErrHeaderLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SmsUdhInfo h;
        ASSERT_EQ(
            SmsUdhParse(reinterpret_cast<const uint8_t*>(c.udh.data()), int32_t(c.udh.size()), &h),
            c.error);
        if (c.error) continue;
        EXPECT_EQ(h.destPort, c.dst);
        EXPECT_EQ(h.origPort, c.orig);
        EXPECT_EQ(h.total, c.total);
        EXPECT_EQ(h.segment, c.segment);
        EXPECT_EQ(h.headerLength, uint8_t(c.udh[0]) + 1);
    }
}

TEST_F(WdpSms, SegmentsArrivingOutOfOrderAreDeliveredOnce) {
    const std::string pdu = push_pdu(300);
    const std::string parts[3] = {pdu.substr(0, 128), pdu.substr(128, 128), pdu.substr(256)};
    for (int32_t seq : {3, 1, 2}) {
        EXPECT_TRUE(g_reported.empty()) << "delivered before segment " << seq;
        arrive(udh_ports_concat(2948, 9200, 0x42, 3, uint8_t(seq)) + parts[seq - 1]);
    }
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].code, kWapPrimClPush);
    EXPECT_EQ(g_reported[0].data, pdu);
    EXPECT_EQ(WdpAddrPort(&g_reported[0].from), 9200) << "the sender with the originating port";
    EXPECT_EQ(WapBufCacheCount(WapBufCacheInstance(), 0), 5) << "the slot given back";
    // The same segments again make a new datagram, delivered once more.
    for (int32_t seq : {2, 1, 3})
        arrive(udh_ports_concat(2948, 9200, 0x42, 3, uint8_t(seq)) + parts[seq - 1]);
    EXPECT_EQ(g_reported.size(), 2u);
}

TEST_F(WdpSms, RepeatsAndMismatchedSegmentsNeverCompleteADatagram) {
    const std::string pdu = push_pdu(200);
    // A repeated first segment of two does not complete it.
    arrive(udh_ports_concat(2948, 9200, 1, 2, 1) + pdu.substr(0, 128));
    arrive(udh_ports_concat(2948, 9200, 1, 2, 1) + pdu.substr(0, 128));
    EXPECT_TRUE(g_reported.empty());
    arrive(udh_ports_concat(2948, 9200, 1, 2, 2) + pdu.substr(128));
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].data, pdu);
    // A second segment shorter than the first of three: dropped, the datagram never completes.
    g_reported.clear();
    const std::string big = push_pdu(300);
    arrive(udh_ports_concat(2948, 9200, 2, 3, 1) + big.substr(0, 128));
    arrive(udh_ports_concat(2948, 9200, 2, 3, 2) + big.substr(128, 100));
    arrive(udh_ports_concat(2948, 9200, 2, 3, 3) + big.substr(256));
    EXPECT_TRUE(g_reported.empty());
    // The same datagram with another count, and a segment longer than a message can carry.
    arrive(udh_ports_concat(2948, 9200, 2, 4, 2) + big.substr(128, 128));
    arrive(udh_ports_concat(2948, 9200, 2, 3, 2) + std::string(200, 'x'));
    arrive(udh_ports_concat(2948, 9200, 2, 3, 2) + big.substr(128, 128));
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].data, big);
}

TEST_F(WdpSms, TextFormAndSingleMessages) {
    arrive("//WDBgUEC4Qj8AcGAa5oaQ==");
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0].data, std::string("\x07\x06\x01\xAEhi", 6));
    // Eight-bit data without concatenation.
    arrive(udh_ports(2948, 9200) + push_pdu(120));
    ASSERT_EQ(g_reported.size(), 2u);
    EXPECT_EQ(g_reported[1].data, push_pdu(120));
    // Text that is not Base64 and a header that breaks: dropped, nothing answered.
    arrive("//WD!!!!");
    arrive(std::string("\x05\x04\x03\x01\x02\x03", 6));
    EXPECT_EQ(g_reported.size(), 2u);
    EXPECT_TRUE(sms_sent().empty());
}

TEST_F(WdpSms, EchoRequestsAreAnsweredByteForByte) {
    const std::string echo("\xB2\x00\x12\x34\x00\x07ping", 10);
    arrive(std::string{char(echo.size() + 2), 9, char(echo.size())} + echo);
    // The answer goes out as one SMS to the sender: a WCMP-only header, no body.
    ASSERT_EQ(sms_messages().size(), 1u);
    const SmsSent sent = sms_messages()[0];
    std::string reply = echo;
    reply[0] = char(0xB3);
    const std::string want = std::string{char(echo.size() + 2), 9, char(echo.size())} + reply;
    EXPECT_EQ(sent.userData(), want);
    EXPECT_EQ(sent.to, "4915550199");
    EXPECT_EQ(sent.coding, CS_8BIT);
    // Too short for an echo, or another WCMP message: no answer.
    arrive(std::string("\x05\x09\x03\xB2\x00\x01", 6));
    arrive(std::string("\x05\x09\x03\x33\x04\x01", 6));
    EXPECT_EQ(sms_messages().size(), 1u);
    EXPECT_TRUE(g_reported.empty());
}

TEST_F(WdpSms, ADatagramForAPortWithoutStackIsUnreachable) {
    arrive(udh_ports(9999, 9200) + "data");
    ASSERT_EQ(sms_messages().size(), 1u);
    const std::string user = sms_messages()[0].userData();
    const auto* u = reinterpret_cast<const uint8_t*>(user.data());
    ASSERT_GE(user.size(), 11u);
    EXPECT_EQ(u[1], 9);
    EXPECT_EQ(u[0], u[2] + 2);
    EXPECT_EQ(u[3], kWcmpUnreachable);
    EXPECT_EQ(u[4], 4);
    EXPECT_EQ(u[5] << 8 | u[6], 9200);
    EXPECT_EQ(u[7] << 8 | u[8], 9999);
    EXPECT_EQ(u[9], CBearer_GSM_SMS);
    EXPECT_EQ(user.size(), size_t(3 + 8 + u[10]));
    EXPECT_TRUE(g_reported.empty());
}

} // namespace
