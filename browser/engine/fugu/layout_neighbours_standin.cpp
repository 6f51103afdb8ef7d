// The layout engine's neighbours in their least form until they land: style lookups read the
// element's "style" attribute and then its attribute of the property's name (no style sheets);
// the engine budget counts tracked handles; text is measured in a fixed-pitch model of the
// handset's font (half the pixel size a character); the glue's notices are recorded for the
// tests. Progressive rendering lays the page out in one region; no table is laid out as a grid.
// Waits for the browser engine core, the WML interface manager, WMLScript and engine glue.
#include "browser/engine/fugu/layout_neighbours.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/layout.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

struct Property {
    int32_t number;
    const char* css;  // in the style attribute, or null
    const char* attr; // the attribute, or null
};
const Property kProperties[] = {
    {kPropClear, "clear", "clear"}, {kPropHeight, "height", "height"},
    {kPropWidth, "width", "width"}, {kPropTextAlign, "text-align", nullptr},
    {kPropVerticalAlign, "vertical-align", "valign"}, {kPropWhiteSpace, "white-space", nullptr},
    {kPropAccessKey, "-wap-accesskey", nullptr}, {kPropInputRequired, "-wap-input-required", nullptr},
    {kPropInputFormat, "-wap-input-format", nullptr}, {kPropInputMode, "-qel-input-mode", nullptr},
    {kPropTextIndent, "text-indent", nullptr}, {kPropLineHeight, "line-height", nullptr},
    {kPropListStyleType, "list-style-type", "type"}, {kPropDisplay, "display", nullptr},
    {kPropListStylePosition, "list-style-position", nullptr}, {kPropStart, nullptr, "start"},
    {kPropFontWeight, "font-weight", nullptr}, {kPropMarginTop, "margin-top", nullptr},
    {kPropMarginBottom, "margin-bottom", nullptr}, {kPropMarginLeft, "margin-left", nullptr},
    {kPropMarginRight, "margin-right", nullptr}, {kPropPaddingTop, "padding-top", nullptr},
    {kPropPaddingBottom, "padding-bottom", nullptr}, {kPropPaddingLeft, "padding-left", nullptr},
    {kPropPaddingRight, "padding-right", nullptr}, {kPropAlign, nullptr, "align"},
    {kPropValue, nullptr, "value"}, {kPropName, nullptr, "name"},
    {kPropChecked, nullptr, "checked"}, {kPropSelected, nullptr, "selected"},
    {kPropMultiple, nullptr, "multiple"}, {kPropBackgroundColor, "background-color", nullptr},
    {kPropMode, nullptr, "mode"}, {kPropLoop, nullptr, "loop"}, {kPropDir, "direction", "dir"},
    {kPropAlt, nullptr, "alt"}, {kPropHref, nullptr, "href"}, {kPropFormat, nullptr, "format"},
    {kPropId, nullptr, "id"}, {kPropSize, nullptr, "size"}, {kPropReadonly, nullptr, "readonly"},
    {kPropDisabled, nullptr, "disabled"}, {kPropMaxlength, nullptr, "maxlength"},
    {kPropTitle, nullptr, "title"}, {kPropType, nullptr, "type"},
    {kPropEmptyok, nullptr, "emptyok"}, {kPropRows, nullptr, "rows"},
    {kPropCols, nullptr, "cols"}, {kPropSrc, nullptr, "src"}, {kPropIstyle, nullptr, "istyle"},
    {kPropWwwInput, "klvn-www-input", nullptr}, {kPropBegin, nullptr, "begin"},
    {kPropEnd, nullptr, "end"}, {kPropDur, nullptr, "dur"}, {kPropNavKey, "-klvn-navkey", nullptr},
};

uint32_t text_handle(const char* text, size_t n) {
    NqMID* m = GlueMemNewFromBytes(text, int32_t(n + 1));
    if (!m) return 0;
    static_cast<char*>(NqMidGetPtr(m))[n] = 0;
    return ptr_word(m);
}

