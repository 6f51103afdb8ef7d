// Document styles: the page's sheets gathered (linked sheets, style elements, imports once
// each, nested at most four deep), the element property lookup (inline style, the rules, the
// element's attributes) and the URL lists of saved pages.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/css/css_internal.h"
#include "browser/engine/css/css_neighbours.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

void* css_data(uint32_t handle) {
    return handle ? NqMidGetPtr(word_ptr<NqMID>(handle)) : nullptr;
}

uint32_t css_alloc_fixed(int32_t size) {
    NqMID* m = GlueMemAlloc(size, 0);
    if (!m) return 0;
    GlueMemFix(m);
    return ptr_word(m);
}

void css_free(uint32_t handle) {
    if (handle) GlueMemFree(word_ptr<NqMID>(handle));
}

uint32_t css_text(const char* text, int32_t length) {
    if (length < 0) return 0;
    NqMID* m = GlueMemAlloc(length + 1, 0);
    if (!m) return 0;
    char* p = static_cast<char*>(NqMidGetPtr(m));
    if (length) memcpy(p, text, size_t(length));
    p[length] = 0;
    return ptr_word(m);
}

uint32_t css_blank(int32_t length) {
    NqMID* m = length >= 0 ? GlueMemAlloc(length + 1, 0) : nullptr;
    if (!m) return 0;
    memset(NqMidGetPtr(m), 0, size_t(length) + 1);
    return ptr_word(m);
}

const char* css_str(uint32_t handle) {
    const char* p = handle ? static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(handle))) : nullptr;
    return p ? p : "";
}

const char* css_hold(uint32_t handle) {
    if (handle) GlueMemLock(word_ptr<NqMID>(handle));
    return css_str(handle);
}

void css_unhold(uint32_t handle) {
    if (handle) GlueMemUnlock(word_ptr<NqMID>(handle));
}

CssDocStyle* css_style(uint32_t style) {
    // Layout asks for a style at every property it reads: the handle's size and block are read
    // in place rather than through the handle calls.
    if (!style) return nullptr;
    const NqMID* m = word_ptr<NqMID>(style);
    if (m->size != int32_t(sizeof(CssDocStyle)) || !m->data) return nullptr;
    auto* s = word_ptr<CssDocStyle>(m->data);
    return s->magic == kCssStyleMagic ? s : nullptr;
}

namespace {

int32_t g_releases = 0;

void release_text(uint32_t* h) {
    if (*h) GlueMemRelease(word_ptr<NqMID>(*h));
    *h = 0;
}

// The element's attribute as a new text handle, or 0.
uint32_t attribute(WBXMLDoc* doc, int32_t element, const char* name) {
    if (!doc || WBXMLDescKind(element) != kWBXMLElement || !WBXMLDescHasAttributes(element)) return 0;
    WBXMLDesc a = WBXMLFindAttribute(doc, element, name);
    if (!a) return 0;
    // Short values through a buffer on the stack; longer ones as the reader gives them.
    char buffer[256];
    int32_t n = WBXMLGetAttributeValue(doc, a, buffer, sizeof buffer);
    if (n >= 0 && n < int32_t(sizeof buffer) - 1) return css_text(buffer, int32_t(strlen(buffer)));
    NqMID* m = WBXMLAttributeValueMID(doc, a);
    if (!m) return css_blank(0);
    const char* p = static_cast<const char*>(NqMidLock(m)); // still while its copy is made
    uint32_t h = p ? css_text(p, int32_t(strnlen(p, size_t(NqMidGetSize(m))))) : css_blank(0);
    NqMidUnlock(m);
    NqMidUnref(m);
    return h;
}

bool attr_starts(WBXMLDoc* doc, int32_t element, const char* name, const char* prefix,
                 bool missingOk) {
    uint32_t v = attribute(doc, element, name);
    if (!v) return missingOk;
    bool ok = !strncasecmp(css_str(v), prefix, strlen(prefix));
    release_text(&v);
    return ok;
}

bool media_ok(WBXMLDoc* doc, int32_t element) {
    uint32_t v = attribute(doc, element, "media");
    if (!v) return true;
    const char* m = css_str(v);
    bool ok = CssMediaApplies(m, int32_t(strlen(m)));
    release_text(&v);
    return ok;
}

const char* tag(WBXMLDoc* doc, int32_t element) {
    if (WBXMLDescKind(element) != kWBXMLElement) return "";
    const char* name = WBXMLTagName(doc, element);
    if (!name) return "";
    return name[0] == 'p' && name[1] == ':' ? name + 2 : name;
}

int32_t find_head(WBXMLDoc* doc) {
    WBXMLDesc root = WBXMLGetRoot(doc);
    if (WBXMLDescKind(root) != kWBXMLElement) return -1;
    if (!strcasecmp(tag(doc, root), "head")) return root;
    if (!WBXMLDescHasContent(root)) return -1;
    for (WBXMLDesc c = WBXMLFirstChild(doc, root); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c))
        if (!strcasecmp(tag(doc, c), "head")) return c;
    return -1;
}

