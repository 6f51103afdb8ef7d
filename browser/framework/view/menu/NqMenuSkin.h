// How a menu looks and behaves: list or grid, scroll style, zoom balloon, focus rules, the
// details pane, the empty hint, baselines and seven state boxes. A state box is an item
// template: a tree of elements (index numbers, texts, images, skin bitmap pieces, marks,
// rectangles and nested boxes) laid out and drawn for one item in one state. A menu's own
// record takes every box its mark-up leaves out from the skin-wide record (its parent).
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/text/nq_string.h"

class NqRODom;
struct NqRODomNode;

struct NqMenuElement : NqHeapObject {
    enum Type : int32_t {
        kIndexElement = 0,
        kTextElement = 1,
        kImageElement = 2,
        kImagePartElement = 3,
        kMarkElement = 4,
        kRectElement = 5,
        kBox = 6
    };
    enum Align : int32_t {
        kAlignStart = 0,
        kAlignMiddle = 1,
        kAlignEnd = 2,
        kAlignCenter = 3,
        kAlignStretch = 4,
        kAlignShrink = 5,
        kAlignMiddleShrink = 6
    };
    explicit NqMenuElement(int32_t type) : fType(type) {}
    virtual ~NqMenuElement() = default;
    int32_t fWidth = 0, fHeight = 0; // 16.16; 0 content or a share, -1.0 the whole cell
    int32_t fAlign = 0;
    int32_t fType;
};

struct NqMenuIndexElement : NqMenuElement {
    NqMenuIndexElement() : NqMenuElement(kIndexElement) {}
    int32_t fStyle = 0; // 0 text, 1 icon
    uint32_t fFontColor = 0xFF000000;
    int32_t fFontSize = 0;
};

struct NqMenuTextElement : NqMenuElement {
    enum : uint32_t { kTaggedStyle = 64 };
    enum Crop : int32_t { kCropNone = 0, kCropEllipsis = 1, kCropScroll = 2 };
    NqMenuTextElement() : NqMenuElement(kTextElement) {}
    int32_t fIndent = 0;
    int32_t fIndex = 0;       // string number
    int32_t fStyleIndex = -1; // integer column with style bits
    uint32_t fFontStyle = 0;
    uint32_t fFontColor = 0; // 0: the skin's
    int32_t fFontSize = 0;   // 0: the skin's
    int32_t fCrop = 0;
};

struct NqMenuImageElement : NqMenuElement {
    NqMenuImageElement() : NqMenuElement(kImageElement) {}
    int32_t fStyle = 0; // static, animate, loop
    int32_t fIndex = 0;
    int32_t fIndent = 0;
};

struct NqMenuImagePartElement : NqMenuElement {
    NqMenuImagePartElement() : NqMenuElement(kImagePartElement) {}
    int16_t fX = 0, fY = 0;
    int32_t fBaseline = 0;
    uint8_t fBitmap = 0;
};

struct NqMenuMarkElement : NqMenuElement {
    enum Style : int32_t { kCheck = 0, kChild = 1 };
    NqMenuMarkElement() : NqMenuElement(kMarkElement) {}
    int32_t fStyle = 0;
};

struct NqMenuRectElement : NqMenuElement {
    enum Style : int32_t {
        kFocus = 0,
        kSolid = 1,
        kFrame = 2,
        kGradient = 3,
        kBg = 4,
        kEndcaps = 5,
        kPopup = 6,
        kSeparator = 7,
        kTab = 8
    };
    enum Show : int32_t { kShowAll = 0, kShowEven = 1, kShowOdd = 2 };
    NqMenuRectElement() : NqMenuElement(kRectElement) {}
    int32_t fInsets[4] = {}; // left, top, right, bottom
    int32_t fStyle = kFrame;
    uint32_t fColor = 0, fAltColor = 0;
    int32_t fShow = 0;
};

// A growable list of elements that owns them.
class NqMenuElementList : public NqHeapObject {
  public:
    NqMenuElementList() = default;
    ~NqMenuElementList();
    NqMenuElementList(const NqMenuElementList&) = delete;
    NqMenuElementList& operator=(const NqMenuElementList&) = delete;
    void append(NqMenuElement* element);
    int32_t count() const { return fCount; }
    NqMenuElement* at(int32_t i) const { return fItems[i]; }

  private:
    NqMenuElement** fItems = nullptr;
    int32_t fCount = 0, fCapacity = 0;
};

