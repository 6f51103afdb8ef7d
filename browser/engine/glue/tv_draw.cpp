// The drawing glue: the engine's drawing and measuring calls on the page view's painter, the
// engine's font table and the text runs between soft hyphens.
#include "browser/engine/glue/tv_draw.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/store/nq_config_store.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/dev_fonts.h"

namespace {

NqView* gPageView = nullptr;
TVPainter* gPagePainter = nullptr;
TVPainter gMeasurer; // no canvas, no view: measuring only
int32_t gDropped = 0;

TVFontFamily gFontFamilies[6];
int32_t gFontCount = 0;
uint32_t gFontVersion = 0; // the skin serial the table was built for, 0 none

// Measures kept while a layout runs (TVDrawMeasureCacheBegin): texts of up to kMeasuredText
// bytes, one entry a hash of the text and the style.
constexpr int32_t kMeasuredText = 20, kMeasuredEntries = 256;
struct Measured {
    const TVPainter* painter; // null: the entry is empty
    TVStyle style;
    uint32_t fonts; // the font table's version
    int16_t width, ascent, descent;
    uint8_t length;
    char text[kMeasuredText];
};
Measured gMeasured[kMeasuredEntries];
int32_t gMeasureDepth = 0;

void forget_measures() {
    for (Measured& m : gMeasured)
        m.painter = nullptr;
}

bool same_style(const TVStyle& a, const TVStyle& b) {
    return a.family == b.family && a.flags == b.flags && a.color == b.color &&
           a.color2 == b.color2 && a.size == b.size;
}

Measured* measured_slot(const char* text, int32_t length, const TVStyle& style) {
    uint32_t h = 2166136261u;
    for (int32_t i = 0; i < length; i++)
        h = (h ^ uint8_t(text[i])) * 16777619u;
    h = (h ^ style.flags ^ uint32_t(style.size) * 31u) * 16777619u;
    return &gMeasured[(h ^ (h >> 16)) & (kMeasuredEntries - 1)];
}

// The screen's page area when no page view exists yet.
constexpr int16_t kScreenWidth = 176, kScreenHeight = 208;

// Runs a painter call under an exception frame: a throw in the canvas is dropped here.
template <typename F> void guarded(F body) {
    if (!NqExceptions_Inited()) {
        body();
        return;
    }
    if (!NqTryRun(body)) gDropped++;
}

bool device_has(const char* family) {
    return DevFontFind(family, 0, nullptr) != DevFontFind(nullptr, 0, nullptr) ||
           !strncmp(family, "sans", 4);
}

int16_t nearest_size(NqFontID font, int32_t size) {
    if (font && font < 0x10000) return int16_t(DevFontTextSize(int32_t(font), size));
    return int16_t(size);
}

// The skin text style of "ui:font.text-size": small 1, large 2, vsmall 6, else 0.
int32_t text_style() {
    bool configured = false; // read only while the configuration service has its stores
    NqConfigForEachStore([](NqConfigStore*, void* any) { return !(*static_cast<bool*>(any) = true); },
                         &configured);
    NqMID* v = configured ? BrowserConfigGet("ui:font.text-size") : nullptr;
    if (!v) return NqUISkin::kNormal_FontType;
    char word[16] = "";
    int32_t n = NqMidGetSize(v);
    memcpy(word, NqMidGetPtr(v), size_t(n < 15 ? (n > 0 ? n : 0) : 15));
    NqMidUnref(v);
    if (!strcmp(word, "small")) return NqUISkin::kSmall_FontType;
    if (!strcmp(word, "large")) return NqUISkin::kLarge_FontType;
    if (!strcmp(word, "vsmall")) return NqUISkin::kVSmall_FontType;
    return NqUISkin::kNormal_FontType;
}

// The pixel size of an engine size class, relative to the default font's size (class 7 and
// the classes without a size of their own).
int16_t class_size(uint32_t fontClass, int16_t base) {
    static const int16_t kTwelfths[16] = {10, 10, 12, 14, 16, 10, 12, 12,
                                          12, 12, 12, 12, 12, 12, 12, 12};
    return int16_t((base * kTwelfths[fontClass & kAttrSizeMask] + 6) / 12);
}

// The runs of a text between soft hyphens (0xC2 0xAD), each handed to fn(start, length).
template <typename F> void each_run(const char* text, int32_t length, F fn) {
    if (!text || length <= 0) return;
    const char* stop = text + length;
    const char* p = text;
    while (p < stop) {
        while (p + 1 < stop && uint8_t(p[0]) == 0xC2 && uint8_t(p[1]) == 0xAD) p += 2;
        if (p >= stop) break;
        const char* q = p;
        while (q < stop && !(q + 1 < stop && uint8_t(q[0]) == 0xC2 && uint8_t(q[1]) == 0xAD)) q++;
        fn(p, int32_t(q - p));
        p = q;
    }
}

} // namespace