// The text of an element's string children, as one handle.
uint32_t element_text(WBXMLDoc* doc, int32_t element) {
    NqMID* m = WBXMLGetElementTextMID(doc, element);
    if (!m) return 0;
    const char* p = static_cast<const char*>(NqMidLock(m)); // still while its copy is made
    uint32_t h = p ? css_text(p, int32_t(strnlen(p, size_t(NqMidGetSize(m))))) : 0;
    NqMidUnlock(m);
    NqMidUnref(m);
    return h;
}

bool loaded_before(CssDocStyle* s, const char* url) {
    const char* p = css_str(s->loaded);
    const char* end = p + s->loadedLength;
    while (p < end) {
        if (!strcmp(p, url)) return true;
        p += strlen(p) + 1;
    }
    return false;
}

void remember_loaded(uint32_t style, const char* url) {
    CssDocStyle* s = css_style(style);
    int32_t n = int32_t(strlen(url)) + 1;
    uint32_t grown = css_blank(s->loadedLength + n);
    if (!grown) return;
    s = css_style(style);
    char* p = css_rec<char>(grown);
    if (s->loaded) memcpy(p, css_str(s->loaded), size_t(s->loadedLength));
    memcpy(p + s->loadedLength, url, size_t(n));
    release_text(&s->loaded);
    s->loaded = grown;
    s->loadedLength += n;
}

// The nearest open elements (at most `room`), nearest last, without the element itself.
void snapshot_elements(MemList ancestors, int32_t element, int32_t* out, int32_t* count,
                       int32_t room) {
    int32_t n = MemListGetCount(&ancestors);
    int32_t i = n - 1;
    if (i >= 0 && LayoutSnapshotElement(ptr_word(MemListGetItem(&ancestors, i))) == element) i--;
    int32_t first = i - room + 1 < 0 ? 0 : i - room + 1;
    int32_t k = 0;
    for (int32_t j = first; j <= i; j++) {
        int32_t e = LayoutSnapshotElement(ptr_word(MemListGetItem(&ancestors, j)));
        if (e >= 0 && WBXMLDescKind(e) == kWBXMLElement) out[k++] = e;
    }
    *count = k;
}

} // namespace

// relative against base into a new handle (relative itself when it is absolute or no base).
static uint32_t resolve(const char* base, const char* relative) {
    if (!base || !*base || !UrlIsRelative(relative)) return css_text(relative, int32_t(strlen(relative)));
    char* out = static_cast<char*>(NqMalloc(kUrlMax));
    if (!out) return 0;
    uint32_t h = UrlResolve(out, base, relative) > 0 ? css_text(out, int32_t(strlen(out)))
                                                     : css_text(relative, int32_t(strlen(relative)));
    NqFree(out);
    return h;
}

uint32_t CssResolveUrl(CssDocStyle* style, uint32_t url) {
    const char* base = ShowPageBaseUrl();
    if (style && style->sheetUrl) base = css_str(style->sheetUrl); // already absolute
    else if (style && style->baseUrl) base = css_str(style->baseUrl);
    return resolve(base, css_str(url));
}

