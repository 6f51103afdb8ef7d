// The page view's painter: text runs, boxes, fills, lines, special widgets, raw and decoded
// pictures on the canvas of the draw in progress.
#include "browser/engine/glue/tv_painter.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "ruda/klvn/devlayer/dev_fonts.h"

namespace {

int32_t gNoCanvas = 0;
int32_t gRefusedRaw = 0;

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// The placeholder pictures of types 12-22, drawn here: not decided (12), loading (13), object
// idle (14), object loading (15), two unused, failed (18), the four status marks (19-22).
const int16_t kPlaceholderSide[11] = {12, 13, 14, 15, 0, 0, 11, 16, 16, 16, 16};
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

int16_t round_up(hsGFixed v) {
    int32_t r = (v + 0xFFFF) >> 16;
    return int16_t(r > 32767 ? 32767 : r < -32768 ? -32768 : r);
}

NqRect px_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    NqRect r;
    r.set(x << 16, y << 16, (x + w) << 16, (y + h) << 16);
    return r;
}

uint32_t theme_argb(int32_t index, uint8_t alpha = 255) {
    return uint32_t(alpha) << 24 | (TVThemeColor(index) & 0xFFFFFF);
}

// A run's bytes with line feeds as spaces: in place when short, else in a suite block.
class SpacedText {
  public:
    SpacedText(const char* text, int32_t length) : fLength(length > 0 && text ? length : 0) {
        if (!fLength) return;
        if (!memchr(text, '\n', size_t(fLength))) {
            fText = text;
            return;
        }
        char* out = fLength <= int32_t(sizeof fShort) ? fShort : static_cast<char*>(NqMalloc(fLength));
        if (!out) {
            fLength = 0;
            return;
        }
        for (int32_t i = 0; i < fLength; i++) out[i] = text[i] == '\n' ? ' ' : text[i];
        fText = out;
        if (out != fShort) fBlock = out;
    }
    ~SpacedText() {
        if (fBlock) NqFree(fBlock);
    }
    const char* text() const { return fText; }
    int32_t length() const { return fLength; }

  private:
    const char* fText = nullptr;
    int32_t fLength;
    char fShort[16];
    char* fBlock = nullptr;
};

} // namespace

TVSkinRef::TVSkinRef(bool load) : fSkin(load ? NqUISkin::GetCurrent() : nullptr) {}

TVSkinRef::~TVSkinRef() {
    if (fSkin) NqUISkin::Release(fSkin);
}

int32_t TVPainter::NoCanvasCount() {
    return gNoCanvas;
}

int32_t TVPainter::RefusedRawCount() {
    return gRefusedRaw;
}

bool TVPainter::haveCanvas(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (fCanvas) return true;
    gNoCanvas++; // NO CANVAS CAN'T DRAW: drawn at the next paint instead
    if (fView) {
        NqRect r = px_rect(x, y, w, h);
        fView->invalidateRect(&r);
    }
    return false;
}

void TVPainter::fill(uint32_t argb, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return;
    fCanvas->drawRect(px_rect(x, y, w, h), argb);
}

// The skin's frame of a box: a one-pixel outline, style 0 plain, 1 focused, 2 a form control.
void TVPainter::frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t style) {
    static const int32_t kThemeOf[3] = {13, 0, 8};
    uint32_t c = theme_argb(kThemeOf[style >= 0 && style < 3 ? style : 0]);
    if (w <= 0 || h <= 0) return;
    fill(c, x, y, w, 1);
    fill(c, x, y + h - 1, w, 1);
    fill(c, x, y, 1, h);
    fill(c, x + w - 1, y, 1, h);
}

