// The static text widget: lines broken by the graphics layer's line breaker, drawn with the
// canvas's text at the view's alignment inside its margins.
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/emoticon/NqEmotDrawHelper.h"
#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqTextLineBreak.h"
#include "browser/framework/view/skin/nq_uiskin_parts.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/nq_widget_skin.h"

namespace {
constexpr uint32_t kNoFocusNoClick = ~uint32_t(NqView::kCanFocus_Flag | NqView::kClickable_Flag);
constexpr hsGFixed kNoLimit = 0x7FFFFFFF;
// The limit of a wrapping view that has no width yet: the whole text is one line.
constexpr hsGFixed kWholeText = -2;
} // namespace

int32_t NqTextView_MeasureText(const char* text, int32_t length, int32_t size) {
    if (!text || length <= 0) return 0;
    NqPaint paint;
    if (size > 0) paint.setTextSize(size);
    return paint.measureText(text, length);
}

NqTextView::NqTextView(uint32_t flags) : NqWidget(flags & kNoFocusNoClick & kViewFlagsMask) {
    fEmot = new NqEmotDrawHelper(0, this);
    fPaint.setAttachment(fEmot);
    NqWidgetSkin skin(this);
    if (!skin) return;
    const NqUISkinFont& font = skin->textViewFont();
    if (font.fSize) fPaint.setTextSize(int32_t(font.fSize) << 16);
    fPaint.setFontStyle(font.fStyle & NqPaint::kFontStyleMask);
    if (font.fColor) fPaint.setColor(font.fColor);
    fBackColor = skin->textViewBack();
    fMarginX = skin->textViewMargin()[0];
    fMarginY = skin->textViewMargin()[1];
}

NqTextView::~NqTextView() {
    fPaint.setAttachment(nullptr);
    fEmot->Release();
}

NqTextView* NqTextView::Create(uint32_t flags) {
    return new NqTextView(flags);
}

template <typename Fn> int32_t NqTextView::forEachLine(hsGFixed limit, Fn fn) const {
    const char* t = fText.text();
    int32_t length = fText.length(), at = 0, lines = 0;
    if (limit == kWholeText) {
        fn(Line{0, length, fPaint.measureText(t, length)});
        return 1;
    }
    if (limit < 0) limit = kNoLimit;
    do {
        NqLineBreakInfo info;
        memset(&info, 0, sizeof info);
        NqTextLineBreak(t + at, length - at, fPaint, limit, kNqLineBreakAtLeastOneChar, &info);
        int32_t step = info.lineBytes + info.skipBytes;
        fn(Line{at, info.lineBytes, info.lineWidth});
        lines++;
        if (step <= 0) break;
        at += step;
        // A text ending in a line break has an empty last line.
        if (at >= length && info.skipBytes > 0) {
            char last = t[length - 1];
            if (last == '\n' || last == '\r') fn(Line{length, 0, 0}), lines++;
        }
    } while (at < length);
    return lines;
}

hsGFixed NqTextView::wrapLimit(hsGFixed viewWidth) const {
    if (!(fTextFlags & kWrap_Flag)) return -1;
    if (viewWidth <= 0) return kWholeText;
    hsGFixed w = viewWidth - 2 * fMarginX;
    return w > 0 ? w : 0;
}

int32_t NqTextView::countLines() const {
    return forEachLine(wrapLimit(getWidth()), [](const Line&) {});
}

bool NqTextView::getPreferredSize(NqSize* out, const NqSize* available) {
    hsGFixed width = available && available->fWidth > 0 ? available->fWidth : getWidth();
    hsGFixed widest = 0;
    int32_t lines = forEachLine(wrapLimit(width), [&](const Line& l) {
        if (l.width > widest) widest = l.width;
    });
    hsGFixed ascent, descent;
    hsGFixed lineHeight = fPaint.getFontMetrics(&ascent, &descent);
    out->fWidth = widest + 2 * fMarginX;
    out->fHeight = int32_t(int64_t(lines) * lineHeight) + 2 * fMarginY;
    return true;
}

void NqTextView::measure() {
    if (!(fTextFlags & (kAutoSize_Flag | kWrap_Flag)) || fMeasuring) return;
    fMeasuring = true;
    NqSize avail = {getWidth(), 0}, size;
    getPreferredSize(&size, &avail);
    // Breaking at the width keeps the width; otherwise the view takes the text's width.
    if (fTextFlags & kWrap_Flag)
        setSize(getWidth(), size.fHeight);
    else
        setSize(size.fWidth, size.fHeight);
    fMeasuring = false;
}

void NqTextView::sizeChanged() {
    NqView::sizeChanged();
    // Lines broken at the width change with it.
    if (fTextFlags & kWrap_Flag) measure();
}

