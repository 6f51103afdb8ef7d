// Property numbers and names, declaration lists, values and the declaration blocks with their
// shorthands.
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/css/css_internal.h"
#include "browser/engine/css/css_neighbours.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

const char* const kNames[kCssExtraEnd] = {
    "none", "font-family", "font-style", "font-weight", "font-size", "font", "color", "clear",
    "background-color", "background-image", "background-repeat", "background-position",
    "background-attachment", "background", "margin-top", "margin-right", "margin-bottom",
    "margin-left", "margin", "width", "height", "-wap-marquee-style", "-wap-marquee-speed",
    "-wap-marquee-dir", "-wap-marquee-loop", "-wap-accesskey", "-wap-input-required",
    "-wap-input-format", "-zez-input-mode", "-klvn-navkey-image", "-klvn-navkey-label",
    "-klvn-navkey", "display", "white-space", "list-style-type", "list-style-image",
    "list-style-position", "list-style", "text-decoration", "vertical-align", "text-indent",
    "text-align", "float", "line-height", "padding-top", "padding-bottom", "padding-left",
    "padding-right", "padding", "border-left-width", "border-right-width", "border-top-width",
    "border-bottom-width", "border-left-color", "border-right-color", "border-top-color",
    "border-bottom-color", "border-left-style", "border-right-style", "border-top-style",
    "border-bottom-style", "border-left", "border-right", "border-top", "border-bottom",
    "border-color", "border-width", "border-style", "bordercolorlight", "bordercolordark",
    "bordercolor", "border-collapse", "border", "link-color", "vlink-color", "number",
    "active", "active-color", "focus", "none",
    // 80: attributes
    "onpick", "mode", "label", "value", "accept", "start", "face", "color", "cite", "ivalue",
    "loop", "scrollamount", "scrolldelay", "behavior", "direction", "dir", "alt", "href",
    "link", "vlink", "alink", "text", "bgcolor", "background", "format", "name", "wml-name",
    "id", "activate", "validfor", "validformmc", "iname", "size", "readonly", "disabled",
    "maxlength", "title", "type", "method", "high-style", "emptyok", "checked", "selected",
    "rows", "cols", "rowspan", "colspan", "cellspacing", "cellpadding", "clear", "align",
    "tabindex", "for", "accesskey", "multiple", "localsrc", "src", "standby", "istyle", "style",
    "class", "klvn-www-input", "mobile-hint", "declare", "begin", "end", "dur", "nowrap",
    "longdesc",
    // 149: not in the table
    "",
    // 150: attributes of replaced elements the table lacks
    "hspace", "vspace", "data", "codebase", "classid", "codetype", "archive", "klvn-auto-play",
};

// The names once each with their first number, sorted: built on first use.
struct Sorted {
    const char* name;
    int16_t number;
};
Sorted g_sorted[kCssUnknown];
int32_t g_sortedCount = 0;

int compare_name(const char* a, int32_t alen, const char* b) {
    // First character lower-cased, then the rest without case.
    int32_t blen = int32_t(strlen(b));
    for (int32_t i = 0; i < alen && i < blen; i++) {
        int ca = (unsigned char)a[i], cb = (unsigned char)b[i];
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb) return ca - cb;
    }
    return alen - blen;
}

void build_sorted() {
    for (int32_t n = 0; n < kCssUnknown; n++) {
        bool seen = false;
        for (int32_t i = 0; i < g_sortedCount && !seen; i++)
            seen = !strcmp(g_sorted[i].name, kNames[n]);
        if (seen) continue;
        int32_t at = g_sortedCount++;
        while (at > 0 && strcmp(g_sorted[at - 1].name, kNames[n]) > 0) {
            g_sorted[at] = g_sorted[at - 1];
            at--;
        }
        g_sorted[at] = {kNames[n], int16_t(n)};
    }
}

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool prefix_no_case(const char* text, int32_t length, const char* word) {
    int32_t n = int32_t(strlen(word));
    return length >= n && !strncasecmp(text, word, size_t(n));
}

bool equal_no_case(const char* text, int32_t length, const char* word) {
    return int32_t(strlen(word)) == length && !strncasecmp(text, word, size_t(length));
}

int32_t keyword(const char* token, int32_t length, const char* const* table, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        if (prefix_no_case(token, length, table[i])) return i;
    return -1;
}

const char* const kBorderStyles[] = {"none",   "hidden", "dotted", "dashed", "solid",
                                     "double", "groove", "ridge",  "inset",  "outset"};
