// GSM 03.40 PDUs: segmentation and SMS-SUBMIT octets, addresses, the 7-bit alphabet, decoding
// of received PDUs with every check (each refusal counted), fragment limits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browser/framework/net/sms/nq_sms_gsm.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes hex(const char* h) {
    Bytes out;
    for (; h[0] && h[1]; h += 2) {
        while (*h == ' ') h++;
        out.push_back(uint8_t(std::stoi(std::string(h, 2), nullptr, 16)));
    }
    return out;
}

std::string repeat(const char* s, int n) {
    std::string out;
    while (n--) out += s;
    return out;
}

// A prepared text message to "1234" and its PDUs.
struct Sent {
    std::unique_ptr<NqSMSGSM> sms;
    std::vector<Bytes> pdus;
};
Sent send(const std::string& text, const Bytes& header = {}, int32_t kind = kSMSBodyText) {
    Sent s{std::make_unique<NqSMSGSM>(kind, false), {}};
    NqSMSAddressSet(&s.sms->meta().peer, "1234");
    if (!header.empty()) {
        EXPECT_TRUE(s.sms->setHeader(header.data(), int32_t(header.size())));
    }
    EXPECT_TRUE(s.sms->setBody(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())));
    int32_t n = s.sms->prepareOnce();
    for (int32_t i = 0; i < n; i++) {
        uint8_t buf[kSMSMaxPdu];
        int32_t len = s.sms->encodeSubmit(buf, sizeof buf, i);
        EXPECT_GT(len, 0) << "segment " << i;
        s.pdus.emplace_back(buf, buf + len);
    }
    return s;
}

// The SMS-SUBMIT fields after a 4-digit destination: first, dcs, udl, user data.
struct Submit {
    uint8_t first, dcs, udl;
    Bytes ud;
};
Submit fields(const Bytes& p) {
    // first, mr, {4, 0x81, 2 bytes}, pid, dcs, udl, ud
    return Submit{p[0], p[7], p[8], Bytes(p.begin() + 9, p.end())};
}

std::string joined_text(NqSMSGSM* sms) {
    std::string out;
    for (int32_t i = 0; i < sms->fragmentCount(); i++) {
        const NqSMSFragment& f = sms->fragment(i);
        out.append(reinterpret_cast<const char*>(sms->body()) + f.bodyStart, f.bodyLength);
    }
    return out;
}

// A received message back from our own SMS-SUBMIT octets (the peer test checks them against
// an independent decoder).
std::string decoded_text(const Bytes& pdu, NqSMSGSM** out = nullptr) {
    int32_t index = -1, count = 0;
    bool isNew = false;
    NqSMSGSM* sms = NqSMSGSMDecode(nullptr, 0, pdu.data(), int32_t(pdu.size()), nullptr, &index,
                                   &count, &isNew);
    if (!sms) return "<refused>";
    std::string text = joined_text(sms);
    if (out) *out = sms;
    else delete sms;
    return text;
}

TEST(SmsSubmit, LengthsAndCodingsSegmentWhereTheStandardSays) {
    struct Case {
        std::string text;
        size_t segments;
        uint8_t first, dcs;
        uint8_t lastUdl; // of the first PDU
    } cases[] = {
        {repeat("a", 160), 1, 0x05, 0x00, 160},
        {repeat("a", 161), 2, 0x45, 0x00, 160}, // 153 septets and 7 for the header
        {repeat("\xE2\x82\xAC", 80), 1, 0x05, 0x00, 160}, // the euro sign: two septets
        {repeat("\xE2\x82\xAC", 81), 2, 0x45, 0x00, 159}, // 76 euros, never cut in half
        {repeat("\xD0\x96", 70), 1, 0x05, 0x08, 140},     // Cyrillic: UCS2
        {repeat("\xD0\x96", 71), 2, 0x45, 0x08, 140},     // 67 per segment, header 6
        {"[x]", 1, 0x05, 0x00, 5},
    };
    for (const Case& c : cases) {
        Sent s = send(c.text);
        ASSERT_EQ(s.pdus.size(), c.segments) << c.text.size();
        Submit f = fields(s.pdus[0]);
        EXPECT_EQ(f.first, c.first);
        EXPECT_EQ(f.dcs, c.dcs);
        EXPECT_EQ(f.udl, c.lastUdl) << c.text.size();
        std::string back;
        for (size_t i = 0; i < s.pdus.size(); i++) {
            Submit g = fields(s.pdus[i]);
            if (c.segments > 1) { // element 0: {0, 3, ref, count, sequence}, header length 5
                ASSERT_GE(g.ud.size(), 6u);
                EXPECT_EQ(g.ud[0], 5);
                EXPECT_EQ(g.ud[1], 0);
                EXPECT_EQ(g.ud[2], 3);
                EXPECT_EQ(g.ud[3], uint8_t(s.sms->reference()));
                EXPECT_EQ(g.ud[4], c.segments);
                EXPECT_EQ(g.ud[5], i + 1);
            }
            back += decoded_text(s.pdus[i]);
        }
        EXPECT_EQ(back, c.text);
    }
}