uint32_t CssStyleNew(WBXMLDoc* doc) {
    uint32_t h = css_alloc_fixed(sizeof(CssDocStyle));
    if (!h) return 0;
    CssDocStyle* s = static_cast<CssDocStyle*>(css_data(h));
    s->magic = kCssStyleMagic;
    s->doc = doc;
    s->attrElement = s->listElement = s->idElement = -1;
    s->matchedFor = -1;
    return h;
}

int32_t CssRuleCount(uint32_t style) {
    CssDocStyle* s = css_style(style);
    return s ? s->ruleCount : 0;
}

void CssStyleRelease(uint32_t style) {
    if (!style) return;
    g_releases++;
    NqMID* m = word_ptr<NqMID>(style);
    CssDocStyle* s = css_style(style);
    if (s && GlueMemGetUseCount(m) <= 1) {
        uint32_t list = s->lists;
        while (list) {
            uint32_t next = css_rec<CssRuleList>(list)->next;
            CssRuleListFree(list);
            list = next;
        }
        CssDeclFree(s->attrDecls);
        CssSelectorRelease(s->attrSelector);
        release_text(&s->attrText);
        release_text(&s->id);
        release_text(&s->cls);
        release_text(&s->sheetUrl);
        release_text(&s->baseUrl);
        release_text(&s->loaded);
        s->magic = 0;
    }
    GlueMemRelease(m);
}

int32_t css_style_release_count() {
    return g_releases;
}
void css_style_release_count_reset() {
    g_releases = 0;
}

void CssLoadSheetUrl(WBXMLDoc* doc, uint32_t style, const char* url, int32_t length,
                     int32_t loadFlag) {
    CssDocStyle* s = css_style(style);
    if (!s) return;
    if (length >= 2 && url[0] == '"') url++, length -= 2;
    if (length <= 0) return;
    uint32_t relative = css_text(url, length);
    if (!relative) return;
    if (s->sheetUrl && !strcmp(css_str(relative), css_str(s->sheetUrl))) {
        release_text(&relative);
        return;
    }
    uint32_t text = 0;
    uint32_t absolute = 0;
    if (!strncasecmp(css_str(relative), "device:", 7)) {
        // The one internal sheet: the engine's built-in one.
        if (!strcmp(css_str(relative), "device:home/intrlcss")) {
            const char* builtin = TVGetResource(20627);
            text = *builtin ? css_text(builtin, int32_t(strlen(builtin))) : 0;
            absolute = relative;
            relative = 0;
        }
    } else {
        absolute = CssResolveUrl(s, relative);
    }
    release_text(&relative);
    s = css_style(style);
    // Each sheet once per page, and imports at most four deep: a loop ends there.
    if (!absolute || loaded_before(s, css_str(absolute)) || s->depth >= kCssMaxImportDepth) {
        release_text(&text);
        release_text(&absolute);
        return;
    }
    remember_loaded(style, css_hold(absolute));
    if (!text) {
        int32_t status = 0;
        text = ShowLoadStyleSheet(css_str(absolute), loadFlag, &status);
    }
    css_unhold(absolute);
    s = css_style(style);
    if (text) {
        uint32_t outer = s->sheetUrl;
        s->sheetUrl = absolute;
        s->depth++;
        s->sheets++;
        const char* t = css_hold(text);
        CssParseSheet(doc, style, t, int32_t(strlen(t)), loadFlag);
        css_unhold(text);
        s = css_style(style);
        s->depth--;
        s->sheetUrl = outer;
    }
    release_text(&absolute);
    release_text(&text);
}

