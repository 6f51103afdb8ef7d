// The layout engine's shared services (see layout_services.h).
#include "browser/engine/fugu/layout_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/css/css_neighbours.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/disptext.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/line_metrics.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/span_close.h"
#include "browser/engine/fugu/table.h"
#include "browser/engine/fugu/text_run.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

struct TagKind {
    const char* name;
    uint8_t kind;
};
// Sorted by name for the binary search.
const TagKind kTags[] = {
    {"a", kKindA}, {"address", kKindAddress}, {"alert", kKindHidden}, {"anchor", kKindAnchor},
    {"area", kKindArea}, {"b", 50}, {"bgm", kKindBgsound}, {"bgsound", kKindBgsound},
    {"big", 54}, {"blink", kKindBlink}, {"blockquote", kKindBlockquote}, {"body", kKindBody},
    {"br", kKindBr}, {"button", kKindButtonBox}, {"c", kKindCenter}, {"caption", kKindCaption},
    {"card", kKindBody}, {"center", kKindCenter}, {"cite", 59}, {"code", 60}, {"dd", kKindItem},
    {"dfn", 57}, {"dir", kKindUl}, {"div", kKindDiv}, {"dl", kKindDl}, {"do", kKindDo},
    {"dt", kKindDt}, {"effect", kKindHidden}, {"em", 51}, {"fieldset", kKindFieldset},
    {"font", kKindFont}, {"form", kKindForm}, {"frame", kKindFrame}, {"h", kKindHr},
    {"h1", 11}, {"h2", 12}, {"h3", 13}, {"h4", 14}, {"h5", 15}, {"h6", 16}, {"head", kKindOther},
    {"hr", kKindHr}, {"html", kKindRoot}, {"i", 52}, {"img", kKindImg}, {"input", kKindInput},
    {"item", kKindWmlItem}, {"kbd", 62}, {"label", kKindLabel}, {"language", kKindHidden},
    {"li", kKindItem}, {"marquee", kKindMarquee}, {"menu", kKindUl}, {"noframes", kKindNoframes},
    {"object", kKindObject}, {"ol", kKindOl}, {"optgroup", kKindOptgroup},
    {"option", kKindItem}, {"p", kKindP}, {"plaintext", kKindPre}, {"pre", kKindPre},
    {"progress", kKindProgress}, {"q", kKindQ}, {"samp", 61}, {"script", kKindHidden},
    {"select", kKindSelect}, {"small", 55}, {"span", kKindSpan}, {"strike", kKindStrike},
    {"strong", 56}, {"style", kKindHidden}, {"sub", kKindSub}, {"sup", kKindSup},
    {"table", kKindTable}, {"tbody", kKindTbody}, {"td", kKindTd}, {"textarea", kKindInput},
    {"tfoot", kKindTbody}, {"th", kKindTh}, {"thead", kKindTbody}, {"title", kKindTitle},
    {"tr", kKindTr}, {"tt", 63}, {"u", 53}, {"ul", kKindUl}, {"var", 58}, {"widget", kKindWidget},
    {"wml", kKindRoot}, {"zoom", kKindZoom},
};

uint8_t tag_kind(const char* name) {
    size_t lo = 0, hi = sizeof kTags / sizeof kTags[0];
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = strcasecmp(name, kTags[mid].name);
        if (!c) return kTags[mid].kind;
        if (c < 0) hi = mid;
        else lo = mid + 1;
    }
    return kKindOther;
}

uint8_t input_kind(const char* type) {
    static const TagKind kInputs[] = {
        {"button", kKindButton}, {"checkbox", kKindCheckbox}, {"file", kKindFile},
        {"hidden", kKindHiddenInput}, {"image", kKindSubmit}, {"phonenum", kKindPhonenum},
        {"radio", kKindRadio}, {"reset", kKindReset}, {"submit", kKindSubmit},
    };
    for (const TagKind& t : kInputs)
        if (!strcasecmp(type, t.name)) return t.kind;
    return kKindInput;
}

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

// The UTF-8 of a code point into out (4 bytes room): its length.
int32_t utf8(uint32_t c, char* out) {
    if (c < 0x80) { out[0] = char(c); return 1; }
    if (c < 0x800) { out[0] = char(0xC0 | (c >> 6)); out[1] = char(0x80 | (c & 0x3F)); return 2; }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12)); out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    if (c > 0x10FFFF) c = 0xFFFD;
    out[0] = char(0xF0 | (c >> 18)); out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F)); out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void measure(const char* text, int32_t n, const TextAttr* attr, int16_t* w) {
    TVDrawMeasureText(text, n, attr, w, nullptr, nullptr);
}

} // namespace