void TVPainter::applyStyle(NqPaint* paint, const TVStyle& style) const {
    uint32_t bits = 0;
    if (style.flags & kTVStyleBold) bits |= NqPaint::kBold_FontStyle;
    if (style.flags & 0x40002) bits |= NqPaint::kItalic_FontStyle;
    if (style.flags & kTVStyleUnderline) bits |= NqPaint::kUnderline_FontStyle;
    if (style.flags & kTVStyleStrike) bits |= NqPaint::kStrikeThrough_FontStyle;
    if (style.flags & kTVStyleOverline) bits |= NqPaint::kOverline_FontStyle;
    if (style.flags & kTVStyleNoUnderline) bits &= ~uint32_t(NqPaint::kUnderline_FontStyle);
    const char* family = style.family;
    if (family && !strcmp(family, "default-font")) family = nullptr;
    else if (family && !strcmp(family, "monospace")) {
        family = nullptr;
        bits |= NqPaint::kFixedWidth_FontStyle;
    }
    uint32_t remaining = bits;
    NqFontID font = NqPaint::FindFont(family, bits, &remaining);
    int32_t size = style.size > 0 ? style.size : 12;
    if (font && font < 0x10000) size = DevFontTextSize(int32_t(font), size);
    paint->setFont(font);
    paint->setFontStyle(remaining & NqPaint::kFontStyleMask);
    paint->setTextSize(hsGFixed(size) << 16);
    if (style.flags & kTVStyleKeepGlyphColor) paint->setFlags(paint->getFlags() | NqPaint::kKeepGlyphColor_Flag);
    paint->setColor(0xFF000000u | (style.color & 0xFFFFFF));
}

void TVPainter::measureText(const char* text, int32_t length, const TVStyle& style, int16_t* width,
                            int16_t* height, int16_t* ascent) const {
    NqPaint paint;
    applyStyle(&paint, style);
    hsGFixed a = 0, d = 0;
    hsGFixed w = length > 0 && text ? paint.measureText(text, length, &a, &d) : 0;
    if (length <= 0 || !text) paint.measureText("M", 1, &a, &d);
    if (width) *width = round_up(w);
    if (height) *height = round_up(d - a);
    if (ascent) *ascent = round_up(-a);
}

void TVPainter::fontMetrics(const TVStyle& style, int16_t* height, int16_t* ascent) const {
    measureText("M", 1, style, nullptr, height, ascent);
}

void TVPainter::drawCaret(int32_t x, int32_t y, const TVStyle& style) {
    int16_t h = 0, a = 0;
    fontMetrics(style, &h, &a);
    if (!haveCanvas(x, y, 1, h)) return;
    fill(theme_argb(0), x, y, 1, h); // the line (x, y) to (x, y + h - 1)
}

void TVPainter::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t themed) {
    int32_t lx = x1 < x2 ? x1 : x2, ly = y1 < y2 ? y1 : y2;
    if (!haveCanvas(lx, ly, (x1 > x2 ? x1 - x2 : x2 - x1) + 1, (y1 > y2 ? y1 - y2 : y2 - y1) + 1)) return;
    uint32_t c = themed ? theme_argb(0) : kOpaqueBlack;
    if (x1 == x2 || y1 == y2) {
        fill(c, lx, ly, (x1 > x2 ? x1 - x2 : x2 - x1) + 1, (y1 > y2 ? y1 - y2 : y2 - y1) + 1);
        return;
    }
    NqPaint paint;
    paint.setColor(c);
    paint.setStroke(true);
    paint.setStrokeWidth(0x10000);
    hsGPoint a = {(x1 << 16) + 0x8000, (y1 << 16) + 0x8000}, b = {(x2 << 16) + 0x8000, (y2 << 16) + 0x8000};
    fCanvas->drawLine(a, b, paint);
}