// The value of `name` in a "name: value; ..." declaration list.
bool css_value(const char* decls, const char* name, const char** value, size_t* n) {
    size_t len = strlen(name);
    const char* p = decls;
    while (*p) {
        while (*p == ' ' || *p == ';' || *p == '\t' || *p == '\n') p++;
        const char* colon = strchr(p, ':');
        if (!colon) return false;
        const char* e = colon;
        while (e > p && (e[-1] == ' ' || e[-1] == '\t')) e--;
        const char* v = colon + 1;
        while (*v == ' ' || *v == '\t') v++;
        const char* end = strchr(v, ';');
        if (!end) end = v + strlen(v);
        const char* ve = end;
        while (ve > v && (ve[-1] == ' ' || ve[-1] == '\t' || ve[-1] == '\n')) ve--;
        if (size_t(e - p) == len && !strncasecmp(p, name, len)) {
            *value = v;
            *n = size_t(ve - v);
            return true;
        }
        p = *end ? end + 1 : end;
    }
    return false;
}

int32_t g_budget = -1;
int32_t g_tracked = 0;
int32_t g_stop_reports = 0;
int32_t g_style_releases = 0;
int32_t g_presentation = 0;
int32_t g_interrupt = 0;
char g_title[256];

} // namespace

uint32_t CssGetElementProperty(WBXMLDoc* doc, int32_t node, uint32_t, MemList, int32_t property) {
    if (!doc || WBXMLDescKind(node) != kWBXMLElement) return 0;
    const Property* prop = nullptr;
    for (const Property& p : kProperties)
        if (p.number == property) prop = &p;
    if (!prop) return 0;
    static char buffer[2048];
    if (prop->css) {
        WBXMLDesc style = WBXMLFindAttribute(doc, node, "style");
        if (style && WBXMLGetAttributeValue(doc, style, buffer, sizeof buffer) > 0) {
            const char* v;
            size_t n;
            if (css_value(buffer, prop->css, &v, &n)) return text_handle(v, n);
        }
    }
    if (prop->attr) {
        WBXMLDesc a = WBXMLFindAttribute(doc, node, prop->attr);
        if (a && WBXMLGetAttributeValue(doc, a, buffer, sizeof buffer) >= 0)
            return text_handle(buffer, strlen(buffer));
    }
    return 0;
}

uint32_t CssDocumentStyle(WBXMLDoc*, int32_t, uint32_t styleSheet, int32_t) {
    return styleSheet;
}

void CssStyleRelease(uint32_t style) {
    if (!style) return;
    g_style_releases++;
    GlueMemRelease(word_ptr<NqMID>(style));
}

uint32_t UIMemTrack(uint32_t handle) {
    if (!handle) return 0;
    g_tracked++;
    if (g_budget > 0) g_budget--;
    return handle;
}

void UIMemRelease(uint32_t handle) {
    if (!handle) return;
    g_tracked--;
    GlueMemRelease(word_ptr<NqMID>(handle));
}

int32_t UIMemIsLow() {
    return g_budget == 0;
}

uint32_t UIMemCopy(uint32_t handle) {
    if (!handle) return 0;
    NqMID* m = word_ptr<NqMID>(handle);
    NqMID* c = GlueMemNewFromBytes(NqMidGetPtr(m), NqMidGetSize(m));
    return c ? ptr_word(c) : 0;
}

// The pixel size of a font size class.
static int16_t class_pixels(uint32_t font) {
    static const int16_t kPixels[16] = {10, 10, 12, 14, 16, 10, 12, 12,
                                        12, 12, 12, 12, 12, 12, 12, 12};
    return kPixels[font & kAttrSizeMask];
}

