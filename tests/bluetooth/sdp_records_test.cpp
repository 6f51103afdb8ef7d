// The profiles' SDP records as the shared element writer builds them: each record read back
// whole, with the RFCOMM channel it was written for, and never a byte past a buffer too small
// for it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bluetooth/btport.h"
#include "bluetooth/obex/obex_rfcomm.h"
#include "kits/btstack/ag/ag_internal.h"
#include "kits/btstack/sdp/sdp_data.h"
#include "kits/btstack/sdp/sdp_writer.h"

namespace {

using Build = std::function<u32(u8 channel, u8* out, u32 size)>;

struct Case {
    const char* name;
    Build build;
    u16 service_class; // the first UUID of the class list
    const char* service_name;
};

std::vector<Case> cases() {
    static const u8 formats[] = {1, 2, 0xFF};
    return {
        {"modem", [](u8 ch, u8* o, u32 n) { return btport_dun_record(ch, "MODEM", o, n); }, 0x1103,
         "MODEM"},
        {"headset gateway", [](u8 ch, u8* o, u32 n) { return ag_record(AG_HEADSET, ch, o, n); },
         0x1112, "Headset Gateway"},
        {"hands-free gateway",
         [](u8 ch, u8* o, u32 n) { return ag_record(AG_HANDSFREE, ch, o, n); }, 0x111F,
         "Handsfree Gateway"},
        {"object push",
         [](u8 ch, u8* o, u32 n) {
             return obex_rfcomm_record(1, ch, formats, sizeof formats, o, n);
         },
         0x1105, "OBEX Object Push"},
        {"file transfer",
         [](u8 ch, u8* o, u32 n) { return obex_rfcomm_record(2, ch, nullptr, 0, o, n); }, 0x1106,
         "OBEX File Transfer"},
    };
}

// The value element of attribute id in the record's attribute list.
bool attribute(const u8* rec, u32 n, u16 id, sdp::Element* out) {
    sdp::Element seq;
    if (!sdp::element_read(rec, n, &seq) || seq.type != sdp::SEQ) return false;
    u32 at = 0;
    sdp::Attribute a;
    while (sdp::attribute_next(seq.value, seq.length, &at, &a))
        if (a.id == id) return sdp::element_read(a.element, a.size, out);
    return false;
}

} // namespace

TEST(SdpRecords, ReadBackWithTheirChannelClassAndName) {
    for (const Case& c : cases()) {
        for (u8 channel : {u8(1), u8(17), u8(30)}) {
            SCOPED_TRACE(std::string(c.name) + " channel " + std::to_string(channel));
            u8 rec[256];
            u32 n = c.build(channel, rec, sizeof rec);
            ASSERT_GT(n, 0u);
            u32 used = 0;
            ASSERT_TRUE(sdp::element_valid(rec, n, 8, &used));
            EXPECT_EQ(used, n);
            EXPECT_EQ(sdp::rfcomm_channel_of(rec, n), channel);
            sdp::Element classes, first, name;
            ASSERT_TRUE(attribute(rec, n, 0x0001, &classes));
            ASSERT_TRUE(sdp::element_read(classes.value, classes.length, &first));
            u8 got[16], want[16];
            ASSERT_TRUE(sdp::uuid_of(first, got));
            sdp::uuid_from16(c.service_class, want);
            EXPECT_EQ(memcmp(got, want, 16), 0);
            ASSERT_TRUE(attribute(rec, n, 0x0100, &name));
            EXPECT_EQ(name.type, sdp::TEXT);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.value), name.length),
                      c.service_name);
        }
        u8 rec[256];
        EXPECT_EQ(c.build(0, rec, sizeof rec), 0u) << c.name;
        EXPECT_EQ(c.build(31, rec, sizeof rec), 0u) << c.name;
    }
}

TEST(SdpRecords, TooSmallBuffersGiveNothingAndStayWithinThem) {
    for (const Case& c : cases()) {
        u8 whole[256];
        u32 n = c.build(5, whole, sizeof whole);
        ASSERT_GT(n, 0u) << c.name;
        for (u32 size = 0; size <= n; size++) {
            std::vector<u8> buf(size + 16, 0xA5);
            u32 got = c.build(5, buf.data(), size);
            if (size < n) {
                EXPECT_EQ(got, 0u) << c.name << " size " << size;
            } else {
                EXPECT_EQ(got, n) << c.name;
                EXPECT_EQ(memcmp(buf.data(), whole, n), 0) << c.name;
            }
            for (u32 i = size; i < size + 16; i++)
                ASSERT_EQ(buf[i], 0xA5) << c.name << " wrote past " << size;
        }
    }
}

TEST(SdpRecords, SequencesOverTheOneByteLengthAreRefused) {
    u8 out[600];
    std::string text(200, 'x');
    // 2 + 202 bytes fit one sequence; two such texts in one sequence do not.
    sdp::Writer w = sdp::writer(out, sizeof out);
    u32 s = w.begin();
    w.text(text.c_str());
    w.end(s);
    EXPECT_EQ(w.length(), 204u);
    EXPECT_EQ(out[1], 202);
    w = sdp::writer(out, sizeof out);
    s = w.begin();
    w.text(text.c_str());
    w.text(text.c_str());
    w.end(s);
    EXPECT_EQ(w.length(), 0u);
    // A text is cut at its limit, and at 255 bytes in any case.
    std::string longer(300, 'y');
    w = sdp::writer(out, sizeof out);
    w.text(longer.c_str(), 4);
    w.text(longer.c_str());
    EXPECT_EQ(w.length(), 2u + 4 + 2 + 255);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(out[7], 255);
}
