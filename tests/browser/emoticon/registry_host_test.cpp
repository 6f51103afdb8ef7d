// The private-use image registry: which ranges are accepted, allocation, advances and the point
// sizes factories are asked for.
#include <gtest/gtest.h>

#include "tests/browser/emoticon/emot_fixture.h"

namespace {

// A factory that records what it was asked and answers an image of the given info.
struct Probe {
    int32_t calls = 0;
    uint32_t code = 0;
    uint8_t points = 0;
    NqUnicodeImageInfo info{12, 10, 0, 0, 0};
    bool answer = true;
};

NqImage* probe_factory(void* data, uint32_t code, uint8_t points, NqUnicodeImageInfo* info) {
    auto* p = static_cast<Probe*>(data);
    p->calls++, p->code = code, p->points = points;
    if (!p->answer) return nullptr;
    *info = p->info;
    std::string bmp = emot_bmp(10, 10);
    return NqImage::CreateFromBytes(bmp.data(), int32_t(bmp.size()));
}

NqImage* other_factory(void*, uint32_t, uint8_t, NqUnicodeImageInfo*) {
    return nullptr;
}

// The registry alone, without the emoticon module's built-in set.
class Registry : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqImageService_Start(); // the pictures decode through the registry
        NqUnicodeImage::ResetRegistry();
    }
    void TearDown() override {
        NqUnicodeImage::ResetRegistry();
        NqImageService_Stop();
        NqService_Stop();
        NqEventHandler_Stop(); // the image types' content handlers
        Suite::TearDown();
    }
};

TEST_F(Registry, RangesOutsideThePrivateAreaOrInsideARegisteredOneAreRefused) {
    Probe probe;
    struct Case {
        uint32_t first, last;
        bool accepted;
    } cases[] = {
        {0xF600, 0xF60F, true},  // the first registration
        {0xF605, 0xF606, false}, // inside it: competing
        {0xF60A, 0xF61F, true},  // overlapping but not inside: accepted
        {0xF600, 0xF60F, false}, // the same range again is inside itself
        {0xDFFF, 0xE010, false}, // starts below the private area
        {0xF8F0, 0xF900, false}, // ends above it
        {0xE000, 0xE000, true},  // the first private code point
        {0xF8FF, 0xF8FF, true},  // the last
    };
    for (const Case& c : cases) {
        uint32_t before = DevAssertCount();
        EXPECT_EQ(NqUnicodeImage::Register(&probe, probe_factory, NqUnicodeImage(c.first, c.last)),
                  c.accepted)
            << std::hex << c.first << ".." << c.last;
        // A refusal is reported.
        EXPECT_EQ(DevAssertCount() - before, c.accepted ? 0u : 1u) << std::hex << c.first;
    }
}

TEST_F(Registry, AllocationStartsAtF600AndARestartResetsIt) {
    EXPECT_EQ(NqUnicodeImage::AllocateRange(10), 0xF600u);
    EXPECT_EQ(NqUnicodeImage::AllocateRange(10), 0xF60Au);
    Probe probe;
    ASSERT_TRUE(NqUnicodeImage::Register(&probe, probe_factory, NqUnicodeImage(0xE000, 0xE00F)));
    NqUnicodeImage::ResetRegistry();
    EXPECT_EQ(NqUnicodeImage::AllocateRange(1), 0xF600u);
    NqUnicodeImageInfo info;
    EXPECT_EQ(NqUnicodeImage::CreateImage(0xE001, 12, &info), nullptr);
    EXPECT_EQ(probe.calls, 0);
}