void TVPainter::drawText(int32_t x, int32_t y, const char* text, int32_t length, const TVStyle& style,
                         int32_t) {
    SpacedText run(text, length);
    int16_t w = 0, h = 0, a = 0;
    measureText(run.text(), run.length(), style, &w, &h, &a);
    if (!haveCanvas(x, y, w, h)) return;
    if (!run.length()) return;
    NqPaint paint;
    applyStyle(&paint, style);
    uint32_t f = style.flags;
    bool focus = (f & kTVStyleFocus) && !(f & (0x20 | 0x40 | 0x80 | (1u << 19))) &&
                 !((f & 0x10) && (f & 0x1000));
    if (focus) {
        uint32_t bg = TVWidgetColorForFlags(1) & 0xFFFFFF;
        if (f & kTVStyleRounded) {
            NqPaint back;
            back.setColor(0x40000000u | bg);
            fCanvas->drawRoundRect(px_rect(x - 1, y - 1, w + 2, h + 2), 2 << 16, 2 << 16, back);
            back.setColor(0xFF000000u | bg);
            fCanvas->drawRoundRect(px_rect(x, y, w, h), 2 << 16, 2 << 16, back);
        } else {
            fill(0xFF000000u | bg, x, y, w, h);
        }
        paint.setColor(0xFF000000u | (style.color2 & 0xFFFFFF));
    }
    if (f & kTVStyleMarked) fill(0xFFFF0000u, x, y, w, a);
    fCanvas->drawText(run.text(), run.length(), hsGFixed(x) << 16, hsGFixed(y + a) << 16, paint);
}

void TVPainter::drawTextSelected(const char* text, int32_t length, const TVStyle& style, int32_t x,
                                 int32_t y) {
    SpacedText run(text, length);
    int16_t w = 0, h = 0, a = 0;
    measureText(run.text(), run.length(), style, &w, &h, &a);
    if (!haveCanvas(x, y, w, h)) return;
    fill(theme_argb(0), x, y, w, h);
    if (!run.length()) return;
    NqPaint paint;
    applyStyle(&paint, style);
    paint.setColor(kOpaqueWhite);
    fCanvas->drawText(run.text(), run.length(), hsGFixed(x) << 16, hsGFixed(y + a) << 16, paint);
}

void TVPainter::fillRect(uint32_t color, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!haveCanvas(x, y, w, h)) return;
    NqRect r = px_rect(x, y, w, h), clip;
    if (!fCanvas->getClipBounds(&clip)) return;
    clip.set(clip.left - 0x10000, clip.top - 0x10000, clip.right + 0x10000, clip.bottom + 0x10000);
    if (r.isEmpty() || !r.intersect(clip)) return;
    uint8_t alpha = uint8_t(255 - (color >> 24));
    fCanvas->drawRect(r, uint32_t(alpha) << 24 | (color & 0xFFFFFF));
}

void TVPainter::fillRectOpaque(uint32_t rgb, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!haveCanvas(x, y, w, h)) return;
    fill(0xFF000000u | (rgb & 0xFFFFFF), x, y, w, h);
}