void TVDrawSetPageView(NqView* view, TVPainter* painter) {
    gPageView = view;
    gPagePainter = painter;
    forget_measures();
}

void TVDrawMeasureCacheBegin() {
    if (gMeasureDepth++ == 0) forget_measures();
}

void TVDrawMeasureCacheEnd() {
    if (gMeasureDepth > 0 && --gMeasureDepth == 0) forget_measures();
}

NqView* TVDrawPageView() {
    return gPageView;
}

TVPainter* TVDrawPainter() {
    return gPagePainter ? gPagePainter : &gMeasurer;
}

int32_t TVDrawDroppedCount() {
    return gDropped;
}

void TVDrawForgetFonts() {
    gFontVersion = 0;
    forget_measures();
}

const TVFontFamily* TVDrawGetDefaultFont(int32_t* count) {
    // The skin once the page view shows (the application has it); the built-in sizes before.
    TVSkinRef skin(gPageView != nullptr);
    uint32_t version = skin ? skin->serial() + 2 : 1; // 1: the built-in sizes
    if (gFontVersion != version || gFontCount == 0) {
        int32_t style = text_style();
        int32_t size = skin ? skin->font(style).fSize : 12;
        if (size <= 0) size = 12;
        int32_t n = 0;
        NqFontID font = NqPaint::FindFont(nullptr, 0);
        NQ_ASSERT_MSG(font != 0, "fontID");
        gFontFamilies[n++] = {"default-font", nearest_size(font, size)};
        font = NqPaint::FindFont(nullptr, NqPaint::kFixedWidth_FontStyle);
        gFontFamilies[n++] = {"monospace", nearest_size(font, size)};
        static const char* const kNamed[] = {"serif", "sans-serif", "cursive", "fantasy"};
        for (const char* name : kNamed) {
            if (!device_has(name)) continue;
            uint32_t covered = 0;
            gFontFamilies[n++] = {name, nearest_size(NqPaint::FindDeviceFont(name, 0, &covered), size)};
        }
        gFontCount = n;
        gFontVersion = version;
    }
    if (count) *count = gFontCount;
    return gFontFamilies;
}

TVStyle TVStyleFromAttr(const TextAttr* attr) {
    const TVFontFamily* fonts = TVDrawGetDefaultFont(nullptr);
    TVStyle s = {"default-font", 0, 0x000000, 0xFFFFFF, fonts[0].baseSize};
    if (!attr) return s;
    uint32_t f = attr->font;
    if (f & kAttrBold) s.flags |= kTVStyleBold;
    if (f & kAttrItalic) s.flags |= kTVStyleItalic;
    if (f & kAttrUnderline) s.flags |= kTVStyleUnderline;
    if (f & kAttrMono) s.family = "monospace";
    int32_t entry = (f & kAttrMono) ? 1 : 0;
    if (uint32_t family = (f & kAttrFamilyMask) >> kAttrFamilyShift; family && int32_t(family) < gFontCount) {
        entry = int32_t(family);
        s.family = fonts[entry].name;
    }
    // A size in steps of the family's base (a font element's, 1 pixel a step), else the class's.
    if (uint32_t step = (f & kAttrStepMask) >> kAttrStepShift) {
        int32_t px = fonts[entry].baseSize + int32_t(step) - kAttrStepZero;
        s.size = int16_t(px < 1 ? 1 : px);
    } else {
        s.size = class_size(f, fonts[entry].baseSize);
    }
    s.color = attr->color & 0xFFFFFF;
    s.color2 = (attr->background & 0xFFFFFF);
    return s;
}

