// The menu skin record: defaults, reading from mark-up, the state boxes with their elements
// and the fallback to the skin-wide record.
#include <cstring>
#include <new>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/menu/NqMenuSkin.h"
#include "browser/framework/view/skin/nq_uiskin_parts.h"

using Node = NqRODomNode;

const char* const NqMenuViewSkin::kScrollStyleWords =
    "none;wrap;oem4;roll;oem2;dial;oem1;oem1a;oem3";

namespace {

const char* const kStateNames[7] = {
    "normal", "selected", "zoomed", "disabled", "disabled-selected", "separator", "details"};

void read_list(const Node* e, const char* name, const char* words, int32_t* field) {
    int32_t v = NqRODom::findAttrList(e, name, words, ';');
    if (v >= 0) *field = v;
}

// Lengths from mark-up are kept within a screen's reach, so that adding them up never
// overflows.
constexpr int32_t kMaxLength = 1024 << 16;

int32_t clamp_length(int32_t v) {
    return v > kMaxLength ? kMaxLength : v < -kMaxLength ? -kMaxLength : v;
}

void read_scalar(const NqRODom* dom, const Node* e, const char* name, int32_t* field) {
    int32_t v;
    if (dom->getAttrScalars(e, name, &v, 1) == 1) *field = clamp_length(v);
}

void read_int(const NqRODom* dom, const Node* e, const char* name, int32_t* field) {
    int32_t v;
    if (dom->getAttrInts(e, name, &v, 1) == 1) *field = v;
}

void read_color(const NqRODom* dom, const Node* e, const char* name, uint32_t* field) {
    uint32_t c;
    if (NqUISkin_GetColor(dom, e, name, &c)) *field = c;
}

// A size, indent or inset: a negative value other than -1.0 is no size.
int32_t size_of(const NqRODom* dom, const Node* e, const char* name) {
    int32_t v = 0;
    if (dom->getAttrScalars(e, name, &v, 1) != 1) return 0;
    return v < 0 && v != -0x10000 ? 0 : clamp_length(v);
}

void read_insets(const NqRODom* dom, const Node* e, int32_t insets[4]) {
    read_scalar(dom, e, "left-inset", &insets[0]);
    read_scalar(dom, e, "top-inset", &insets[1]);
    read_scalar(dom, e, "right-inset", &insets[2]);
    read_scalar(dom, e, "bottom-inset", &insets[3]);
}

NqMenuElement* read_element(const NqRODom* dom, const Node* c) {
    const char* name = NqRODom::GetName(c);
    if (!name) return nullptr;
    NqMenuElement* el = nullptr;
    if (!strcmp(name, "text")) {
        auto* t = new NqMenuTextElement;
        read_scalar(dom, c, "indent", &t->fIndent);
        read_int(dom, c, "index", &t->fIndex);
        read_int(dom, c, "style-index", &t->fStyleIndex);
        const char* const kStyles = "bold;italic;underline;strike;overline;fixed;tagged";
        uint32_t bits;
        if (NqRODom::GetAttrFlags(c, "font-style", kStyles, ';', &bits) ||
            NqRODom::GetAttrFlags(c, "style", kStyles, ';', &bits))
            t->fFontStyle = bits;
        if (NqRODom::GetAttr(c, "font-color"))
            read_color(dom, c, "font-color", &t->fFontColor);
        else
            read_color(dom, c, "color", &t->fFontColor);
        read_scalar(dom, c, "font-size", &t->fFontSize);
        read_list(c, "crop", "none;ellipsis;scroll", &t->fCrop);
        el = t;
    } else if (!strcmp(name, "image")) {
        auto* i = new NqMenuImageElement;
        read_list(c, "style", "static;animate;loop", &i->fStyle);
        read_int(dom, c, "index", &i->fIndex);
        read_scalar(dom, c, "indent", &i->fIndent);
        el = i;
    } else if (!strcmp(name, "imagepart")) {
        auto* p = new NqMenuImagePartElement;
        int32_t xy[2] = {0, 0};
        if (dom->getAttrInts(c, "xy", xy, 2) == 2) {
            p->fX = int16_t(xy[0]);
            p->fY = int16_t(xy[1]);
        }
        read_scalar(dom, c, "baseline", &p->fBaseline);
        int32_t bitmap = 0;
        read_int(dom, c, "bitmap", &bitmap);
        if (!NQ_CHECK(bitmap >= 0 && bitmap < 256)) bitmap = 0;
        p->fBitmap = uint8_t(bitmap);
        el = p;
    } else if (!strcmp(name, "rect") || !strcmp(name, "frame")) {
        auto* r = new NqMenuRectElement;
        read_insets(dom, c, r->fInsets);
        read_list(c, "style", "focus;solid;frame;gradient;bg;endcaps;popup;separator;tab",
                  &r->fStyle);
        read_color(dom, c, "color", &r->fColor);
        read_color(dom, c, "alt-color", &r->fAltColor);
        read_list(c, "show", "all;even;odd", &r->fShow);
        el = r;
    } else if (!strcmp(name, "index")) {
        auto* i = new NqMenuIndexElement;
        read_list(c, "style", "text;icon", &i->fStyle);
        read_color(dom, c, "font-color", &i->fFontColor);
        read_scalar(dom, c, "font-size", &i->fFontSize);
        el = i;
    } else if (!strcmp(name, "mark")) {
        auto* m = new NqMenuMarkElement;
        read_list(c, "style", "check;child", &m->fStyle);
        el = m;
    } else if (!strcmp(name, "box")) {
        auto* b = new NqMenuBoxElement;
        NqMenuViewSkin::ReadBox(dom, c, b);
        return b;
    }
    return el;
}

} // namespace

