// The peer table's compaction and the ARGB copy into an image's planes.
#include <gtest/gtest.h>

#include <vector>

#include "native/javax/microedition/m3g/m3g_peers.h"
#include "nlib/swerve2/swerveglue.h"

namespace {

struct Table {
    std::vector<u32> entries;
};

M3gPeerTable access(Table& t) {
    return M3gPeerTable{&t, [](void* o, u32 i) { return static_cast<Table*>(o)->entries[i]; },
                        [](void* o, u32 from, u32 to) {
                            auto* t = static_cast<Table*>(o);
                            t->entries[to] = t->entries[from];
                        },
                        [](void* o, u32 i) { static_cast<Table*>(o)->entries[i] = 0; }};
}

class Peers : public ::testing::Test {
  protected:
    void SetUp() override { m3g_start(swerveglue_services()); }
    M3gObject* make(u32 refs) {
        M3gObject* o = m3g_create(M3G_GROUP);
        for (u32 i = 1; i < refs; i++)
            m3g_ref(o);
        made.push_back(o);
        return o;
    }
    void TearDown() override {
        for (M3gObject* o : made)
            while (m3g_refCount(o) > 1)
                m3g_unref(o);
        for (M3gObject* o : made)
            m3g_unref(o);
    }
    std::vector<M3gObject*> made;
};

TEST_F(Peers, OnlyPeerHeldEntriesGoAndTheLastMovesIn) {
    // a: only its peer holds it; b, d: referenced from the engine too; c: only its peer.
    M3gObject *a = make(1), *b = make(2), *c = make(1), *d = make(3);
    Table t{{m3g_handle(a), m3g_handle(b), m3g_handle(c), m3g_handle(d), 0xDEAD0}};
    // The fifth place is beyond the count in use: it is never looked at.
    u32 left = m3g_compactPeers(access(t), 4);
    EXPECT_EQ(left, 2u);
    // a went, d moved into its place; c went, and nothing is left to move into it.
    EXPECT_EQ(t.entries, (std::vector<u32>{m3g_handle(d), m3g_handle(b), 0, 0, 0xDEAD0}));
}

TEST_F(Peers, TheLastEntryMovedInIsLookedAtAgain) {
    M3gObject *a = make(1), *b = make(1), *c = make(2);
    Table t{{m3g_handle(a), m3g_handle(c), m3g_handle(b)}};
    // a goes, b moves to 0 and goes too, then c stays.
    EXPECT_EQ(m3g_compactPeers(access(t), 3), 1u);
    EXPECT_EQ(t.entries, (std::vector<u32>{m3g_handle(c), 0, 0}));
}

TEST_F(Peers, EmptyAndDeadEntriesStay) {
    M3gObject* a = make(2);
    Table t{{0, m3g_handle(a), 0x12345670}};
    EXPECT_EQ(m3g_compactPeers(access(t), 3), 3u);
    EXPECT_EQ(t.entries[1], m3g_handle(a));
}

TEST_F(Peers, ArgbIntoEachFormat) {
    struct Case {
        u32 format;
        bool luminance_alpha;
        u32 pixel;
        u16 colour;
        u8 alpha;
    } cases[] = {
        {M3G_RGB, false, 0xff336699, 0x3333, 0xFF},
        {M3G_RGBA, false, 0x80336699, 0x3333, 0x80},
        {M3G_ALPHA, false, 0xff336699, 0xFFFF, 0xFF},
        {M3G_ALPHA, false, 0x40000000, 0xFFFF, 0x40},
        // L = 0x33 * 19595 + 0x66 * 38470 + 0x99 * 7471 = 6 067 836; L >> 16 = 92.
        {M3G_ALPHA, true, 0xff336699, 0xFFFF, 92},
        // Grey: red and blue L >> 19 = 11, green (L >> 18) & 63 = 23.
        {M3G_LUMINANCE, false, 0x20336699, u16(11 << 11 | 23 << 5 | 11), 0xFF},
        {M3G_LUMINANCE_ALPHA, false, 0x20336699, u16(11 << 11 | 23 << 5 | 11), 0x20},
        {M3G_LUMINANCE, false, 0xffffffff, 0xFFFF, 0xFF},
    };
    for (const Case& c : cases) {
        M3gImage2D* img = m3g_imageCreate(c.format, 3, 2, true);
        u32 pixels[2] = {c.pixel, c.pixel};
        ASSERT_TRUE(m3g_copyArgb(img, pixels, 2, 1, 1, 2, 1, c.luminance_alpha));
        for (u32 x = 1; x < 3; x++) {
            EXPECT_EQ(img->colour[img->pitch + x], c.colour) << c.format << " " << c.pixel;
            EXPECT_EQ(img->alpha[img->pitch + x], c.alpha) << c.format << " " << c.pixel;
        }
        // The rest of the image is untouched: opaque white, as a new image is.
        EXPECT_EQ(img->colour[0], 0xFFFF);
        EXPECT_EQ(img->alpha[img->pitch], 0xFF);
        m3g_unref(img);
    }
}

TEST_F(Peers, ArgbRectanglesOutsideTheImageOrArrayWriteNothing) {
    M3gImage2D* img = m3g_imageCreate(M3G_RGB, 4, 4, true);
    u32 pixels[16] = {};
    for (u32& p : pixels)
        p = 0xFF000000; // black, on an image that begins white
    struct Case {
        s32 x, y, w, h;
        u32 available;
    } bad[] = {{3, 0, 2, 1, 16}, {0, 3, 1, 2, 16},          {-1, 0, 1, 1, 16},
               {0, 0, 4, 4, 15}, {0x7FFFFFFF, 0, 2, 1, 16}, {0, 0, -1, 1, 16}};
    for (const Case& c : bad) {
        EXPECT_FALSE(m3g_copyArgb(img, pixels, c.available, c.x, c.y, c.w, c.h, false));
    }
    for (u32 i = 0; i < 16; i++)
        EXPECT_EQ(img->colour[i], 0xFFFF);
    EXPECT_TRUE(m3g_copyArgb(img, pixels, 16, 0, 0, 4, 4, false));
    m3g_unref(img);
}

} // namespace