bool HandleListPush(MemList* list, uint32_t handle) {
    return MemListAppend(list, word_ptr<void>(handle));
}

uint32_t HandleListPop(MemList* list) {
    return ptr_word(MemListPop(list));
}

WBXMLDoc* LayoutDoc(const LayoutState* state) {
    return word_ptr<WBXMLDoc>(state->doc);
}

WBXMLDoc* LayoutDocHold(WBXMLDoc* doc, NqMID** holder) {
    *holder = nullptr;
    if (reinterpret_cast<uintptr_t>(doc) <= 0xFFFFFFFFu) return doc;
    NqMID* m = GlueMemAlloc(int32_t(sizeof(WBXMLDoc)), 0);
    if (!m) return nullptr;
    auto* copy = static_cast<WBXMLDoc*>(GlueMemFixPtr(m));
    *copy = *doc;
    *holder = m;
    return copy;
}

void LayoutDocRelease(NqMID* holder) {
    if (holder) GlueMemFree(holder);
}

DrawList* LayoutList(const LayoutState* state) {
    return state->drawList ? word_ptr<DrawList>(state->drawList) : nullptr;
}

void LayoutAssert(const char* expression, int32_t line) {
    NqAssertFailed(expression, "src/tovaro/src/fugu/layout", line);
}

const char* LayoutTagName(WBXMLDoc* doc, int32_t desc) {
    if (WBXMLDescKind(desc) != kWBXMLElement) return "";
    const char* name = WBXMLTagName(doc, desc);
    if (!name) return "";
    if (name[0] == 'p' && name[1] == ':') name += 2;
    return name;
}

// The element an open element's snapshot (an item of the state's ancestors) stands for.
int32_t LayoutSnapshotElement(uint32_t snapshot) {
    // A block too small to be a snapshot is not read as one.
    if (!snapshot || NqMidGetSize(mid(snapshot)) < int32_t(sizeof(LayoutSnapshot))) return -1;
    const auto* s = static_cast<const LayoutSnapshot*>(NqMidGetPtr(mid(snapshot)));
    return s ? s->node.desc : -1;
}

bool LayoutProperty(const LayoutState* state, int32_t desc, int32_t property, char* out,
                    int32_t room) {
    // A layout reads some twenty properties an element: one without attributes under a style
    // without element rules has none, known without the full look-up.
    if (!WBXMLDescHasAttributes(desc) && !CssStyleHasElementRules(state->style)) {
        if (room > 0) out[0] = 0;
        return false;
    }
    return CssGetElementPropertyText(LayoutDoc(state), desc, state->style, state->ancestors,
                                     property, out, room) != 0;
}

bool LayoutPropertyIs(const LayoutState* state, int32_t desc, int32_t property,
                      const char* value) {
    char buffer[64];
    return LayoutProperty(state, desc, property, buffer, sizeof buffer) &&
           !strcasecmp(buffer, value);
}

int16_t ReadLength(const LayoutState* state, int32_t desc, int32_t property, int16_t def,
                   int16_t reference, int32_t* isPercent, int32_t* present) {
    if (isPercent) *isPercent = 0;
    if (present) *present = 0;
    char text[64];
    if (!LayoutProperty(state, desc, property, text, sizeof text) || !strcmp(text, "1%"))
        return def;
    const char* p = text;
    while (is_space(*p)) p++;
    // A leading sign is the layout's own (negative margins and indents); the rest is a length.
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // A unit the style sheets do not know leaves the property out.
    const char* unit = p;
    while ((*unit >= '0' && *unit <= '9') || *unit == '.') unit++;
    static const char* const kUnits[] = {"", "%", "px", "pt", "pc", "in", "cm", "mm", "em", "ex"};
    bool known = false;
    for (const char* u : kUnits) known = known || !strcasecmp(unit, u);
    if (!known) return def;
    int16_t fontHeight = 12;
    DrawAttCapMetrics(&state->textAttr, nullptr, &fontHeight, nullptr);
    const DrawAttContext context{nullptr, fontHeight};
    int32_t percent = 0, valid = 1;
    int16_t r = DrawAttParseLength(p, reference, &context, kLengthPlain, &percent, def, &valid);
    if (!valid) return def;
    if (isPercent) *isPercent = percent;
    if (present) *present = 1;
    return int16_t(negative ? -r : r);
}

