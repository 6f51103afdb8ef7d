// The least static text widget until the text view lands with the canvas's text: it keeps its
// text and sizes itself by a fixed advance (six tenths of the text size a character) and a
// line of the text size plus a quarter; it draws only its back colour.
#include "browser/framework/graphics/NqCanvas.h"
#include <cstring>
#include "browser/framework/widgets/NqTextView.h"

int32_t NqTextView_MeasureText(const char* text, int32_t length, int32_t size) {
    int32_t chars = 0;
    for (int32_t i = 0; text && i < length; i++)
        if ((uint8_t(text[i]) & 0xC0) != 0x80) chars++;
    return int32_t(int64_t(chars) * size * 6 / 10);
}

int32_t NqTextView_LineHeight(int32_t size) {
    return size + size / 4;
}

NqTextView::NqTextView(uint32_t flags) : NqView(flags & kViewFlagsMask) {}

NqTextView* NqTextView::Create(uint32_t flags) {
    return new NqTextView(flags);
}

void NqTextView::measure() {
    if (!(fTextFlags & (kAutoSize_Flag | kWrap_Flag))) return;
    NqSize avail = {getWidth(), 0}, size;
    getPreferredSize(&size, &avail);
    if (fTextFlags & kAutoSize_Flag)
        setSize(size.fWidth, size.fHeight);
    else
        setSize(getWidth(), size.fHeight);
}

void NqTextView::setText(const char* text, int32_t) {
    NqString t(text ? text : "");
    if (t.length() == fText.length() && memcmp(t.text(), fText.text(), size_t(t.length())) == 0)
        return;
    fText = t;
    measure();
    invalidate();
}

void NqTextView::setTextSize(int32_t size) {
    if (size <= 0 || size == fTextSize) return;
    fTextSize = size;
    measure();
    invalidate();
}

void NqTextView::setTextColor(uint32_t color) {
    if (color != fColor) fColor = color, invalidate();
}
void NqTextView::setFontStyle(uint32_t style) {
    if (style < 64 && style != fStyle) fStyle = style, invalidate();
}
void NqTextView::setTextAlign(int32_t align) {
    if (align >= 0 && align <= 2 && align != fAlign) fAlign = align, invalidate();
}
void NqTextView::setBackColor(uint32_t color) {
    if (color != fBackColor) fBackColor = color, invalidate();
}
void NqTextView::setFlags(uint32_t flags) {
    if (flags >= 8 || flags == fTextFlags) return;
    fTextFlags = flags;
    measure();
    invalidate();
}

bool NqTextView::getPreferredSize(NqSize* out, const NqSize* available) {
    int32_t w = NqTextView_MeasureText(fText.text(), fText.length(), fTextSize);
    int32_t lines = 1;
    if ((fTextFlags & kWrap_Flag) && available && available->fWidth > 0 && w > available->fWidth) {
        lines = int32_t((int64_t(w) + available->fWidth - 1) / available->fWidth);
        w = available->fWidth;
    }
    out->fWidth = w;
    out->fHeight = lines * NqTextView_LineHeight(fTextSize);
    return true;
}

void NqTextView::onDraw(NqCanvas* canvas) {
    if (!(fBackColor >> 24)) return;
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, fBackColor);
}