int16_t TVDrawTextSize(const TextAttr* attr) {
    int16_t size = 0;
    guarded([&] { size = TVStyleFromAttr(attr).size; });
    return size;
}

void TVDrawMeasureText(const char* text, int32_t length, const TextAttr* attr, int16_t* width,
                       int16_t* ascent, int16_t* descent) {
    TVPainter* painter = TVDrawPainter();
    int32_t total = 0;
    int16_t h = 0, a = 0;
    bool any = false;
    Measured* kept = nullptr;
    const bool keep = gMeasureDepth > 0 && text && length >= 0 && length <= kMeasuredText;
    TVStyle style{};
    bool styled = false;
    if (keep)
        guarded([&] {
            style = TVStyleFromAttr(attr);
            styled = true;
        });
    if (styled) {
        kept = measured_slot(text, length, style);
        if (kept->painter == painter && kept->fonts == gFontVersion && kept->length == length &&
            same_style(kept->style, style) && !memcmp(kept->text, text, size_t(length))) {
            if (width) *width = kept->width;
            if (ascent) *ascent = kept->ascent;
            if (descent) *descent = kept->descent;
            return;
        }
    }
    const int32_t dropped = gDropped;
    guarded([&] {
        if (!styled) style = TVStyleFromAttr(attr);
        each_run(text, length, [&](const char* run, int32_t n) {
            int16_t w = 0;
            painter->measureText(run, n, style, &w, &h, &a);
            total += w;
            any = true;
        });
        if (!any) painter->fontMetrics(style, &h, &a);
    });
    const int16_t w = int16_t(total > 32767 ? 32767 : total), d = int16_t(h - a);
    if (width) *width = w;
    if (ascent) *ascent = a;
    if (descent) *descent = d;
    if (kept && gDropped == dropped) { // a measure the canvas gave up on is not kept
        kept->painter = painter;
        kept->style = style;
        kept->fonts = gFontVersion;
        kept->width = w;
        kept->ascent = a;
        kept->descent = d;
        kept->length = uint8_t(length);
        memcpy(kept->text, text, size_t(length));
    }
}

void TVDrawGetViewSize(int16_t* width, int16_t* height) {
    int32_t w = gPageView ? (gPageView->getWidth() + 0xFFFF) >> 16 : kScreenWidth;
    int32_t h = gPageView ? (gPageView->getHeight() + 0xFFFF) >> 16 : kScreenHeight;
    if (width) *width = int16_t(w);
    if (height) *height = int16_t(h);
}

uint32_t TVDrawCreateImage(const TextAttr* attr, int32_t size, int32_t rows, int16_t* width,
                           int16_t* height) {
    if (size <= 0) size = 10;
    if (size > 60) size = 60;
    if (rows <= 0) rows = 1;
    if (rows > 20) rows = 20;
    int16_t w = 0, a = 0, d = 0;
    TVDrawMeasureText("0", 1, attr, &w, &a, &d);
    *width = int16_t(size * w + 6);
    *height = int16_t(rows * (a + d + 2) + 4);
    return 1;
}