uint32_t CssDocumentStyle(WBXMLDoc* doc, int32_t loadFlag, uint32_t previous, int32_t kind) {
    if (previous && !ShowStyleSheetsChanged()) return previous;
    if (previous) CssStyleRelease(previous);
    uint32_t style = doc ? CssStyleNew(doc) : 0;
    if (!style) return 0;
    int32_t head = find_head(doc);
    if (head >= 0 && WBXMLDescHasContent(head)) {
        for (WBXMLDesc c = WBXMLFirstChild(doc, head); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c)) {
            if (strcasecmp(tag(doc, c), "link") || !attr_starts(doc, c, "rel", "stylesheet", false) ||
                !attr_starts(doc, c, "type", "text/css", true) || !media_ok(doc, c))
                continue;
            uint32_t href = attribute(doc, c, "href");
            if (href) {
                const char* h = css_hold(href);
                CssLoadSheetUrl(doc, style, h, int32_t(strlen(h)), loadFlag);
                css_unhold(href);
                release_text(&href);
            }
        }
        for (WBXMLDesc c = WBXMLFirstChild(doc, head); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c)) {
            if (strcasecmp(tag(doc, c), "style") || !attr_starts(doc, c, "type", "text/css", true) ||
                !media_ok(doc, c))
                continue;
            uint32_t text = element_text(doc, c);
            if (text) {
                const char* t = css_hold(text);
                CssParseSheet(doc, style, t, int32_t(strlen(t)), loadFlag);
                css_unhold(text);
                release_text(&text);
            }
        }
    }
    CssDocStyle* s = css_style(style);
    for (uint32_t list = s->lists; list; list = css_rec<CssRuleList>(list)->next)
        if (css_rec<CssRuleList>(list)->code == 0) s->universal = list;
    if (kind != 3) ShowSetStyleSheetsChanged(0);
    return style;
}

// --- the element lookup ---------------------------------------------------------------------

bool CssAttributeFallbackAllowed(int32_t property, const char* name) {
    if ((property >= 1 && property <= 5) || (property >= 7 && property <= 18) ||
        (property >= 21 && property <= 38) || (property >= 40 && property <= 64))
        return false;
    return name && *name;
}

uint32_t CssAttributeFallback(int32_t element, const char* name, int32_t property,
                              WBXMLDoc* doc) {
    if (!CssAttributeFallbackAllowed(property, name)) return 0;
    return attribute(doc, element, name);
}

static const char* fallback_name(int32_t property) {
    return property == 130 ? "align" : property == kCssVerticalAlign ? "valign" : CssPropertyName(property);
}

uint32_t CssGetAttributeProperty(WBXMLDoc* doc, int32_t element, int32_t property) {
    return attribute(doc, element, fallback_name(property));
}

