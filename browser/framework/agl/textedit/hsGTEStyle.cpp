// Styles of the text-edit engine's runs, and its two caret painters.
#include "browser/framework/agl/impulse/device/hsGDevice.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"
#include "browser/framework/agl/textedit/hsGTextEdit.h"

hsGAttribute* hsGTEStyle::GetPaint() {
    fPaint.AddRef();
    return &fPaint;
}

hsGTEStyle* hsGTEStyle::Clone() const {
    return new hsGTEStyle(fPaint);
}

namespace {

bool same_layout(const hsGTextLayout* a, const hsGTextLayout* b) {
    static const hsGTextLayout kDefault;
    return (a ? *a : kDefault) == (b ? *b : kDefault);
}

} // namespace

bool hsGTEStyle::Equals(const hsGTEStyle* other) const {
    if (!other) return false;
    if (other == this) return true;
    const hsGAttribute& a = fPaint;
    const hsGAttribute& b = other->fPaint;
    return a.GetFont() == b.GetFont() && a.GetFontTag() == b.GetFontTag() &&
           a.GetTextSize() == b.GetTextSize() && a.GetColor() == b.GetColor() &&
           a.GetShader() == b.GetShader() && a.GetMaskFilter() == b.GetMaskFilter() &&
           a.GetFlags() == b.GetFlags() && a.GetTextEncoding() == b.GetTextEncoding() &&
           same_layout(a.GetTextLayout(), b.GetTextLayout());
}

void hsGTEStyle::FontMetrics(hsGFixed* top, hsGFixed* bottom) {
    hsGPoint ascent = {0, 0}, descent = {0, 0};
    fPaint.MeasureText(0, nullptr, &ascent, &descent);
    if (top) *top = ascent.y;
    if (bottom) *bottom = descent.y;
}

// --- caret painters ----------------------------------------------------------------------------

hsGTECaretPainter::hsGTECaretPainter() : hsGTECaretPainter(true) {}

hsGTECaretPainter::hsGTECaretPainter(bool invert) {
    if (invert) {
        hsGXferMode* mode = new hsGXorXferMode(255, 255, 255);
        fPaint.SetXferMode(mode);
        mode->Release(); // over the paint's opaque black: every pixel inverted
    }
}

hsGTECaretPainter::~hsGTECaretPainter() = default;

void hsGTECaretPainter::DrawCaret(hsGDevice* device, const hsGPoint& from, const hsGPoint& to) {
    hsGAttributeFlagSaver hairline(&fPaint, true);
    device->DrawLine(from, to, &fPaint);
}

void hsGTECaretPainter::DrawSelectionRect(hsGDevice* device, const hsGRect& rect) {
    device->DrawRect(rect, &fPaint);
}

void hsGTECaretPainter::DrawSelectionPath(hsGDevice* device, const hsPath& path) {
    device->DrawPath(path, &fPaint);
}

hsGTEColorCaretPainter::hsGTEColorCaretPainter() : hsGTECaretPainter(false) {
    fPaint.SetColor(hsGColor{0xFFFF, 0, 0xFFFF, 0xFFFF});
}