void LayoutClassifyNode(LayoutNode* node, WBXMLDoc* doc, uint32_t style, MemList ancestors,
                        int32_t skipDeclare) {
    int32_t d = node->desc;
    switch (WBXMLDescKind(d)) {
    case kWBXMLContent: {
        uint8_t t = WBXMLDescToken(d);
        if (t == kWBXMLEntity) {
            uint32_t code = WBXMLGetEntity(doc, d);
            node->kind = code == 160 ? kKindNbsp : code == 173 ? kKindShy : kKindText;
        } else if (t == kWBXMLOpaque || t == kWBXMLPI) {
            node->kind = kKindHidden;
        } else {
            node->kind = kKindText;
        }
        return;
    }
    case kWBXMLElement: break;
    default: node->kind = kKindNone; return;
    }
    const char* name = LayoutTagName(doc, d);
    uint8_t kind = tag_kind(name);
    LayoutState probe{};
    probe.doc = ptr_word(doc);
    probe.style = style;
    probe.ancestors = ancestors;
    char buffer[32];
    bool displayNone = false;
    if (LayoutProperty(&probe, d, kPropDisplay, buffer, sizeof buffer))
        displayNone = !strcasecmp(buffer, "none");
    if (kind == kKindInput && !strcasecmp(name, "input") &&
        LayoutProperty(&probe, d, kPropType, buffer, sizeof buffer)) {
        kind = input_kind(buffer);
        if (kind == kKindSubmit && displayNone) kind = kKindHiddenSubmit, displayNone = false;
        if (kind == kKindReset && displayNone) kind = kKindHiddenReset, displayNone = false;
        if (kind == kKindHiddenInput && LayoutPropertyIs(&probe, d, kPropDisabled, "disabled"))
            kind = kKindHidden;
    }
    if (kind == kKindDo && LayoutPropertyIs(&probe, d, kPropType, "button")) kind = kKindButtonBox;
    // An a is a link (the anchor kind) when it has an href, a named anchor otherwise.
    if (kind == kKindA && LayoutProperty(&probe, d, kPropHref, buffer, sizeof buffer)) kind = kKindAnchor;
    if (kind == kKindObject) {
        LayoutNode object{d, kind, 0, 0};
        if (LayoutObjectIsUnknownPict(&object, &probe)) kind = kKindOther;
    }
    if (displayNone) kind = kKindHidden;
    // A declared element is only a declaration (the root is laid out anyway).
    if (!skipDeclare && LayoutProperty(&probe, d, kPropDeclare, buffer, sizeof buffer)) kind = kKindHidden;
    node->kind = kind;
}

static void classify_or_none(LayoutNode* out, WBXMLDoc* doc, uint32_t style, MemList ancestors) {
    out->expanded = 0;
    out->unused = 0;
    if (!WBXMLDescIsNode(out->desc) && WBXMLDescKind(out->desc) != kWBXMLContent) {
        out->kind = kKindNone;
        return;
    }
    LayoutClassifyNode(out, doc, style, ancestors, 0);
}

bool FirstChildNode(LayoutNode* out, const LayoutNode* node, WBXMLDoc* doc) {
    if (WBXMLDescKind(node->desc) != kWBXMLElement || !WBXMLDescHasContent(node->desc)) {
        *out = LayoutNode{0, kKindNone, 0, 0};
        return false;
    }
    *out = LayoutNode{WBXMLFirstChild(doc, node->desc), kKindNone, 0, 0};
    // What classify_or_none gives a kind to: an element or content (no tag is of kind none).
    int32_t kind = WBXMLDescKind(out->desc);
    return (WBXMLDescIsNode(out->desc) || kind == kWBXMLContent) &&
           (kind == kWBXMLElement || kind == kWBXMLContent);
}

void LayoutClassifyChild(LayoutNode* out, WBXMLDoc* doc, uint32_t style, MemList ancestors) {
    classify_or_none(out, doc, style, ancestors);
}

void FirstChildElement(LayoutNode* out, const LayoutNode* node, WBXMLDoc* doc, uint32_t style,
                       MemList ancestors) {
    if (FirstChildNode(out, node, doc))
        classify_or_none(out, doc, style, ancestors);
    else
        out->kind = kKindNone;
}

uint32_t LayoutOpenChildren(LayoutState* state, const LayoutNode* element) {
    const LayoutNode node = *element; // element may lie in a block the allocation moves
    int32_t n = MemListGetCount(&state->ancestors);
    if (n > 0 &&
        LayoutSnapshotElement(ptr_word(MemListGetItem(&state->ancestors, n - 1))) == node.desc)
        return 0;
    NqMID* m = GlueMemAlloc(int32_t(sizeof(LayoutSnapshot)), 0);
    if (!m) return 0;
    auto* record = static_cast<LayoutSnapshot*>(NqMidGetPtr(m));
    memset(record, 0, sizeof *record);
    record->node = node;
    if (!HandleListPush(&state->ancestors, ptr_word(m))) {
        GlueMemRelease(m);
        return 0;
    }
    return ptr_word(m);
}

