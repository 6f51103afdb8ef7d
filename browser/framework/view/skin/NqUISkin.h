// The UI skin: how the stock widgets look. One reference-counted record read from a skin
// document: bitmaps, 52 draw parts cut out of them (a rectangle per visual state), seven font
// types, four colours, five backgrounds and per-widget metrics. The current skin comes from
// the file that "currskin.txt" in "/sys" names, else from the built-in skin resource 1501.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/graphics/NqColorStack.h"
#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/text/nq_string.h"

class NqCanvas;
class NqImage;
class NqMenuViewSkin;
class NqRODom;
struct NqRODomNode;
class NqResources;
struct NqTextEditSkin;


struct NqUISkinFont {
    uint8_t fSize;
    int8_t fAscent;
    int8_t fDescent;
    uint8_t fStyle;
    uint32_t fColor;
};

class NqUISkin : public NqRefCnt {
  public:
    enum : int32_t { kDrawParts_Count = 52, kMaxStates = 24 };
    enum FontType : int32_t {
        kNormal_FontType,
        kSmall_FontType,
        kLarge_FontType,
        kGhost_FontType,
        kFieldLabel_FontType,
        kHelp_FontType,
        kVSmall_FontType,
        kFontTypeCount
    };
    enum ColorType : int32_t {
        kLink_Color,
        kHighlight_Color,
        kDimmer_Color,
        kBrowserBG_Color,
        kColorTypeCount
    };
    enum BGType : int32_t {
        kApp_BGType,
        kIdle_BGType,
        kTitle_BGType,
        kSoftKeys_BGType,
        kMenu_BGType,
        kCountBGTypes
    };
    enum BGFlags : uint32_t { kOpaque_BGFlag = 1, kCacheable_BGFlag = 2 };
    // First parts of the frames and pieces other code draws.
    enum DrawPart : int32_t {
        kButtonLeft_Part = 0,
        kScrollNS_Part = 7,
        kScrollEW_Part = 8,
        kDialogFrame_Part = 21,
        kBalloonFrame_Part = 29,
        kSoftKeyLeft_Part = 40,
        kFourWayN_Part = 45,
    };
    // The extension parsers' answers.
    enum ParserResult : int32_t {
        kSuccess_ParserResult = 0,
        kNotTaken_ParserResult = 1,
        kFail_ParserResult = 2
    };
    using Parser = int32_t (*)(const NqRODom* dom, const NqRODomNode* element, NqRefCnt** out,
                               int32_t flags);

    struct Part {
        uint16_t fWidth, fHeight;
        int16_t fOrigin[kMaxStates][2];
        uint8_t fBitmap;
        uint8_t fStates;
        // Per state, the colour (0xAARRGGBB) of a part whose pixels are all one opaque colour,
        // else 0: found once the skin is read (its pictures do not change after that).
        uint32_t fSolid[kMaxStates];
    };
    struct Dialog {
        NqUISkinFont fBodyFont, fTitleFont;
        int32_t fTitleAnchor;
        uint32_t fTitleBackColor;
        int16_t fInset[2];
        int16_t fOutset[4];
        uint32_t fBGColor;
        NqRODom* fLayout;
    };
    struct SoftKeys {
        int32_t fHeight;        // 16.16
        int32_t fCenterSize[2]; // 16.16
        int32_t fEdgeMargin, fIntraMargin;
        NqUISkinFont fFonts[2]; // normal, pressed
        uint8_t fAlign[3];      // per position left, center, right
        uint8_t fCrop[3];
    };
    struct Title {
        int32_t fTextSize; // 16.16
        uint8_t fStyle;
        uint32_t fColor;
        int32_t fAnchor;
        int32_t fTextOffset[2];
        int32_t fHeight;
    };
    struct Progress {
        NqUISkinFont fFont;
        bool fShowText;
        int32_t fTextY, fTextOffset, fHeight;
        int32_t fAnimationDelay; // ms
    };

    NqUISkin();
    ~NqUISkin() override;
    using NqRefCnt::AddRef;
    using NqRefCnt::Release;