TEST(SmsSubmit, CallerHeadersFollowTheElementRules) {
    NqSMSGSM sms(kSMSBodyBinary, false);
    const Bytes refused[] = {hex("00 03 01 02 01"), hex("08 04 00 01 02 01"), hex("04 03 01 02 03"),
                             hex("02 00"), hex("05 04 0B 84"), hex("18 00")};
    for (const Bytes& h : refused)
        EXPECT_FALSE(sms.setHeader(h.data(), int32_t(h.size()))) << int(h[0]);
    // A 16-bit port element goes into every segment, the concatenation element first.
    Bytes ports = hex("05 04 0B 84 23 F0");
    Sent s = send(std::string(300, 'x'), ports, kSMSBodyBinary);
    ASSERT_EQ(s.pdus.size(), 3u);
    size_t total = 0;
    for (size_t i = 0; i < s.pdus.size(); i++) {
        Submit f = fields(s.pdus[i]);
        EXPECT_EQ(f.dcs, 0x04);
        ASSERT_EQ(f.ud[0], 11);
        EXPECT_EQ(Bytes(f.ud.begin() + 1, f.ud.begin() + 3), hex("00 03"));
        EXPECT_EQ(f.ud[5], i + 1);
        EXPECT_EQ(Bytes(f.ud.begin() + 6, f.ud.begin() + 12), ports) << i;
        EXPECT_EQ(f.udl, f.ud.size());
        total += f.ud.size() - 12;
    }
    EXPECT_EQ(total, 300u);
    // An extended object element makes the concatenation element the 16-bit-reference one.
    Sent w = send(repeat("b", 200), hex("14 01 00"));
    ASSERT_EQ(w.pdus.size(), 2u);
    EXPECT_EQ(fields(w.pdus[0]).ud[1], 8);
    EXPECT_EQ(fields(w.pdus[0]).ud[0], 6 + 3);
    EXPECT_EQ(fields(w.pdus[1]).ud[0], 6); // the extended object is not repeated
}

TEST(SmsSubmit, FragmentLimits) {
    // The default maximum of 255 allows 254 segments.
    Sent most = send(std::string(254 * 134, 'y'), {}, kSMSBodyBinary);
    EXPECT_EQ(most.pdus.size(), 254u);
    Sent over = send(std::string(254 * 134 + 1, 'y'), {}, kSMSBodyBinary);
    EXPECT_EQ(over.pdus.size(), 0u);
    uint8_t buf[kSMSMaxPdu];
    EXPECT_EQ(over.sms->encodeSubmit(buf, sizeof buf, 0), 0);
    // With three, a message holds two fragments; nothing is added once prepared.
    NqSMSGSM::SetMaxFragmentsPerMessage(3);
    NqSMSGSM sms(kSMSBodyText, false);
    const uint8_t text[] = "hi";
    EXPECT_TRUE(sms.addFragment(nullptr, 0, text, 2));
    EXPECT_TRUE(sms.addFragment(nullptr, 0, text, 2));
    EXPECT_FALSE(sms.addFragment(nullptr, 0, text, 2));
    EXPECT_EQ(sms.fragmentCount(), 2);
    NqSMSGSM::SetMaxFragmentsPerMessage(256); // more than the element counts: 255
    EXPECT_EQ(NqSMSGSM::MaxFragmentsPerMessage(), 255);
    NqSMSGSM again(kSMSBodyText, false);
    EXPECT_TRUE(again.addFragment(nullptr, 0, text, 2));
    EXPECT_EQ(again.prepareOnce(), 1);
    EXPECT_FALSE(again.addFragment(nullptr, 0, text, 2));
    EXPECT_FALSE(again.setBody(text, 2));
}

