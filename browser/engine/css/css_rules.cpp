// Selectors (at most five parts, one qualifier), their specificity, rules grouped by element
// code with equal selectors merged, and the winning rule of a list for an element.
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/css/css_internal.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// Elements a page stores by literal name: code 0xFD00 | n.
const char* const kLiteral[] = {
    "abbr",  "acronym", "address", "base",    "bgsound",   "blink",    "blockquote", "caption",
    "center", "cite",   "code",    "dd",      "dfn",       "dir",      "div",        "dl",
    "dt",    "form",    "h1",      "h2",      "h3",        "h4",       "h5",         "h6",
    "hr",    "kbd",     "label",   "marquee", "menu",      "ol",       "param",      "plaintext",
    "pre",   "q",       "samp",    "span",    "sup",       "textarea", "th",         "title",
    "tt",    "ul",      "var",     "wax:alias",
};
static_assert(sizeof kLiteral / sizeof kLiteral[0] == 44);

int32_t literal_number(const char* name, int32_t length) {
    int32_t lo = 0, hi = 43;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        int32_t n = int32_t(strlen(kLiteral[mid]));
        int c = strncasecmp(name, kLiteral[mid], size_t(length < n ? length : n));
        if (!c) c = length - n;
        if (!c) return mid + 1;
        if (c < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    // Table sections and the other elements pages keep by name that layout styles: numbered on
    // after the table above, so rules can name them as every element of the page.
    static const char* const kMore[] = {"area",  "button", "frame", "noframes", "progress",
                                        "strike", "sub",   "tbody", "tfoot",    "thead", "zoom"};
    for (int32_t i = 0; i < int32_t(sizeof kMore / sizeof kMore[0]); i++)
        if (int32_t(strlen(kMore[i])) == length && !strncasecmp(name, kMore[i], size_t(length)))
            return 45 + i;
    return 255;
}

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void set_bit(uint8_t* mask, int32_t p) {
    if (p >= 0 && p < 80) mask[p >> 3] |= uint8_t(1u << (p & 7));
}
bool has_bit(const uint8_t* mask, int32_t p) {
    return p >= 0 && p < 80 && (mask[p >> 3] >> (p & 7)) & 1;
}

// Is `name` one of the space-separated names of `cls`?
bool among(const char* name, int32_t length, const char* cls) {
    const char* p = cls;
    while (*p) {
        while (space(*p)) p++;
        const char* s = p;
        while (*p && !space(*p)) p++;
        if (p - s == length && length > 0 && !strncmp(s, name, size_t(length))) return true;
    }
    return false;
}

int32_t class_names(const char* cls) {
    int32_t n = 0;
    const char* p = cls;
    while (*p) {
        while (space(*p)) p++;
        if (!*p) break;
        n++;
        while (*p && !space(*p)) p++;
    }
    return n;
}

} // namespace

int32_t CssElementCode(WBXMLDoc* doc, int32_t element) {
    if (!doc || WBXMLDescKind(element) != kWBXMLElement) return 0xFDFF;
    uint8_t token = WBXMLDescTag(element);
    if (token != kWBXMLLiteral) return int32_t(WBXMLDescTagSlot(element) << 8 | token);
    const char* name = WBXMLTagName(doc, element);
    if (!name) return 0xFDFF;
    return 0xFD00 | literal_number(name, int32_t(strlen(name)));
}

int32_t code_of_name(WBXMLDoc* doc, const char* buffer, int32_t length);

