// The layout engine's neighbours in their least form until they land: tracked handles count
// against a test's budget, whose end the engine budget's low test reports; the glue's notices
// are recorded for the tests; the UI manager's timer, repaints and item actions are recorded for them.
// Waits for the browser engine core, the WML interface manager, WMLScript and engine glue.
#include "browser/engine/fugu/layout_neighbours.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

uint32_t text_handle(const char* text, size_t n) {
    NqMID* m = GlueMemNewFromBytes(text, int32_t(n + 1));
    if (!m) return 0;
    static_cast<char*>(NqMidGetPtr(m))[n] = 0;
    return ptr_word(m);
}

void reset_pictures();
int32_t g_budget = -1;
int32_t g_tracked = 0;
int32_t g_timer = 0;
int32_t g_repaints = 0;
int32_t g_action_index = -2;
int32_t g_action = 0;
int32_t g_presentation = 0;
int32_t g_interrupt = 0;
char g_title[256];

} // namespace

// The budget a test sets runs out through the engine budget's extra usage (low at once).
static void apply_budget() {
    UIMemSetExtraUsage(g_budget == 0 ? 0x40000000u : 0);
    if (g_budget != 0) UIMemClearLow();
}

uint32_t UIMemTrack(uint32_t handle) {
    if (!handle) return 0;
    g_tracked++;
    if (g_budget > 0 && --g_budget == 0) apply_budget();
    return handle;
}

void UIMemRelease(uint32_t handle) {
    if (!handle) return;
    g_tracked--;
    GlueMemRelease(word_ptr<NqMID>(handle));
}

uint32_t UIMemCopy(uint32_t handle) {
    if (!handle) return 0;
    NqMID* m = word_ptr<NqMID>(handle);
    NqMID* c = GlueMemNewFromBytes(NqMidGetPtr(m), NqMidGetSize(m));
    return c ? ptr_word(c) : 0;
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

int32_t BrowserMarqueeLimit() {
    return 10;
}

int32_t BrowserHandleCommandKey(int32_t) {
    return 0;
}

int32_t UITimerPending() {
    return g_timer;
}

void UIRequestRepaint() {
    g_repaints++;
}

void UIItemAction(DrawList*, int32_t index, int32_t action) {
    g_action_index = index;
    g_action = action;
}

void layout_standin_set_budget(int32_t blocks) {
    g_budget = blocks;
    apply_budget();
}
int32_t layout_standin_tracked() {
    return g_tracked;
}
void layout_standin_set_timer(int32_t pending) {
    g_timer = pending;
}
int32_t layout_standin_repaints() {
    return g_repaints;
}
int32_t layout_standin_action(int32_t* action) {
    if (action) *action = g_action;
    return g_action_index;
}
int32_t layout_standin_style_releases() {
    return css_style_release_count();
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
    g_timer = 0;
    g_repaints = 0;
    g_action_index = -2;
    g_action = 0;
    apply_budget();
    css_style_release_count_reset();
    g_presentation = 0;
    g_interrupt = 0;
    g_title[0] = 0;
    reset_pictures();
}

// --- pictures, objects and plug-ins -------------------------------------------------------------
// Pictures are loaded by show control and decoded by the image glue. Built-in icons are a small
// table of named pictures (BMP of their sizes). Object records are the
// plug-in host's (their data is fetched by fugu/uiobject_load.cpp).

namespace {

char g_base[1024];

struct Icon {
    const char* name;
    int16_t width, height;
};
const Icon kIcons[] = {{"star", 12, 12}, {"smiley", 15, 15}, {"folder", 16, 14},
                       {"phone", 10, 16}, {"envelope", 16, 11}};

uint32_t url_text(WBXMLDoc* doc, const char* base, int32_t element, const char* attr,
                  const char* against) {
    char value[1024];
    WBXMLDesc a = WBXMLFindAttribute(doc, element, attr);
    if (!a || WBXMLGetAttributeValue(doc, a, value, sizeof value) < 0 || !value[0]) return 0;
    char resolved[2048];
    const char* from = against && *against ? against : base;
    if (!from || !*from || !UrlIsRelative(value) || UrlResolve(resolved, from, value) <= 0)
        snprintf(resolved, sizeof resolved, "%s", value);
    return text_handle(resolved, strlen(resolved));
}

uint32_t attribute_text(WBXMLDoc* doc, int32_t element, const char* name) {
    char value[1024];
    WBXMLDesc a = doc ? WBXMLFindAttribute(doc, element, name) : 0;
    if (!a || WBXMLGetAttributeValue(doc, a, value, sizeof value) < 0) return 0;
    return text_handle(value, strlen(value));
}

} // namespace

int32_t LayoutSettingOn(const char* key) {
    return BrowserConfigGetBool(key);
}

const char* LayoutBaseUrl() {
    return g_base;
}

uint32_t BrowserGetSourceUrl(WBXMLDoc* doc, const char* base, int32_t element) {
    if (!doc || WBXMLDescKind(element) != kWBXMLElement) return 0;
    if (WBXMLFindAttribute(doc, element, "localsrc")) {
        char name[64];
        WBXMLDesc a = WBXMLFindAttribute(doc, element, "localsrc");
        if (WBXMLGetAttributeValue(doc, a, name, sizeof name) >= 0 && name[0]) {
            uint32_t icon = LayoutIconImage(name, 0, 0, 0);
            if (icon) return GlueMemRelease(word_ptr<NqMID>(icon)), 0;
        }
    }
    return url_text(doc, base, element, "src", nullptr);
}

uint32_t ObjectGetSourceUrl(WBXMLDoc* doc, const char* base, int32_t element) {
    if (!doc || WBXMLDescKind(element) != kWBXMLElement) return 0;
    char codebase[1024] = "";
    WBXMLDesc cb = WBXMLFindAttribute(doc, element, "codebase");
    char resolved[2048] = "";
    if (cb && WBXMLGetAttributeValue(doc, cb, codebase, sizeof codebase) >= 0 && codebase[0] && base && *base &&
        UrlIsRelative(codebase) && UrlResolve(resolved, base, codebase) > 0)
        snprintf(codebase, sizeof codebase, "%s", resolved);
    return url_text(doc, base, element, "data", codebase);
}

void BrowserGetSpaceAttrs(WBXMLDoc* doc, int32_t element, int16_t viewW, int16_t viewH,
                          int16_t* hspace, int16_t* vspace) {
    *hspace = *vspace = 0;
    const struct {
        const char* name;
        int16_t* out;
        int16_t base;
    } kSpaces[] = {{"hspace", hspace, viewW}, {"vspace", vspace, viewH}};
    for (const auto& s : kSpaces) {
        char v[32];
        WBXMLDesc a = doc ? WBXMLFindAttribute(doc, element, s.name) : 0;
        if (!a || WBXMLGetAttributeValue(doc, a, v, sizeof v) < 0) continue;
        char* end;
        long n = strtol(v, &end, 10);
        if (end == v || n < 0) continue;
        if (*end == '%') {
            if (n > 100) continue;
            n = n * s.base / 100;
        }
        if (n > viewW) continue;
        *s.out = int16_t(n);
    }
}

uint32_t BrowserGetAltText(WBXMLDoc* doc, int32_t element) {
    return attribute_text(doc, element, "alt");
}

uint32_t BrowserGetObjectLabel(WBXMLDoc* doc, int32_t element) {
    if (!doc || !WBXMLDescHasContent(element)) return 0;
    for (WBXMLDesc c = WBXMLFirstChild(doc, element); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c)) {
        if (WBXMLDescKind(c) != kWBXMLContent) continue;
        uint16_t len = 0;
        const char* s = WBXMLGetString(doc, c, &len);
        if (!s) continue;
        while (*s == ' ' || *s == '\n' || *s == '\t' || *s == '\r') s++;
        if (*s) return text_handle(s, strlen(s));
    }
    return 0;
}

