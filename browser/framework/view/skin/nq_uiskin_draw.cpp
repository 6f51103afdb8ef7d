// What the skin gives the widgets: parts drawn from its bitmaps, frames of eight parts, fonts,
// colours, dialog insets, backgrounds and colour stacks.
#include <cstring>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/nq_color.h"
#include "browser/framework/view/skin/nq_uiskin_parts.h"
#include "browser/framework/view/skin/NqUISkinBackground.h"
#include "browser/framework/view/skin/nq_image.h"

namespace {

int32_t fixed_div(int32_t a, int32_t b) {
    return b ? int32_t((int64_t(a) << 16) / b) : 0;
}

// The colour (0xAARRGGBB) of a source rectangle whose pixels are all one opaque colour.
bool one_opaque_colour(const NqImage* image, const NqRect& src, uint32_t* argb) {
    const uint32_t* row = nq_image_pixels(image) + intptr_t(src.top) * nq_image_width(image) + src.left;
    uint32_t first = row[0];
    if ((first >> 24) != 0xFF) return false;
    for (int32_t y = src.top; y < src.bottom; y++, row += nq_image_width(image))
        for (int32_t x = 0; x < src.width(); x++)
            if (row[x] != first) return false;
    // Pixels are A << 24 | B << 16 | G << 8 | R.
    *argb = (first & 0xFF00FF00) | (first >> 16 & 0xFF) | (first & 0xFF) << 16;
    return true;
}

// Whether the canvas's matrix only moves: then a picture and a rectangle over the same bounds
// cover the same device pixels (both are filled without smoothing).
bool only_moves(const NqCanvas* canvas) {
    hsGMatrix m;
    canvas->getTotalMatrix(&m);
    return (m.ComputeType() & ~uint32_t(hsGMatrix::kTranslate_Type)) == 0;
}

} // namespace

void NqUISkin::getPartSize(int32_t dp, int32_t* width, int32_t* height) const {
    NQ_ASSERT(dp >= 0 && dp < kDrawParts_Count);
    const Part& p = part(dp);
    if (width) *width = int32_t(p.fWidth) << 16;
    if (height) *height = int32_t(p.fHeight) << 16;
}

void NqUISkin::findSolidParts() {
    for (Part& p : fParts)
        for (int32_t s = 0; s < kMaxStates; s++) {
            p.fSolid[s] = 0;
            if (s >= p.fStates || p.fOrigin[s][0] < 0 || p.fBitmap >= fImageCount) continue;
            const NqImage* image = fImages[p.fBitmap];
            NqRect src;
            src.set(p.fOrigin[s][0], p.fOrigin[s][1], p.fOrigin[s][0] + p.fWidth,
                    p.fOrigin[s][1] + p.fHeight);
            if (src.isEmpty() || src.left < 0 || src.top < 0 || src.right > nq_image_width(image) ||
                src.bottom > nq_image_height(image))
                continue;
            uint32_t argb;
            if (one_opaque_colour(image, src, &argb)) p.fSolid[s] = argb;
        }
}

void NqUISkin::drawBitmapRect(NqCanvas* canvas, int32_t bitmap, const NqRect& src,
                              const NqRect& dst) const {
    if (src.isEmpty() || dst.isEmpty()) return;
    if (!NQ_CHECK(bitmap >= 0 && bitmap < fImageCount)) return;
    NqImage* image = fImages[bitmap];
    // The source must lie inside the picture.
    if (src.left < 0 || src.top < 0 || src.right > nq_image_width(image) || src.bottom > nq_image_height(image))
        return;
    uint32_t argb;
    drawBitmapRectAs(canvas, bitmap, src, dst, one_opaque_colour(image, src, &argb) ? argb : 0);
}

void NqUISkin::drawBitmapRectAs(NqCanvas* canvas, int32_t bitmap, const NqRect& src,
                                const NqRect& dst, uint32_t solid) const {
    if (src.isEmpty() || dst.isEmpty()) return;
    if (!NQ_CHECK(bitmap >= 0 && bitmap < fImageCount)) return;
    NqImage* image = fImages[bitmap];
    if (src.left < 0 || src.top < 0 || src.right > nq_image_width(image) || src.bottom > nq_image_height(image))
        return;
    int32_t sw = src.width(), sh = src.height();
    bool natural = dst.width() == sw << 16 && dst.height() == sh << 16;
    // A part of one opaque colour is that colour's rectangle: the pixels the picture would give,
    // without sampling it. Scaled, the picture spans its size times the scale, which is the
    // destination's size over the source's, cut to 16.16.
    uint32_t argb = solid;
    if (solid != 0 && only_moves(canvas)) {
        NqRect r = dst;
        if (!natural) {
            r.right = dst.left + sw * fixed_div(dst.width(), sw << 16);
            r.bottom = dst.top + sh * fixed_div(dst.height(), sh << 16);
        }
        canvas->drawRect(r, argb);
        return;
    }
    // The part as a picture of its own inside the skin's rows: drawn at its size, or scaled
    // onto the destination, it covers the destination's pixels and no more.
    hsGBitmap b;
    b.SetConfigAndSize(hsGBitmap::kConfigARGB32, sw, sh);
    b.SetRowBytes(nq_image_width(image) * 4);
    b.SetPixels(nq_image_pixels(image) + intptr_t(src.top) * nq_image_width(image) + src.left);
    if (natural) {
        canvas->drawBitmap(b, dst.left, dst.top, 255);
    } else {
        NqAutoCanvasRestore keep(canvas);
        canvas->translate(dst.left, dst.top);
        hsGMatrix scale;
        scale.SetScale(fixed_div(dst.width(), sw << 16), fixed_div(dst.height(), sh << 16), 0, 0);
        canvas->concat(scale);
        canvas->drawBitmap(b, 0, 0, 255);
    }
    b.SetPixels(nullptr);
}

