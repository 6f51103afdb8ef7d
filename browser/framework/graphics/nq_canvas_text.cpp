// The canvas's text: anchors measured with the paint's attribute, strike-through and overline
// drawn after each layer's text, and text cut to a width with "...".
#include <cstring>

#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqTextLineBreak.h"
#include "browser/framework/graphics/nq_canvas_drawing.h"
#include "browser/framework/text/nq_string.h"

namespace {

// A copy of a text's first bytes followed by "...", freed when the scope ends or an exception
// passes.
class TempText : public NqStackCleanup {
  public:
    TempText(const char* text, int32_t n) : fBytes(static_cast<char*>(hsGMemAlloc(n + 3))) {
        std::memcpy(fBytes, text, size_t(n));
        std::memcpy(fBytes + n, "...", 3);
    }
    ~TempText() override { hsGMemFree(fBytes); }
    const char* bytes() const { return fBytes; }

  private:
    char* fBytes;
};

hsGFixed row_centre(hsGFixed y) {
    return hsGFixed((uint32_t(y) & 0xFFFF0000u) | 0x8000u);
}

} // namespace

// The attribute of one layer's text, made from its paint on the stack (nothing keeps it past
// the drawing), destroyed when the scope ends or an exception passes. The canvas lends it the
// colour blitter of the text before and takes it back after: texts in a row build none.
class NqCanvasTextAttribute : public NqStackCleanup {
  public:
    NqCanvasTextAttribute(NqCanvas* canvas, const NqPaint& paint) : fCanvas(canvas), fAttr(0) {
        paint.toAttribute(&fAttr);
        fAttr.AdoptBlitter(canvas->fTextBlitter);
        canvas->fTextBlitter = nullptr;
    }
    ~NqCanvasTextAttribute() override {
        hsGBlitter* b = fAttr.TakeColourBlitter();
        if (!b) return;
        if (fCanvas->fTextBlitter)
            b->Release();
        else
            fCanvas->fTextBlitter = b;
    }
    hsGAttribute* get() { return &fAttr; }

  private:
    NqCanvas* fCanvas;
    hsGAttribute fAttr;
};

void NqCanvas::drawOneText(const char* utf8, int32_t length, hsGFixed x, hsGFixed y,
                           const NqPaint& paint, const NqPaint& decorationPaint, uint32_t anchor) {
    NqCanvasPixelLock lock(this);
    hsGRasterDevice* dev = lock.device();
    nq_canvas_for_each_layer(this, paint, [&](const NqPaint& p) {
        NqCanvasTextAttribute attr(this, p);
        hsGAttribute* a = attr.get();
        hsGFixed lx = x, ly = y;
        uint32_t h = anchor & kHAnchorMask, v = anchor & kVAnchorMask;
        uint8_t style = p.getFontStyle();
        bool decorate = style & (NqPaint::kStrikeThrough_FontStyle | NqPaint::kOverline_FontStyle);
        hsGFixed width = 0;
        hsGPoint ascent = {0, 0}, descent = {0, 0};
        if (h == kRightAnchor || h == kHCenterAnchor || v != 0 || decorate) {
            width = a->MeasureText(length, utf8, &ascent, &descent);
            if (h == kRightAnchor) lx -= width;
            if (h == kHCenterAnchor) lx -= width / 2;
            if (v == kTopAnchor) ly -= ascent.y;
            if (v == kBottomAnchor) ly -= descent.y;
            if (v == kVCenterAnchor) ly -= hsGFixed((int64_t(ascent.y) + descent.y) / 2);
        }
        dev->DrawText(length, utf8, lx, ly, a);
        if (!decorate) return;
        NqPaint line;
        line.setColor(decorationPaint.getColor());
        line.setStrokeWidth(p.getTextSize() / 16);
        NqPaintAttribute la(&line);
        if (style & NqPaint::kStrikeThrough_FontStyle) {
            hsGFixed sy = row_centre(ly + ascent.y / 3);
            dev->DrawLine(hsGPoint{lx, sy}, hsGPoint{lx + width, sy}, la.get());
        }
        if (style & NqPaint::kOverline_FontStyle) {
            hsGFixed oy = row_centre(ly + ascent.y);
            dev->DrawLine(hsGPoint{lx, oy}, hsGPoint{lx + width, oy}, la.get());
        }
    });
}

void NqCanvas::drawText(const char* utf8, int32_t length, hsGFixed x, hsGFixed y,
                        const NqPaint& paint, uint32_t anchor) {
    // A null text draws nothing whatever length it claims.
    if (!NQ_CHECK_MSG(utf8 != nullptr || length == 0, "utf8 != nil || len == 0")) return;
    if (!utf8 || length <= 0 || !fHasBitmap) return;
    drawOneText(utf8, length, x, y, paint, paint, anchor);
}

void NqCanvas::drawText(const char* text, hsGFixed x, hsGFixed y, const NqPaint& paint,
                        uint32_t anchor) {
    if (!text) return;
    drawText(text, int32_t(std::strlen(text)), x, y, paint, anchor);
}

void NqCanvas::drawText(const NqString& text, hsGFixed x, hsGFixed y, const NqPaint& paint,
                        uint32_t anchor) {
    drawText(text.text(), text.length(), x, y, paint, anchor);
}

bool NqCanvas::drawTextEllipsis(const char* utf8, int32_t length, hsGFixed x, hsGFixed y,
                                hsGFixed width, const NqPaint& paint, uint32_t anchor) {
    if (!utf8 || length <= 0) return false;
    hsGFixed offset = 0, total = 0;
    int32_t kept = NqTextFitEllipsis(utf8, length, paint, width, &offset, &total);
    bool cut = kept < length;
    uint32_t h = anchor & kHAnchorMask;
    if (h == kHCenterAnchor) x += (width - total) / 2;
    if (h == kRightAnchor) x += width - total;
    uint32_t v = anchor & kVAnchorMask;
    if (!cut) {
        drawText(utf8, kept, x, y, paint, v);
    } else if (paint.getTextAlign() != NqPaint::kLeftAlign) {
        // One text of the kept bytes and the dots, so that the alignment places them as a whole.
        TempText whole(utf8, kept);
        drawText(whole.bytes(), kept + 3, x, y, paint, v);
    } else {
        if (kept > 0) drawText(utf8, kept, x, y, paint, v);
        drawText("...", 3, x + offset, y, paint, v);
    }
    return cut;
}
