// WTP PDUs and TPIs read back from bytes written out by hand from the protocol's layouts, the
// segmentation plan's rows for send limits 1450 and 200, and the transaction identifiers.
#include "tests/browser/wapstack/wap_fixture.h"

#include <set>

#include "browser/engine/framework/wapstack/wtp/wtp_pdu.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

TEST(WtpPlan, PacketsForTheSendLimit) {
    struct Row {
        int32_t limit, length, tclass;
        uint16_t result;
        int32_t packets;
    } rows[] = {
        {1450, 1441, 2, kWtpResultOk, 1}, // 1441 + 2 x 4 <= 1450
        {1450, 1446, 2, kWtpResultOk, 1}, // one packet's payload
        {1450, 1447, 2, kWtpResultOk, 2}, // 1446 and 1
        {1450, 2892, 2, kWtpResultOk, 3}, // the last packet empty
        {1450, 3000, 2, kWtpResultOk, 3}, // 1446, 1446 and 108
        {200, 256 * 196 - 1, 2, kWtpResultOk, 256}, {200, 256 * 196, 2, kWtpTooLarge, 1},
        {200, 197, 0, kWtpClass0TooLarge, 1},       {200, 196, 0, kWtpResultOk, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.limit) + " " + std::to_string(r.length));
        int32_t packets = -1, payload = -1;
        EXPECT_EQ(WtpSegmentPlan(r.length, r.limit, 0, r.tclass, &packets, &payload), r.result);
        EXPECT_EQ(packets, r.packets);
        EXPECT_EQ(payload, r.limit == 1450 ? 1446 : 196);
    }
    // Under WTLS (5 bytes) the payload shrinks by as much.
    int32_t packets = 0, payload = 0;
    EXPECT_EQ(WtpSegmentPlan(3000, 1450, 5, 2, &packets, &payload), kWtpResultOk);
    EXPECT_EQ(payload, 1441);
    EXPECT_EQ(packets, 3);
}

TEST_F(WapStack, SendLimitDefaultsTo1450) {
    NqConfigAdminStart();
    EXPECT_EQ(WtpSendLimit(), 1450);
    NqConfigAdminStop();
}

TEST(WtpTid, WrapsWithTidNewAndStartsUnpredictably) {
    WtpTidCounter c{0x7FFE, false};
    bool tidNew = true;
    EXPECT_EQ(WtpNextTid(&c, &tidNew), 0x7FFF);
    EXPECT_FALSE(tidNew);
    EXPECT_EQ(WtpNextTid(&c, &tidNew), 0);
    EXPECT_TRUE(tidNew);
    EXPECT_EQ(WtpNextTid(&c, &tidNew), 1);
    EXPECT_FALSE(tidNew);
    c.tidNewPending = true; // after an Ack with Tve for a TID nobody knows
    WtpNextTid(&c, &tidNew);
    EXPECT_TRUE(tidNew);
    std::set<uint16_t> starts;
    for (int32_t i = 0; i < 8; i++) {
        WtpTidInit(&c);
        EXPECT_LE(c.counter, 0x3FFF);
        starts.insert(c.counter);
    }
    EXPECT_GT(starts.size(), 1u) << "every start the same";
}