void NqUISkin::drawPart(NqCanvas* canvas, const NqRect& dst, int32_t dp, int32_t state) const {
    NQ_ASSERT(dp >= 0 && dp < kDrawParts_Count);
    if (dp < 0 || dp >= kDrawParts_Count) return;
    const Part& p = fParts[dp];
    if (state < 0 || state >= p.fStates || p.fOrigin[state][0] < 0) return;
    NqRect src;
    src.set(p.fOrigin[state][0], p.fOrigin[state][1], p.fOrigin[state][0] + p.fWidth,
            p.fOrigin[state][1] + p.fHeight);
    drawBitmapRectAs(canvas, p.fBitmap, src, dst, p.fSolid[state]);
}

void NqUISkin::drawPartAt(NqCanvas* canvas, int32_t x, int32_t y, int32_t dp, int32_t state) const {
    int32_t w, h;
    getPartSize(dp, &w, &h);
    NqRect dst;
    dst.set(x, y, x + w, y + h);
    drawPart(canvas, dst, dp, state);
}

bool NqUISkin::DrawsSolidPartsAsRects(const NqCanvas* canvas) {
    return only_moves(canvas);
}

bool NqUISkin::solidPartAt(int32_t x, int32_t y, int32_t dp, int32_t state, NqRect* rect,
                           uint32_t* argb) const {
    // drawPart's and drawBitmapRectAs's checks, at the part's own size: anything they would
    // refuse or draw as a picture answers no, and is left to drawPartAt.
    if (dp < 0 || dp >= kDrawParts_Count) return false;
    const Part& p = fParts[dp];
    if (state < 0 || state >= p.fStates || p.fOrigin[state][0] < 0 || p.fSolid[state] == 0) return false;
    if (p.fBitmap >= fImageCount) return false;
    const NqImage* image = fImages[p.fBitmap];
    int32_t sx = p.fOrigin[state][0], sy = p.fOrigin[state][1];
    if (p.fWidth == 0 || p.fHeight == 0 || sy < 0 || sx + p.fWidth > nq_image_width(image) ||
        sy + p.fHeight > nq_image_height(image))
        return false;
    rect->set(x, y, x + (int32_t(p.fWidth) << 16), y + (int32_t(p.fHeight) << 16));
    *argb = p.fSolid[state];
    return true;
}

void NqUISkin::drawFrame(NqCanvas* canvas, const NqRect& r, int32_t first, int32_t state,
                         uint32_t fill, int32_t overlap) const {
    if (!NQ_CHECK(first >= 0 && first + 8 <= kDrawParts_Count)) return;
    int32_t w[8], h[8];
    for (int32_t i = 0; i < 8; i++)
        getPartSize(first + i, &w[i], &h[i]);
    enum { TL, T, TR, R, BR, B, BL, L };
    NqRect inner;
    inner.set(r.left + w[L] - overlap, r.top + h[T] - overlap, r.right - (w[R] - overlap),
              r.bottom - (h[B] - overlap));
    if (!inner.isEmpty()) canvas->drawRect(inner, fill);
    // Corners cut by half of what is missing, and no edge, when the rectangle is too short.
    int32_t hTL = h[TL], hBL = h[BL], hTR = h[TR], hBR = h[BR];
    bool leftEdge = true, rightEdge = true;
    int32_t excess = hTL + hBL - r.height();
    if (excess > 0) {
        int32_t cut = (excess + 1) / 2;
        hTL -= cut;
        hBL -= cut;
        leftEdge = false;
    }
    excess = hTR + hBR - r.height();
    if (excess > 0) {
        int32_t cut = (excess + 1) / 2;
        hTR -= cut;
        hBR -= cut;
        rightEdge = false;
    }
    NqRect d;
    // Corners at natural width; a cut corner shows its top (upper corners) or bottom part.
    auto corner = [&](int32_t dp, int32_t x, int32_t y, int32_t width, int32_t height,
                      bool bottom) {
        if (height <= 0) return;
        const Part& p = fParts[dp];
        if (state < 0 || state >= p.fStates || p.fOrigin[state][0] < 0) return;
        int32_t px = (height + 0xFFFF) >> 16;
        NqRect src;
        int32_t sy = p.fOrigin[state][1] + (bottom ? p.fHeight - px : 0);
        src.set(p.fOrigin[state][0], sy, p.fOrigin[state][0] + p.fWidth, sy + px);
        d.set(x, y, x + width, y + (px << 16));
        drawBitmapRect(canvas, p.fBitmap, src, d);
    };
    corner(first + TL, r.left, r.top, w[TL], hTL, false);
    corner(first + TR, r.right - w[TR], r.top, w[TR], hTR, false);
    corner(first + BL, r.left, r.bottom - hBL, w[BL], hBL, true);
    corner(first + BR, r.right - w[BR], r.bottom - hBR, w[BR], hBR, true);
    d.set(r.left + w[TL], r.top, r.right - w[TR], r.top + h[T]);
    drawPart(canvas, d, first + T, state);
    d.set(r.left + w[BL], r.bottom - h[B], r.right - w[BR], r.bottom);
    drawPart(canvas, d, first + B, state);
    if (leftEdge) {
        d.set(r.left, r.top + hTL, r.left + w[L], r.bottom - hBL);
        drawPart(canvas, d, first + L, state);
    }
    if (rightEdge) {
        d.set(r.right - w[R], r.top + hTR, r.right, r.bottom - hBR);
        drawPart(canvas, d, first + R, state);
    }
}

