// The skin's element readers: each reads one top-level element of a skin document into the
// skin; a missing required attribute, group or state fails the element (and so the skin).
#include <cstring>

#include "browser/framework/common/nq_file_item.h"
#include "browser/framework/common/xml/nq_handset.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/menu/NqMenuSkin.h"
#include "browser/framework/view/skin/nq_uiskin_parts.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {

using Node = NqRODomNode;

// The index of a state in a comma-separated list, -1 when absent.
int32_t state_index(const char* list, const char* state) {
    if (!state) return -1;
    size_t n = strlen(state);
    int32_t index = 0;
    for (const char* p = list;; index++) {
        const char* end = strchr(p, ',');
        size_t len = end ? size_t(end - p) : strlen(p);
        if (len == n && memcmp(p, state, n) == 0) return index;
        if (!end) return -1;
        p = end + 1;
    }
}

int32_t count_states(const char* list) {
    int32_t n = 1;
    for (const char* p = list; *p; p++)
        if (*p == ',') n++;
    return n;
}

constexpr const char* kFontTypes = "normal;small;large;ghost;fieldlabel;help;vsmall";
constexpr const char* kFrameGroups[8] = {"topleft",     "top",    "topright",   "right",
                                         "bottomright", "bottom", "bottomleft", "left"};
constexpr const char* kBalloonGroups[8] = {
    "balloontopleft",     "balloontop",    "balloontopright",   "balloonright",
    "balloonbottomright", "balloonbottom", "balloonbottomleft", "balloonleft"};

// Ascent and descent of a font of this pixel size: 80 and 20 per cent of it, rounded.
void measure(NqUISkinFont* f) {
    f->fAscent = int8_t((f->fSize * 4 + 2) / 5);
    f->fDescent = int8_t(f->fSize - f->fAscent);
}

} // namespace

bool NqUISkinReader::scalar(const Node* e, const char* name, int32_t* out) {
    return dom->getAttrScalars(e, name, out, 1) == 1;
}

bool NqUISkinReader::integer(const Node* e, const char* name, int32_t* out) {
    return dom->getAttrInts(e, name, out, 1) == 1;
}

bool NqUISkinReader::group(const Node* element, const char* name, const char* states, int32_t dp,
                           bool clearStates) {
    const Node* g = name ? NqRODom::findChildElement(element, name) : element;
    if (!g) return false;
    int32_t w, h;
    if (!integer(g, "width", &w) || !integer(g, "height", &h)) return false;
    if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF) return false;
    NqUISkin::Part& p = skin->fParts[dp];
    p.fWidth = uint16_t(w);
    p.fHeight = uint16_t(h);
    int32_t n = count_states(states);
    if (n > NqUISkin::kMaxStates) return false;
    p.fStates = uint8_t(n);
    if (clearStates)
        for (auto& o : p.fOrigin) {
            o[0] = -1;
            o[1] = 0;
        }
    NqRODom::ElementIterator it(dom, g, "part");
    while (const Node* part = it.Next()) {
        int32_t s = state_index(states, NqRODom::GetAttr(part, "state"));
        int32_t xy[2];
        if (s < 0 || dom->getAttrInts(part, "xy", xy, 2) != 2) return false;
        if (xy[0] < -32768 || xy[0] > 32767 || xy[1] < -32768 || xy[1] > 32767) return false;
        int32_t bitmap = 0;
        if (integer(part, "bitmap", &bitmap)) {
            NQ_ASSERT(bitmap >= 0 && bitmap < 256);
            // A part may only name a bitmap the skin has.
            if (bitmap < 0 || bitmap >= skin->fImageCount) return false;
            p.fBitmap = uint8_t(bitmap);
        }
        p.fOrigin[s][0] = int16_t(xy[0]);
        p.fOrigin[s][1] = int16_t(xy[1]);
    }
    return true;
}