void TVPainter::drawBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t color) {
    if (!haveCanvas(x, y, w, h)) return;
    uint32_t given = 0xFF000000u | (color & 0xFFFFFF);
    if (flags & (0x40 | 0x20)) {
        frame(x, y, w, h, (flags & 0x2) ? 2 : int32_t(flags & 0x1));
    } else if (flags & 0x400) {
        fill(kOpaqueBlack, x - 1, y - 1, w + 2, h + 2);
        fill(0xFFC0C0C0u, x, y, w, h);
    } else if (flags & 0x4000) {
        fill((flags & 0x2) ? kOpaqueWhite : theme_argb(5), x, y, w, h);
    } else if (flags & 0x2000) {
        // nothing
    } else if (flags & 0x8) {
        fill((flags & 0x10000) ? given : theme_argb(14), x, y, w, h);
    } else if (flags & 0x80) {
        frame(x, y, w, h, 0);
    } else if (flags & 0x10) {
        if (flags & 0x1) fill(theme_argb(0), x, y, w, h);
        frame(x + 1, y + 1, w - 2, h - 2, 2);
        if (flags & 0x10000) fill(given, x + 3, y + 3, w - 6, h - 6);
        if (flags & 0x1000) fill(theme_argb(0), x + 3, y + 3, w - 6, h - 6);
    } else if (flags & (0x4 | 0x40000 | 0x200000)) {
        if (flags & 0x1) {
            fill(theme_argb(0), x, y, w, h);
        } else {
            fill(theme_argb(17), x, y, w, h);
            fill(kOpaqueBlack, x, y, w, 1);
            fill(kOpaqueBlack, x, y + h - 1, w, 1);
            fill(kOpaqueBlack, x, y, 1, h);
            fill(kOpaqueBlack, x + w - 1, y, 1, h);
        }
    } else if (flags & (0x100 | 0x200)) {
        bool shift = !(flags & 0x100);
        NqRect r = shift ? px_rect(x, y + 1, w, h - 2) : px_rect(x, y, w, h);
        bool pressed = shift || (flags & 0x200000);
        TVSkinRef skin;
        if (skin && !r.isEmpty()) skin->drawPart(fCanvas, r, 20, pressed ? 2 : 0);
    } else if (flags & 0x800000) {
        if (flags & 0x1) fill(theme_argb(0), x, y, w, h);
        fill(theme_argb(10), x, y + h - 2, w, 2);
    } else {
        uint32_t c = (flags & 0x1) ? 0xFF000000u | (TVWidgetColorForFlags(1) & 0xFFFFFF)
                     : (flags & 0x800) ? theme_argb(17) : theme_argb(9);
        fill(c, x, y, w, h);
    }
}

void TVPainter::specialSize(int32_t type, int16_t* width, int16_t* height) const {
    int32_t w = 0, h = 0;
    if (type >= kSpecialFirstImage && type <= kSpecialLastImage) {
        w = h = kPlaceholderSide[type - kSpecialFirstImage];
    } else if (type >= 0 && type <= 11) {
        if (type == kSpecialCheckboxOff || type == kSpecialCheckboxOn ||
            type == kSpecialRadioOff || type == kSpecialRadioOn) {
            int32_t part = type <= kSpecialCheckboxOn ? 3 : 5;
            TVSkinRef skin;
            if (skin) skin->getPartSize(part, &w, &h);
            w = round_up(w);
            h = round_up(h);
        } else {
            w = h = 5;
        }
    }
    if (width) *width = int16_t(w);
    if (height) *height = int16_t(h);
}

void TVPainter::controlMetrics(int32_t type, int16_t* a, int16_t* b) const {
    int32_t first = 0, second = 0;
    if (type >= 1 && type <= 3) {
        TVSkinRef skin;
        int32_t w = 0, h = 0;
        if (skin) skin->getPartSize(0, &w, &h);
        const NqUISkinFont* f = skin ? &skin->font(NqUISkin::kNormal_FontType) : nullptr;
        int32_t line = f ? f->fAscent + f->fDescent : 13;
        first = round_up(w);
        second = (line - 13) / 2;
    } else if (type == 4 || type == 6) {
        first = second = 4;
    }
    if (a) *a = int16_t(first);
    if (b) *b = int16_t(second);
}