struct NqMenuBoxElement : NqMenuElement {
    enum BoxAlign : int32_t { kBoxStart = 0, kBoxCenter = 1, kBoxEnd = 2 };
    NqMenuBoxElement() : NqMenuElement(kBox) {}
    ~NqMenuBoxElement() override;
    bool valid() const { return fList != nullptr; }
    bool fVertical = false;
    int32_t fInsets[4] = {}; // left, top, right, bottom
    int32_t fImageBaseline = 0, fTextBaseline = 0;
    NqMenuElementList* fList = nullptr;
};

class NqMenuViewSkin : public NqHeapObject {
  public:
    enum MenuType : int32_t { kMenuList = 0, kMenuGrid = 1 };
    enum ScrollStyle : uint16_t {
        kScrollNone = 1,
        kScrollWrap = 2,
        kScrollOem4 = 3,
        kScrollRoll = 4,
        kScrollOem2 = 5,
        kScrollDial = 6,
        kScrollOem1 = 7,
        kScrollOem1a = 8,
        kScrollOem3 = 9
    };
    enum ZoomStyle : int32_t { kZoomNone = 0, kZoomOverlay = 1, kZoomInsert = 2 };
    enum SelectionFocusStyle : uint16_t {
        kSelectionFocusAlways = 0,
        kSelectionFocusPrevious = 1,
        kSelectionFocusOrder = 2
    };
    enum DetailsStyle : int32_t { kDetailsNone = 0, kDetailsTop = 1, kDetailsBottom = 2 };
    enum IndexNumberParts : int32_t {
        kNoIndexNumbers = 0,
        k10_IndexNumbers = 1,
        k12_IndexNumbers = 2
    };
    static const char* const kScrollStyleWords;

    NqMenuViewSkin() = default;
    ~NqMenuViewSkin() = default;
    NqMenuViewSkin(const NqMenuViewSkin&) = delete;
    NqMenuViewSkin& operator=(const NqMenuViewSkin&) = delete;

    // The scalar fields and the hint of the parent; no boxes of its own.
    void initFrom(const NqMenuViewSkin* parent);
    bool readAttributes(const NqRODom* dom, const NqRODomNode* element);
    // The position of the attribute's word in the scroll-style words plus one; false when the
    // attribute is absent or its word unknown.
    static bool ReadScrollStyle(const NqRODom* dom, const NqRODomNode* element, const char* name,
                                uint16_t* out);
    static void ReadBox(const NqRODom* dom, const NqRODomNode* element, NqMenuBoxElement* box);
    NqMenuBoxElement* stateBox(const char* name);

    // The record's own box of a state when it was read, else the parent's; nil when neither
    // was read.
    const NqMenuBoxElement* find(NqMenuBoxElement NqMenuViewSkin::*box) const;
    // The same for a state that must exist (an invariant).
    const NqMenuBoxElement& getNormal() const { return pick(&NqMenuViewSkin::fNormal); }
    const NqMenuBoxElement& getSelected() const { return pick(&NqMenuViewSkin::fSelected); }
    const NqMenuBoxElement& getZoomed() const { return pick(&NqMenuViewSkin::fZoomed); }
    const NqMenuBoxElement& getDisabled() const { return pick(&NqMenuViewSkin::fDisabled); }
    const NqMenuBoxElement& getDisabledSelected() const {
        return pick(&NqMenuViewSkin::fDisabledSelected);
    }
    const NqMenuBoxElement& getSeparator() const { return pick(&NqMenuViewSkin::fSeparator); }
    const NqMenuBoxElement& getDetails() const { return pick(&NqMenuViewSkin::fDetails); }

    int32_t fMenuType = kMenuList;
    uint16_t fScrollStyle = kScrollWrap;
    int32_t fZoomStyle = kZoomNone;
    int32_t fZoomDelay = 300;
    int32_t fZoomTime = 0;
    uint16_t fFocusStyle = 0;
    uint16_t fSelectionFocusStyle = kSelectionFocusAlways;
    bool fFastScroll = false;
    bool fOpaque = false;
    bool fIndexNumbers = false;
    int32_t fDetailsStyle = kDetailsNone;
    NqString fTextHint;
    int32_t fImageBaseline = 16 << 16;
    int32_t fTextBaseline = 16 << 16;
    uint32_t fBalloonBgColor = 0xFFFFFFFF;
    int32_t fScrollIndicatorHeight = 0;
    int32_t fScrollbarStyle = 1;
    int32_t fIndexNumberParts = kNoIndexNumbers;
    NqMenuBoxElement fNormal, fSelected, fZoomed, fDisabled, fDisabledSelected, fSeparator,
        fDetails;
    const NqMenuViewSkin* fParent = nullptr;

  private:
    const NqMenuBoxElement& pick(NqMenuBoxElement NqMenuViewSkin::*box) const;
};