bool NqUISkinReader::fontOf(const Node* e, NqUISkinFont* out) {
    int32_t size;
    if (!scalar(e, "font-size", &size)) return false;
    int32_t px = int32_t((int64_t(size) + 0x8000) >> 16); // 16.16, rounded; any value of the file
    if (px < 0) px = 0;
    if (px > 255) px = 255;
    NqUISkinFont f = {};
    f.fSize = uint8_t(px);
    uint32_t style = 0;
    int32_t numeric;
    if (integer(e, "font-style", &numeric))
        style = uint32_t(numeric) & 63;
    else
        NqRODom::GetAttrFlags(e, "font-style", "bold;italic;underline;strike", ';', &style);
    f.fStyle = uint8_t(style);
    NqColor color = 0xFF000000;
    if (!NqUISkin_GetColor(dom, e, "font-color", &color)) color = 0xFF000000;
    f.fColor = color;
    measure(&f);
    *out = f;
    return true;
}

bool NqUISkin::readFont(const NqUISkin* skin, NqUISkinFont* out, const NqRODom* dom,
                        const NqRODomNode* element) {
    int32_t type = NqRODom::findAttrList(element, "font-type", kFontTypes, ';');
    if (type >= 0 && skin) {
        *out = skin->fFonts[type];
        return true;
    }
    NqUISkinReader r{const_cast<NqUISkin*>(skin), dom, false};
    return r.fontOf(element, out);
}

bool NqUISkinReader::background(const Node* e, int32_t type) {
    NqUISkin::Background& bg = skin->fBackgrounds[type];
    bool found = false;
    if (const Node* img = NqRODom::findChildElement(e, "bg-image")) {
        const char* src = NqRODom::GetAttr(img, "src");
        if (!src || strncmp(src, "file://", 7) != 0 || !src[7]) return false;
        const char* name = src + 7;
        NqString path;
        if (name[0] == '/') {
            path.set(name);
        } else {
            if (!fromFile) return false;
            const char* base = skin->fPath.text();
            const char* slash = strrchr(base, '/');
            path.setBytes(base, slash ? int32_t(slash - base + 1) : 0);
            path.insertCString(path.length(), name);
        }
        NqFsStatus st;
        if (NqFsStat(path.text(), &st) != 0) return false;
        bg.fImagePath = path;
        found = true;
    }
    if (const Node* stack = NqRODom::findChildElement(e, "color-stack")) bg.fStack.inflate(dom, stack);
    return found || !bg.fStack.isEmpty();
}

// --- the element readers ---------------------------------------------------------------------

bool NqUISkinReader::button(const Node* e) {
    NqUISkin::readFont(skin, &skin->fButtonFont, dom, e);
    if (!scalar(e, "text-y", &skin->fButtonTextY) ||
        !scalar(e, "icon-space", &skin->fButtonIconSpace))
        return false;
    static const char* const kGroups[3] = {"left", "middle", "right"};
    for (int32_t i = 0; i < 3; i++)
        if (!group(e, kGroups[i], "A,F,P,D", NqUISkin::kButtonLeft_Part + i)) return false;
    uint16_t h = skin->fParts[0].fHeight;
    if (skin->fParts[1].fHeight != h || skin->fParts[2].fHeight != h) return false;
    skin->fButtonHeight = h;
    return true;
}

bool NqUISkinReader::check(const Node* e, bool radio) {
    NqUISkin::readFont(skin, radio ? &skin->fRadioFont : &skin->fCheckFont, dom, e);
    int32_t* text = radio ? skin->fRadioText : skin->fCheckText;
    int32_t* part = radio ? skin->fRadioPart : skin->fCheckPart;
    if (!scalar(e, "height", radio ? &skin->fRadioHeight : &skin->fCheckHeight)) return false;
    if (dom->getAttrScalars(e, "text-xy", text, 2) != 2) return false;
    if (dom->getAttrScalars(e, "part-xy", part, 2) != 2) return false;
    int32_t first = radio ? 5 : 3;
    return group(e, "parts", "A,C,P,D,DC", first) && group(e, "pad", "*", first + 1);
}

bool NqUISkinReader::colorTypes(const Node* e) {
    static const uint32_t kDefaults[4] = {0xFF000000, 0xFF000000, 0x66000000, 0xFFFFFFFF};
    memcpy(skin->fColors, kDefaults, sizeof kDefaults);
    NqRODom::ElementIterator it(dom, e);
    while (const Node* c = it.Next()) {
        static const char* const kNames[4] = {"link", "highlight", "dimmer", "browserBG"};
        for (int32_t i = 0; i < 4; i++)
            if (strcmp(NqRODom::GetName(c), kNames[i]) == 0) {
                NqColor color;
                if (NqUISkin_GetColor(dom, c, "color", &color)) skin->fColors[i] = color;
            }
    }
    return true;
}