namespace {

// The winning declaration's value text (stored in the style, valid while the style is not
// changed), or null; *own set when the element's own attribute answers instead.
const char* lookup_value(WBXMLDoc* doc, int32_t element, uint32_t style, const int32_t* anc,
                         int32_t count, int32_t property, bool* own) {
    *own = false;
    CssDocStyle* s = css_style(style);
    if (!s || property < 1 || property > 79) {
        *own = true;
        return nullptr;
    }
    // The style attribute of the element asked last is kept parsed.
    if (s->attrElement != element || s->doc != doc) {
        CssDeclFree(s->attrDecls);
        s->attrDecls = 0;
        CssSelectorRelease(s->attrSelector);
        s->attrSelector = 0;
        release_text(&s->attrText);
        s->attrElement = element;
        s->doc = doc;
        uint32_t text = attribute(doc, element, "style");
        s = css_style(style);
        if (text) {
            s->attrText = text;
            uint32_t sel = CssSelectorNew(doc);
            if (sel) {
                CssSelector* x = css_rec<CssSelector>(sel);
                x->element = element;
                x->code = uint16_t(CssElementCode(doc, element));
                x->parts[0].code = x->code;
                const char* t = css_hold(text); // the declarations allocate as they are read
                CssParseDeclarations(1, sel, t, int32_t(strlen(t)), style);
                css_unhold(text);
                CssSelectorRelease(sel);
            }
            s = css_style(style);
        }
    }
    if (uint32_t v = CssDeclGet(s->attrDecls, property)) return css_str(v);
    if (!s->lists) return (*own = true), nullptr;
    const char* pseudo = "";
    int32_t asked = property;
    if (property == kCssLinkColor) asked = kCssColor, pseudo = "link";
    else if (property == kCssVlinkColor) asked = kCssColor, pseudo = "visited";
    else if (property == kCssActiveColor) asked = kCssColor, pseudo = "active";
    else if (property == kCssFocus) asked = kCssColor, pseudo = "focus";
    if (s->idElement != element) {
        release_text(&s->id);
        release_text(&s->cls);
        s->idElement = element;
        uint32_t id = attribute(doc, element, "id");
        uint32_t cls = attribute(doc, element, "class");
        s = css_style(style);
        s->id = id;
        s->cls = cls;
    }
    const char* id = css_str(s->id);
    const char* cls = css_str(s->cls);
    // Universal rules: an id rule, else a class rule, else a '*' rule, the latest first.
    uint32_t universal = 0;
    if (s->universal) {
        const CssRuleList* l = css_rec<CssRuleList>(s->universal);
        uint32_t byClass = 0, byStar = 0;
        for (uint32_t r = l->rules; r; r = css_rec<CssRule>(r)->next) {
            const CssRule* rule = css_rec<CssRule>(r);
            const CssSelector* sel = css_rec<CssSelector>(rule->selector);
            if (!CssDeclGet(rule->decls, asked)) continue;
            const CssPart& p = sel->parts[0];
            const char* q = css_str(p.qualText);
            if ((*id || l->flag) && p.qualKind == kCssQualId && *q && !strcmp(q, id)) {
                universal = r;
                break;
            }
            if (*pseudo || p.qualKind != kCssQualClass) continue;
            if (!strcmp(q, "*")) {
                if (!byStar) byStar = r;
            } else if (!byClass && (*cls || l->flag) && *cls &&
                       CssClassMatches(q, (rule->flags & 1) != 0, cls)) {
                byClass = r;
            }
        }
        if (!universal) universal = byClass ? byClass : byStar;
    }
    if (s->listElement != element) {
        s->listElement = element;
        if (count > 32) {
            anc += count - 32;
            count = 32;
        }
        for (int32_t i = 0; i < count; i++) s->codes[i] = CssElementCode(doc, anc[i]);
        s->codeCount = count;
        int32_t code = CssElementCode(doc, element);
        uint32_t list = s->lists;
        while (list && css_rec<CssRuleList>(list)->code != code) list = css_rec<CssRuleList>(list)->next;
        s->listCache = list;
        s->matchedFor = -1;
    }
    const bool typedList = s->listCache && s->listCache != s->universal;
    if (typedList && !*pseudo && s->matchedFor != s->ruleCount) {
        // The rules that match this element, gathered once for all its properties.
        s->matchedCount = CssMatchRules(id, cls, s->listCache, s->codes, s->codeCount, s->matched, kCssMaxRules);
        s->matchedFor = s->ruleCount;
    }
    uint32_t typed = !typedList ? 0
                     : *pseudo  ? CssBestRule(id, cls, pseudo, s->listCache, s->codes, s->codeCount, asked)
                                : CssBestMatched(s->matched, s->matchedCount, asked);
    uint32_t winner = typed;
    if (universal && (!typed || css_rec<CssRule>(typed)->specificity < css_rec<CssRule>(universal)->specificity))
        winner = universal;
    if (!winner) return (*own = true), nullptr;
    uint32_t v = CssDeclGet(css_rec<CssRule>(winner)->decls, asked);
    if (!v) return (*own = true), nullptr;
    return css_str(v);
}

// Without rules only an element's attributes answer (its style attribute, else the attribute
// of the property's name): an element without attributes has no value at all.
bool nothing_answers(const CssDocStyle* s, int32_t element) {
    return (!s || !s->lists) && !WBXMLDescHasAttributes(element);
}

bool no_image(const char* v, int32_t property) {
    return (property == kCssBackgroundImage || property == kCssListStyleImage) && !strcasecmp(v, "none");
}

} // namespace

bool CssStyleHasElementRules(uint32_t style) {
    const CssDocStyle* s = css_style(style);
    return s && s->lists;
}

uint32_t CssElementProperty(WBXMLDoc* doc, int32_t element, uint32_t style, const int32_t* anc,
                            int32_t count, int32_t property) {
    if (!doc || WBXMLDescKind(element) != kWBXMLElement || nothing_answers(css_style(style), element))
        return 0;
    bool own;
    const char* v = lookup_value(doc, element, style, anc, count, property, &own);
    if (own) return CssAttributeFallback(element, fallback_name(property), property, doc);
    if (!v || no_image(v, property)) return 0;
    // The value lies in a handle that may move when its copy is allocated: copied first.
    const std::string value(v);
    return css_text(value.c_str(), int32_t(value.size()));
}