TEST(SmsAddress, EncodingRefusesWhatIsNotADigit) {
    struct Case {
        const char* text;
        int32_t type;
        const char* pdu; // empty: refused
    } cases[] = {
        {"+123", 0, "03 91 21 F3"},
        {"1234", 0, "04 81 21 43"},
        {"12*#a", 0, "05 81 21 BA FC"},
        {"12+3", 0, ""},
        {"12 3", 0, ""},
        {"", 0, ""},
        {"+", 0, ""},
        {"12345678901234567890", 0, "14 81 21 43 65 87 09 21 43 65 87 09"},
        {"123456789012345678901", 0, ""},
        {"Hello World", 5, "14 D0 C8 32 9B FD 06 5D DF 72 36 19"}, // 11 characters: 77 bits
    };
    for (const Case& c : cases) {
        NqSMSAddress a{};
        ASSERT_TRUE(NqSMSAddressSet(&a, c.text));
        a.type = c.type;
        if (c.type == 5) a.plan = 0;
        uint8_t buf[16];
        int32_t len = 0;
        bool ok = NqSMSAddressEncode(&a, buf, sizeof buf, &len);
        Bytes want = hex(c.pdu);
        EXPECT_EQ(ok, !want.empty()) << c.text;
        if (!ok) continue;
        EXPECT_EQ(Bytes(buf, buf + len), want) << c.text;
        NqSMSAddress back{};
        EXPECT_EQ(NqSMSAddressDecode(buf, len, &back), len);
        EXPECT_STREQ(back.addrval, c.text[0] == '+' ? c.text + 1 : c.text);
    }
}

TEST(SmsAlphabet, SeptetsRoundTripAndEscapes) {
    const char* texts[] = {"@$_ Hello", "{[~]}|\\^\xE2\x82\xAC", "\xC3\xA8\xC3\xA9\xC3\xB9\xC3\x9F",
                           "\xCE\x94\xCE\xA9"};
    for (const char* t : texts) {
        uint8_t buf[64] = {};
        int32_t consumed = 0, septets = 0;
        ASSERT_TRUE(NqSMSGSMEncode7(t, int32_t(strlen(t)), buf, sizeof buf, 3, &consumed, &septets,
                                    false));
        char out[128];
        NqSMSGSMDecode7(buf, septets, 3, out, sizeof out);
        EXPECT_STREQ(out, t);
    }
    uint8_t one[2] = {};
    int32_t septets = 0;
    NqSMSGSMEncode7("@", 1, one, 2, 0, nullptr, &septets, false);
    EXPECT_EQ(one[0], 0);
    EXPECT_FALSE(NqSMSGSMEncode7("`", 1, nullptr, 8, 0, nullptr, nullptr, false));
    // An escape before a code without an extension, and one at the end.
    const uint8_t esc[] = {0x1B | (0x41 << 7 & 0xFF), 0x41 >> 1 | (0x1B << 6 & 0xFF), 0x1B >> 2};
    char out[32];
    NqSMSGSMDecode7(esc, 2, 0, out, sizeof out);
    EXPECT_STREQ(out, "\xC2\xA0" "A");
    NqSMSGSMDecode7(esc, 3, 0, out, sizeof out);
    EXPECT_STREQ(out, "\xC2\xA0" "A" "\xC2\xA0");
    EXPECT_EQ(NqSMSGSMFillBits(6), 1);
    EXPECT_EQ(NqSMSGSMFillBits(7), 0);
}

// A received SMS-DELIVER from +15555215554, 1999-03-29 15:16:59 +02:00, "hellohello".
const char kDeliver[] = "04 0B 91 5155255155F4 00 00 99309251619580 0A E8329BFD4697D9EC37";

TEST(SmsDeliver, DecodesFieldsAndJoinsSegments) {
    Bytes pdu = hex(kDeliver);
    NqSMSGSM* sms = nullptr;
    EXPECT_EQ(decoded_text(pdu, &sms), "hellohello");
    ASSERT_TRUE(sms);
    EXPECT_STREQ(sms->meta().peer.addrval, "15555215554");
    EXPECT_EQ(sms->meta().peer.type, 1);
    EXPECT_EQ(sms->meta().scts.year, 99);
    EXPECT_EQ(sms->meta().scts.second, 59);
    EXPECT_EQ(sms->meta().scts.zone, 120);
    EXPECT_TRUE(sms->isComplete());
    EXPECT_FALSE(sms->isReport());
    delete sms;

    // Segments 2 then 1 of 2: {0, 3, 0x2A, 2, n}, text after one fill bit.
    auto segment = [](int n, const char* text) {
        Bytes pdu = hex("44 04 81 2143 00 00 99309251619580");
        uint8_t ud[140] = {5, 0, 3, 0x2A, 2, uint8_t(n)};
        int32_t septets = 0;
        NqSMSGSMEncode7(text, int32_t(strlen(text)), ud + 6, 134, 1, nullptr, &septets, false);
        pdu.push_back(uint8_t(7 + septets));
        pdu.insert(pdu.end(), ud, ud + 6 + (1 + 7 * septets + 7) / 8);
        return pdu;
    };
    Bytes second = segment(2, " world"), first = segment(1, "hello");
    int32_t index = -1, count = 0;
    bool isNew = false;
    NqSMSGSM* joined = NqSMSGSMDecode(nullptr, 0, second.data(), int32_t(second.size()), nullptr,
                                      &index, &count, &isNew);
    ASSERT_TRUE(joined);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(isNew);
    EXPECT_FALSE(joined->isComplete());
    EXPECT_EQ(NqSMSGSMDecode(joined, 0, first.data(), int32_t(first.size()), nullptr, &index,
                             &count, &isNew),
              joined);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(joined->isComplete());
    EXPECT_EQ(joined_text(joined), "hello world");
    EXPECT_EQ(joined->fragment(0).headerLength, 0); // the concatenation element is the layer's
    delete joined;
}