int32_t CssCodeOfName(WBXMLDoc* doc, const char* name, int32_t length) {
    if (length <= 0 || length > 63) return -1;
    char buffer[72];
    memcpy(buffer, name, size_t(length));
    buffer[length] = 0;
    // The names a sheet repeats, remembered with the code pages they were found in.
    static struct {
        WBXMLPageSlot pages[kWBXMLMaxSlots];
        uint8_t tagSlots;
        char name[24];
        int32_t code;
    } cache[16];
    static uint32_t next = 0;
    if (length < 24)
        for (const auto& c : cache)
            if (c.tagSlots == doc->tagSlots && !strcmp(c.name, buffer) &&
                !memcmp(c.pages, doc->pages, sizeof c.pages))
                return c.code;
    int32_t code = code_of_name(doc, buffer, length);
    if (length < 24) {
        auto& c = cache[next++ % 16];
        memcpy(c.pages, doc->pages, sizeof c.pages);
        c.tagSlots = doc->tagSlots;
        memcpy(c.name, buffer, size_t(length) + 1);
        c.code = code;
    }
    return code;
}

int32_t code_of_name(WBXMLDoc* doc, const char* buffer, int32_t length) {
    const char* name = buffer;
    uint32_t token = WBXMLTagTokenFromName(doc, buffer);
    if (token == 0xFFFF) {
        // Tags of the engine's WML pages carry their prefix.
        char prefixed[80] = "p:";
        memcpy(prefixed + 2, buffer, size_t(length) + 1);
        token = WBXMLTagTokenFromName(doc, prefixed);
    }
    if (token != 0xFFFF && (token & 0xFF) != kWBXMLLiteral) return int32_t(token);
    int32_t n = literal_number(name, length);
    return n == 255 ? -1 : 0xFD00 | n;
}

uint32_t CssSelectorNew(WBXMLDoc* doc) {
    uint32_t h = css_alloc_fixed(sizeof(CssSelector));
    if (!h) return 0;
    CssSelector* s = css_rec<CssSelector>(h);
    s->doc = doc;
    s->element = -1;
    s->refs = 1;
    return h;
}

void CssSelectorRetain(uint32_t selector) {
    if (selector) css_rec<CssSelector>(selector)->refs++;
}

void CssSelectorRelease(uint32_t selector) {
    if (!selector) return;
    CssSelector* s = css_rec<CssSelector>(selector);
    if (--s->refs > 0) return;
    for (CssPart& p : s->parts)
        if (p.qualText) GlueMemRelease(word_ptr<NqMID>(p.qualText));
    css_free(selector);
}