TEST_F(Registry, ImagesComeFromTheNewestRegistrationHoldingTheCodePoint) {
    Probe older, newer;
    ASSERT_TRUE(NqUnicodeImage::Register(&older, probe_factory, NqUnicodeImage(0xE000, 0xE00F)));
    ASSERT_TRUE(NqUnicodeImage::Register(&newer, probe_factory, NqUnicodeImage(0xE008, 0xE01F)));
    NqUnicodeImageInfo info;
    NqImage* a = NqUnicodeImage::CreateImage(0xE009, 12, &info);
    NqImage* b = NqUnicodeImage::CreateImage(0xE002, 12, &info);
    ASSERT_TRUE(a && b);
    a->Release(), b->Release();
    EXPECT_EQ(newer.calls, 1);
    EXPECT_EQ(newer.code, 0xE009u);
    EXPECT_EQ(older.calls, 1);
    EXPECT_EQ(older.code, 0xE002u);
    // A code point nobody registered has no image, never another registration's.
    EXPECT_EQ(NqUnicodeImage::CreateImage(0xE020, 12, &info), nullptr);
    EXPECT_EQ(newer.calls + older.calls, 2);
    // Unregistering removes the registrations of that factory holding the range.
    NqUnicodeImage::Unregister(other_factory, NqUnicodeImage(0xE009, 0xE009));
    EXPECT_NE(a = NqUnicodeImage::CreateImage(0xE009, 12, &info), nullptr);
    if (a) a->Release();
    NqUnicodeImage::Unregister(probe_factory, NqUnicodeImage(0xE009, 0xE00A));
    EXPECT_EQ(NqUnicodeImage::CreateImage(0xE009, 12, &info), nullptr);
    EXPECT_EQ(NqUnicodeImage::CreateImage(0xE010, 12, &info), nullptr);
}

TEST_F(Registry, AdvancesArePerUnitOfTextSizeAndPointSizesAreClamped) {
    Probe probe;
    ASSERT_TRUE(NqUnicodeImage::Register(&probe, probe_factory, NqUnicodeImage(0xE000, 0xE0FF)));
    struct Case {
        hsGFixed textSize;
        uint8_t infoPoints, advance, flags;
        uint8_t askedPoints;
        hsGFixed want;
    } cases[] = {
        {12 << 16, 12, 12, 0, 12, 0x10000},          // an image made for the size: one unit
        {0xC6666, 12, 12, 0, 12, 0x10000},           // 12.4 points ask for 12
        {0xC8000, 12, 6, 0, 13, 0x8000},             // 12.5 rounds up
        {300 << 16, 12, 24, 0, 255, 0x20000},        // 300 points ask for 255
        {0x4000, 12, 12, 0, 1, 0x10000},             // below one point asks for 1
        {24 << 16, 12, 12, 1, 24, 0x8000},           // fixed size: 12 px in 24 points
        {16 << 16, 12, 8, 1, 16, 0x8000},            // fixed: 8 px in 16 points
    };
    for (const Case& c : cases) {
        probe.info = {c.infoPoints, c.advance, 0, 0, c.flags};
        hsGFixed advance = -1;
        ASSERT_TRUE(NqUnicodeImage::GetAdvance(0xE010, c.textSize, &advance)) << c.textSize;
        EXPECT_EQ(probe.points, c.askedPoints) << c.textSize;
        EXPECT_EQ(advance, c.want) << c.textSize;
    }
    // Outside the private area, or without an image, the output is left alone.
    hsGFixed advance = 1234;
    int32_t calls = probe.calls;
    EXPECT_FALSE(NqUnicodeImage::GetAdvance(0x41, 12 << 16, &advance));
    EXPECT_FALSE(NqUnicodeImage::GetAdvance(0xF700, 12 << 16, &advance));
    probe.answer = false;
    EXPECT_FALSE(NqUnicodeImage::GetAdvance(0xE010, 12 << 16, &advance));
    EXPECT_EQ(advance, 1234);
    EXPECT_EQ(probe.calls, calls + 1);
}

TEST_F(Registry, RangeObjectsOffsetAndSpellTheirCodePoints) {
    NqUnicodeImage r(0xF600, 0xF60F);
    r.offsetRange(0x10);
    uint32_t first, last;
    r.getRange(&first, &last);
    EXPECT_EQ(first, 0xF610u);
    EXPECT_EQ(last, 0xF61Fu);
    NqString text;
    r.getText(0xF610, &text);
    EXPECT_STREQ(text.text(), "\xEF\x98\x90");
    new_asserts();
    NqUnicodeImage reversed(5, 4);
    EXPECT_EQ(new_asserts(), 1u);
}

} // namespace