void LayoutCloseChildren(LayoutState* state, uint32_t opened) {
    if (!opened) return;
    int32_t n = MemListGetCount(&state->ancestors);
    if (n > 0 && ptr_word(MemListGetItem(&state->ancestors, n - 1)) == opened)
        HandleListPop(&state->ancestors);
    else
        LayoutAssert("the opened element is the top of the ancestors", 0);
    GlueMemRelease(mid(opened));
}

void NextSiblingElement(LayoutNode* out, const LayoutNode* node, WBXMLDoc* doc, uint32_t style,
                        MemList ancestors) {
    out->desc = WBXMLNextSibling(doc, node->desc);
    classify_or_none(out, doc, style, ancestors);
}

void NextSiblingAfterEnd(LayoutNode* out, const LayoutNode* element, int32_t end, WBXMLDoc* doc,
                         uint32_t style, MemList ancestors) {
    uint32_t offset = WBXMLDescOffset(end) + 1;
    if (WBXMLDescKind(end) != kWBXMLEnd || offset >= doc->length || doc->deck[offset] == kWBXMLSwitchPage ||
        WBXMLDescOffset(end) >= doc->length || doc->deck[WBXMLDescOffset(end)] != kWBXMLTokEnd) {
        NextSiblingElement(out, element, doc, style, ancestors);
        return;
    }
    out->desc = WBXMLMakeDesc(doc, offset, WBXMLDescTagSlot(end), WBXMLDescAttrSlot(end), kWBXMLElement);
    classify_or_none(out, doc, style, ancestors);
}

void DrawAttrInit(uint32_t kind, uint8_t fontClass, TextAttr* attr) {
    memset(attr, 0, sizeof *attr);
    attr->font = fontClass & kAttrSizeMask;
    attr->color = 0x000000;
    attr->background = 0xFFFFFFFF;
    attr->linkColor = 0x0000FF;
    if (kind == kKindInput || kind == kKindSelect) attr->font = 7;
    // An input's text, and the text inside image-like boxes (alt texts, button labels).
    if (kind == kKindInput) attr->flags = kStyleInput;
    if (kind == kKindButton || kind == kKindReset || kind == kKindSubmit || kind == kKindButtonBox)
        attr->flags = kStyleBoxText;
}

int16_t DrawAttrLineHeight(const TextAttr* attr, int32_t) {
    int16_t ascent, descent;
    TVDrawMeasureText("W", 1, attr, nullptr, &ascent, &descent);
    return int16_t(ascent + descent + 2);
}

int16_t DrawAttrSpaceWidth(const TextAttr* attr) {
    int16_t w;
    measure(" ", 1, attr, &w);
    return w;
}

void FontSampleSize(const TextAttr* attr, int16_t* width, int16_t* ascent, int16_t* descent) {
    TVDrawMeasureText("W", 1, attr, width, ascent, descent);
}

int16_t FontClassMargin(uint8_t fontClass) {
    return fontClass == 0 ? 0 : fontClass == 7 ? 3 : 2;
}

void LayoutStateInit(LayoutState* state, uint16_t width, uint8_t fontClass) {
    memset(state, 0, sizeof *state);
    state->lineStart = 49;
    state->rightEdge = width;
    state->flagsC |= kFlagsCStart;
    state->elementItem = -1;
    state->itemChar = '1';
    state->itemCounter = 1;
    DrawAttrInit(kKindText, fontClass, &state->textAttr);
    state->lineHeight = DrawAttrLineHeight(&state->textAttr, 0);
    LineInfoReset(state, state->lineHeight);
}

