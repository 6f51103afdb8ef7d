// Surfaces on a display and the surface drawing calls with rotation, and the built-in font.
#include <gtest/gtest.h>

#include "ruda/grl/surface/surface.h"
#include "tests/grl/grl_fixture.h"
#include "tests/support/host_kernel.h"

using namespace grltest;

namespace {

struct Screen {
    Arena& a;
    GrlDisplay d{};
    u16* px;
    GrlSurface* s;
    Screen(Arena& arena, u16 w, u16 h, u8 flags) : a(arena) {
        px = a.make<u16>(size_t(w) * h);
        d.mode.flags = flags;
        d.mode.format = 6;
        d.mode.width = w;
        d.mode.height = h;
        d.pixels = px;
        s = grl_surface_create(&d);
        s->renderer->alpha = 255;
        s->renderer->colour = 0xFFFF;
    }
    ~Screen() { grl_surface_free(s); }
    // Device pixel (x, y) of the frame buffer.
    u16 at(s32 x, s32 y) const { return px[y * s->renderer->stride + x]; }
    size_t count() const {
        size_t n = 0;
        for (s32 i = 0; i < s->width * s->height; i++)
            n += px[i] != 0;
        return n;
    }
};

TEST(Surface, CreationFollowsTheDisplayMode) {
    Arena a;
    Screen sw(a, 176, 220, 4);
    EXPECT_EQ(sw.s->width, 176);
    EXPECT_EQ(sw.s->height, 220);
    EXPECT_EQ(sw.s->renderer->stride, 220);
    s16 x0, y0, x1, y1;
    region_bounds(sw.s->renderer->clip, &x0, &y0, &x1, &y1);
    EXPECT_EQ((std::vector<s16>{x0, y0, x1, y1}), (std::vector<s16>{0, 0, 220, 176}));
    EXPECT_EQ(sw.s->renderer->damage, 0u);
    GrlDisplay none{};
    none.mode.format = 13;
    EXPECT_EQ(grl_surface_create(&none), nullptr);
}

void no_update(GrlDisplay*, GrlDamage*) {}

TEST(Surface, DamageTrackingDisplaysGiveSurfacesAnEmptyBoxAndFreeingReturnsEverything) {
    Arena a;
    GrlDisplay d{};
    d.mode = GrlMode{"8x8x16", 0, 6, 8, 8, nullptr};
    d.pixels = a.make<u16>(64);
    d.update = no_update;
    d.damage_tracking = 1;
    long live = host_kernel::live_blocks();
    GrlSurface* s = grl_surface_create(&d);
    ASSERT_NE(s->renderer->damage, 0u);
    GrlDamage* box = grl_deref<GrlDamage>(s->renderer->damage);
    EXPECT_TRUE(damage_is_empty(box));
    s->renderer->alpha = 255;
    grl_fillrect(s, 2, 3, 2, 1);
    EXPECT_EQ((std::vector<s32>{box->x0, box->x1, box->y0, box->y1}),
              (std::vector<s32>{2, 4, 3, 4}));
    grl_surface_free(s);
    EXPECT_EQ(host_kernel::live_blocks(), live);
    // Without memory, no surface and nothing left behind.
    for (long n = 0; n < 3; n++) {
        host_kernel::fail_allocations_from(n);
        EXPECT_EQ(grl_surface_create(&d), nullptr);
        host_kernel::fail_allocations_from(-1);
        EXPECT_EQ(host_kernel::live_blocks(), live);
    }
}

TEST(Surface, ReaderWalksAWindowRowByRow) {
    Arena a;
    Screen sc(a, 6, 4, 0);
    for (int i = 0; i < 24; i++)
        sc.px[i] = u16(i);
    grl_reader_begin(sc.s->reader, 4, 2, 1, 1);
    EXPECT_EQ(grl_reader_next(sc.s->reader), 16u);
    grl_reader_begin(sc.s->reader, 1, 1, 2, 2);
    std::vector<u32> got;
    for (int i = 0; i < 4; i++)
        got.push_back(grl_reader_next(sc.s->reader));
    EXPECT_EQ(got, (std::vector<u32>{7, 8, 13, 14}));
    sc.px[6 * 3 + 5] = 0xF800;
    EXPECT_EQ(grl_getpixel(sc.s, 5, 3), 0x00FF0000u);
}

TEST(Surface, RectanglesAndFillsInEveryRotation) {
    Arena a;
    {
        Screen sc(a, 20, 20, 0);
        grl_rect(sc.s, 10, 10, 0, 0);
        EXPECT_EQ(sc.count(), 1u);
        EXPECT_EQ(sc.at(10, 10), 0xFFFF);
        grl_rect(sc.s, 1, 1, -1, 5);
        EXPECT_EQ(sc.count(), 1u);
        grl_rect(sc.s, 2, 3, 4, 5);
        EXPECT_EQ(sc.count(), 1u + 2 * 5 + 2 * 4);
    }
    {
        Screen sc(a, 176, 30, 1);
        grl_fillrect(sc.s, 0, 0, 10, 5);
        for (s32 x = 0; x < 176; x++)
            EXPECT_EQ(sc.at(x, 0) != 0, x >= 166) << x;
        EXPECT_EQ(sc.count(), 50u);
    }
    // Every flag value: a filled rectangle, an outline and a line land where the surface
    // point maps, pixel for pixel.
    for (u8 flags = 0; flags < 8; flags++) {
        Screen sc(a, 12, 8, flags);
        grl_fillrect(sc.s, 1, 2, 3, 2);
        grl_line(sc.s, 6, 1, 9, 6, 0);
        std::vector<std::pair<s32, s32>> want = {{1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}};
        for (auto& p : want) {
            s32 x = (flags & 1) ? 11 - p.first : p.first, y = (flags & 2) ? 7 - p.second : p.second;
            if (flags & 4) std::swap(x, y);
            EXPECT_EQ(sc.at(x, y), 0xFFFF) << int(flags);
        }
        for (auto p : std::vector<std::pair<s32, s32>>{{6, 1}, {9, 6}}) {
            s32 x = (flags & 1) ? 11 - p.first : p.first, y = (flags & 2) ? 7 - p.second : p.second;
            if (flags & 4) std::swap(x, y);
            EXPECT_EQ(sc.at(x, y), 0xFFFF) << int(flags);
        }
        EXPECT_EQ(sc.count(), 6u + 6u) << int(flags);
        s16 x0, y0, x1, y1;
        grl_clipbounds(sc.s, &x0, &y0, &x1, &y1);
        EXPECT_EQ((std::vector<s16>{x0, y0, x1, y1}), (std::vector<s16>{0, 0, 12, 8}));
    }
}

TEST(Surface, ClipBoundsTurnBackIntoSurfaceCoordinates) {
    Arena a;
    struct Case {
        u8 flags;
        std::vector<s16> want;
    } cases[] = {{0, {1, 2, 5, 7}}, {1, {7, 2, 11, 7}}, {2, {1, 1, 5, 6}}, {5, {1, 1, 6, 5}}};
    for (const Case& c : cases) {
        Screen sc(a, (c.flags & 4) ? 8 : 12, (c.flags & 4) ? 12 : 8, c.flags);
        u32 own = sc.s->renderer->clip;
        sc.s->renderer->clip = a.rect(1, 2, 5, 7);
        s16 b[4];
        grl_clipbounds(sc.s, &b[0], &b[1], &b[2], &b[3]);
        EXPECT_EQ((std::vector<s16>(b, b + 4)), c.want) << int(c.flags);
        sc.s->renderer->clip = own; // the surface frees its own
    }
}

TEST(Surface, ClearUsesTheBackgroundAndKeepsTheColour) {
    Arena a;
    Screen sc(a, 8, 8, 0);
    sc.s->renderer->bg_colour = 0x001F;
    grl_clearrect(sc.s, 0, 0, 2, 2);
    EXPECT_EQ(sc.at(1, 1), 0x001F);
    EXPECT_EQ(sc.s->renderer->colour, 0xFFFFu);
    u32 own = sc.s->renderer->clip;
    sc.s->renderer->clip = 0;
    s16 b[4];
    grl_clipbounds(sc.s, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_EQ((std::vector<s16>(b, b + 4)), (std::vector<s16>(4, 0x7FFF)));
    sc.s->renderer->clip = own;
}

TEST(Font, NamesGlyphsAndWidths) {
    GrlFont* f = grl_font_by_name("console", 0, 0);
    ASSERT_NE(f, nullptr);
    for (const char* n : {"bitmap", "panic", "default"})
        EXPECT_EQ(grl_font_by_name(n, 0, 0), f);
    EXPECT_EQ(grl_font_by_name("Console", 0, 0), nullptr);
    EXPECT_EQ(grl_font_by_name("console", 0, 1), nullptr);
    EXPECT_EQ(f->width, 7);
    EXPECT_EQ(f->height, 8);
    EXPECT_EQ(f->last, 127);
    EXPECT_EQ(grl_font_glyph(f, 200), nullptr);
    EXPECT_EQ(grl_font_glyph_or_default(f, 200), grl_font_glyph(f, 32));
    const GrlGlyph* g = grl_font_glyph(f, 'A');
    EXPECT_EQ(g->baseline, 7);
    EXPECT_EQ(g->rows[7], 0);
    for (u32 c = 0; c < 128; c++)
        for (int r = 0; r < 8; r++)
            EXPECT_EQ(grl_font_glyph(f, c)->rows[r] & 1, 0) << "column 7 blank";
    const u8 ab[] = {'A', 'B'};
    EXPECT_EQ(grl_text_width(f, ab, 2), 14);
    const u16 wide[] = {'A', 0x4E00};
    EXPECT_EQ(grl_text_width16(f, wide, 2), 14);
}

TEST(Font, CharactersSitOnTheBaselineInEveryRotation) {
    Arena a;
    for (u8 flags = 0; flags < 8; flags++) {
        Screen sc(a, 20, 12, flags);
        EXPECT_EQ(grl_setfont(sc.s, "Console"), nullptr);
        EXPECT_EQ(grl_drawchar(sc.s, 0, 9, 'A'), 0) << "no font, nothing drawn";
        grl_setfont(sc.s, "console");
        EXPECT_EQ(grl_drawchar(sc.s, 3, 9, 200), 7) << "code 200 draws the space";
        EXPECT_EQ(sc.count(), 0u);
        const u8 ab[] = {'A', 'B'};
        EXPECT_EQ(grl_drawstring(sc.s, 5, 9, ab, 2), 14);
        // Surface pixel (x, y) of the glyph cells: rows 2 to 9, columns 5 to 18.
        const GrlGlyph* g[2] = {grl_font_glyph(sc.s->font, 'A'), grl_font_glyph(sc.s->font, 'B')};
        size_t want = 0;
        for (s32 y = 0; y < 12; y++)
            for (s32 x = 0; x < 20; x++) {
                bool on = false;
                if (x >= 5 && x < 19 && y >= 2 && y < 10) {
                    const GrlGlyph* gl = g[(x - 5) / 7];
                    on = (gl->rows[y - 2] >> (7 - (x - 5) % 7)) & 1;
                }
                want += on;
                s32 dx = (flags & 1) ? 19 - x : x, dy = (flags & 2) ? 11 - y : y;
                if (flags & 4) std::swap(dx, dy);
                ASSERT_EQ(sc.at(dx, dy) != 0, on) << int(flags) << " at " << x << "," << y;
            }
        EXPECT_EQ(sc.count(), want);
    }
}

} // namespace