int32_t NqUISkin::DialogFrameState(int32_t intent) {
    static const int32_t kStates[6] = {1, 2, 2, 0, 3, 4}; // X, C, C, N, E, S
    return intent >= 0 && intent < 6 ? kStates[intent] : 0;
}

void NqUISkin::drawDialogFrame(NqCanvas* canvas, const NqRect& r, int32_t intent) const {
    NQ_ASSERT_MSG(intent >= 0 && intent < 6, "in < NqDialog::kIntentCount");
    drawFrame(canvas, r, kDialogFrame_Part, DialogFrameState(intent), fDialog.fBGColor, 1 << 16);
}

void NqUISkin::getFont(int32_t type, uint8_t* size, uint8_t* style, uint32_t* color,
                       int32_t* ascent, int32_t* descent) const {
    NQ_ASSERT(type >= 0 && type < kFontTypeCount);
    const NqUISkinFont& f = font(type);
    if (size) *size = f.fSize;
    if (style) *style = f.fStyle;
    if (color && f.fColor) *color = f.fColor;
    if (ascent) *ascent = int32_t(f.fAscent) << 16;
    if (descent) *descent = int32_t(f.fDescent) << 16;
}

uint32_t NqUISkin::getColor(int32_t type) const {
    NQ_ASSERT(type >= 0 && type < kColorTypeCount);
    return type >= 0 && type < kColorTypeCount ? fColors[type] : 0;
}

void NqUISkin::getDialogInsets(NqRect* inset, NqRect* outset) const {
    if (inset)
        inset->set(fDialog.fInset[0] << 16, fDialog.fInset[1] << 16, -(fDialog.fInset[0] << 16),
                   -(fDialog.fInset[1] << 16));
    if (outset)
        outset->set(fDialog.fOutset[0] << 16, fDialog.fOutset[1] << 16, -(fDialog.fOutset[2] << 16),
                    -(fDialog.fOutset[3] << 16));
}

bool NqUISkin::hasBackgroundImage(int32_t type) const {
    NQ_ASSERT(type >= 0 && type < kCountBGTypes);
    return type >= 0 && type < kCountBGTypes && !fBackgrounds[type].fImagePath.isEmpty();
}

const NqColorStack* NqUISkin::getBackgroundColorStack(int32_t type) const {
    if (type < 0 || type >= kCountBGTypes || hasBackgroundImage(type)) return nullptr;
    return &fBackgrounds[type].fStack;
}

NqImage* NqUISkin::loadBackgroundImage(int32_t type) const {
    if (!hasBackgroundImage(type)) return nullptr;
    return NqImage::CreateFromFile(fBackgrounds[type].fImagePath.text());
}

uint32_t NqUISkin::getBGFlags(int32_t type) const {
    if (hasBackgroundImage(type)) return 0;
    const NqColorStack* s = getBackgroundColorStack(type);
    return !s || s->isEmpty() || s->isOpaque() ? kOpaque_BGFlag | kCacheable_BGFlag
                                               : kCacheable_BGFlag;
}

bool NqUISkin::drawBackground(int32_t type, NqCanvas* canvas, const NqRect& r) const {
    NqUISkinBackground once;
    once.prepare(this, type, nullptr);
    return once.draw(this, type, canvas, nullptr, r);
}

bool NqUISkin_GetColor(const NqRODom* dom, const NqRODomNode* node, const char* name,
                       uint32_t* out) {
    const char* v = NqRODom::GetAttr(node, name);
    if (!v) return false;
    NqColor c;
    if (nq_color_parse(v, int32_t(strlen(v)), &c)) {
        *out = c;
        return true;
    }
    NqColor r;
    if (!dom->getAttrColor(node, name, &r)) return false;
    *out = r;
    return true;
}