namespace {

// The family of the font table (DrawAttFontFamily) into the font word; none leaves it.
void set_family(TextAttr* a, const FontFamily* family) {
    int32_t count = 0;
    const FontFamily* table = TVDrawGetDefaultFont(&count);
    if (!family || !table || family < table || family >= table + count || family - table > 7) return;
    const uint32_t entry = uint32_t(family - table);
    a->font = (a->font & ~(kAttrFamilyMask | kAttrMono)) | (entry << kAttrFamilyShift);
    if (entry == 1) a->font |= kAttrMono; // the fixed-pitch font
}

const char* family_name(const TextAttr* a) {
    int32_t count = 0;
    const FontFamily* table = TVDrawGetDefaultFont(&count);
    if (!table || count <= 0) return nullptr;
    int32_t entry = int32_t((a->font & kAttrFamilyMask) >> kAttrFamilyShift);
    if (!entry && (a->font & kAttrMono) && count > 1) entry = 1;
    return table[entry < count ? entry : 0].name;
}

// A size in pixels as the step about the family's base size (within the step field's range).
void set_size(TextAttr* a, const char* family, int16_t size) {
    int32_t step = family ? size - FontFamilySize(family, 0) : 0;
    step = step < -kAttrStepMax ? -kAttrStepMax : step > kAttrStepMax ? kAttrStepMax : step;
    a->font = (a->font & ~(kAttrSizeMask | kAttrStepMask)) |
              (uint32_t(step + kAttrStepZero) << kAttrStepShift);
}

// A font element: its face's family and its size (1 to 7 about the family's base size 3, or +n
// and -n from the size it is in); its colour is read as every element's.
void font_element(LayoutState* state, const LayoutNode* node, TextAttr* a) {
    char v[128];
    if (LayoutProperty(state, node->desc, kPropFace, v, sizeof v)) set_family(a, DrawAttFontFamily(v));
    if (LayoutProperty(state, node->desc, kPropSize, v, sizeof v)) {
        const char* family = family_name(a);
        const int16_t now = TVDrawTextSize(a);
        DrawAttContext context{family, now};
        int32_t valid = 0;
        int16_t size = DrawAttParseLength(v, 0, &context, kLengthFontElement, nullptr, now, &valid);
        if (size != now) set_size(a, family, size);
    }
}

// "font-size": keywords about the family's base size, smaller and larger, lengths and
// percentages of the size the parent gives (em and % included); it replaces the kind's size.
void font_size(TextAttr* a, const char* value, int16_t parentSize) {
    const char* family = family_name(a);
    DrawAttContext context{family, parentSize};
    int32_t valid = 1;
    const int16_t size =
        DrawAttParseLength(value, parentSize, &context, kLengthFontSize, nullptr, parentSize, &valid);
    if (size > 0) set_size(a, family, size);
}

} // namespace

void LayoutElementTextAttr(LayoutState* state, const LayoutNode* node, const TextAttr* parent) {
    TextAttr* a = &state->textAttr;
    uint8_t k = node->kind;
    // The size the element is in (its parent's), the base of its relative font sizes.
    const int16_t parentSize = TVDrawTextSize(parent ? parent : a);
    if (k >= kKindH1 && k <= kKindH6) {
        // A heading is bold only: the inherited italic, underline and strike-through go.
        static const uint8_t kClass[6] = {4, 3, 3, 2, 2, 2};
        a->font = (a->font & ~(kAttrSizeMask | kAttrStepMask | kAttrItalic | kAttrUnderline)) |
                  kClass[k - kKindH1] | kAttrBold;
        a->flags &= ~kStyleLineThrough;
    }
    if (k == kKindBody) LayoutBodyColours(state, node);
    switch (k) {
    case 50: case 56: a->font |= kAttrBold; break;                      // b, strong
    case 51: case 52: case 57: case 58: case 59: a->font |= kAttrItalic; break;
    case 53: a->font |= kAttrUnderline; break;                          // u
    case 54: a->font = (a->font & ~(kAttrSizeMask | kAttrStepMask)) | 3; break; // big
    case 55: case kKindSub: case kKindSup: a->font = (a->font & ~(kAttrSizeMask | kAttrStepMask)) | 5; break;
    case kKindFont: font_element(state, node, a); break;
    case 60: case 61: case 62: case 63: case kKindPre: a->font |= kAttrMono; break;
    case kKindAnchor: a->font |= kAttrUnderline; break;
    case kKindBlink: a->flags |= kStyleBlink; break;
    default: break;
    }
    char v[64];
    if (LayoutProperty(state, node->desc, kCssFontFamily, v, sizeof v)) set_family(a, DrawAttFontFamily(v));
    if (LayoutProperty(state, node->desc, kCssFontSize, v, sizeof v)) font_size(a, v, parentSize);
    bool link = k == kKindAnchor || k == kKindArea || k == kKindFrame;
    if (link) {
        // Links: blue, or red once visited (the page itself counts), then color, then the
        // colour of the link state.
        char href[256];
        bool visited = false;
        if (LayoutProperty(state, node->desc, kPropHref, href, sizeof href)) {
            if (char* hash = strchr(href, '#')) *hash = 0;
            const char* base = LayoutBaseUrl();
            char resolved[kUrlMax];
            const char* url = href;
            if (*href && base && *base && UrlIsRelative(href) && UrlResolve(resolved, base, href) > 0)
                url = resolved;
            char here[kUrlMax];
            snprintf(here, sizeof here, "%s", base ? base : "");
            if (char* hash = strchr(here, '#')) *hash = 0;
            visited = !strcmp(url, here) || (!*href && *here);
        }
        uint32_t colour = visited ? 0xFF0000 : 0x0000FF;
        // The body's link and vlink colours come first.
        const int32_t entry = visited ? 1 : 0;
        if (state->linkColours[entry] & kLinkColourGiven) colour = state->linkColours[entry] & ~kLinkColourGiven;
        if (LayoutProperty(state, node->desc, kPropColor, v, sizeof v)) colour = LayoutParseColor(v, colour);
        if (LayoutProperty(state, node->desc, visited ? kCssVlinkColor : kCssLinkColor, v, sizeof v))
            colour = LayoutParseColor(v, colour);
        a->linkColor = colour;
        a->color = colour;
    } else if (k != kKindTitle && LayoutProperty(state, node->desc, kPropColor, v, sizeof v)) {
        a->color = LayoutParseColor(v, a->color);
    }
    if (LayoutProperty(state, node->desc, kPropFontWeight, v, sizeof v)) DrawAttFontWeight(v, a);
    if (LayoutProperty(state, node->desc, kCssFontStyle, v, sizeof v)) DrawAttFontStyle(v, a);
    if (parent) {
        // What the element leaves unset comes from its parent.
        if (!LayoutProperty(state, node->desc, kCssFontStyle, v, sizeof v)) a->font |= parent->font & kAttrItalic;
        if (!LayoutProperty(state, node->desc, kPropFontWeight, v, sizeof v)) a->font |= parent->font & kAttrBold;
        if (!LayoutProperty(state, node->desc, kCssFontSize, v, sizeof v))
            a->font = (a->font & ~(kAttrSizeMask | kAttrStepMask)) | (parent->font & (kAttrSizeMask | kAttrStepMask));
    }
    if (LayoutProperty(state, node->desc, kCssTextDecoration, v, sizeof v)) DrawAttTextDecoration(v, a, nullptr);
}