void NqTextView::setText(const char* text, int32_t filter) {
    fFilter = filter & 1;
    if (!text) text = "";
    NqString converted(text);
    if (fFilter) {
        if (NqEmotMgr* set = NqEmotMgr::GetCurrent()) {
            set->textToCodePoints(text, converted.length(), &converted);
            set->Release();
        }
    }
    if (converted.equals(fText)) return;
    fText = converted;
    fEmot->clear();
    measure();
    invalidate();
}

int32_t NqTextView::getText(NqString* out) const {
    *out = fText;
    if (fFilter) {
        if (NqEmotMgr* set = NqEmotMgr::GetCurrent()) {
            set->codePointsToText(fText.text(), fText.length(), out);
            set->Release();
        }
    }
    return out->length();
}

void NqTextView::setTextSize(int32_t size) {
    if (size <= 0 || size == fPaint.getTextSize()) return;
    fPaint.setTextSize(size);
    measure();
    invalidate();
}

void NqTextView::setTextColor(uint32_t color) {
    if (color == fPaint.getColor()) return;
    fPaint.setColor(color);
    invalidate();
}

void NqTextView::setFontStyle(uint32_t style) {
    if (style >= 64 || style == fPaint.getFontStyle()) return;
    fPaint.setFontStyle(style);
    measure();
    invalidate();
}

void NqTextView::setTextAlign(int32_t align) {
    if (align < kStart_Align || align > kEnd_Align || align == fAlign) return;
    fAlign = align;
    invalidate();
}

void NqTextView::setBackColor(uint32_t color) {
    if (color == fBackColor) return;
    fBackColor = color;
    invalidate();
}

void NqTextView::setFlags(uint32_t flags) {
    if (flags >= 8 || flags == fTextFlags) return;
    fTextFlags = flags;
    measure();
    invalidate();
}

void NqTextView::setMargins(int32_t x, int32_t y) {
    if (x == fMarginX && y == fMarginY) return;
    fMarginX = x;
    fMarginY = y;
    measure();
    invalidate();
}

void NqTextView::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqWidget::inflate(dom, node);
    NqColor color;
    if (NqUISkin_GetColor(dom, node, "back-color", &color)) setBackColor(color);
    if (NqUISkin_GetColor(dom, node, "text-color", &color)) setTextColor(color);
    int32_t size;
    if (dom->getAttrScalars(node, "text-size", &size, 1) == 1 && size > 0) setTextSize(size);
    static const char* const kFlags[3] = {"wrap-text", "auto-resize", "crop-text"};
    uint32_t flags = fTextFlags;
    for (uint32_t i = 0; i < 3; i++)
        if (const char* v = NqRODom::GetAttr(node, kFlags[i]))
            flags = strcmp(v, "true") == 0 ? flags | (1u << i) : flags & ~(1u << i);
    setFlags(flags);
    int32_t anchor = NqRODom::findAttrList(node, "text-anchor", "start;middle;end", ';');
    if (anchor >= 0) setTextAlign(anchor);
    const char* convert = NqRODom::GetAttr(node, "convert-emoticons");
    int32_t filter = convert && strcmp(convert, "true") == 0 ? 1 : 0;
    NqString text;
    for (const NqRODomNode* c = NqRODom::FirstChild(node); c; c = NqRODom::NextSibling(c))
        if (NqRODom::IsText(c)) text.append(NqRODom::GetName(c));
    setText(text.text(), filter);
}

void NqTextView::onDraw(NqCanvas* canvas) {
    NqRect r;
    getLocalBounds(&r);
    if (fBackColor >> 24) canvas->drawRect(r, fBackColor);
    if (fText.isEmpty()) return;
    hsGFixed ascent, descent;
    hsGFixed lineHeight = fPaint.getFontMetrics(&ascent, &descent);
    hsGFixed room = r.width() - 2 * fMarginX;
    if (room <= 0) return;
    hsGFixed top = r.top + fMarginY;
    const char* t = fText.text();
    bool cut = (fTextFlags & kEllipsis_Flag) != 0;
    forEachLine(wrapLimit(r.width()), [&](const Line& l) {
        if (l.bytes > 0 && top < r.bottom) {
            hsGFixed w = l.width < room || cut ? (l.width < room ? l.width : room) : l.width;
            hsGFixed x = r.left + fMarginX;
            if (fAlign == kMiddle_Align) x += (room - w) / 2;
            if (fAlign == kEnd_Align) x += room - w;
            if (cut && l.width > room)
                canvas->drawTextEllipsis(t + l.start, l.bytes, x, top - ascent, room, fPaint);
            else
                canvas->drawText(t + l.start, l.bytes, x, top - ascent, fPaint);
        }
        top += lineHeight;
    });
}