int16_t LayoutIconRowHeight() {
    return 16 + 2 * 3; // a 16-pixel icon and its margins
}

uint32_t LayoutIconImage(const char* name, int32_t, int32_t, int32_t) {
    if (!name) return 0;
    const char* bare = !strncmp(name, "pict:", 5) ? name + 5 : name;
    for (const Icon& i : kIcons) {
        if (strcmp(i.name, bare) != 0) continue;
        // A 24-bit BMP of the icon's size, in mid grey.
        int32_t row = (i.width * 3 + 3) & ~3, size = 54 + row * i.height;
        NqMID* m = GlueMemAlloc(size, 0);
        if (!m) return 0;
        auto* b = static_cast<uint8_t*>(NqMidGetPtr(m));
        memset(b, 0x80, size_t(size));
        memset(b, 0, 54);
        auto le32 = [&](int32_t at, uint32_t v) {
            for (int32_t k = 0; k < 4; k++) b[at + k] = uint8_t(v >> (8 * k));
        };
        b[0] = 'B', b[1] = 'M';
        le32(2, uint32_t(size));
        le32(10, 54);
        le32(14, 40);
        le32(18, uint32_t(i.width));
        le32(22, uint32_t(i.height));
        b[26] = 1, b[28] = 24;
        le32(34, uint32_t(row * i.height));
        return ptr_word(m);
    }
    return 0;
}

int32_t LayoutWidgetHook(LayoutNode*, LayoutState*) {
    return 0;
}

void PageAddResource(uint32_t, uint32_t, uint32_t, int32_t, int32_t) {}

void AccessKeyParse(LayoutNode* node, LayoutState* state, const char* keys) {
    // A link to "#ID" of this page names its target; any other binding is the element.
    char href[256];
    uint32_t name = 0;
    if (LayoutProperty(state, node->desc, kPropHref, href, sizeof href) && href[0] == '#' && href[1])
        name = 1;
    for (const char* p = keys; *p; p++) {
        int32_t slot = *p >= '0' && *p <= '9' ? *p - '0' : *p == '*' ? 10 : *p == '#' ? 11 : -1;
        if (slot < 0 || slot >= 12 || state->accessKeys.target[slot]) continue;
        if (name) {
            state->accessKeys.target[slot] = 1;
            state->accessKeys.name[slot] = text_handle(href + 1, strlen(href + 1));
        } else {
            state->accessKeys.target[slot] = uint32_t(node->desc);
        }
    }
}

namespace {
void reset_pictures() {
    g_base[0] = 0;
}
} // namespace

void layout_standin_set_base(const char* url) {
    snprintf(g_base, sizeof g_base, "%s", url ? url : "");
}
int32_t layout_standin_plugin_records() {
    return plugin_records_alive();
}