uint32_t CssSelectorParse(WBXMLDoc* doc, const char* text, int32_t length) {
    struct Written {
        int32_t code;
        uint16_t qualKind;
        const char* qual;
        int32_t qualLength;
        bool universal;
        bool beforeChild; // a '>' follows this part
    } parts[kCssParts];
    int32_t count = 0, i = 0;
    bool qualified = false, universal = false;
    while (i < length) {
        while (i < length && space(text[i])) i++;
        if (i >= length) break;
        if (text[i] == '>') {
            if (count == 0) return 0;
            parts[count - 1].beforeChild = true;
            i++;
            continue;
        }
        if (count == kCssParts) return 0; // a sixth part
        Written w{0, kCssQualNone, nullptr, 0, false, false};
        int32_t nameStart = i;
        while (i < length && !strchr(",.:*>#[", text[i]) && !space(text[i])) i++;
        if (i > nameStart) {
            w.code = CssCodeOfName(doc, text + nameStart, i - nameStart);
            if (w.code < 0) return 0;
        }
        // Qualifiers: a later one replaces '*'; two real ones on a part are one too many.
        while (i < length && !space(text[i]) && text[i] != '>') {
            char c = text[i];
            if (c == '[') {
                char quote = 0;
                while (i < length && (quote || text[i] != ']')) {
                    if (quote && text[i] == quote) quote = 0;
                    else if (!quote && (text[i] == '"' || text[i] == '\'')) quote = text[i];
                    i++;
                }
                if (i < length) i++;
                continue;
            }
            if (c == '*') {
                w.universal = true;
                if (w.qualKind == kCssQualNone) w.qualKind = kCssQualClass, w.qual = "*", w.qualLength = 1;
                i++;
                continue;
            }
            if (w.qualKind != kCssQualNone && !(w.qualLength == 1 && w.qual[0] == '*')) return 0;
            int32_t s = ++i;
            if (c == '.') {
                while (i < length && !space(text[i]) && text[i] != ',' && text[i] != '>') i++;
                w.qualKind = kCssQualClass;
            } else if (c == ':' || c == '#') {
                while (i < length && !space(text[i]) && !strchr(",>.:#[", text[i])) i++;
                w.qualKind = c == ':' ? kCssQualPseudo : kCssQualId;
            } else {
                return 0; // a stray character
            }
            w.qual = text + s;
            w.qualLength = i - s;
        }
        if (w.qualKind != kCssQualNone) {
            if (qualified && !(w.qualLength == 1 && w.qual[0] == '*')) return 0;
            if (!(w.qualLength == 1 && w.qual[0] == '*')) qualified = true;
        }
        universal = universal || w.universal;
        parts[count++] = w;
    }
    if (count == 0) return 0;
    uint32_t h = CssSelectorNew(doc);
    if (!h) return 0;
    CssSelector* sel = css_rec<CssSelector>(h);
    sel->universal = universal ? 1 : 0;
    int32_t stored = 0;
    for (int32_t k = count - 1; k >= 0; k--) {
        const Written& w = parts[k];
        if (stored > 0 && w.code != 0 && w.qualKind == kCssQualNone) {
            bool merged = false;
            for (int32_t j = 0; j < stored && !merged; j++)
                if (sel->parts[j].code == w.code) sel->parts[j].repeat++, merged = true;
            if (merged) continue;
        }
        CssPart& p = sel->parts[stored++];
        p.code = uint16_t(w.code);
        p.child = w.beforeChild ? 1 : 0;
        p.repeat = 1;
        p.qualKind = w.qualKind;
        if (w.qualKind != kCssQualNone) {
            p.qualText = css_text(w.qual, w.qualLength);
            sel = css_rec<CssSelector>(h);
        }
    }
    sel->code = sel->parts[0].code;
    return h;
}

uint32_t CssSpecificity(uint32_t selector, uint8_t* flags) {
    const CssSelector* s = css_rec<CssSelector>(selector);
    uint32_t ids = 0, others = 0, elements = 0;
    uint8_t f = 0;
    for (const CssPart& p : s->parts) {
        if (p.code != 0) elements++;
        if (!p.qualText) continue;
        const char* t = css_str(p.qualText);
        if (p.qualKind == kCssQualId) {
            if (*t) ids++;
        } else if (strchr(t, '.')) {
            uint32_t names = 1;
            for (const char* c = t; *c; c++) names += *c == '.';
            others += names;
            f |= 1;
        } else if (strchr(t, ':')) {
            others += 2;
            f |= 2;
        } else if (t[0] != '*') {
            others += 1;
        }
    }
    if (flags) *flags = f;
    return ids * 100 + others * 10 + elements;
}

namespace {

// What CssSelectorEqual compares, folded into one number, so that a new selector passes over
// the rules of its element without reading their qualifier texts.
uint32_t selector_hash(CssSelector* s) {
    if (s->hashed) return s->hash;
    uint32_t h = 2166136261u ^ s->code;
    for (const CssPart& p : s->parts) {
        h = (h ^ p.code) * 16777619u;
        h = (h ^ p.qualKind) * 16777619u;
        for (const char* t = css_str(p.qualText); *t; t++) h = (h ^ uint8_t(*t)) * 16777619u;
        h = (h ^ 0xFFu) * 16777619u;
    }
    s->hash = h;
    s->hashed = 1;
    return h;
}

} // namespace

bool CssSelectorEqual(uint32_t a, uint32_t b) {
    if (a == b) return true;
    CssSelector* x = css_rec<CssSelector>(a);
    CssSelector* y = css_rec<CssSelector>(b);
    if (x->code != y->code || selector_hash(x) != selector_hash(y)) return false;
    for (int32_t i = 0; i < kCssParts; i++) {
        const CssPart& p = x->parts[i];
        const CssPart& q = y->parts[i];
        if (p.code != q.code || p.qualKind != q.qualKind) return false;
        if (strcmp(css_str(p.qualText), css_str(q.qualText))) return false;
    }
    return true;
}