TEST(WtpPduRead, FixedHeadersAndTpis) {
    struct Case {
        const char* why;
        std::string pdu;
        int32_t error;
        uint8_t type;
        int32_t headerLength;
    } cases[] = {
        {"Invoke, class 2, U/P, TIDnew",
         std::string("\x0A\x00\x05\x32"
                     "get",
                     7),
         0, kWtpInvoke, 4},
        {"Result",
         std::string("\x12\x80\x05"
                     "reply",
                     8),
         0, kWtpResult, 3},
        {"Ack with a PSN TPI", std::string("\x98\x80\x05\x19\x03", 5), 0, kWtpAck, 5},
        {"Ack with Tve", std::string("\x1C\x80\x05", 3), 0, kWtpAck, 3},
        {"Segmented Result, PSN 2, option group size 4 bytes",
         std::string("\xB0\x80\x05\x02\x14\x05\x04\x00\x00\x10\x00"
                     "x",
                     12),
         0, kWtpSegResult, 11},
        {"Abort, provider 240", std::string("\x20\x80\x05\xF0", 4), 0, kWtpAbort, 4},
        {"Negative Ack of 2 and 4", std::string("\x38\x80\x05\x02\x02\x04", 6), 0, kWtpNack, 6},
        {"Info TPI in long form",
         std::string("\x98\x80\x05\x0C\x02"
                     "ok",
                     7),
         0, kWtpAck, 7},
        {"too short", std::string("\x0A\x00", 2), 1},
        {"Invoke without its fourth byte", std::string("\x0A\x00\x05", 3), 1},
        {"type 0 outside a concatenation", std::string("\x40\x00\x05\x00", 4), 1},
        {"Negative Ack listing past the datagram", std::string("\x38\x80\x05\x05\x02", 5), 1},
        {"CON without a TPI", std::string("\x98\x80\x05", 3), 1},
        {"TPI longer than the datagram", std::string("\x98\x80\x05\x0B\x01", 5), 1},
        {"long TPI length past the datagram", std::string("\x98\x80\x05\x0C", 4), 1},
        {"TPI identity 5", std::string("\x98\x80\x05\x29\x00", 5), 1},
        {"PSN TPI of two bytes", std::string("\x98\x80\x05\x1A\x01\x02", 6), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WtpPdu pdu;
        ASSERT_EQ(WtpPduParse(reinterpret_cast<const uint8_t*>(c.pdu.data()), int32_t(c.pdu.size()),
                              &pdu),
                  c.error);
        if (c.error) continue;
        EXPECT_EQ(pdu.type, c.type);
        EXPECT_EQ(pdu.headerLength, c.headerLength);
    }
    WtpPdu pdu;
    const std::string invoke("\x0A\x00\x05\x32", 4);
    ASSERT_EQ(WtpPduParse(reinterpret_cast<const uint8_t*>(invoke.data()), 4, &pdu), 0);
    EXPECT_EQ(pdu.tid, 5);
    EXPECT_TRUE(pdu.ttr);
    EXPECT_EQ(pdu.tidNew, 1);
    EXPECT_EQ(pdu.up, 1);
    EXPECT_EQ(pdu.tclass, 2);
    const std::string seg("\xB0\x80\x05\x02\x14\x05\x04\x00\x00\x10\x00", 11);
    ASSERT_EQ(WtpPduParse(reinterpret_cast<const uint8_t*>(seg.data()), 11, &pdu), 0);
    EXPECT_EQ(pdu.psn, 2);
    EXPECT_EQ(pdu.groupSize, 4096u);
    const std::string ack("\x1C\x80\x05", 3);
    ASSERT_EQ(WtpPduParse(reinterpret_cast<const uint8_t*>(ack.data()), 3, &pdu), 0);
    EXPECT_TRUE(pdu.gtr) << "Tve";
    const std::string abort("\x20\x80\x05\xF0", 4);
    ASSERT_EQ(WtpPduParse(reinterpret_cast<const uint8_t*>(abort.data()), 4, &pdu), 0);
    EXPECT_EQ(pdu.abortType, 0);
    EXPECT_EQ(pdu.reason, 240);
}

TEST(WtpPduRead, ConcatenatedPdusSplitInsideTheDatagram) {
    // Two PDUs (3 bytes; 5 bytes in the two-byte form), then a length past the end.
    const std::string d("\x00\x03\x18\x80\x05\x80\x05\x12\x80\x05"
                        "ab"
                        "\x09\x01",
                        14);
    WtpPart parts[4];
    ASSERT_EQ(WtpSplit(reinterpret_cast<const uint8_t*>(d.data()), int32_t(d.size()), parts, 4), 2);
    EXPECT_EQ(parts[0].length, 3);
    EXPECT_EQ(parts[1].length, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parts[1].data), 5), "\x12\x80\x05"
                                                                            "ab");
    const std::string single("\x18\x80\x05", 3);
    ASSERT_EQ(WtpSplit(reinterpret_cast<const uint8_t*>(single.data()), 3, parts, 4), 1);
    EXPECT_EQ(parts[0].length, 3);
}

} // namespace