void LayoutWhiteSpace(LayoutState* state, const LayoutNode* node) {
    char v[32];
    bool pre = node->kind == kKindPre;
    if (LayoutProperty(state, node->desc, kPropWhiteSpace, v, sizeof v)) {
        if (!strcasecmp(v, "nowrap")) state->noWrap = 1;
        else if (!strcasecmp(v, "pre")) pre = true;
        else if (!strcasecmp(v, "normal")) state->noWrap = 0;
    }
    if (pre) {
        state->preformatted = 1;
        state->textAttr.font |= kAttrKeepSpace;
    }
}

int32_t LayoutIsMarquee(const LayoutState* state, const LayoutNode* node) {
    return node->kind == kKindMarquee ||
           LayoutPropertyIs(state, node->desc, kPropDisplay, "-wap-marquee");
}

void LayoutReadDirection(LayoutState* state, const LayoutNode* node) {
    char v[16];
    if (!LayoutProperty(state, node->desc, kPropDir, v, sizeof v)) return;
    uint8_t d = !strcasecmp(v, "ltr") ? 1 : !strcasecmp(v, "rtl") ? 2 : 0;
    if (!d) return;
    if (node->kind == kKindSpan) state->spanDirection = d;
    else state->direction = d;
}

void LineInfoReset(LayoutState* state, int16_t lineHeight) {
    memset(state->lineInfo, 0, sizeof state->lineInfo);
    state->lineInfo[0] = lineHeight;
    DrawList* list = LayoutList(state);
    state->lineInfo[1] = int16_t(list ? list->count : 0);
}

// Centred and right-aligned lines: the boxes that started on the line and end on it move
// right by the room left (half of it when centred); a run's line on it moves with it (a run that
// began on an earlier line included), a span its points on the line, the current link's piece
// of the line its highlight.
static void align_line(DrawList* list, LayoutState* state) {
    if (!list || (state->textAlign != 1 && state->textAlign != 2) || state->noWrap) return;
    // The room is what the floats beside the line leave (the line's width counts without them).
    int16_t lf = 0, rf = 0, bottom = 0;
    DrawListFloatRoom(list, state, state->curY, &lf, &rf, &bottom);
    int32_t room = int32_t(state->rightEdge) - state->leftEdge - state->lineWidth - lf - rf;
    if (room <= 0) return;
    const int16_t shift = int16_t(state->textAlign == 1 ? room / 2 : room);
    const int16_t y = state->curY;
    const int32_t first = state->lineInfo[1] > 0 ? state->lineInfo[1] : 0;
    // Before the line's first item: the run whose text went on to this line, and the spans
    // that ended on this line.
    int32_t from = first;
    const int32_t goingOn = state->lineInfo[kLineRunGoingOn] - 1;
    if (goingOn >= 0 && goingOn < from) from = goingOn;
    if (state->lineInfo[kLineFirstSpanEnded] > 0 && state->lineInfo[kLineFirstSpanEnded] - 1 < from)
        from = state->lineInfo[kLineFirstSpanEnded] - 1;
    for (int32_t i = from; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (!d) {
        } else if (d->type == kKindSpan) {
            SpanShiftX(d, y, shift); // its points on this line
        } else if (d->type == kKindText &&
                   (i >= first || (i == goingOn && d->y < y && d->x >= state->leftEdge)) &&
                   TextRunShiftLineX(d, y, shift)) {
            // (A run before the line's first item shifts only when it began on a line above and
            // stands within this line's edges: a cell's measuring may leave the slot behind.)
        } else if (i >= first && d->y == y && d->type != kKindItem && d->placement != 3 &&
                   d->placement != 4 && (d->lineCount <= 1 || d->type == kKindHighlight)) {
            // (Floats keep their side.)
            d->x = int16_t(d->x + shift);
        }
        DrawListUnlockItem(list, i);
    }
    if (state->linkPieces && state->linkTop == y) {
        state->linkLeft = int16_t(state->linkLeft + shift);
        state->linkRight = int16_t(state->linkRight + shift);
    }
}