    // The current skin with one reference more, loaded on first use.
    static NqUISkin* GetCurrent();
    static void SetCurrent(NqUISkin* skin);
    static void AddRef(NqUISkin* skin);
    static void Release(NqUISkin* skin);
    static void Shutdown();
    // Nil when the file cannot be read or its document is no sound skin.
    static NqUISkin* Load(const char* path, NqResources* resources);
    static NqUISkin* Parse(const NqRODom* dom, NqImage** images, int32_t imageCount,
                           const char* path);
    static NqUISkin* ParseWithImage(const NqRODom* dom, NqImage* image, const char* path);
    // Reads the images of a "bitmaps" element; false (none kept) when one is missing.
    static bool LoadBitmaps(const NqRODom* dom, const NqRODomNode* root, const char* path,
                            NqImage*** images, int32_t* count);
    static void FreeBitmaps(NqImage** images, int32_t count);
    static void RegisterParser(const char* elementName, Parser parser);
    NqRefCnt* getCustomData(const char* elementName) const;
    static bool readFont(const NqUISkin* skin, NqUISkinFont* out, const NqRODom* dom,
                         const NqRODomNode* element);

    void getPartSize(int32_t dp, int32_t* width, int32_t* height) const;
    const Part& part(int32_t dp) const { return fParts[dp < kDrawParts_Count ? dp : 0]; }
    void drawPart(NqCanvas* canvas, const NqRect& dst, int32_t dp, int32_t state) const;
    void drawPartAt(NqCanvas* canvas, int32_t x, int32_t y, int32_t dp, int32_t state) const;
    // Whether drawPartAt draws parts of one opaque colour as their rectangles on this canvas
    // (its matrix only moves).
    static bool DrawsSolidPartsAsRects(const NqCanvas* canvas);
    // Whether the part is one rectangle of one opaque colour that drawPartAt, on a canvas of
    // DrawsSolidPartsAsRects, fills; if so, the rectangle and its colour (0xAARRGGBB).
    bool solidPartAt(int32_t x, int32_t y, int32_t dp, int32_t state, NqRect* rect,
                     uint32_t* argb) const;
    void drawBitmapRect(NqCanvas* canvas, int32_t bitmap, const NqRect& srcPixels,
                        const NqRect& dst) const;
    void drawFrame(NqCanvas* canvas, const NqRect& r, int32_t firstPart, int32_t state,
                   uint32_t fill, int32_t overlap) const;
    void drawDialogFrame(NqCanvas* canvas, const NqRect& r, int32_t intent) const;
    void getFont(int32_t type, uint8_t* size, uint8_t* style, uint32_t* color, int32_t* ascent,
                 int32_t* descent) const;
    const NqUISkinFont& font(int32_t type) const {
        return fFonts[type < kFontTypeCount ? type : 0];
    }
    uint32_t getColor(int32_t type) const;
    void getDialogInsets(NqRect* inset, NqRect* outset) const;
    bool hasBackgroundImage(int32_t type) const;
    const NqColorStack* getBackgroundColorStack(int32_t type) const;
    NqImage* loadBackgroundImage(int32_t type) const;
    // What the views ask of a background: opaque (and cacheable), and drawing it.
    uint32_t getBGFlags(int32_t type) const;
    bool drawBackground(int32_t type, NqCanvas* canvas, const NqRect& r) const;

