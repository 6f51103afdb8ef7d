// Bulk-Only Transport decisions: command blocks of every size, the thirteen cases of the host's
// expectation against the device's intent, and the status block as it goes on the wire.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ruda/omap/usb/storage/usbms_bot.h"

namespace {

std::vector<u8> cbw(u32 tag, u32 length, u8 flags, u8 lun, std::vector<u8> cb) {
    std::vector<u8> p(31, 0);
    const u32 w[3] = {USBMS_CBW_SIGNATURE, tag, length};
    for (int i = 0; i < 12; i++)
        p[i] = u8(w[i / 4] >> (8 * (i % 4)));
    p[12] = flags;
    p[13] = lun;
    p[14] = u8(cb.size());
    memcpy(&p[15], cb.data(), cb.size() < 16 ? cb.size() : 16);
    return p;
}

} // namespace

TEST(UsbmsBot, OnlyWellFormedThirtyOneByteBlocksPass) {
    UsbmsCbw c;
    std::vector<u8> good = cbw(7, 36, 0x80, 0, {0x12, 0, 0, 0, 36, 0});
    ASSERT_TRUE(usbms_cbw_parse(good.data(), 31, &c));
    EXPECT_EQ(c.tag, 7u);
    EXPECT_EQ(c.length, 36u);
    EXPECT_EQ(c.cb_length, 6u);
    EXPECT_EQ(c.cb[0], 0x12);
    EXPECT_EQ(c.cb[6], 0); // past the command: zero
    // Sizes other than 31 (a longer packet holding a valid block too), bad signature, LUN and
    // command lengths.
    std::vector<u8> longer = good;
    longer.resize(64, 0xEE);
    for (u32 n : {0u, 1u, 13u, 30u, 32u, 64u})
        EXPECT_FALSE(usbms_cbw_parse(longer.data(), n, &c)) << n;
    struct Bad {
        u32 offset;
        u8 value;
    };
    for (Bad b : {Bad{0, 'X'}, Bad{13, 16}, Bad{14, 0}, Bad{14, 17}, Bad{14, 0xFF}}) {
        std::vector<u8> p = good;
        p[b.offset] = b.value;
        EXPECT_FALSE(usbms_cbw_parse(p.data(), 31, &c)) << b.offset << " " << int(b.value);
    }
}

// The thirteen cases: Hn/Hi/Ho the host's expectation, Dn/Di/Do the device's.
TEST(UsbmsBot, ThirteenCasesOfHostAndDeviceGiveTheirStatus) {
    const std::vector<u8> kRead1 = {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};  // Di = 512
    const std::vector<u8> kWrite1 = {0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}; // Do = 512
    const std::vector<u8> kUnitReady = {0, 0, 0, 0, 0, 0};             // Dn
    struct Case {
        int number;
        u32 host_length;
        u8 flags;
        std::vector<u8> cb;
        u32 move, residue;
        u8 status;
    };
    const Case cases[] = {
        {1, 0, 0x00, kUnitReady, 0, 0, USBMS_PASSED},        // Hn = Dn
        {2, 0, 0x80, kRead1, 0, 0, USBMS_PHASE_ERROR},       // Hn < Di
        {3, 0, 0x00, kWrite1, 0, 0, USBMS_PHASE_ERROR},      // Hn < Do
        {4, 512, 0x80, kUnitReady, 0, 512, USBMS_PASSED},    // Hi > Dn
        {5, 1024, 0x80, kRead1, 512, 512, USBMS_PASSED},     // Hi > Di
        {6, 512, 0x80, kRead1, 512, 0, USBMS_PASSED},        // Hi = Di
        {7, 100, 0x80, kRead1, 0, 100, USBMS_PHASE_ERROR},   // Hi < Di
        {8, 512, 0x80, kWrite1, 0, 512, USBMS_PHASE_ERROR},  // Hi <> Do
        {9, 512, 0x00, kUnitReady, 0, 512, USBMS_PASSED},    // Ho > Dn
        {10, 512, 0x00, kRead1, 0, 512, USBMS_PHASE_ERROR},  // Ho <> Di
        {11, 1024, 0x00, kWrite1, 512, 512, USBMS_PASSED},   // Ho > Do
        {12, 512, 0x00, kWrite1, 512, 0, USBMS_PASSED},      // Ho = Do
        {13, 511, 0x00, kWrite1, 0, 511, USBMS_PHASE_ERROR}, // Ho < Do
    };
    for (const Case& k : cases) {
        UsbmsCbw c;
        std::vector<u8> p = cbw(u32(k.number), k.host_length, k.flags, 0, k.cb);
        ASSERT_TRUE(usbms_cbw_parse(p.data(), 31, &c));
        UsbmsPlan plan = usbms_plan(c, usbms_intent(c));
        EXPECT_EQ(plan.status, k.status) << "case " << k.number;
        EXPECT_EQ(plan.move, k.move) << "case " << k.number;
        EXPECT_EQ(plan.residue, k.residue) << "case " << k.number;
        EXPECT_LE(plan.move, k.host_length) << "case " << k.number;
    }
}

TEST(UsbmsBot, AnswersAreBoundByTheCommandsAllocationLengths) {
    struct Case {
        std::vector<u8> cb;
        UsbmsDir dir;
        u32 length;
    };
    const Case cases[] = {
        {{0x12, 0, 0, 0, 5, 0}, USBMS_TO_HOST, 5}, // INQUIRY, 5 bytes allowed
        {{0x12, 0, 0, 0, 255, 0}, USBMS_TO_HOST, 36},
        {{0x03, 0, 0, 0, 96, 0}, USBMS_TO_HOST, 18},           // REQUEST SENSE
        {{0x1A, 0, 0x3F, 0, 192, 0}, USBMS_TO_HOST, 4},        // MODE SENSE
        {{0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, USBMS_TO_HOST, 8}, // READ CAPACITY
        {{0x08, 0, 0, 0, 0, 0}, USBMS_TO_HOST, 256 * 512},     // READ(6) of 0 = 256 blocks
        {{0x0A, 0, 0, 0, 2, 0}, USBMS_FROM_HOST, 1024},        // WRITE(6)
        {{0x28, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0}, USBMS_TO_HOST, 65535u * 512},
        {{0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0}, USBMS_NONE, 0}, // READ(10) of no blocks
        {{0x1B, 0, 0, 0, 2, 0}, USBMS_NONE, 0},             // START STOP UNIT
    };
    for (const Case& k : cases) {
        UsbmsCbw c{};
        c.cb_length = u8(k.cb.size());
        memcpy(c.cb, k.cb.data(), k.cb.size());
        UsbmsIntent i = usbms_intent(c);
        EXPECT_EQ(i.dir, k.dir) << int(k.cb[0]);
        EXPECT_EQ(i.length, k.length) << int(k.cb[0]);
    }
}

TEST(UsbmsBot, StatusBlockIsLittleEndianWithTheSignature) {
    u8 out[13];
    usbms_csw_build(0x11223344, 0x200, USBMS_PHASE_ERROR, out);
    const u8 want[13] = {'U', 'S', 'B', 'S', 0x44, 0x33, 0x22, 0x11, 0x00, 0x02, 0, 0, 2};
    EXPECT_EQ(memcmp(out, want, 13), 0);
}
