// Raw drawing: every drawing operation of the raster device ends here, with the target
// bitmap, the matrix, the attribute, the clip and an optional bounder in one record. Each
// operation picks the road (path effect, stroke outline, rasterizer or mask filter,
// anti-aliased or plain scan conversion) and asks the attribute for the blitter.
#pragma once

#include <cstdint>

#include "browser/framework/agl/effects/hsGEffect.h"
#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/impulse/hsGIRect.h"
#include "browser/framework/agl/impulse/hsGRefObject.h"
#include "browser/framework/agl/utils/hsGMatrix.h"

class hsGAttribute;
class hsGRegion;
class hsPath;
class hsGMaskFilter;
struct hsGMask;

// Told the pixel bounds of every drawing before it is drawn; true cancels the drawing.
class hsGBounder : public hsGRefObject {
  public:
    virtual bool DoIRect(const hsGIRect& bounds, hsGRegion* clip);
    virtual bool DoRect(const hsGRect& r, const hsGMatrix* matrix, hsGRegion* clip,
                        hsGMaskFilter* filter, bool onePixel);
    virtual bool DoPath(const hsPath& path, const hsGMatrix* matrix, hsGRegion* clip,
                        hsGMaskFilter* filter, bool onePixel);
};

// A rasterizer turns a path into a mask; no effect of this engine implements one. Like the
// other effects it has a reference size, and one with a factory reaches glyph descriptors.
class hsGRasterizer : public hsGEffect {
  public:
    using hsGEffect::hsGEffect;
    virtual bool ComputeBounds(const hsPath& path, const hsGMatrix& matrix, hsGIRect* bounds) = 0;
    virtual bool Rasterize(const hsPath& path, const hsGMatrix& matrix, hsGRegion* clip,
                           hsGMask* out) = 0;
};

struct RawDraw;
class hsGTextContext;
class hsGKeptStrike;
struct hsGGlyph;
class hsGBlitter;

// An attribute's attachment draws the glyphs marked as attachment glyphs (emoticons) at a pen
// position in local coordinates.
class hsGAttachment : public hsGRefObject {
  public:
    virtual void DrawGlyph(RawDraw& raw, uint16_t glyph, hsGFixed x, hsGFixed y) = 0;
};

// What the glyphs of one text call share.
struct hsGGlyphDraw {
    RawDraw* raw;
    hsGTextContext* context;
    hsGBlitter* blitter;
    const hsGMatrix* inverse; // for shaders, else null
    hsGAttribute* attr;
    hsGIRect clipBounds;
    bool clipIsRect;
    uint8_t maskFormat;
};

struct RawDraw {
    const hsGBitmap* fBitmap = nullptr;
    const hsGMatrix* fMatrix = nullptr;
    hsGAttribute* fAttr = nullptr;
    hsGRegion* fClip = nullptr;
    hsGBounder* fBounder = nullptr;
    // Where the strike of the last text is kept (the device's), or null.
    hsGKeptStrike* fKeptStrike = nullptr;

    void EraseColor(const hsGColor& colour, bool useClip);
    void Scroll(const hsGIRect& r, int32_t dx, int32_t dy, hsGRegion* repaint);
    void DrawPaint();
    void DrawRect(const hsGRect& r);
    // Non-empty rectangles, each in its own colour (set on the attribute before it is drawn).
    void DrawRects(int32_t count, const hsGRect rects[], const hsGColor colours[]);
    void DrawLine(const hsGPoint& p0, const hsGPoint& p1);
    void DrawQuad(const hsGPoint pts[4]);
    void DrawPath(const hsPath& path);
    void DrawPathFlags(const hsPath& path, uint32_t flags);
    void DrawDevRect(const hsGRect& dev, uint32_t flags, hsGFixed width, const hsGRect& local);
    void DrawBitmap(const hsGBitmap& bitmap, hsGFixed x, hsGFixed y);
    void DrawMask(hsGMask& mask);
    void DrawText(int32_t byteLength, const void* text, hsGFixed x, hsGFixed y);
    // positions: one 16.16 point a glyph (required); rotations: a cosine and sine a glyph, or null.
    void DrawPosText(int32_t byteLength, const void* text, const hsGPoint positions[],
                     const hsGPoint rotations[]);
    void DrawTextAsPaths(hsGAttribute* attr, const hsGPoint positions[], const hsGPoint rotations[],
                         hsGFixed x, hsGFixed y, int32_t byteLength, const void* text);
    // x and y are 16.16 pen positions in device space.
    static void DrawGlyph(hsGGlyphDraw& draw, const hsGGlyph& glyph, hsGFixed x, hsGFixed y);

    // Only 16 and 32 bits per pixel scroll; others throw (kNqExceptionType, kAglErrBadState).
    static void ScrollRect(const hsGBitmap& bitmap, const hsGIRect& r, int32_t dx, int32_t dy,
                           hsGRegion* clip, hsGRegion* repaint);
    // path is in device space.
    static void DrawPathWithMaskFilter(hsGMaskFilter* filter, const RawDraw& raw,
                                       const hsPath& path, const hsGMatrix& matrix,
                                       hsGAttribute* attr, const hsGRect& bounds);

    bool Cancelled(const hsGIRect& r) const { return fBounder && fBounder->DoIRect(r, fClip); }
};

// The pixel rectangle of a 16.16 rectangle rounded outwards.
inline hsGIRect hsGRoundOut(const hsGRect& r) {
    return hsGIRect{hsGClampCoord(r.left >> 16), hsGClampCoord(r.top >> 16),
                    hsGClampCoord((int64_t(r.right) + 0xFFFF) >> 16),
                    hsGClampCoord((int64_t(r.bottom) + 0xFFFF) >> 16)};
}