namespace {

// CssElementPropertyText with the style already found (null when the handle is none).
int32_t element_property_text(WBXMLDoc* doc, int32_t element, uint32_t style,
                              const CssDocStyle* found, const int32_t* anc, int32_t count,
                              int32_t property, char* out, int32_t room) {
    if (room <= 0) return 0;
    out[0] = 0;
    if (!doc || WBXMLDescKind(element) != kWBXMLElement || nothing_answers(found, element))
        return 0;
    bool own;
    const char* v = lookup_value(doc, element, style, anc, count, property, &own);
    if (own) {
        if (!WBXMLDescHasAttributes(element)) return 0;
        const char* name = fallback_name(property);
        if (!CssAttributeFallbackAllowed(property, name)) return 0;
        WBXMLDesc a = WBXMLFindAttribute(doc, element, name);
        if (!a) return 0;
        int32_t n = WBXMLGetAttributeValue(doc, a, out, room);
        if (n >= 0 && n < room - 1) return 1;
        // A value longer than the room: through a handle, cut to the room.
        uint32_t h = CssAttributeFallback(element, name, property, doc);
        if (!h) return 0;
        snprintf(out, size_t(room), "%s", css_str(h));
        release_text(&h);
        return 1;
    }
    if (!v || no_image(v, property)) return 0;
    snprintf(out, size_t(room), "%s", v);
    return 1;
}

} // namespace

int32_t CssElementPropertyText(WBXMLDoc* doc, int32_t element, uint32_t style, const int32_t* anc,
                               int32_t count, int32_t property, char* out, int32_t room) {
    return element_property_text(doc, element, style, css_style(style), anc, count, property, out,
                                 room);
}

uint32_t CssGetElementProperty(WBXMLDoc* doc, int32_t element, uint32_t style, MemList ancestors,
                               int32_t property) {
    int32_t anc[32];
    int32_t count = 0;
    const CssDocStyle* s = css_style(style);
    if (s && s->lists && property >= 1 && property <= 79)
        snapshot_elements(ancestors, element, anc, &count, 32);
    return CssElementProperty(doc, element, style, anc, count, property);
}

int32_t CssGetElementPropertyText(WBXMLDoc* doc, int32_t element, uint32_t style, MemList ancestors,
                                  int32_t property, char* out, int32_t room) {
    int32_t anc[32];
    int32_t count = 0;
    const CssDocStyle* s = css_style(style);
    if (doc && WBXMLDescKind(element) == kWBXMLElement && nothing_answers(s, element)) {
        if (room > 0) out[0] = 0;
        return 0;
    }
    if (s && s->lists && property >= 1 && property <= 79)
        snapshot_elements(ancestors, element, anc, &count, 32);
    return element_property_text(doc, element, style, s, anc, count, property, out, room);
}

// --- saved pages ------------------------------------------------------------------------------

namespace {

// A growing list of URLs, NUL-separated, ending in an empty one; duplicates dropped.
struct UrlList {
    uint32_t handle = 0;
    int32_t length = 0;
    void add(const char* url) {
        if (!*url) return;
        const char* p = css_str(handle);
        while (p < css_str(handle) + length) {
            if (!strcmp(p, url)) return;
            p += strlen(p) + 1;
        }
        int32_t n = int32_t(strlen(url)) + 1;
        uint32_t grown = css_blank(length + n + 1);
        if (!grown) return;
        char* g = css_rec<char>(grown);
        if (handle) memcpy(g, css_str(handle), size_t(length));
        memcpy(g + length, url, size_t(n));
        g[length + n] = 0;
        if (handle) GlueMemRelease(word_ptr<NqMID>(handle));
        handle = grown;
        length += n;
    }
};

void add_resolved(UrlList* list, const char* url, int32_t length, uint32_t base) {
    uint32_t u = css_text(url, length);
    if (!u) return;
    uint32_t r = resolve(css_str(base), css_str(u));
    if (r) list->add(css_str(r));
    release_text(&r);
    release_text(&u);
}

// The target of "url(" at p: its text and length without quotes.
const char* url_target(const char* p, const char* end, int32_t* length) {
    p += 4;
    while (p < end && (*p == ' ' || *p == '\t')) p++;
    char quote = (p < end && (*p == '"' || *p == '\'')) ? *p++ : 0;
    const char* s = p;
    while (p < end && (quote ? *p != quote : (*p != ')' && *p != ' '))) p++;
    *length = int32_t(p - s);
    return s;
}

} // namespace