void TVDrawMeasureText(const char* text, int32_t length, const TextAttr* attr, int16_t* width,
                       int16_t* ascent, int16_t* descent) {
    int16_t px = class_pixels(attr ? attr->font : 7);
    int32_t chars = 0;
    for (int32_t i = 0; i < length && text; i++)
        if ((uint8_t(text[i]) & 0xC0) != 0x80) chars++;
    int32_t advance = px / 2 + ((attr && (attr->font & kAttrBold)) ? 1 : 0);
    int32_t w = chars * advance;
    if (width) *width = int16_t(w > 32767 ? 32767 : w);
    if (ascent) *ascent = int16_t(px - px / 4);
    if (descent) *descent = int16_t(px / 4);
}

void TVDrawGetViewSize(int16_t* width, int16_t* height) {
    if (width) *width = 176;
    if (height) *height = 208;
}

uint32_t TVDrawCreateImage(const TextAttr* attr, int32_t size, int32_t rows, int16_t* width,
                           int16_t* height) {
    int16_t px = class_pixels(attr ? attr->font : 7);
    if (size <= 0) size = 10;
    if (size > 60) size = 60;
    if (rows <= 0) rows = 1;
    if (rows > 20) rows = 20;
    *width = int16_t(size * (px / 2) + 6);
    *height = int16_t(rows * (px + 2) + 4);
    return 1;
}

void TVApplyTitleSetting(const char* title) {
    snprintf(g_title, sizeof g_title, "%s", title ? title : "");
}

void TVNotifyCardLayout(int32_t) {}
void TVSetNavigationKeys(int32_t, int32_t) {}
void UICardLayoutBegin() {}
void UICardLayoutEnd() {}
void UICardLayoutDone(DrawList*, uint32_t) {}

void UICardSetPresentation(int32_t code) {
    g_presentation = code;
}

int32_t UIInterruptPending() {
    return g_interrupt;
}

void SoftKeysFromDocument(WBXMLDoc*, uint32_t, int32_t count, uint32_t* table, int32_t) {
    for (int32_t i = 0; i < count && i < kSoftKeyEntries; i++) table[i] = 0;
}

void SoftKeysBindElement(LayoutNode*, LayoutState*, uint32_t*, uint32_t) {}

int32_t BrowserMarqueeLimit() {
    return 10;
}

int32_t BrowserHandleCommandKey(int32_t) {
    return 0;
}

void ProgressiveBegin(DrawList*, LayoutState*, LayoutNode*) {}

int32_t ProgressiveLayout(DrawList* list, LayoutState* state, LayoutNode* node) {
    return LayoutElementContent(node, list, state, nullptr, nullptr, 0, nullptr);
}

int32_t ProgressiveCheckBreak(DrawList*, LayoutState*, LayoutNode*) {
    return 0;
}

void ProgressiveStop(DrawList* list, uint32_t, int32_t report) {
    if (!list || !report || list->stopReported) return;
    list->stopReported = 1;
    g_stop_reports++;
    if (browser_globals_ptr) BrowserPostEventEx(115, 8965, 1);
}

int16_t LayoutTable(LayoutNode*, DrawList*, LayoutState*, int32_t) {
    return -1;
}

void LayoutResolveAccessKeys(DrawList*, LayoutState*) {}

void layout_standin_set_budget(int32_t blocks) {
    g_budget = blocks;
}
int32_t layout_standin_tracked() {
    return g_tracked;
}
int32_t layout_standin_stop_reports() {
    return g_stop_reports;
}
int32_t layout_standin_style_releases() {
    return g_style_releases;
}
const char* layout_standin_title() {
    return g_title;
}
int32_t layout_standin_presentation() {
    return g_presentation;
}
void layout_standin_set_interrupt(int32_t pending) {
    g_interrupt = pending;
}
void layout_standin_reset() {
    g_budget = -1;
    g_stop_reports = 0;
    g_style_releases = 0;
    g_presentation = 0;
    g_interrupt = 0;
    g_title[0] = 0;
}