bool NqUISkinReader::dialog(const Node* e) {
    NqUISkin::Dialog& d = skin->fDialog;
    if (!NqUISkin::readFont(skin, &d.fBodyFont, dom, e)) d.fBodyFont.fSize = 0;
    if (const Node* t = NqRODom::findChildElement(e, "title")) {
        if (!NqUISkin::readFont(skin, &d.fTitleFont, dom, t)) return false;
        int32_t anchor = NqRODom::findAttrList(t, "text-anchor", "start;middle;end", ';');
        d.fTitleAnchor = anchor < 0 ? 1 : anchor;
        NqColor back = 0;
        if (NqUISkin_GetColor(dom, t, "back-color", &back)) d.fTitleBackColor = back;
    }
    if (const Node* layout = NqRODom::findChildElement(e, "layout")) {
        if (const Node* first = NqRODom::FirstChild(layout)) {
            while (first && NqRODom::IsText(first))
                first = NqRODom::NextSibling(first);
            if (first) {
                delete d.fLayout;
                d.fLayout = new NqRODom(*dom, first, dom->GetResources(), true);
            }
        }
    }
    int32_t inset[2];
    if (dom->getAttrInts(e, "inset", inset, 2) != 2) return false;
    d.fInset[0] = int16_t(inset[0]);
    d.fInset[1] = int16_t(inset[1]);
    if (NqRODom::GetAttr(e, "outset")) {
        int32_t out[4];
        int32_t n = dom->getAttrInts(e, "outset", nullptr, 4);
        if (n == 2 || n == 4) dom->getAttrInts(e, "outset", out, n);
        if (n == 2) {
            d.fOutset[0] = d.fOutset[2] = int16_t(out[0]);
            d.fOutset[1] = d.fOutset[3] = int16_t(out[1]);
        } else {
            NQ_ASSERT_MSG(n == 4, "numOutsetInts == 4");
            if (n != 4) return false;
            for (int32_t i = 0; i < 4; i++)
                d.fOutset[i] = int16_t(out[i]);
        }
    }
    NqColor bg;
    if (!NqUISkin_GetColor(dom, e, "bg-color", &bg)) return false;
    d.fBGColor = bg;
    for (int32_t i = 0; i < 8; i++) {
        int32_t dp = NqUISkin::kDialogFrame_Part + i;
        if (!group(e, kFrameGroups[i], "N,X,C,E,S", dp)) return false;
        NqUISkin::Part& p = skin->fParts[dp];
        if (p.fOrigin[4][0] == -1) {
            p.fOrigin[4][0] = p.fOrigin[2][0];
            p.fOrigin[4][1] = p.fOrigin[2][1];
        }
        for (int32_t s = 0; s < 5; s++)
            if (p.fOrigin[s][0] == -1) {
                NQ_ASSERT_MSG(false, "!\"not all dialog states have been skinned\"");
                return false;
            }
    }
    return true;
}

bool NqUISkinReader::fontTypes(const Node* e) {
    memset(skin->fFonts, 0, sizeof skin->fFonts);
    bool seen[NqUISkin::kFontTypeCount] = {};
    NqRODom::ElementIterator it(dom, e);
    while (const Node* c = it.Next()) {
        int32_t t = NqRODom::findAttrList(c, "font-type", kFontTypes, ';');
        if (t < 0) continue;
        if (fontOf(c, &skin->fFonts[t])) seen[t] = true;
    }
    if (!seen[0]) return false;
    for (int32_t t = 1; t < NqUISkin::kFontTypeCount; t++)
        if (!seen[t] || skin->fFonts[t].fSize == 0) {
            skin->fFonts[t].fSize = skin->fFonts[0].fSize;
            skin->fFonts[t].fStyle = skin->fFonts[0].fStyle;
            skin->fFonts[t].fColor = skin->fFonts[0].fColor;
        }
    for (auto& f : skin->fFonts)
        measure(&f);
    return true;
}