void LineBreak(DrawList* list, LayoutState* state, int16_t targetY, int32_t always, int32_t,
               int32_t addGap, int32_t) {
    DrawList* open = list ? list : LayoutList(state);
    if (state->lineWidth > 0) align_line(open, state);
    // The line's drawables go to their vertical places; a line that needs more room than its
    // tallest box (text below a picture's baseline) grows.
    const int16_t closed = LineCloseLine(open, state);
    if (closed > state->lineInfo[0]) state->lineInfo[0] = closed;
    int16_t h = state->lineInfo[0];
    if (state->linkPieces) LineCloseGroup(list ? list : LayoutList(state), state, state->curY + h);
    bool content = state->lineWidth > 0 || state->lineInfo[2] > 0;
    bool ended = false;
    int32_t y = state->curY;
    if (targetY && targetY >= state->curY) {
        y = targetY > y + h ? targetY : y + h;
        ended = true;
    } else if ((content || always) && h >= 1) {
        y += h;
        ended = true;
    }
    // Inline boxes opened on this line have their first row end here (or begin on the next).
    const int32_t bottom = y;
    if (ended && addGap) y += kParagraphGap;
    if (ended && open)
        SpanLineEnded(open, state->curY, int16_t(bottom > 32767 ? 32767 : bottom),
                      int16_t(state->leftEdge + state->lineWidth), int16_t(y > 32767 ? 32767 : y));
    if (y > 32767 || y < 0) y = kMaxPageHeight; // a line past the 16-bit range
    state->curY = int16_t(y);
    state->lineWidth = 0;
    state->wrapCount = 0;
    LineInfoReset(state, state->lineHeight);
}

void LayoutPlaceOnLine(Drawable* box, LayoutState* state, int16_t width, int16_t height) {
    if (box) {
        box->valign = uint8_t(state->verticalAlign);
        box->x = int16_t(state->leftEdge + state->lineWidth);
        box->y = state->curY;
        box->width = width;
        box->height = height;
    }
    if (height > state->lineInfo[0]) state->lineInfo[0] = height;
    state->lineInfo[2]++;
    int32_t w = state->lineWidth + width;
    state->lineWidth = uint16_t(w > 65535 ? 65535 : w);
}

void LayoutWrapIfNeeded(Drawable*, LayoutState* state, int16_t width, int16_t limit) {
    if (state->noWrap || !state->lineWidth) return;
    if (state->leftEdge + state->lineWidth + width > limit)
        LineBreak(LayoutList(state), state, 0, 0, 0, 0, 0);
}

namespace {

// The bytes of a content node's text (n of them, in the document, in small or in a buffer of
// the layout's), or null for a node that is not content.
const char* node_text(const LayoutNode* node, WBXMLDoc* doc, char (&small)[8], int32_t* n) {
    int32_t d = node->desc;
    *n = 0;
    if (WBXMLDescKind(d) != kWBXMLContent) return nullptr;
    uint8_t t = WBXMLDescToken(d);
    const char* text = "";
    static char value[4096];
    if (node->kind == kKindNbsp) {
        text = kNoBreakSpace;
        *n = int32_t(strlen(kNoBreakSpace));
    } else if (t == kWBXMLStrI || t == kWBXMLStrT) {
        uint16_t len = 0;
        const char* s = WBXMLGetString(doc, d, &len);
        if (s) text = s, *n = int32_t(strlen(s));
    } else if (t == kWBXMLEntity) {
        *n = utf8(WBXMLGetEntity(doc, d), small);
        text = small;
    } else if (WBXMLIsExtensionToken(t)) {
        int32_t got = WBXMLExpandVariable(doc, d, value, sizeof value);
        *n = got > 0 ? int32_t(strlen(value)) : 0;
        text = value;
    }
    return text;
}

} // namespace