void TVDrawGetIconSize(int32_t kind, int32_t, int16_t* width, int16_t* height, int16_t* baseline) {
    int16_t w = 0, h = 0;
    TVDrawPainter()->specialSize(kind, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    if (baseline) *baseline = h;
}

int16_t TVProgressSize(int16_t room, int16_t* width, int16_t* height) {
    *width = 0;
    *height = 0;
    return room;
}

void TVDrawText(const char* text, int32_t length, const TextAttr* attr, int32_t x, int32_t y,
                int32_t extra) {
    TVPainter* painter = TVDrawPainter();
    guarded([&] {
        TVStyle style = TVStyleFromAttr(attr);
        int32_t at = x;
        each_run(text, length, [&](const char* run, int32_t n) {
            int16_t w = 0;
            painter->measureText(run, n, style, &w, nullptr, nullptr);
            painter->drawText(at, y, run, n, style, extra);
            at += w;
        });
    });
}

void TVDrawTextSelected(const char* text, int32_t length, const TextAttr* attr, int32_t x, int32_t y) {
    guarded([&] { TVDrawPainter()->drawTextSelected(text, length, TVStyleFromAttr(attr), x, y); });
}

void TVDrawCaret(int32_t x, int32_t y, const TextAttr* attr) {
    guarded([&] { TVDrawPainter()->drawCaret(x, y, TVStyleFromAttr(attr)); });
}

void TVDrawGetFontMetrics(const TextAttr* attr, int16_t* zero, int16_t* height, int16_t* ascent) {
    if (zero) *zero = 0;
    int16_t h = 0, a = 0;
    guarded([&] { TVDrawPainter()->fontMetrics(TVStyleFromAttr(attr), &h, &a); });
    if (height) *height = h;
    if (ascent) *ascent = a;
}

void TVDrawBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t color) {
    guarded([&] { TVDrawPainter()->drawBox(x, y, w, h, flags, color); });
}

void TVDrawSpecial(int32_t type, uint32_t flags, int32_t x, int32_t y) {
    guarded([&] { TVDrawPainter()->drawSpecial(type, flags, x, y); });
}

void TVDrawSpecialSize(int32_t type, int16_t* width, int16_t* height, int16_t* zero) {
    TVDrawPainter()->specialSize(type, width, height);
    if (zero) *zero = 0;
}

void TVDrawControlMetrics(int32_t type, int16_t* a, int16_t* b) {
    TVDrawPainter()->controlMetrics(type, a, b);
}

void TVDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t themed) {
    guarded([&] { TVDrawPainter()->drawLine(x1, y1, x2, y2, themed); });
}

bool TVDrawRawImage(int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcX, int32_t srcY,
                    uint32_t data) {
    NqMID* m = data ? word_ptr<NqMID>(data) : nullptr;
    const uint8_t* bytes = m ? static_cast<const uint8_t*>(NqMidGetPtr(m)) : nullptr;
    int32_t size = m ? NqMidGetSize(m) : 0;
    volatile bool drawn = false;
    guarded([&] { drawn = TVDrawPainter()->drawRawImage(x, y, w, h, srcX, srcY, bytes, size); });
    return drawn;
}

void TVDrawFillRect(uint32_t, uint32_t color, int32_t x, int32_t y, int32_t w, int32_t h) {
    guarded([&] { TVDrawPainter()->fillRect(color, x, y, w, h); });
}

void TVDrawClip(int32_t x, int32_t y, int32_t w, int32_t h) {
    TVDrawPainter()->clipRect(x, y, w, h);
}

void TVDrawRestore() {
    TVDrawPainter()->restore();
}

void TVDrawInvalidateRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    TVDrawPainter()->invalidateRect(x, y, w, h);
}

void TVDrawZeroPair(int16_t* a, int16_t* b) {
    if (a) *a = 0;
    if (b) *b = 0;
}

void TVDrawNoOp(...) {}
void TVDebugPrint(const char*) {}
void TVDebugFlush() {}

uint32_t TVDrawListHook(uint32_t value, ...) {
    return value;
}

void TVDrawListEnd() {}

uint32_t TVUiEventFilter(uint32_t value, ...) {
    return value;
}