int32_t CssAddRule(int32_t styleAttr, uint32_t style, uint32_t selector, int32_t property,
                   uint32_t value) {
    CssDocStyle* st = css_style(style);
    if (!st || !selector || !value) return 0;
    if (st->ruleCount >= kCssMaxRules) return 0;
    if (styleAttr) {
        if (!CssDeclAppend(&st->attrDecls, property, value)) return 0;
        if (st->attrSelector != selector) {
            CssSelectorRetain(selector);
            CssSelectorRelease(st->attrSelector);
            st->attrSelector = selector;
        }
        return 1;
    }
    CssSelector* sel = css_rec<CssSelector>(selector);
    uint32_t list = st->lists;
    while (list && css_rec<CssRuleList>(list)->code != sel->code) list = css_rec<CssRuleList>(list)->next;
    if (!list) {
        list = css_alloc_fixed(sizeof(CssRuleList));
        if (!list) return 0;
        CssRuleList* l = css_rec<CssRuleList>(list);
        l->code = sel->code;
        l->next = st->lists;
        st->lists = list;
    }
    CssRuleList* l = css_rec<CssRuleList>(list);
    if (sel->universal) l->flag = 1;
    uint32_t rule = l->rules;
    while (rule && !CssSelectorEqual(css_rec<CssRule>(rule)->selector, selector))
        rule = css_rec<CssRule>(rule)->next;
    if (!rule) {
        rule = css_alloc_fixed(sizeof(CssRule));
        if (!rule) return 0;
        CssRule* r = css_rec<CssRule>(rule);
        r->specificity = CssSpecificity(selector, &r->flags);
        r->order = ++st->sequence;
        r->selector = selector;
        for (const CssPart& part : sel->parts) r->qualified |= part.qualKind != kCssQualNone;
        CssSelectorRetain(selector);
        r->next = l->rules;
        l->rules = rule;
        st->ruleCount++;
    }
    CssRule* r = css_rec<CssRule>(rule);
    if (!CssDeclReplace(r->decls, property, value) && !CssDeclAppend(&r->decls, property, value)) {
        NqAssertFailed("listMID", "src/tovaro/src/css/cssrules", __LINE__);
        return 0;
    }
    set_bit(css_rec<CssSelector>(r->selector)->mask, property);
    set_bit(r->mask, property);
    return 1;
}

void CssRuleListFree(uint32_t list) {
    if (!list) return;
    uint32_t rule = css_rec<CssRuleList>(list)->rules;
    while (rule) {
        CssRule* r = css_rec<CssRule>(rule);
        uint32_t next = r->next;
        CssDeclFree(r->decls);
        CssSelectorRelease(r->selector);
        css_free(rule);
        rule = next;
    }
    css_free(list);
}

bool CssClassMatches(const char* q, bool multi, const char* cls) {
    if (!multi) return among(q, int32_t(strlen(q)), cls);
    const char* p = q;
    while (*p) {
        const char* s = p;
        while (*p && *p != '.') p++;
        if (p > s && !among(s, int32_t(p - s), cls)) return false;
        if (*p) p++;
    }
    return true;
}