NqMenuElementList::~NqMenuElementList() {
    for (int32_t i = fCount - 1; i >= 0; i--)
        delete fItems[i];
    if (fItems) NqFree(fItems);
}

void NqMenuElementList::append(NqMenuElement* element) {
    if (fCount == fCapacity) {
        int32_t cap = fCapacity ? fCapacity * 2 : fCount + 1;
        auto** items = static_cast<NqMenuElement**>(
            NqMallocEx(cap * int32_t(sizeof(NqMenuElement*)), kNqMemSeverityFatal));
        for (int32_t i = 0; i < fCount; i++)
            items[i] = fItems[i];
        if (fItems) NqFree(fItems);
        fItems = items;
        fCapacity = cap;
    }
    fItems[fCount++] = element;
}

NqMenuBoxElement::~NqMenuBoxElement() {
    delete fList;
}

void NqMenuViewSkin::initFrom(const NqMenuViewSkin* parent) {
    fParent = parent;
    if (!parent) return;
    fMenuType = parent->fMenuType;
    fScrollStyle = parent->fScrollStyle;
    fZoomStyle = parent->fZoomStyle;
    fZoomDelay = parent->fZoomDelay;
    fZoomTime = parent->fZoomTime;
    fFocusStyle = parent->fFocusStyle;
    fSelectionFocusStyle = parent->fSelectionFocusStyle;
    fFastScroll = parent->fFastScroll;
    fOpaque = parent->fOpaque;
    fIndexNumbers = parent->fIndexNumbers;
    fDetailsStyle = parent->fDetailsStyle;
    fTextHint = parent->fTextHint;
    fImageBaseline = parent->fImageBaseline;
    fTextBaseline = parent->fTextBaseline;
    fBalloonBgColor = parent->fBalloonBgColor;
    fScrollIndicatorHeight = parent->fScrollIndicatorHeight;
    fScrollbarStyle = parent->fScrollbarStyle;
    fIndexNumberParts = parent->fIndexNumberParts;
}

bool NqMenuViewSkin::ReadScrollStyle(const NqRODom*, const Node* element, const char* name,
                                     uint16_t* out) {
    int32_t v = NqRODom::findAttrList(element, name, kScrollStyleWords, ';');
    if (v < 0) return false;
    *out = uint16_t(v + 1);
    return true;
}