uint32_t CssCollectLinkedSheets(WBXMLDoc* doc) {
    if (!doc) return 0;
    int32_t head = find_head(doc);
    if (head < 0 || !WBXMLDescHasContent(head)) return 0;
    UrlList list;
    for (WBXMLDesc c = WBXMLFirstChild(doc, head); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c)) {
        if (strcasecmp(tag(doc, c), "link") || !attr_starts(doc, c, "rel", "stylesheet", false) ||
            !attr_starts(doc, c, "type", "text/css", true) || !media_ok(doc, c))
            continue;
        uint32_t href = attribute(doc, c, "href");
        if (href) list.add(css_str(href));
        release_text(&href);
    }
    return list.handle;
}

uint32_t CssCollectImports(uint32_t sheetText, uint32_t baseUrl) {
    const char* t = css_str(sheetText);
    const char* end = t + strlen(t);
    UrlList list;
    for (const char* p = t; p < end; p++) {
        if (*p == '@' && !strncasecmp(p, "@import", 7)) {
            const char* q = p + 7;
            while (q < end && (*q == ' ' || *q == '\t')) q++;
            if (q < end && (*q == '"' || *q == '\'')) {
                char quote = *q++;
                const char* s = q;
                while (q < end && *q != quote) q++;
                add_resolved(&list, s, int32_t(q - s), baseUrl);
            }
        } else if ((*p == 'u' || *p == 'U') && !strncasecmp(p, "url(", 4)) {
            int32_t n;
            const char* s = url_target(p, end, &n);
            add_resolved(&list, s, n, baseUrl);
        }
    }
    return list.handle;
}

uint32_t CssFirstImport(uint32_t sheetText) {
    const char* t = css_str(sheetText);
    const char* at = strchr(t, '@');
    if (!at || strncasecmp(at, "@import", 7)) return 0;
    const char* p = at + 7;
    while (*p == ' ' || *p == '\t') p++;
    const char* end = p + strlen(p);
    if (!strncasecmp(p, "url(", 4)) {
        int32_t n;
        const char* s = url_target(p, end, &n);
        if (n <= 0) return 0;
        char buffer[1024];
        if (n > int32_t(sizeof buffer) - 6) return 0;
        snprintf(buffer, sizeof buffer, "url(%.*s)", int(n), s);
        return css_text(buffer, int32_t(strlen(buffer)));
    }
    char quote = (*p == '"' || *p == '\'') ? *p++ : 0;
    const char* s = p;
    while (*p && (quote ? *p != quote : (*p != ' ' && *p != '"' && *p != ';'))) p++;
    return p > s ? css_text(s, int32_t(p - s)) : 0;
}

void CssLoadImportedSheet(uint32_t sheetText) {
    uint32_t first = CssFirstImport(sheetText);
    if (first) {
        const char* f = css_str(first);
        char url[1024];
        if (!strncasecmp(f, "url(", 4)) snprintf(url, sizeof url, "%.*s", int(strlen(f) - 5), f + 4);
        else snprintf(url, sizeof url, "%s", f);
        int32_t status = 0;
        uint32_t text = ShowLoadStyleSheet(url, 1, &status);
        if (text) GlueMemRelease(word_ptr<NqMID>(text));
        GlueMemRelease(word_ptr<NqMID>(first));
    }
    ShowSetStyleSheetsChanged(1);
    if (ShowStyleSheetRequests() == 0) UICardRelayout(ShowShownContext());
}