bool NqUISkinReader::idleClock(const Node* e) {
    skin->fClockRadius = 40 << 16;
    skin->fClockColors[0] = 0xFFFFFFFF;
    skin->fClockColors[1] = 0xFFFFEEEE;
    skin->fClockColors[2] = 0xFF3070CC;
    skin->fClockAnalog = skin->fClockDigital = true;
    scalar(e, "radius", &skin->fClockRadius);
    static const char* const kColors[3] = {"tick-color", "hand-color", "rim-color"};
    for (int32_t i = 0; i < 3; i++) {
        NqColor c;
        if (NqUISkin_GetColor(dom, e, kColors[i], &c)) skin->fClockColors[i] = c;
    }
    bool on;
    if (dom->findBool(e, "analog", &on)) skin->fClockAnalog = on;
    if (dom->findBool(e, "digital", &on)) skin->fClockDigital = on;
    return true;
}

bool NqUISkinReader::menu(const Node* e) {
    skin->fMenuSkin->readAttributes(dom, e);
    menuScrollIndicatorHeight = skin->fMenuSkin->fScrollIndicatorHeight;
    const Node* parts = NqRODom::findChildElement(e, "menu-parts");
    if (!parts) return false;
    static const char* const kIndex24 =
        "1,2,3,4,5,6,7,8,9,0,*,#,11,12,13,14,15,16,17,18,19,10,1*,1#";
    static const char* const kIndex20 = "1,2,3,4,5,6,7,8,9,0,11,12,13,14,15,16,17,18,19,10";
    skin->fMenuIndexParts = 0;
    if (group(parts, "indexnum", kIndex24, 16))
        skin->fMenuIndexParts = 2;
    else if (group(parts, "indexnum", kIndex20, 16))
        skin->fMenuIndexParts = 1;
    skin->fMenuSkin->fIndexNumberParts = skin->fMenuIndexParts;
    group(parts, "tabcap", "SL,SR,UL,UR", 43);
    group(parts, "tabmid", "S,U", 44);
    for (int32_t i = 0; i < 8; i++)
        if (!group(parts, kBalloonGroups[i], "U,D", NqUISkin::kBalloonFrame_Part + i)) return false;
    return group(parts, "check", "N,S,D", 12) && group(parts, "child", "N,S,D", 13) &&
           group(parts, "indexpad", "N,D", 17) && group(parts, "selectcap", "L,R,DL,DR", 14) &&
           group(parts, "selectmid", "N,D", 15);
}

bool NqUISkinReader::progress(const Node* e) {
    NqUISkin::Progress& p = skin->fProgress;
    NqUISkin::readFont(skin, &p.fFont, dom, e);
    p.fShowText = true;
    bool on;
    if (dom->findBool(e, "show-text", &on)) p.fShowText = on;
    if (!scalar(e, "text-y", &p.fTextY) || !scalar(e, "text-offset", &p.fTextOffset)) return false;
    static const char* const kGroups[3] = {"activity-left", "activity-middle", "activity-right"};
    for (int32_t i = 0; i < 3; i++)
        if (!group(e, kGroups[i], "*", 9 + i)) return false;
    if (skin->fParts[10].fHeight != skin->fParts[9].fHeight ||
        skin->fParts[11].fHeight != skin->fParts[9].fHeight)
        return false;
    p.fHeight = skin->fParts[9].fHeight;
    int32_t delay;
    p.fAnimationDelay = integer(e, "animation-delay", &delay) && delay >= 0 ? delay : 100;
    return true;
}

bool NqUISkinReader::progressView(const Node* e) {
    int32_t margin[2] = {0, 0};
    int32_t n = dom->getAttrScalars(e, "margin", nullptr, 2);
    if (n != 1 && n != 2) return false;
    dom->getAttrScalars(e, "margin", margin, n);
    memcpy(skin->fProgressViewMargin, margin, sizeof margin);
    NqRODom::ElementIterator it(dom, e, "hline");
    while (const Node* line = it.Next()) {
        int32_t which = NqRODom::findAttrList(line, "type", "top;bottom", ';');
        if (which < 0) continue;
        NqColor color;
        if (!scalar(line, "size", &skin->fProgressViewLines[which][0]) ||
            !NqUISkin_GetColor(dom, line, "color", &color))
            return false;
        skin->fProgressViewLines[which][1] = int32_t(color);
    }
    if (!NqUISkin::readFont(skin, &skin->fProgressViewFont, dom, e)) return false;
    const Node* activity = NqRODom::findChildElement(e, "activity");
    const Node* alpha = activity ? NqRODom::findChildElement(activity, "animate-alpha") : nullptr;
    if (!alpha || !integer(alpha, "full-ms", &skin->fProgressViewAnim[0]) ||
        !integer(alpha, "fade-ms", &skin->fProgressViewAnim[1]) ||
        !integer(alpha, "fade-min", &skin->fProgressViewAnim[2]))
        return false;
    static const char* const kGroups[3] = {"left", "middle", "right"};
    for (int32_t i = 0; i < 3; i++)
        if (!group(e, kGroups[i], "activity,full,empty", 37 + i)) return false;
    return true;
}