    const char* getName() const { return fName.text(); }
    const char* getPath() const { return fPath.text(); }
    uint32_t serial() const { return fSerial; }
    int32_t bitmapCount() const { return fImageCount; }
    const Dialog& dialog() const { return fDialog; }
    const SoftKeys& softKeys() const { return fSoftKeys; }
    const Title& title() const { return fTitle; }
    const Progress& progress() const { return fProgress; }
    // The skin-wide menu record, whose boxes stand in for those a menu leaves out.
    const NqMenuViewSkin* menuSkin() const { return fMenuSkin; }
    // The text fields' record read from the skin's "textedit" element (nil: the built-in look).
    const NqTextEditSkin* textEditSkin() const { return fTextEditSkin; }
    int32_t scrollBarWidth() const { return fScrollBarWidth; }
    // The stock widgets' metrics (16.16): the button's text y, icon space and height; the
    // check box's and radio button's height, text and part positions; the progress line's
    // rules {size, colour} (top, bottom) and label font.
    const NqUISkinFont& buttonFont() const { return fButtonFont; }
    int32_t buttonTextY() const { return fButtonTextY; }
    int32_t buttonIconSpace() const { return fButtonIconSpace; }
    int32_t buttonHeight() const { return fButtonHeight << 16; }
    const NqUISkinFont& checkFont(bool radio) const { return radio ? fRadioFont : fCheckFont; }
    int32_t checkHeight(bool radio) const { return radio ? fRadioHeight : fCheckHeight; }
    const int32_t* checkText(bool radio) const { return radio ? fRadioText : fCheckText; }
    const int32_t* checkPart(bool radio) const { return radio ? fRadioPart : fCheckPart; }
    const int32_t* progressViewLine(int32_t which) const { return fProgressViewLines[which]; }
    const NqUISkinFont& progressViewFont() const { return fProgressViewFont; }
    bool hasBitmapScrollBar() const { return !fNoBitmapScrollBar; }
    // The static text view's font, back colour (0: none) and margins (x, y; 16.16).
    const NqUISkinFont& textViewFont() const { return fTextViewFont; }
    uint32_t textViewBack() const { return fTextViewBack; }
    const int32_t* textViewMargin() const { return fTextViewMargin; }

    // The dialog frame state of each dialog intent.
    static int32_t DialogFrameState(int32_t intent);

  private:
    friend struct NqUISkinReader;
    // Each part state's single colour, when it has one (Part::fSolid).
    void findSolidParts();
    // drawBitmapRect with the source's single colour already known: solid is that colour, or 0
    // when the source has more than one colour or a translucent one.
    void drawBitmapRectAs(NqCanvas* canvas, int32_t bitmap, const NqRect& srcPixels,
                          const NqRect& dst, uint32_t solid) const;
    struct Background {
        NqString fImagePath;
        NqColorStack fStack;
    };
    struct Custom {
        char fName[32];
        NqRefCnt* fObject;
    };
    uint32_t fSerial;
    Part fParts[kDrawParts_Count];
    NqUISkinFont fFonts[kFontTypeCount];
    uint32_t fColors[kColorTypeCount];
    Background fBackgrounds[kCountBGTypes];
    Dialog fDialog;
    NqUISkinFont fButtonFont, fCheckFont, fRadioFont, fTextViewFont;
    int32_t fButtonTextY = 0, fButtonIconSpace = 0, fButtonHeight = 0;
    int32_t fCheckHeight = 0, fCheckText[2] = {}, fCheckPart[2] = {};
    int32_t fRadioHeight = 0, fRadioText[2] = {}, fRadioPart[2] = {};
    Progress fProgress;
    int32_t fProgressViewMargin[2] = {};
    int32_t fProgressViewLines[2][2] = {};
    NqUISkinFont fProgressViewFont;
    int32_t fProgressViewAnim[3] = {};
    int32_t fScrollBarWidth = 0;
    bool fNoBitmapScrollBar = false;
    SoftKeys fSoftKeys;
    uint32_t fTextViewBack = 0;
    int32_t fTextViewMargin[2] = {};
    Title fTitle;
    int32_t fClockRadius;
    uint32_t fClockColors[3];
    bool fClockAnalog = true, fClockDigital = true;
    int32_t fMenuIndexParts = 0;
    NqMenuViewSkin* fMenuSkin;
    NqTextEditSkin* fTextEditSkin = nullptr;
    NqImage** fImages = nullptr;
    int32_t fImageCount = 0;
    NqString fName;
    NqString fPath;
    Custom* fCustom = nullptr;
    int32_t fCustomCount = 0;
};

// The skin module's start (the current skin is read when first asked for) and stop (the current
// skin is released; nothing else may still hold it).
void NqUISkin_Start();
void NqUISkin_Stop();