TEST(SmsDeliver, StatusReport) {
    // Reference 5 to 1234, both stamps, status 0 (delivered).
    Bytes pdu = hex("06 05 04 81 2143 99309251619580 99309251619580 00");
    int32_t index = 0, count = 0;
    bool isNew = false;
    NqSMSGSM* sms = NqSMSGSMDecode(nullptr, 0, pdu.data(), int32_t(pdu.size()), nullptr, &index,
                                   &count, &isNew);
    ASSERT_TRUE(sms);
    EXPECT_TRUE(sms->isReport());
    EXPECT_EQ(sms->meta().mti, kSMSMtiStatusReport);
    EXPECT_EQ(sms->meta().msgRef, 5);
    EXPECT_TRUE(sms->meta().hasDischarge);
    EXPECT_STREQ(sms->meta().peer.addrval, "1234");
    delete sms;
}

TEST(SmsDeliver, OutsideInputIsDroppedAndCounted) {
    const Bytes good = hex(kDeliver);
    struct Case {
        const char* what;
        Bytes pdu;
        NqSMSDrop why;
    } cases[] = {
        {"user data length past the PDU", [&] { Bytes p = good; p[18] = 11; return p; }(),
         kSMSDropShort},
        {"cut in the time stamp", Bytes(good.begin(), good.begin() + 15), kSMSDropShort},
        {"month 13", [&] { Bytes p = good; p[12] = 0x31; return p; }(), kSMSDropTime},
        // 1500 minutes would need 100 quarters: the semi-octets cannot say it but with a digit
        // of 10.
        {"time zone beyond 1440 minutes", [&] { Bytes p = good; p[17] = 0xA0; return p; }(),
         kSMSDropTime},
        {"compressed coding", [&] { Bytes p = good; p[10] = 0x20; return p; }(), kSMSDropCoding},
        {"message waiting group", [&] { Bytes p = good; p[10] = 0xC0; return p; }(), kSMSDropCoding},
        {"address of 21 digits", hex("04 15 91 1111111111111111111111 00 00 99309251619580 00"),
         kSMSDropAddress},
        {"header past the user data", hex("44 04 81 2143 00 04 99309251619580 03 05 00 03"),
         kSMSDropHeader},
        {"header element past the header", hex("44 04 81 2143 00 04 99309251619580 04 03 00 05 2A 02"),
         kSMSDropHeader},
        {"sequence 3 of 2", hex("44 04 81 2143 00 04 99309251619580 07 05 00 03 2A 02 03 41"),
         kSMSDropSequence},
        {"sequence 0", hex("44 04 81 2143 00 04 99309251619580 07 05 00 03 2A 02 00 41"),
         kSMSDropSequence},
        {"count 0", hex("44 04 81 2143 00 04 99309251619580 07 05 00 03 2A 00 01 41"),
         kSMSDropSequence},
        {"7-bit header septets above the length", hex("44 04 81 2143 00 00 99309251619580 02 05 00 03 2A 02 01"),
         kSMSDropHeader},
        {"type 3", hex("03 00"), kSMSDropType},
    };
    for (const Case& c : cases) {
        uint32_t before = NqSMSGSMDropCounts()[c.why];
        int32_t index, count;
        bool isNew;
        EXPECT_EQ(NqSMSGSMDecode(nullptr, 0, c.pdu.data(), int32_t(c.pdu.size()), nullptr,
                                 &index, &count, &isNew),
                  nullptr)
            << c.what;
        EXPECT_EQ(NqSMSGSMDropCounts()[c.why], before + 1) << c.what;
    }
    // A delivered message is not a report.
    EXPECT_EQ(NqSMSGSMDecode(nullptr, 1, good.data(), int32_t(good.size()), nullptr, nullptr,
                             nullptr, nullptr),
              nullptr);
}

TEST(SmsTime, ZonesAndLimits) {
    NqSMSTime t{26, 12, 31, 23, 59, 58, -465}, back{};
    uint8_t b[7];
    NqSMSGSMEncodeTime(b, &t);
    ASSERT_TRUE(NqSMSGSMDecodeTime(b, &back));
    EXPECT_EQ(back.zone, -465);
    EXPECT_EQ(back.month, 12);
    b[1] = 0x31; // month 13
    EXPECT_FALSE(NqSMSGSMDecodeTime(b, &back));
}

} // namespace