void TVPainter::drawSpecial(int32_t type, uint32_t flags, int32_t x, int32_t y) {
    int16_t w = 0, h = 0;
    specialSize(type, &w, &h);
    if (!haveCanvas(x, y, w, h)) return;
    if (type >= kSpecialFirstImage && type <= kSpecialLastImage) {
        drawPlaceholder(type, x, y, w);
        return;
    }
    if (type == 0 || type < 0 || type > 11) return;
    uint32_t c = (flags & 0x200) ? 0xFF0000FFu : kOpaqueBlack;
    if (type >= kSpecialCheckboxOff && type <= kSpecialRadioOn) {
        TVSkinRef skin;
        if (!skin) return;
        int32_t part = type <= kSpecialCheckboxOn ? 3 : 5;
        bool on = type == kSpecialCheckboxOn || type == kSpecialRadioOn;
        if (flags & 0x8) skin->drawPartAt(fCanvas, x << 16, y << 16, part + 1, 0);
        skin->drawPartAt(fCanvas, x << 16, y << 16, part, on ? 1 : 0);
        return;
    }
    bool up = type == 1 || type == 7 || type == 11;
    hsGFixed ox = hsGFixed(x - 1) << 16, oy = hsGFixed(y - 1) << 16;
    hsGPoint p[3] = {{2 << 16, 5 << 16}, {0x38000, 2 << 16}, {5 << 16, 5 << 16}};
    NqPath path;
    for (int32_t i = 0; i < 3; i++) {
        hsGFixed px = p[i].x, py = p[i].y;
        if (!up) px = 0x70000 - px, py = 0x70000 - py; // half a turn about (3.5, 3.5)
        if (i == 0) path.moveTo(ox + px, oy + py);
        else path.lineTo(ox + px, oy + py);
    }
    path.close();
    NqPaint paint;
    paint.setColor(c);
    fCanvas->drawPath(path, paint);
}

// A framed square in the theme's frame colour with a mark of its kind: a cross for a failed
// picture, a dot while loading, a bar for an object, a diagonal for the rest.
void TVPainter::drawPlaceholder(int32_t type, int32_t x, int32_t y, int32_t side) {
    if (side <= 2) return;
    fill(theme_argb(12), x, y, side, side);
    frame(x, y, side, side, 0);
    uint32_t mark = theme_argb(8);
    int32_t mid = side / 2;
    switch (type) {
    case 18:
        for (int32_t i = 2; i < side - 2; i++) {
            fill(mark, x + i, y + i, 1, 1);
            fill(mark, x + side - 1 - i, y + i, 1, 1);
        }
        break;
    case 13: case 15: fill(mark, x + mid - 1, y + mid - 1, 3, 3); break;
    case 14: fill(mark, x + 2, y + mid, side - 4, 1); break;
    default:
        for (int32_t i = 2; i < side - 2; i++) fill(mark, x + i, y + side - 1 - i, 1, 1);
        break;
    }
}


bool TVPainter::drawRawImage(int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcX, int32_t srcY,
                             const uint8_t* data, int32_t size) {
    int32_t iw, ih, rb;
    if (!NQ_CHECK_MSG(data != nullptr, "imageData != nil") || !TVRawImageCheck(data, size, &iw, &ih, &rb)) {
        gRefusedRaw++;
        return false;
    }
    if (!haveCanvas(x, y, w, h)) return true;
    NqBitmap bitmap(NqBitmap::kRGB16Config, iw, ih, rb);
    bitmap.setPixels(const_cast<uint8_t*>(data + 16));
    int32_t saved = fCanvas->save();
    if (fCanvas->clipRect(px_rect(x, y, w, h)))
        fCanvas->drawBitmap(bitmap, hsGFixed(x - srcX) << 16, hsGFixed(y - srcY) << 16, nullptr);
    fCanvas->restoreToCount(saved);
    return true;
}

int32_t TVPainter::drawImage(NqImage* image, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!image || !haveCanvas(x, y, w, h)) return NqImage::kResultNoData;
    int32_t r = image->drawIn(fCanvas, px_rect(x, y, w, h), uint8_t(255), false);
    if (r > 1 && fView) {
        NqRect box = px_rect(x, y, w, h);
        fView->invalidateRect(&box);
    }
    return r;
}

void TVPainter::clipRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!haveCanvas(x, y, w, h)) return;
    fCanvas->save();
    fClipDepth++;
    fCanvas->clipRect(px_rect(x, y, w, h));
}

void TVPainter::restore() {
    if (!fCanvas || fClipDepth <= 0) return; // only what clipRect saved
    fClipDepth--;
    fCanvas->restore();
}

void TVPainter::invalidateRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (fCanvas) return; // during a draw nothing
    gNoCanvas++;
    if (fView) {
        NqRect r = px_rect(x, y, w, h);
        fView->invalidateRect(&r);
    }
}