bool NqUISkinReader::scrollBar(const Node* e) {
    bool ok = group(e, "point", "top,bottom", 18) && group(e, "cap", "top,bottom", 19) &&
              group(e, "mid", "fore,back", 20);
    skin->fNoBitmapScrollBar = !ok;
    return scalar(e, "width", &skin->fScrollBarWidth);
}

bool NqUISkinReader::scrollIndicator(const Node* e) {
    uint32_t flags = 0;
    int32_t style = nq_handset_GetScrollIndicatorStyle(&flags);
    static const char* const kPieces[7] = {"N", "S", "E", "W", "center", "bg", "menu"};
    auto piece = [&](int32_t index) -> bool {
        const Node* four = NqRODom::findChildElement(e, "scrollindicator-4way");
        if (!four) return false;
        NqRODom::ElementIterator it(dom, four, "piece");
        while (const Node* p = it.Next()) {
            if (!NqRODom::isAttrEqual(p, "state", kPieces[index])) continue;
            int32_t b[4];
            if (dom->getAttrInts(p, "bounds", b, 4) != 4) return false;
            NQ_ASSERT(b[0] >= 0 && b[1] >= 0 && b[2] > 0 && b[3] > 0);
            // A piece outside its bitmap's coordinates fails instead of drawing from outside.
            if (b[0] < 0 || b[1] < 0 || b[2] <= 0 || b[3] <= 0 || b[0] > 32767 || b[1] > 32767 ||
                b[2] > 0xFFFF || b[3] > 0xFFFF)
                return false;
            NqUISkin::Part& part = skin->fParts[NqUISkin::kFourWayN_Part + index];
            part.fWidth = uint16_t(b[2]);
            part.fHeight = uint16_t(b[3]);
            part.fStates = 1;
            part.fOrigin[0][0] = int16_t(b[0]);
            part.fOrigin[0][1] = int16_t(b[1]);
            int32_t bitmap = 0;
            if (integer(p, "bitmap", &bitmap) && (bitmap < 0 || bitmap >= skin->fImageCount))
                return false;
            part.fBitmap = uint8_t(bitmap);
            return true;
        }
        return false;
    };
    if (style == 2) {
        int32_t n = nq_handset_GetCenterKeyIndicatorStyle() == 3 ? 7 : 6;
        for (int32_t i = 0; i < n; i++)
            if (!piece(i)) return false;
        return true;
    }
    if (style == 1) {
        bool ns = false, ew = false;
        NqRODom::ElementIterator it(dom, e, "scrollindicator-parts");
        while (const Node* p = it.Next()) {
            if (NqRODom::isAttrEqual(p, "axis", "NS"))
                ns = group(p, nullptr, "N,S,n,s", NqUISkin::kScrollNS_Part);
            else if (NqRODom::isAttrEqual(p, "axis", "EW"))
                ew = group(p, nullptr, "E,W,e,w", NqUISkin::kScrollEW_Part);
        }
        if (!ns || !ew) return false;
    } else if (style != 0 && style != 3) {
        // Style 3 leaves scrolling to the scroll bar; it needs no more than style 0.
        return false;
    }
    if (menuScrollIndicatorHeight != 0) return piece(0) && piece(1);
    return true;
}