uint32_t LayoutNodeText(const LayoutNode* node, WBXMLDoc* doc, int32_t) {
    char small[8];
    int32_t n;
    const char* text = node_text(node, doc, small, &n);
    if (!text) return 0;
    NqMID* m = GlueMemAlloc(n + 1, 0);
    if (!m) return 0;
    char* p = static_cast<char*>(NqMidGetPtr(m));
    if (n) memcpy(p, text, size_t(n));
    p[n] = 0;
    return ptr_word(m);
}

// Read in place: a copy of the text only to look at it would cost a block per text node.
int32_t LayoutTextIsBlank(const LayoutNode* node, WBXMLDoc* doc) {
    if (node->kind != kKindText) return 0;
    char small[8];
    int32_t n;
    const char* p = node_text(node, doc, small, &n);
    if (!p) return 1;
    for (int32_t i = 0; i < n && p[i]; i++)
        if (!is_space(p[i])) return 0;
    return 1;
}

int32_t TitleLine(DrawList* list, LayoutState* state, const char* text) {
    LayoutState keep = *state;
    if (LayoutSettingOn("browser:disable.wraptitle")) state->noWrap = 1;
    state->leftEdge = uint16_t(state->leftEdge + kTitleOffset);
    state->textAttr.font |= kAttrBold;
    state->textAttr.color = kTitleColor;
    int32_t at = TextRunAdd(list, state, text ? text : "", 0);
    state->leftEdge = keep.leftEdge;
    state->noWrap = keep.noWrap;
    state->textAttr = keep.textAttr;
    return at;
}

int32_t LayoutExtendTextRun(LayoutNode* node, DrawList* list, LayoutState* state,
                            const char* text) {
    if (!list) return 0;
    // The last run, behind the highlights of its link's lines.
    int32_t at = list->count - 1;
    for (; at >= 0 && state->linkElement; at--) {
        Drawable* h = DrawListLockItem(list, at);
        bool mark = h && h->type == kKindHighlight && h->linkElement == state->linkElement;
        DrawListUnlockItem(list, at);
        if (!mark) break;
    }
    Drawable* d = DrawListLockItem(list, at);
    if (!d || d->type != kKindText || memcmp(&d->attr, &state->textAttr, sizeof(TextAttr)) != 0 ||
        d->linkElement != state->linkElement)
        return 0;
    uint32_t own = 0;
    if (!text) {
        own = LayoutNodeText(node, LayoutDoc(state), 0);
        if (!own) return 0;
        text = static_cast<const char*>(GlueMemLock(mid(own))); // still while the run grows
    }
    int32_t n = int32_t(strlen(text));
    int32_t old = d->text ? int32_t(strlen(static_cast<const char*>(NqMidGetPtr(mid(d->text)))))
                          : 0;
    if (old + n < 32000 && d->text && GlueMemResize(mid(d->text), old + n + 1, 0) == 0) {
        char* p = static_cast<char*>(NqMidGetPtr(mid(d->text)));
        memcpy(p + old, text, size_t(n) + 1);
    }
    TextRunLayout(d, state, text, n);
    if (own) {
        GlueMemUnlock(mid(own));
        GlueMemRelease(mid(own));
    }
    return 1;
}

void LayoutReleasePending(LayoutAccessKeys* keys) {
    for (uint32_t& n : keys->name) {
        if (n) GlueMemRelease(mid(n));
        n = 0;
    }
}

void RestoreLayoutState(LayoutState* state, const LayoutState* saved) {
    if (state->listMID != saved->listMID) {
        LayoutAssert("currGlobals->listMID == prevGlobals->listMID", 0);
        if (state->listMID) GlueMemRelease(mid(state->listMID));
    }
    if (state->listImage != saved->listImage) {
        LayoutAssert("currGlobals->listImage == prevGlobals->listImage", 0);
        if (state->listImage) GlueMemRelease(mid(state->listImage));
    }
    LayoutAccessKeys keys = state->accessKeys;
    uint8_t focusFirst = state->flagsC & kFlagsCFocusFirst;
    MemList ancestors = state->ancestors;
    *state = *saved;
    state->ancestors = ancestors;
    state->flagsC = uint8_t((state->flagsC & ~kFlagsCFocusFirst) | focusFirst);
    AccessKeysMerge(&state->accessKeys, &keys); // the keys found inside the element stay
}

uint32_t LayoutParseColor(const char* text, uint32_t def) {
    uint32_t c = def;
    DrawAttColorOrDefault(text, def, &c);
    return c;
}
