// Deck readers of replaced elements: the source URL of a picture or an object resolved against
// the page base (an object's codebase first), the alternative text, an object's fallback label
// and the space attributes.
#include "browser/engine/browser/tasks/deck_reader.h"
#include "browser/engine/browser/tasks/tasks.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/glue/tv_icons.h"

namespace {

// The value of an attribute into buf (kUrlMax bytes); false when absent or too long.
bool attr_text(WBXMLDoc* doc, WBXMLDesc element, const char* name, char* buf) {
    WBXMLDesc a = WBXMLFindAttribute(doc, element, name);
    if (!a) return false;
    int32_t needed = WBXMLGetAttributeValue(doc, a, nullptr, 0);
    if (needed < 1 || needed > kUrlMax) return false;
    WBXMLGetAttributeValue(doc, a, buf, kUrlMax);
    return true;
}

// A relative value resolved against base into out (kUrlMax bytes); an absolute one, or one
// without a base, as it stands. False when the resolution does not fit.
bool resolve_into(char* out, const char* base, const char* value) {
    if (base && *base && UrlIsRelative(value)) return UrlResolve(out, base, value) == 1;
    size_t n = nq_strlen(value);
    if (n >= size_t(kUrlMax)) return false;
    nq_memcpy(out, value, n + 1);
    return true;
}

NqMID* text_mid(const char* text, int32_t length) {
    NqMID* m = GlueMemAlloc(length + 1, 0);
    if (!m) return nullptr;
    char* p = static_cast<char*>(GlueMemLock(m));
    nq_memcpy(p, text, size_t(length));
    p[length] = 0;
    GlueMemUnlock(m);
    return m;
}

// The first text child of an element that holds more than blanks, trimmed; null when none.
NqMID* content_text(WBXMLDoc* doc, WBXMLDesc element) {
    if (!deck_is_element(element) || !WBXMLDescHasContent(element)) return nullptr;
    WBXMLDesc last = 0;
    for (WBXMLDesc c = WBXMLFirstChild(doc, element); c != 0 && WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c)) {
        if (last && WBXMLDescOffset(c) <= WBXMLDescOffset(last)) break; // a reader that loops
        last = c;
        if (WBXMLDescKind(c) != kWBXMLContent) continue;
        uint16_t length = 0;
        const char* s = WBXMLGetString(doc, c, &length);
        int32_t from = 0, to = length;
        while (from < to && nq_isspace(uint8_t(s[from])))
            from++;
        while (to > from && nq_isspace(uint8_t(s[to - 1])))
            to--;
        if (to > from) return text_mid(s + from, to - from);
    }
    return nullptr;
}

// The search of an element's text: the attribute's value when it is not empty, else the
// element's own text (the content that stands for it).
NqMID* element_text(WBXMLDoc* doc, WBXMLDesc element, const char* attribute) {
    if (!doc || !deck_is_element(element)) return nullptr;
    if (attribute) {
        char value[kUrlMax];
        if (attr_text(doc, element, attribute, value) && value[0])
            return text_mid(value, int32_t(nq_strlen(value)));
    }
    return content_text(doc, element);
}

} // namespace

NqMID* BrowserGetSourceUrl(WBXMLDoc* doc, const char* base, WBXMLDesc element) {
    if (!doc || !deck_is_element(element)) return nullptr;
    char value[kUrlMax], baseBuf[kUrlMax];
    bool object = deck_tag_is(doc, element, "object");
    if (object && attr_text(doc, element, "codebase", value) && resolve_into(baseBuf, base, value))
        base = baseBuf; // a codebase of 1023 characters or more is not read
    bool found;
    if (attr_text(doc, element, "localsrc", value)) {
        if (value[0] && TVIconIdFromName(value)) return nullptr; // the icon is drawn
        found = attr_text(doc, element, "src", value);
    } else {
        found = attr_text(doc, element, "src", value) || attr_text(doc, element, "data", value);
    }
    if (!found || !value[0]) return nullptr;
    char url[kUrlMax];
    if (!resolve_into(url, base, value)) return nullptr;
    return text_mid(url, int32_t(nq_strlen(url)));
}

NqMID* BrowserGetSrcUrl(WBXMLDoc* doc, const char* base, WBXMLDesc element) {
    char value[kUrlMax], url[kUrlMax];
    if (!doc || !deck_is_element(element) || !attr_text(doc, element, "src", value) || !value[0] ||
        !resolve_into(url, base, value))
        return nullptr;
    return text_mid(url, int32_t(nq_strlen(url)));
}

NqMID* BrowserGetAltText(WBXMLDoc* doc, WBXMLDesc element) {
    return element_text(doc, element, "alt");
}

NqMID* BrowserGetObjectLabel(WBXMLDoc* doc, WBXMLDesc element) {
    return element_text(doc, element, nullptr);
}

namespace {

// A space value: a percentage of whole (at most 100) or decimal pixels; -1 when not usable.
int32_t space_value(const char* text, int32_t whole) {
    if (!text) return -1;
    int64_t v = 0;
    int32_t digits = 0;
    const char* p = text;
    while (*p == ' ')
        p++;
    for (; nq_isdigit(*p) && v < 100000000; p++, digits++)
        v = v * 10 + (*p - '0');
    if (!digits) return -1;
    while (nq_isdigit(*p))
        p++;
    if (nq_strchr(p, '%')) {
        if (v > 100) return -1;
        return int32_t(v * whole / 100);
    }
    return v > 0x7FFFFFFF ? -1 : int32_t(v);
}

} // namespace

void BrowserSpaceValues(const char* hspaceText, const char* vspaceText, int32_t width,
                        int32_t height, int32_t* hspace, int32_t* vspace) {
    *hspace = 0;
    *vspace = 0;
    int32_t h = space_value(hspaceText, width);
    int32_t v = space_value(vspaceText, height);
    if (h >= 0 && h <= width) *hspace = h;
    if (v >= 0 && v <= width) *vspace = v; // the width bounds both
}

void BrowserGetSpaceAttrs(WBXMLDoc* doc, WBXMLDesc element, int32_t width, int32_t height,
                          int32_t* hspace, int32_t* vspace) {
    char h[32], v[32];
    bool hasH = doc && WBXMLGetAttributeByName(doc, element, "hspace", h, sizeof h) > 0;
    bool hasV = doc && WBXMLGetAttributeByName(doc, element, "vspace", v, sizeof v) > 0;
    BrowserSpaceValues(hasH ? h : nullptr, hasV ? v : nullptr, width, height, hspace, vspace);
}
