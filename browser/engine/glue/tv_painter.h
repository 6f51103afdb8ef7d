// The painter of the page view: the engine's integer pixel coordinates and style records turned
// into calls on the suite canvas and paint, and the widget theme that is its palette. Every
// operation that needs a canvas and finds none reports it and, with a view, invalidates the
// rectangle instead so that it is drawn at the next paint.
#pragma once

#include <cstdint>

class NqCanvas;
class NqPaint;
class NqView;
class NqImage;

// The engine's drawing attributes as the painter reads them: a family name (null or
// "default-font": the default font; "monospace": the fixed-width one), the flags, the colour
// and the second colour (0xRRGGBB) and the size in pixels.
struct TVStyle {
    const char* family;
    uint32_t flags;
    uint32_t color;
    uint32_t color2;
    int16_t size;
};

// Style flags the painter reads.
enum : uint32_t {
    kTVStyleBold = 0x1, kTVStyleItalic = 0x2, kTVStyleRounded = 0x4, kTVStyleFocus = 0x8,
    kTVStyleUnderline = 0x800, kTVStyleStrike = 0x2000, kTVStyleOverline = 0x4000,
    kTVStyleNoUnderline = 0x40, kTVStyleMarked = 0x80000, kTVStyleKeepGlyphColor = 0x4000000,
};

// The theme: 18 colours (0xRRGGBB).
constexpr int32_t kTVThemeCount = 18;
uint32_t TVThemeColor(int32_t index);
void TVThemeSetColor(int32_t index, uint32_t rgb);
void TVThemeReset(); // the initial table
// The skin's colours into entries 0, 9 and 10 (the browser application's start).
void TVThemeFromSkin();
// The paint in a theme colour at an alpha.
void TVThemeSetPaint(NqPaint* paint, int32_t index, uint8_t alpha);
uint32_t TVWidgetColorForFlags(uint32_t flags);

// Special widget types: 0-11 drawn shapes (1, 7, 11 up; 2, 8, 9, 10 down; 3, 4 check box off,
// on; 5, 6 radio off, on), 12-22 the placeholder pictures (drawn by the painter: this build's
// resources hold no pictures for them).
enum : int32_t {
    kSpecialCheckboxOff = 3, kSpecialCheckboxOn = 4, kSpecialRadioOff = 5, kSpecialRadioOn = 6,
    kSpecialFirstImage = 12, kSpecialLastImage = 22,
};

// The raw picture form: "CF", row bytes, width and height (big-endian 16-bit at 4, 6, 8), the
// 16-bit pixels from byte 16. False (nothing drawn) for data that is not whole.
bool TVRawImageCheck(const uint8_t* data, int32_t size, int32_t* width, int32_t* height,
                     int32_t* rowBytes);

// The current skin for a scope (one reference), or none.
class NqUISkin;
class TVSkinRef {
  public:
    explicit TVSkinRef(bool load = true);
    ~TVSkinRef();
    TVSkinRef(const TVSkinRef&) = delete;
    TVSkinRef& operator=(const TVSkinRef&) = delete;
    NqUISkin* operator->() const { return fSkin; }
    explicit operator bool() const { return fSkin != nullptr; }
    NqUISkin* get() const { return fSkin; }

  private:
    NqUISkin* fSkin;
};

class TVPainter {
  public:
    explicit TVPainter(NqView* view = nullptr) : fView(view) {}

    void setCanvas(NqCanvas* canvas) {
        fCanvas = canvas;
        fClipDepth = 0;
    }
    NqCanvas* canvas() const { return fCanvas; }
    void setView(NqView* view) { fView = view; }
    NqView* view() const { return fView; }

    void applyStyle(NqPaint* paint, const TVStyle& style) const;
    // Each rounded up from 16.16.
    void measureText(const char* text, int32_t length, const TVStyle& style, int16_t* width,
                     int16_t* height, int16_t* ascent) const;
    void fontMetrics(const TVStyle& style, int16_t* height, int16_t* ascent) const;
    void drawCaret(int32_t x, int32_t y, const TVStyle& style);
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t themed);
    // y is the top of the run; line feeds are drawn as spaces.
    void drawText(int32_t x, int32_t y, const char* text, int32_t length, const TVStyle& style,
                  int32_t extra);
    void drawTextSelected(const char* text, int32_t length, const TVStyle& style, int32_t x,
                          int32_t y);
    // colour 0xTTRRGGBB, T = 255 - alpha.
    void fillRect(uint32_t color, int32_t x, int32_t y, int32_t w, int32_t h);
    void fillRectOpaque(uint32_t rgb, int32_t x, int32_t y, int32_t w, int32_t h);
    void drawBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, uint32_t color);
    void drawSpecial(int32_t type, uint32_t flags, int32_t x, int32_t y);
    void specialSize(int32_t type, int16_t* width, int16_t* height) const;
    void controlMetrics(int32_t type, int16_t* a, int16_t* b) const;
    // False when the data is refused (not "CF", or not holding its rows).
    bool drawRawImage(int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcX, int32_t srcY,
                      const uint8_t* data, int32_t size);
    // The image's draw result; a still-loading image (above 1) invalidates the rectangle.
    int32_t drawImage(NqImage* image, int32_t x, int32_t y, int32_t w, int32_t h);
    void clipRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void restore();
    void invalidateRect(int32_t x, int32_t y, int32_t w, int32_t h);

    // Operations refused for want of a canvas, and raw pictures refused (for the tests).
    static int32_t NoCanvasCount();
    static int32_t RefusedRawCount();

  private:
    bool haveCanvas(int32_t x, int32_t y, int32_t w, int32_t h);
    void fill(uint32_t argb, int32_t x, int32_t y, int32_t w, int32_t h);
    void frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t style);
    void drawPlaceholder(int32_t type, int32_t x, int32_t y, int32_t side);

    NqCanvas* fCanvas = nullptr;
    NqView* fView;
    int32_t fClipDepth = 0; // the saves of clipRect not yet restored
};
