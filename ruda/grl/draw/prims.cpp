// The drawing primitives of the five renderer kinds, each an instance of the shared scan
// conversion with the kind's painter.
#include "ruda/grl/draw/prims.h"

#include "ruda/grl/fbr/fbr.h"

using namespace fbr;

namespace {

template <typename D> SrcMask1 mono_of(const Fbr* r, const ImageView& im) {
    return SrcMask1(im, D::colour(r->colour), r->alpha, false, 0, 0);
}
template <typename D> SrcMask8 gray_of(const Fbr* r, const ImageView& im) {
    return SrcMask8(im, r->alpha, D::colour(r->colour), r->mode == FBR_MODE_CLEAR);
}

} // namespace

#define FBR_DEFINE_PRIMITIVES(k, P, D, MONO, GRAY)                                                 \
    void k##span(Fbr* r, s32 x0, s32 x1, s32 y) {                                                  \
        P paint(r);                                                                                \
        if (x1 > x0 && paint.visible()) paint.run(y, x0, x1);                                      \
    }                                                                                              \
    void k##fillrect(Fbr* r, s32 x, s32 y, s32 w, s32 h) {                                         \
        fill(r, P(r), x, y, w, h);                                                                 \
    }                                                                                              \
    void k##fillrect_pattern(Fbr* r, s32 x, s32 y, s32 w, s32 h, u32 p) {                          \
        fill_pattern(r, P(r), x, y, w, h, p);                                                      \
    }                                                                                              \
    void k##line(Fbr* r, s32 x0, s32 y0, s32 x1, s32 y1, u32 p) {                                  \
        line(r, P(r), x0, y0, x1, y1, p);                                                          \
    }                                                                                              \
    void k##polygon(Fbr* r, const s32* xs, const s32* ys, s32 n, s32 dx, s32 dy) {                 \
        fbr_polygon_fill(r, P(r), xs, ys, n, dx, dy);                                              \
    }                                                                                              \
    void k##triangle(Fbr* r, s32 x0, s32 y0, s32 x1, s32 y1, s32 x2, s32 y2) {                     \
        fbr_triangle_fill(r, P(r), x0, y0, x1, y1, x2, y2);                                        \
    }                                                                                              \
    void k##arc(Fbr* r, s32 x, s32 y, s32 w, s32 h, s32 start, s32 extent) {                       \
        fbr_arc_fill(r, P(r), x, y, w, h, start, extent);                                          \
    }                                                                                              \
    void k##ellipse_arc(Fbr* r, s32 x, s32 y, s32 w, s32 h, s32 start, s32 extent, u32 p) {        \
        fbr_ellipse_outline(r, P(r), x, y, w, h, start, extent, p);                                \
    }                                                                                              \
    void k##text(Fbr* r, u32 font, const u16* chars, s32 count, u32 position, bool aa, u32 flags,  \
                 bool underline) {                                                                 \
        text(                                                                                      \
            r, D(r), P(r), font, chars, count, position, aa, flags, underline,                     \
            [r](const ImageView& im) { return MONO; }, [r](const ImageView& im) { return GRAY; }); \
    }

FBR_DEFINE_PRIMITIVES(fbr_16_, ColourPaint<Dest16>, Dest16, mono_of<Dest16>(r, im),
                      gray_of<Dest16>(r, im))
FBR_DEFINE_PRIMITIVES(fbr_16x_, ColourPaint<Dest16x>, Dest16x, mono_of<Dest16x>(r, im),
                      gray_of<Dest16x>(r, im))
FBR_DEFINE_PRIMITIVES(fbr_16t_, TexturePaint, Dest16, SrcTexMask1(im, r, false), SrcTexMask8(im, r))
FBR_DEFINE_PRIMITIVES(fbr_32_, ColourPaint<Dest32>, Dest32, mono_of<Dest32>(r, im),
                      gray_of<Dest32>(r, im))
FBR_DEFINE_PRIMITIVES(fbr_32RGB_, ColourPaint<Dest32RGB>, Dest32RGB, mono_of<Dest32RGB>(r, im),
                      gray_of<Dest32RGB>(r, im))