namespace {

bool ancestors_match(const CssSelector* s, const int32_t* codes, int32_t count) {
    int32_t i = 1, h = count - 1;
    while (i < kCssParts && s->parts[i].code != 0) {
        if (h < 0) return false;
        if (codes[h] == s->parts[i].code) {
            i++;
            h--;
        } else if (s->parts[i].child) {
            if (i == 1) return false; // the subject's direct parent is not it
            i--;
        } else {
            h--;
        }
    }
    return true;
}

bool qualifiers_match(const CssSelector* s, const CssRule* r, const char* id, const char* cls,
                      const char* pseudo) {
    bool any = false;
    for (const CssPart& p : s->parts) any = any || p.qualKind != kCssQualNone;
    if (!any) return !*pseudo;
    if (!*id && !*cls && !*pseudo) return false;
    int32_t names = class_names(cls);
    for (const CssPart& p : s->parts) {
        const char* q = css_str(p.qualText);
        switch (p.qualKind) {
        case kCssQualId:
            if (*id && *q && !strcmp(q, id)) return true;
            break;
        case kCssQualClass:
            if (!names) break;
            if (names > 1) {
                if (!*pseudo && CssClassMatches(q, (r->flags & 1) != 0, cls)) return true;
            } else if (!*pseudo) {
                const char* c = cls;
                while (space(*c)) c++;
                int32_t n = 0;
                while (c[n] && !space(c[n])) n++;
                if (int32_t(strlen(q)) == n && !strncmp(q, c, size_t(n))) return true;
            } else if (const char* colon = strchr(q, ':')) {
                const char* c = cls;
                while (space(*c)) c++;
                int32_t n = 0;
                while (c[n] && !space(c[n])) n++;
                if (colon - q == n && !strncmp(q, c, size_t(n)) && !strcmp(colon + 1, pseudo))
                    return true;
            }
            break;
        case kCssQualPseudo:
            if (*pseudo && !strcmp(q, pseudo)) return true;
            break;
        default: break;
        }
    }
    return false;
}

} // namespace

uint32_t CssBestRule(const char* id, const char* cls, const char* pseudo, uint32_t list,
                     const int32_t* codes, int32_t count, int32_t property) {
    if (!list) return 0;
    const bool given = *id || *cls || *pseudo;
    uint32_t best = 0;
    uint32_t bestSpec = 0, bestOrder = 0;
    for (uint32_t rule = css_rec<CssRuleList>(list)->rules; rule; rule = css_rec<CssRule>(rule)->next) {
        const CssRule* r = css_rec<CssRule>(rule);
        if (!has_bit(r->mask, property)) continue;
        if (r->qualified ? !given : *pseudo) continue; // qualifiers need something to match
        const CssSelector* s = css_rec<CssSelector>(r->selector);
        if (!ancestors_match(s, codes, count)) continue;
        if (!qualifiers_match(s, r, id, cls, pseudo)) continue;
        if (!best || r->specificity > bestSpec || (r->specificity == bestSpec && r->order > bestOrder)) {
            best = rule;
            bestSpec = r->specificity;
            bestOrder = r->order;
        }
    }
    return best;
}

int32_t CssMatchRules(const char* id, const char* cls, uint32_t list, const int32_t* codes,
                      int32_t count, uint32_t* out, int32_t room) {
    if (!list) return 0;
    const bool given = *id || *cls;
    int32_t n = 0;
    for (uint32_t rule = css_rec<CssRuleList>(list)->rules; rule && n < room; rule = css_rec<CssRule>(rule)->next) {
        const CssRule* r = css_rec<CssRule>(rule);
        if (r->qualified && !given) continue;
        const CssSelector* s = css_rec<CssSelector>(r->selector);
        if (!ancestors_match(s, codes, count) || !qualifiers_match(s, r, id, cls, "")) continue;
        out[n++] = rule;
    }
    return n;
}

uint32_t CssBestMatched(const uint32_t* rules, int32_t n, int32_t property) {
    uint32_t best = 0;
    uint32_t bestSpec = 0, bestOrder = 0;
    for (int32_t i = 0; i < n; i++) {
        const CssRule* r = css_rec<CssRule>(rules[i]);
        if (!has_bit(r->mask, property)) continue;
        if (!best || r->specificity > bestSpec || (r->specificity == bestSpec && r->order > bestOrder)) {
            best = rules[i];
            bestSpec = r->specificity;
            bestOrder = r->order;
        }
    }
    return best;
}