bool NqMenuViewSkin::readAttributes(const NqRODom* dom, const Node* e) {
    read_list(e, "type", "list;grid", &fMenuType);
    ReadScrollStyle(dom, e, "scroll-style", &fScrollStyle);
    read_list(e, "zoom-style", "none;overlay;insert", &fZoomStyle);
    int32_t v = -1;
    read_int(dom, e, "zoom-delay", &v);
    if (v >= 0) fZoomDelay = v;
    v = -1;
    read_int(dom, e, "zoom-time", &v);
    if (v >= 0) fZoomTime = v;
    v = NqRODom::findAttrList(e, "focus-style", "always;nonempty", ';');
    if (v >= 0) fFocusStyle = uint16_t(v);
    v = NqRODom::findAttrList(e, "selection-focus-style", "always;previous;focus-order", ';');
    if (v >= 0) fSelectionFocusStyle = uint16_t(v);
    if (fSelectionFocusStyle != kSelectionFocusAlways) fFocusStyle = 1;
    bool b;
    if (dom->findBool(e, "fast-scroll", &b)) fFastScroll = b;
    if (dom->findBool(e, "opaque", &b)) fOpaque = b;
    if (dom->findBool(e, "index-numbers", &b)) fIndexNumbers = b;
    read_list(e, "details-style", "none;top;bottom", &fDetailsStyle);
    if (NqRODom::GetAttr(e, "text-hint")) dom->findString(e, "text-hint", &fTextHint);
    read_scalar(dom, e, "image-baseline", &fImageBaseline);
    read_scalar(dom, e, "text-baseline", &fTextBaseline);
    read_color(dom, e, "balloon-bg-color", &fBalloonBgColor);
    read_scalar(dom, e, "scroll-indicator-height", &fScrollIndicatorHeight);
    fScrollbarStyle = NqRODom::findAttrList(e, "scrollbar-style", "none;auto;on", ';');
    if (fScrollbarStyle < 0) fScrollbarStyle = 1;

    NqRODom::ElementIterator it(dom, e, "box");
    while (const Node* c = it.Next()) {
        const char* type = NqRODom::GetAttr(c, "type");
        NqMenuBoxElement* box = type ? stateBox(type) : nullptr;
        if (!box) continue;
        // Items are as tall as the normal box: one without a height would leave layout
        // nothing to divide the menu by, so the box it would replace stays.
        if (box == &fNormal && size_of(dom, c, "height") <= 0) continue;
        ReadBox(dom, c, box);
    }
    return true;
}

void NqMenuViewSkin::ReadBox(const NqRODom* dom, const Node* e, NqMenuBoxElement* box) {
    box->fWidth = size_of(dom, e, "width");
    box->fHeight = size_of(dom, e, "height");
    read_insets(dom, e, box->fInsets);
    bool vertical;
    if (dom->findBool(e, "vertical", &vertical)) box->fVertical = vertical;
    box->fAlign = NqRODom::findAttrList(e, "align", "start;center;end", ';');
    if (box->fAlign < 0) box->fAlign = 0;
    box->fImageBaseline = 0;
    box->fTextBaseline = 0;
    read_scalar(dom, e, "image-baseline", &box->fImageBaseline);
    read_scalar(dom, e, "text-baseline", &box->fTextBaseline);
    if (!box->fList) box->fList = new NqMenuElementList;
    for (const Node* c = NqRODom::FirstChild(e); c; c = NqRODom::NextSibling(c)) {
        if (NqRODom::IsText(c)) continue;
        NqMenuElement* el = read_element(dom, c);
        if (!el) continue;
        if (el->fType != NqMenuElement::kBox) {
            el->fWidth = size_of(dom, c, "width");
            el->fHeight = size_of(dom, c, "height");
            el->fAlign = NqRODom::findAttrList(
                c, "align", "start;middle;end;center;stretch;shrink;middle-shrink", ';');
            if (el->fAlign < 0) el->fAlign = 0;
        }
        box->fList->append(el);
    }
}

NqMenuBoxElement* NqMenuViewSkin::stateBox(const char* name) {
    NqMenuBoxElement* boxes[7] = {&fNormal,           &fSelected,  &fZoomed, &fDisabled,
                                  &fDisabledSelected, &fSeparator, &fDetails};
    for (int32_t i = 0; i < 7; i++)
        if (!strcmp(name, kStateNames[i])) return boxes[i];
    return nullptr;
}

const NqMenuBoxElement* NqMenuViewSkin::find(NqMenuBoxElement NqMenuViewSkin::*box) const {
    if ((this->*box).valid()) return &(this->*box);
    if (fParent && (fParent->*box).valid()) return &(fParent->*box);
    return nullptr;
}

const NqMenuBoxElement& NqMenuViewSkin::pick(NqMenuBoxElement NqMenuViewSkin::*box) const {
    if ((this->*box).valid() || !fParent) {
        NQ_ASSERT_MSG((this->*box).valid(), "box.valid()");
        return this->*box;
    }
    NQ_ASSERT_MSG((fParent->*box).valid(), "fParent->box.valid()");
    return fParent->*box;
}