bool NqUISkinReader::softKeys(const Node* e) {
    NqUISkin::SoftKeys& sk = skin->fSoftKeys;
    if (!scalar(e, "height", &sk.fHeight)) return false;
    uint32_t flags;
    int32_t count = nq_handset_GetSoftkeyCount(&flags);
    if (count > 0) {
        NQ_ASSERT_MSG(count == 2 || count == 3, "skCount == 2 || skCount == 3");
        if (count != 2 && count != 3) return false;
        const Node* labels = NqRODom::findChildElement(e, "labels");
        if (!labels || dom->getAttrScalars(labels, "center-size", sk.fCenterSize, 2) != 2)
            return false;
        scalar(labels, "edge-margin", &sk.fEdgeMargin);
        scalar(labels, "intra-margin", &sk.fIntraMargin);
        const Node* parts = NqRODom::findChildElement(labels, "softkey-parts");
        if (!parts) parts = NqRODom::findChildElement(e, "softkey-parts");
        if (!parts) return false;
        static const char* const kGroups[3] = {"left", "middle", "right"};
        for (int32_t i = 0; i < 3; i++)
            if (!group(parts, kGroups[i], "normal,pressed", NqUISkin::kSoftKeyLeft_Part + i))
                return false;
        sk.fFonts[0] = sk.fFonts[1] = skin->fFonts[0];
        NqRODom::ElementIterator fonts(dom, labels, "font");
        while (const Node* f = fonts.Next()) {
            int32_t state = NqRODom::findAttrList(f, "state", "normal;pressed", ';');
            if (state >= 0) NqUISkin::readFont(skin, &sk.fFonts[state], dom, f);
        }
        NqRODom::ElementIterator it(dom, labels, "label");
        while (const Node* l = it.Next()) {
            int32_t pos = NqRODom::findAttrList(l, "position", "left;center;right", ';');
            if (pos < 0) continue;
            int32_t align = NqRODom::findAttrList(l, "align", "left;center;right", ';');
            if (align < 0) return false;
            int32_t crop = NqRODom::findAttrList(l, "crop", "none;ellipsis;scroll", ';');
            sk.fAlign[pos] = uint8_t(align);
            sk.fCrop[pos] = uint8_t(crop < 0 ? 0 : crop);
        }
    }
    const Node* bg = NqRODom::findChildElement(e, "background");
    return bg && background(bg, NqUISkin::kSoftKeys_BGType);
}

bool NqUISkinReader::textEdit(const Node* e) {
    NqTextEditSkin record;
    if (!NqTextEditSkin::Parse(&record, dom, e)) return false;
    if (!skin->fTextEditSkin)
        skin->fTextEditSkin = static_cast<NqTextEditSkin*>(
            NqMallocEx(int32_t(sizeof(NqTextEditSkin)), kNqMemSeverityFatal));
    *skin->fTextEditSkin = record;
    return true;
}

bool NqUISkinReader::textView(const Node* e) {
    NqUISkin::readFont(skin, &skin->fTextViewFont, dom, e);
    NqColor back;
    if (NqUISkin_GetColor(dom, e, "back-color", &back)) skin->fTextViewBack = back;
    int32_t m[2];
    if (dom->getAttrScalars(e, "margin", m, 2) == 2) memcpy(skin->fTextViewMargin, m, sizeof m);
    return true;
}

bool NqUISkinReader::title(const Node* e) {
    NqUISkin::Title& t = skin->fTitle;
    background(e, NqUISkin::kTitle_BGType);
    scalar(e, "text-size", &t.fTextSize);
    uint32_t style;
    if (NqRODom::GetAttrFlags(e, "font-style", "bold;italic;underline;strike", ';', &style))
        t.fStyle = uint8_t(style);
    NqColor c;
    if (NqUISkin_GetColor(dom, e, "text-color", &c)) t.fColor = c;
    if (NqRODom::GetAttr(e, "text-offset")) {
        int32_t off[2] = {0, 0};
        int32_t n = dom->getAttrScalars(e, "text-offset", nullptr, 2);
        if (n != 1 && n != 2) return false;
        dom->getAttrScalars(e, "text-offset", off, n);
        if (n == 1) off[1] = 0;
        memcpy(t.fTextOffset, off, sizeof off);
    }
    int32_t anchor = NqRODom::findAttrList(e, "text-anchor", "start;middle;end", ';');
    if (anchor >= 0) t.fAnchor = anchor;
    return scalar(e, "height", &t.fHeight) && t.fHeight > 0;
}