const char* const kBorderWidths[] = {"thick", "thin", "medium"};
const char* const kListTypes[] = {"disc",        "circle",      "square",      "decimal",
                                  "lower-alpha", "upper-alpha", "lower-roman", "upper-roman",
                                  "lower-latin", "upper-latin", "none"};

bool image_ref(const char* t, int32_t n) {
    return prefix_no_case(t, n, "url") || prefix_no_case(t, n, "localsrc");
}

bool position(const char* t, int32_t n) {
    return equal_no_case(t, n, "top") || equal_no_case(t, n, "bottom") ||
           equal_no_case(t, n, "center") || equal_no_case(t, n, "right") ||
           equal_no_case(t, n, "left") || (n > 0 && ((t[0] >= '0' && t[0] <= '9') || t[0] == '-'));
}

// Tokens of a shorthand's value: runs between white space (a comma ends one too when `comma`),
// parentheses and strings kept whole.
struct Token {
    const char* text;
    int32_t length;
};
int32_t tokens(const char* text, int32_t length, Token* out, int32_t room, bool comma) {
    int32_t count = 0, i = 0;
    while (i < length) {
        while (i < length && (space(text[i]) || (comma && text[i] == ','))) i++;
        if (i >= length) break;
        int32_t start = i, paren = 0;
        char quote = 0;
        while (i < length) {
            char c = text[i];
            if (quote) {
                if (c == '\\' && i + 1 < length) i++;
                else if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') quote = c;
            else if (c == '(') paren++;
            else if (c == ')' && paren > 0) paren--;
            else if (!paren && (space(c) || (comma && c == ','))) break;
            i++;
        }
        if (count < room) out[count++] = {text + start, i - start};
    }
    return count;
}

void add(int32_t attr, uint32_t selector, int32_t property, uint32_t value, uint32_t style) {
    if (!value) return;
    if (!CssAddRule(attr, style, selector, property, value)) GlueMemRelease(word_ptr<NqMID>(value));
}

void add_token(int32_t attr, uint32_t selector, int32_t property, const Token& t,
               uint32_t style) {
    add(attr, selector, property, CssReadValue(t.text, t.length, 0, 0, css_style(style)), style);
}

void border(int32_t attr, uint32_t sel, int32_t property, const char* v, int32_t n,
            uint32_t style) {
    // The sides a property covers: style, width and colour numbers (0: not set by it).
    int32_t styles[4] = {0}, widths[4] = {0}, colours[4] = {0}, sides = 0;
    if (property == kCssBorder) {
        for (int32_t s = 0; s < 4; s++) {
            styles[s] = kCssBorderLeftStyle + s;
            widths[s] = kCssBorderLeftWidth + s;
            colours[s] = kCssBorderLeftColor + s;
        }
        sides = 4;
    } else if (property >= kCssBorderLeft && property <= kCssBorderBottom) {
        int32_t s = property - kCssBorderLeft;
        styles[0] = kCssBorderLeftStyle + s;
        widths[0] = kCssBorderLeftWidth + s;
        colours[0] = kCssBorderLeftColor + s;
        sides = 1;
    } else {
        styles[0] = property;
        sides = 1;
    }
    Token t[16];
    int32_t count = tokens(v, n, t, 16, true);
    bool widthGiven = false, none = false;
    for (int32_t i = 0; i < count; i++) {
        if (keyword(t[i].text, t[i].length, kBorderStyles, 10) >= 0) {
            if (equal_no_case(t[i].text, t[i].length, "none")) none = true;
            for (int32_t s = 0; s < sides; s++) add_token(attr, sel, styles[s], t[i], style);
        } else if (t[i].text[0] == '.' || (t[i].text[0] >= '0' && t[i].text[0] <= '9') ||
                   keyword(t[i].text, t[i].length, kBorderWidths, 3) >= 0) {
            widthGiven = true;
            for (int32_t s = 0; s < sides; s++)
                if (widths[s]) add_token(attr, sel, widths[s], t[i], style);
        } else if (CssIsColour(t[i].text, t[i].length)) {
            for (int32_t s = 0; s < sides; s++)
                if (colours[s]) add_token(attr, sel, colours[s], t[i], style);
        }
    }
    if (!widthGiven && !none)
        for (int32_t s = 0; s < sides; s++)
            if (widths[s]) add(attr, sel, widths[s], css_text("medium", 6), style);
}

void four_sides(int32_t attr, uint32_t sel, int32_t property, const char* v, int32_t n,
                uint32_t style) {
    static const int32_t kSides[][4] = {
        // top, right, bottom, left
        {kCssMarginTop, kCssMarginRight, kCssMarginBottom, kCssMarginLeft},
        {kCssPaddingTop, kCssPaddingRight, kCssPaddingBottom, kCssPaddingLeft},
        {kCssBorderTopColor, kCssBorderRightColor, kCssBorderBottomColor, kCssBorderLeftColor},
        {kCssBorderTopWidth, kCssBorderRightWidth, kCssBorderBottomWidth, kCssBorderLeftWidth},
        {kCssBorderTopStyle, kCssBorderRightStyle, kCssBorderBottomStyle, kCssBorderLeftStyle},
    };
    const int32_t* sides = property == kCssMargin        ? kSides[0]
                           : property == kCssPadding     ? kSides[1]
                           : property == kCssBorderColor ? kSides[2]
                           : property == kCssBorderWidth ? kSides[3]
                                                         : kSides[4];
    Token t[8];
    int32_t count = tokens(v, n, t, 8, false);
    if (count > 4) count = 4;
    if (count == 0) return;
    // Which token each side takes: top, right, bottom, left.
    static const int32_t kSpread[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    for (int32_t s = 0; s < 4; s++) add_token(attr, sel, sides[s], t[kSpread[count - 1][s]], style);
}

void background(int32_t attr, uint32_t sel, const char* v, int32_t n, uint32_t style) {
    Token t[16];
    int32_t count = tokens(v, n, t, 16, false);
    for (int32_t i = 0; i < count; i++) {
        const char* s = t[i].text;
        int32_t l = t[i].length;
        if (image_ref(s, l)) add_token(attr, sel, kCssBackgroundImage, t[i], style);
        else if (equal_no_case(s, l, "repeat") || equal_no_case(s, l, "repeat-x") ||
                 equal_no_case(s, l, "repeat-y") || equal_no_case(s, l, "stretch") ||
                 equal_no_case(s, l, "no-repeat"))
            add_token(attr, sel, kCssBackgroundRepeat, t[i], style);
        else if (position(s, l)) {
            if (i + 1 < count && position(t[i + 1].text, t[i + 1].length)) {
                Token both{s, int32_t(t[i + 1].text + t[i + 1].length - s)};
                char joined[128];
                int32_t a = l < 60 ? l : 60, b = t[i + 1].length < 60 ? t[i + 1].length : 60;
                memcpy(joined, s, size_t(a));
                joined[a] = ' ';
                memcpy(joined + a + 1, t[i + 1].text, size_t(b));
                (void)both;
                add(attr, sel, kCssBackgroundPosition, css_text(joined, a + 1 + b), style);
                i++;
            } else {
                add_token(attr, sel, kCssBackgroundPosition, t[i], style);
            }
        } else if (equal_no_case(s, l, "fixed") || equal_no_case(s, l, "scroll"))
            add_token(attr, sel, kCssBackgroundAttachment, t[i], style);
        else if (CssIsColour(s, l))
            add_token(attr, sel, kCssBackgroundColor, t[i], style);
    }
}

void list_style(int32_t attr, uint32_t sel, const char* v, int32_t n, uint32_t style) {
    Token t[8];
    int32_t count = tokens(v, n, t, 8, false);
    for (int32_t i = 0; i < count; i++) {
        if (keyword(t[i].text, t[i].length, kListTypes, 11) >= 0)
            add_token(attr, sel, kCssListStyleType, t[i], style);
        else if (image_ref(t[i].text, t[i].length))
            add_token(attr, sel, kCssListStyleImage, t[i], style);
        else if (equal_no_case(t[i].text, t[i].length, "inside") ||
                 equal_no_case(t[i].text, t[i].length, "outside"))
            add_token(attr, sel, kCssListStylePosition, t[i], style);
    }
}

void font(int32_t attr, uint32_t sel, const char* v, int32_t n, uint32_t style) {
    static const char* const kSizes[] = {"xx-small", "x-small", "small",  "medium", "large",
                                         "x-large",  "xx-large", "smaller", "larger"};
    Token t[16];
    int32_t count = tokens(v, n, t, 16, false);
    for (int32_t i = 0; i < count; i++) {
        const char* s = t[i].text;
        int32_t l = t[i].length;
        const char* slash = static_cast<const char*>(memchr(s, '/', size_t(l)));
        bool digits = l > 0;
        for (int32_t k = 0; k < l; k++) digits = digits && s[k] >= '0' && s[k] <= '9';
        bool size = s[0] >= '0' && s[0] <= '9';
        for (const char* k : kSizes) size = size || equal_no_case(s, l, k);
        if (equal_no_case(s, l, "normal") || equal_no_case(s, l, "italic") ||
            equal_no_case(s, l, "oblique"))
            add_token(attr, sel, kCssFontStyle, t[i], style);
        else if (slash) {
            add_token(attr, sel, kCssFontSize, Token{s, int32_t(slash - s)}, style);
            add_token(attr, sel, kCssLineHeight, Token{slash + 1, int32_t(s + l - slash - 1)}, style);
        } else if (digits || equal_no_case(s, l, "bold") || equal_no_case(s, l, "bolder") ||
                   equal_no_case(s, l, "lighter"))
            add_token(attr, sel, kCssFontWeight, t[i], style);
        else if (size)
            add_token(attr, sel, kCssFontSize, t[i], style);
        else
            add_token(attr, sel, kCssFontFamily, t[i], style);
    }
}

} // namespace

const char* CssPropertyName(int32_t property) {
    return property >= 0 && property < kCssExtraEnd ? kNames[property] : "";
}

int32_t CssPropertyId(const char* name, int32_t length) {
    if (!g_sortedCount) build_sorted();
    if (!name || length <= 0) return kCssUnknown;
    int32_t lo = 0, hi = g_sortedCount - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        int c = compare_name(name, length, g_sorted[mid].name);
        if (!c) return g_sorted[mid].number;
        if (c < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return kCssUnknown;
}

bool CssIsColour(const char* t, int32_t n) {
    if (n <= 0) return false;
    if (t[0] == '#' || prefix_no_case(t, n, "rgb")) return true;
    uint32_t value;
    return nq_color_name_find(t, n, &value);
}

// --- declaration lists ----------------------------------------------------------------------

uint32_t CssDeclGet(uint32_t list, int32_t property) {
    if (!list) return 0;
    const CssDeclList* l = css_rec<CssDeclList>(list);
    for (int32_t i = l->count - 1; i >= 0; i--)
        if (l->entries[i].property == property) return l->entries[i].value;
    return 0;
}

bool CssDeclAppend(uint32_t* list, int32_t property, uint32_t value) {
    if (!value) {
        NqAssertFailed("presVal", "src/tovaro/src/css/cssprop", __LINE__);
        return false;
    }
    CssDeclList* l = *list ? css_rec<CssDeclList>(*list) : nullptr;
    if (!l || l->count == l->capacity) {
        int32_t capacity = l ? l->capacity + 4 : 1;
        if (capacity > 0xFFFF) return false;
        uint32_t grown =
            css_alloc_fixed(int32_t(sizeof(CssDeclList) + (capacity - 1) * sizeof(CssDecl)));
        if (!grown) return false;
        CssDeclList* g = css_rec<CssDeclList>(grown);
        g->capacity = uint16_t(capacity);
        if (l) {
            g->count = l->count;
            memcpy(g->entries, l->entries, sizeof(CssDecl) * l->count);
            css_free(*list);
        }
        *list = grown;
        l = g;
    }
    l->entries[l->count++] = {property, value};
    return true;
}

bool CssDeclReplace(uint32_t list, int32_t property, uint32_t value) {
    if (!list) return false;
    CssDeclList* l = css_rec<CssDeclList>(list);
    for (int32_t i = l->count - 1; i >= 0; i--)
        if (l->entries[i].property == property) {
            GlueMemRelease(word_ptr<NqMID>(l->entries[i].value));
            l->entries[i].value = value;
            return true;
        }
    return false;
}

void CssDeclFree(uint32_t list) {
    if (!list) return;
    CssDeclList* l = css_rec<CssDeclList>(list);
    for (int32_t i = 0; i < l->count; i++) GlueMemRelease(word_ptr<NqMID>(l->entries[i].value));
    css_free(list);
}

// --- values ---------------------------------------------------------------------------------

uint32_t CssReadValue(const char* text, int32_t length, int32_t mode, int32_t inBlock,
                      CssDocStyle* style) {
    if (!text || length <= 0) return 0;
    int32_t i = 0;
    while (i < length && space(text[i])) i++;
    if (i >= length) return 0;
    if (text[i] == '"' || text[i] == '\'') {
        char quote = text[i++];
        char out[kCssStatementRoom];
        int32_t n = 0;
        while (i < length && text[i] != quote && n < int32_t(sizeof out)) {
            if (text[i] == '\\' && i + 1 < length) i++;
            out[n++] = text[i++];
        }
        return n ? css_text(out, n) : 0;
    }
    int32_t start = i, end = i;
    while (end < length) {
        char c = text[end];
        if (mode == 1 ? (space(c) || c == ';') : c == ';') break;
        if (mode == 0 && c == '\\' && end + 1 < length) end++;
        end++;
    }
    if (end > length) end = length;
    while (end > start && (unsigned char)text[end - 1] <= ' ') end--;
    if (inBlock && end > start && text[end - 1] == '}') {
        end--;
        while (end > start && (unsigned char)text[end - 1] <= ' ') end--;
    }
    if (end == start) return 0;
    if (prefix_no_case(text + start, end - start, "url"))
        return CssMakeUrlValue(text + start, end - start, style, 1);
    return css_text(text + start, end - start);
}

uint32_t CssMakeUrlValue(const char* text, int32_t length, CssDocStyle* style, int32_t wrap) {
    const char* open = static_cast<const char*>(memchr(text, '(', size_t(length)));
    if (!open) return css_text(text, length);
    const char* p = open + 1;
    const char* end = text + length;
    while (p < end && space(*p)) p++;
    const char* q = p;
    char quote = 0;
    if (p < end && (*p == '"' || *p == '\'')) quote = *p++, q = p;
    while (q < end) {
        if (quote ? (*q == quote && q[-1] != '\\') : *q == ')') break;
        q++;
    }
    const char* urlEnd = q;
    if (!quote)
        while (urlEnd > p && space(urlEnd[-1])) urlEnd--;
    uint32_t url = css_text(p, int32_t(urlEnd - p));
    if (!url) return 0;
    uint32_t absolute = CssResolveUrl(style, url);
    GlueMemRelease(word_ptr<NqMID>(url));
    if (!absolute || !wrap) return absolute;
    const char* a = css_str(absolute);
    int32_t n = int32_t(strlen(a));
    char* buffer = static_cast<char*>(NqMalloc(n + 6));
    uint32_t out = 0;
    if (buffer) {
        memcpy(buffer, "url(", 4);
        memcpy(buffer + 4, a, size_t(n));
        buffer[n + 4] = ')';
        out = css_text(buffer, n + 5);
        NqFree(buffer);
    }
    GlueMemRelease(word_ptr<NqMID>(absolute));
    return out;
}

// --- declaration blocks ---------------------------------------------------------------------

void CssParseDeclarations(int32_t attr, uint32_t sel, const char* text, int32_t length,
                          uint32_t style) {
    int32_t i = 0;
    while (i < length) {
        // White space, comments and a leading '{'.
        for (;;) {
            while (i < length && (space(text[i]) || text[i] == '{' || text[i] == ';')) i++;
            if (i + 1 < length && text[i] == '/' && text[i + 1] == '*') {
                const char* close = nullptr;
                for (int32_t k = i + 2; k + 1 < length; k++)
                    if (text[k] == '*' && text[k + 1] == '/') { close = text + k; break; }
                i = close ? int32_t(close - text) + 2 : length;
                continue;
            }
            break;
        }
        if (i >= length) break;
        int32_t nameStart = i;
        while (i < length && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z') ||
                              text[i] == '-'))
            i++;
        int32_t property = CssPropertyId(text + nameStart, i - nameStart);
        while (i < length && space(text[i])) i++;
        if (i < length && text[i] == ':') i++;
        // The value runs to ';' or '}' outside strings.
        int32_t valueStart = i;
        char quote = 0;
        while (i < length) {
            char c = text[i];
            if (quote) {
                if (c == '\\' && i + 1 < length) i++;
                else if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') quote = c;
            else if (c == ';' || c == '}') break;
            i++;
        }
        int32_t valueEnd = i < length ? i : length;
        if (i < length) i++;
        if (property == kCssUnknown || valueStart == nameStart) continue;
        const char* v = text + valueStart;
        int32_t n = valueEnd - valueStart;
        switch (property) {
        case kCssBorder: case kCssBorderLeft: case kCssBorderRight: case kCssBorderTop:
        case kCssBorderBottom: case kCssBorderLeftStyle: case kCssBorderRightStyle:
        case kCssBorderTopStyle: case kCssBorderBottomStyle:
            border(attr, sel, property, v, n, style);
            break;
        case kCssMargin: case kCssPadding: case kCssBorderColor: case kCssBorderWidth:
        case kCssBorderStyle:
            four_sides(attr, sel, property, v, n, style);
            break;
        case kCssBackground: background(attr, sel, v, n, style); break;
        case kCssListStyle: list_style(attr, sel, v, n, style); break;
        case kCssFont: font(attr, sel, v, n, style); break;
        case kCssBackgroundAttachment: {
            uint16_t code = sel ? css_rec<CssSelector>(sel)->code : 0;
            if (code != 0 && code != 27) break;
            add(attr, sel, property, CssReadValue(v, n, 0, 1, css_style(style)), style);
            break;
        }
        default: add(attr, sel, property, CssReadValue(v, n, 0, 1, css_style(style)), style);
        }
    }
}
