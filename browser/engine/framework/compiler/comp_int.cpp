// The tag interpreter: elements (dialects, open and close, HTML repair) and text, attributes,
// references, variables and comments. Module-level state, reset per compilation.
#include "browser/engine/framework/compiler/comp_int.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/compiler/comp_cg.h"
#include "browser/engine/framework/compiler/comp_stk.h"
#include "browser/engine/framework/compiler/comp_tables.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_text.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

struct Flag {
    bool open;
    uint16_t count; // the start-tag count at its opening (td, p)
};

struct State {
    NqMID* source;
    const char* text; // the source's bytes while the scan runs
    CompCG* cg;
    CompStack tokens;
    CompStack elements;
    int32_t dialect;
    bool rootSeen;
    bool rawMark[5];
    bool rawMode[5];
    Flag a, td, tr, th, p, li, option, br, img, input, meta, link, area, base, hr, bgsound, param,
        title, textarea, dd, dt;
    bool insideItem;
    uint8_t ol, ul, dir, menu;
    uint16_t startTags;
    int32_t pending;
    bool urlAttribute;
    bool inStyle;
    const char* commentStart;
    bool digitTag;
    int32_t error;
    int32_t tokenStart;
    int32_t end;
};

State g;

const char* const kMessages[] = {
    "",                                     "Illegal token in document",
    "Empty token",                          "Illegal tag close",
    "Declaration subsets are not allowed",  "Illegal character in markup declaration",
    "Empty start tag",                      "Empty end tag",
    "Unclosed tag",                         "Document is not well formed",
    "Net tag e.g. <br/> not allowed in CHTML", "Could not match a rule on input",
    "Internal error",
};

bool failed() {
    return g.error != 0;
}

void fail(int32_t code) {
    if (!g.error) g.error = code;
}

bool xml() {
    return g.dialect == kCompileXml;
}

// The offset of text in the current token, for the string table's placement.
int32_t token_offset(const char* text) {
    if (!g.text || text < g.text + g.tokenStart || text > g.text + g.end) return 0;
    return int32_t(text - (g.text + g.tokenStart));
}

int32_t add_string(const char* text, int32_t length, bool normalise, bool lower = false) {
    if (text >= g.text && g.text && text <= g.text + g.end)
        return lower ? CompCGAddLowerString(g.cg, text, length, token_offset(text), normalise)
                     : CompCGAddString(g.cg, text, length, token_offset(text), normalise);
    int32_t index = CompCGAddBytes(g.cg, text, length);
    if (normalise || lower) {
        // Normalise and lower the stored copy in place: it only shrinks.
        char* s = const_cast<char*>(CompCGString(g.cg, index));
        int32_t n = int32_t(strlen(s));
        if (normalise && !g.rawMode[kRawPre] && !g.rawMode[kRawPlaintext] &&
            !g.rawMode[kRawTextarea] && !g.rawMode[kRawScript]) {
            n = CompNormaliseSpace(s, n);
            s[n] = 0;
        }
        if (lower)
            for (int32_t i = 0; i < n; i++)
                s[i] = char(tolower(static_cast<unsigned char>(s[i])));
    }
    return index;
}

void push(int32_t type, uint8_t token, int32_t index) {
    if (failed()) return;
    if (!CompStackPush(&g.tokens, CompToken{type, token, index})) fail(kCompNoMemory);
}

bool push_element(uint8_t token, int32_t index) {
    if (failed()) return false;
    if (CompStackCount(&g.elements) >= kCompMaxDepth ||
        !CompStackPush(&g.elements, CompToken{COMPILER_TAG, token, index})) {
        fail(kCompNoMemory);
        return false;
    }
    return true;
}

int32_t flush() {
    if (failed()) return g.error;
    int32_t r = CompCGFlush(g.cg, &g.tokens);
    if (r) fail(r);
    return r;
}

// After each element close: the device may ask to stop.
int32_t poll() {
    if (failed()) return g.error;
    if ((DevContinueProcessing(3) & 0xFFFF) == 0) return kCompStopped;
    return 0;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A name without "<" or "</" and without trailing white space, ">" or "/".
void name_of(const char* text, int32_t length, const char** name, int32_t* n) {
    int32_t start = 0;
    while (start < length && (text[start] == '<' || text[start] == '/'))
        start++;
    int32_t stop = length;
    while (stop > start && (is_space(text[stop - 1]) || text[stop - 1] == '>'))
        stop--;
    *name = text + start;
    *n = stop - start;
}

bool name_is(const char* name, int32_t n, const char* word) {
    return int32_t(strlen(word)) == n && !strncasecmp(name, word, size_t(n));
}

Flag* named_flag(const char* name, int32_t n) {
    struct {
        const char* word;
        Flag* flag;
    } flags[] = {{"hr", &g.hr},       {"area", &g.area},   {"base", &g.base},
                 {"dd", &g.dd},       {"dt", &g.dt},       {"param", &g.param},
                 {"textarea", &g.textarea}, {"title", &g.title}, {"th", &g.th},
                 {"bgsound", &g.bgsound}};
    for (auto& f : flags)
        if (name_is(name, n, f.word)) return f.flag;
    return nullptr;
}

Flag* token_flag(uint8_t t) {
    switch (t) {
    case 0x1C: return &g.a;
    case 0x1D: return &g.td;
    case 0x1E: return &g.tr;
    case 0x20: return &g.p;
    case 0x1A: return &g.li;
    case 0x35: return &g.option;
    case 0x26: return &g.br;
    case 0x2E: return &g.img;
    case 0x2F: return &g.input;
    case 0x30: return &g.meta;
    case 0x09: return &g.link;
    default: return nullptr;
    }
}

void implicit_root() {
    if (g.rootSeen) return;
    CompIntStartDialect(kRootHtml, "html", 4);
}

void drop_pending() {
    g.pending = 0;
}

// Closes every element down to the one with token t (which the CLOSE that follows ends).
void close_up_to(uint8_t t, bool any) {
    CompToken e;
    while (CompStackPop(&g.elements, &e)) {
        if (!any && e.token == t && t != 0) return;
        if (!any && t == 0x1A && e.token == 0) continue; // literal elements above an li
        push(COMPILER_END, e.token, e.index);
    }
}

bool stack_has_token(uint8_t t) {
    for (int32_t i = CompStackCount(&g.elements) - 1; i >= 0; i--)
        if (CompStackGet(&g.elements, i).token == t) return true;
    return false;
}

int32_t close_literal(const char* word) {
    char text[32] = "</";
    strncat(text, word, sizeof text - 3);
    return CompIntCloseByName(text, int32_t(strlen(text)));
}

} // namespace

const char* CompMessage(int32_t code) {
    if (code >= 1 && code <= 12) return kMessages[code];
    return "Unknown error";
}

int32_t CompIntReset(NqMID* source, const char* text) {
    memset(&g, 0, sizeof g);
    g.dialect = kCompileHtml;
    g.source = source;
    g.text = text;
    CompStackInit(&g.tokens);
    CompStackInit(&g.elements);
    g.cg = CompCGCreate(source);
    return g.cg ? 1 : 0;
}

void CompIntAdvance(int32_t length) {
    g.tokenStart = g.end;
    g.end += length;
    if (g.cg) CompCGSetTokenStart(g.cg, g.tokenStart);
}

int32_t CompIntError() {
    return g.error;
}

void CompIntRecordError(int32_t code) {
    fail(code);
}

int32_t CompIntDialect() {
    return g.dialect;
}

void CompIntStartDialect(CompRootKind kind, const char* name, int32_t length) {
    if (failed()) return;
    drop_pending();
    g.rootSeen = true;
    switch (kind) {
    case kRootHtml:
    case kRootWml:
        g.dialect = kind == kRootHtml ? kCompileHtml : kCompileWml;
        CompCGSetXmlDialect(g.cg, false);
        g.startTags++;
        push(COMPILER_TAG, 0x3F, -1);
        push_element(0x3F, -1);
        return;
    case kRootXml:
    case kRootMmc:
    case kRootSmil: {
        g.dialect = kind == kRootSmil ? kCompileSmil : kCompileXml;
        CompCGSetXmlDialect(g.cg, g.dialect == kCompileXml);
        if (kind == kRootMmc) CompCGSetPublicId(g.cg, 0x110E);
        const char* n;
        int32_t len;
        name_of(name, length, &n, &len);
        g.startTags++;
        int32_t index = add_string(n, len, true, kind == kRootSmil);
        push(COMPILER_TAG, 0, index);
        push_element(0, index);
        return;
    }
    }
}

void CompIntWritePending() {
    if (g.pending && g.rootSeen && !xml()) {
        g.pending = 0;
        int32_t index = add_string(" ", 1, false);
        push(COMPILER_CONTENT, 0, index);
    }
    g.pending = 0;
}

namespace {

// A start or end tag outside XML: a known element goes by its token (as text inside the raw
// elements), any other by its name (as content inside them); a block element drops the text
// pending before it, another writes it first.
int32_t html_tag(const char* text, int32_t length, int32_t (*byToken)(uint8_t),
                 int32_t (*byName)(const char*, int32_t)) {
    const char* name;
    int32_t n;
    name_of(text, length, &name, &n);
    const char* colon = static_cast<const char*>(memchr(name, ':', size_t(n)));
    const char* key = colon ? colon + 1 : name;
    int32_t keyLength = int32_t(name + n - key);
    bool raw = g.rawMode[kRawPlaintext] || g.rawMode[kRawTextarea] || g.rawMode[kRawScript] ||
               g.rawMode[kRawAsync];
    char lower[64];
    if (keyLength > 0 && keyLength < int32_t(sizeof lower)) {
        for (int32_t i = 0; i < keyLength; i++)
            lower[i] = char(tolower(static_cast<unsigned char>(key[i])));
        lower[keyLength] = 0;
        const CompElement* e = CompLookupElement(lower, size_t(keyLength));
        if (e && e->token) {
            if (raw) {
                CompIntText(text, length);
                return 0;
            }
            if (e->block) drop_pending();
            else CompIntWritePending();
            return byToken(e->token);
        }
        const CompElement* h = CompLookupHtmlElement(lower, size_t(keyLength));
        if (h && h->block) drop_pending();
        else CompIntWritePending();
    } else {
        CompIntWritePending();
    }
    if (raw) {
        CompIntContent(text, length);
        return 0;
    }
    return byName(text, length);
}

} // namespace

int32_t CompIntStartTag(const char* text, int32_t length) {
    if (failed()) return g.error;
    if (xml()) return CompIntOpenByName(text, length);
    return html_tag(text, length, CompIntOpenByToken, CompIntOpenByName);
}

int32_t CompIntEndTag(const char* text, int32_t length) {
    if (failed()) return g.error;
    if (xml()) return CompIntCloseByName(text, length);
    return html_tag(text, length, CompIntCloseByToken, CompIntCloseByName);
}

int32_t CompIntOpenByToken(uint8_t t) {
    if (failed()) return g.error;
    g.startTags++;
    if (g.digitTag && t == 0x24) return CompIntOpenByName("<base", 5);
    if (g.p.open && (t == 0x1F || t == 0x20)) {
        CompIntCloseByToken(0x20);
        if (t == 0x1F) g.tr.open = g.td.open = g.th.open = false;
    }
    if (t == 0x18) g.inStyle = true;
    if (!xml()) {
        implicit_root();
        CompIntCloseDanglingAndVoid();
        if (g.li.open && t == 0x1A) {
            CompIntEndOfAttributes();
            CompIntCloseByToken(0x1A);
        } else if (!g.li.open && g.th.open && t == 0x1D) {
            close_literal("th");
        }
        if (t == 0x1A && !g.ol && !g.ul && !g.dir && !g.menu) {
            CompIntOpenByName("<ul", 3);
            CompIntEndOfAttributes();
        }
        if (g.a.open && t == 0x1C) {
            CompIntEndOfAttributes();
            CompIntCloseByToken(0x1C);
        }
        if (g.tr.open && t == 0x1E) CompIntCloseByToken(0x1E);
        if (g.td.open && t == 0x1D) {
            CompIntEndOfAttributes();
            CompIntCloseByToken(0x1D);
        }
        if (g.option.open && t == 0x35) {
            CompIntEndOfAttributes();
            CompIntCloseByToken(0x35);
        }
        if (Flag* f = token_flag(t)) {
            f->open = true;
            f->count = g.startTags;
        }
        int32_t top = CompStackCount(&g.elements);
        if (t == 0x1A && top > 0 && CompStackGet(&g.elements, top - 1).token == 0x1A) {
            CompIntEndOfAttributes();
            CompIntCloseByToken(0x1A);
            g.li.open = true;
        }
    }
    if (failed()) return g.error;
    push(COMPILER_TAG, t, -1);
    push_element(t, -1);
    return g.error;
}

int32_t CompIntOpenByName(const char* text, int32_t length) {
    if (failed()) return g.error;
    g.startTags++;
    const char* name;
    int32_t n;
    name_of(text, length, &name, &n);
    if (g.p.open && (name_is(name, n, "form") || name_is(name, n, "ul") || name_is(name, n, "dl") ||
                     name_is(name, n, "ol")))
        CompIntCloseByToken(0x20);
    if (!xml()) {
        implicit_root();
        CompIntCloseDanglingAndVoid();
        if (g.li.open && name_is(name, n, "li")) CompIntCloseByToken(0x1A);
        if ((g.dd.open || g.dt.open) &&
            (name_is(name, n, "dd") || name_is(name, n, "dt") || name_is(name, n, "dl")))
            close_literal(g.dd.open ? "dd" : "dt");
        if (g.th.open && name_is(name, n, "th")) close_literal("th");
        if (g.td.open && (name_is(name, n, "th") || name_is(name, n, "caption")))
            CompIntCloseByToken(0x1D);
        if (name_is(name, n, "item") || name_is(name, n, "channel")) g.insideItem = true;
        if (Flag* f = named_flag(name, n)) f->open = true;
        if (name_is(name, n, "ol")) g.ol++, g.li.open = false;
        if (name_is(name, n, "ul")) g.ul++, g.li.open = false;
        if (name_is(name, n, "dir")) g.dir++, g.li.open = false;
        if (name_is(name, n, "menu")) g.menu++, g.li.open = false;
    }
    if (failed()) return g.error;
    int32_t index = add_string(name, n, true, !xml());
    push(COMPILER_TAG, 0, index);
    push_element(0, index);
    return g.error;
}

int32_t CompIntCloseByToken(uint8_t t) {
    if (failed()) return g.error;
    if (Flag* f = token_flag(t)) {
        if (t == 0x1D && g.p.open && g.p.count < g.td.count) CompIntCloseByToken(0x20);
        f->open = false;
    }
    if (t == 0x1F) g.tr.open = g.td.open = true;
    if (t == 0x18) g.inStyle = false;
    if (!xml()) {
        CompIntCloseDanglingAndVoid();
        if (g.li.open && t == 0x1A) g.li.open = false;
        else if (!g.li.open && g.th.open && t == 0x1D) close_literal("th");
        if (!stack_has_token(t)) return poll();
        close_up_to(t, false);
    } else {
        CompToken e;
        if (!CompStackPop(&g.elements, &e) || e.token != t) {
            fail(kCompNotWellFormed);
            return g.error;
        }
    }
    push(COMPILER_CLOSE, t, -1);
    if (flush()) return g.error;
    return poll();
}

int32_t CompIntCloseByName(const char* text, int32_t length) {
    if (failed()) return g.error;
    const char* name;
    int32_t n;
    name_of(text, length, &name, &n);
    if (name_is(name, n, "item") || name_is(name, n, "channel")) g.insideItem = false;
    if (Flag* f = named_flag(name, n)) f->open = false;
    if (name_is(name, n, "ol") && g.ol) g.ol--;
    if (name_is(name, n, "ul") && g.ul) g.ul--;
    if (name_is(name, n, "dir") && g.dir) g.dir--;
    if (name_is(name, n, "menu") && g.menu) g.menu--;
    if (!xml()) {
        CompIntCloseDanglingAndVoid();
        if (name_is(name, n, "title") && g.ul) close_literal("ul");
        int32_t found = -1;
        for (int32_t i = CompStackCount(&g.elements) - 1; i >= 0 && found < 0; i--) {
            CompToken e = CompStackGet(&g.elements, i);
            if (e.token == 0 && name_is(name, n, CompCGString(g.cg, e.index))) found = i;
        }
        if (found < 0) return poll();
        CompToken e;
        while (CompStackCount(&g.elements) > found + 1 && CompStackPop(&g.elements, &e))
            push(COMPILER_END, e.token, e.index);
        CompStackPop(&g.elements, &e);
    } else {
        CompToken e;
        if (!CompStackPop(&g.elements, &e) || e.token != 0 ||
            !name_is(name, n, CompCGString(g.cg, e.index))) {
            fail(kCompNotWellFormed);
            return g.error;
        }
    }
    push(COMPILER_CLOSE, 0, -1);
    if (flush()) return g.error;
    return poll();
}

void CompIntEndOfAttributes() {
    push(COMPILER_ATT_END, 0, -1);
    g.urlAttribute = false;
}

int32_t CompIntEndOfEmpty() {
    if (failed()) return g.error;
    CompToken e;
    CompStackPop(&g.elements, &e);
    for (Flag* f : {&g.param, &g.meta, &g.link, &g.input, &g.img, &g.base, &g.br, &g.area,
                    &g.option, &g.title, &g.textarea, &g.bgsound, &g.hr})
        f->open = false;
    g.insideItem = false;
    CompIntEndOfAttributes();
    push(COMPILER_CLOSE, 0, -1);
    if (flush()) return g.error;
    return poll();
}

namespace {

// Void elements are closed by whatever comes next.
void close_void() {
    if (xml() || failed()) return;
    struct Void {
        Flag* flag;
        uint8_t token; // 0: closed by name
        const char* name;
    } voids[] = {{&g.area, 0, "area"},  {&g.base, 0, "base"},   {&g.br, 0x26, "br"},
                 {&g.hr, 0, "hr"},      {&g.bgsound, 0, "bgsound"}, {&g.img, 0x2E, "img"},
                 {&g.input, 0x2F, "input"}, {&g.link, 0x09, "link"}, {&g.meta, 0x30, "meta"},
                 {&g.param, 0, "param"}};
    for (const Void& v : voids) {
        if (!v.flag->open) continue;
        if (v.token == 0x2E && g.dialect == kCompileSmil) continue;
        if (v.token == 0x09 && g.insideItem) continue;
        v.flag->open = false;
        CompIntEndOfAttributes();
        if (v.token) CompIntCloseByToken(v.token);
        else close_literal(v.name);
    }
}

} // namespace

void CompIntCloseDanglingAndVoid() {
    if (xml() || failed()) return;
    if (g.textarea.open) {
        g.textarea.open = false;
        CompIntEndOfAttributes();
        close_literal("textarea");
    } else if (g.title.open) {
        g.title.open = false;
        CompIntEndOfAttributes();
        close_literal("title");
    }
    close_void();
}

void CompIntWhiteSpace(const char* text, int32_t length) {
    if (g.rawMode[kRawPre] || g.rawMode[kRawPlaintext] || g.rawMode[kRawTextarea]) {
        CompIntText(text, length);
        return;
    }
    g.pending = length;
}

void CompIntText(const char* text, int32_t length) {
    CompIntWritePending();
    CompIntContent(text, length);
}

void CompIntContent(const char* text, int32_t length) {
    if (failed() || length <= 0) return;
    if (g.rawMode[kRawScript] || g.rawMode[kRawAsync]) return;
    implicit_root();
    close_void();
    int32_t index = add_string(text, length, true);
    push(COMPILER_CONTENT, 0, index);
}

namespace {

// A variable reference at text ($...): its length, or 0 when there is none.
int32_t parse_variable(const char* text, int32_t length, bool attribute) {
    if (length < 2 || text[0] != '$') return 0;
    int32_t at = 1;
    if (is_space(text[at])) return 0;
    int32_t type = g.urlAttribute ? COMPILER_VAR_ESCAPE : COMPILER_VAR_NOESC;
    const char* name;
    int32_t n;
    if (text[at] == '(') {
        name = text + 2;
        int32_t i = 2;
        while (i < length && text[i] != ')' && text[i] != ':')
            i++;
        if (i >= length) return 0;
        n = i - 2;
        if (text[i] == ':') {
            int32_t c = i + 1;
            while (c < length && text[c] != ')')
                c++;
            if (c >= length) return 0;
            int32_t cl = c - i - 1;
            if (cl == 6 && !strncasecmp(text + i + 1, "escape", 6)) type = COMPILER_VAR_ESCAPE;
            else if (cl == 5 && !strncasecmp(text + i + 1, "unesc", 5)) type = COMPILER_VAR_UNESC;
            else type = COMPILER_VAR_NOESC;
            i = c;
        }
        at = i + 1;
    } else {
        name = text + 1;
        int32_t i = 1;
        while (i < length && (isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
            i++;
        n = i - 1;
        at = i;
    }
    if (n <= 0) return 0;
    (void)attribute;
    int32_t index = add_string(name, n, true);
    push(type, 0, index);
    return at;
}

// A decoded character as content or as an attribute value piece.
void character(uint32_t code, bool attribute) {
    if (!attribute) close_void();
    bool keep = g.rawMode[kRawPre] || g.rawMode[kRawTextarea];
    if (code < 32 && !keep) code = 32;
    if (code == 0) return;
    if (code == 160 || code == 173) {
        if (!attribute) implicit_root();
        push(COMPILER_ENTITY, 0, int32_t(code));
        return;
    }
    char utf8[8];
    int32_t n = code <= 0x10FFFF ? NqUnicharToUTF8(NqUnichar(code), utf8) : 0;
    if (n <= 0) return;
    if (!attribute) implicit_root();
    int32_t index = CompCGAddBytes(g.cg, utf8, n);
    push(attribute ? COMPILER_ATT_VAL : COMPILER_CONTENT, 0, index);
}

// The code of a reference &...; or -1 when it is not one.
int64_t reference_code(const char* text, int32_t length) {
    if (length < 3 || text[0] != '&') return -1;
    int32_t stop = length;
    if (text[stop - 1] == ';' || text[stop - 1] == '\n') stop--;
    if (text[1] == '#') {
        bool hex = length > 2 && (text[2] == 'x' || text[2] == 'X');
        int32_t from = hex ? 3 : 2;
        if (from >= stop) return -1;
        int64_t v = 0;
        for (int32_t i = from; i < stop; i++) {
            int d = hex ? (isxdigit(static_cast<unsigned char>(text[i]))
                               ? (isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0'
                                                                             : (tolower(text[i]) - 'a' + 10))
                               : -1)
                        : (isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : -1);
            if (d < 0) return -1;
            v = v * (hex ? 16 : 10) + d;
            if (v > 0x10FFFF) return -1;
        }
        return v;
    }
    if (text[length - 1] != ';' || length > 11) return -1;
    uint32_t code = CompEntityCode(text + 1, size_t(length - 2));
    return code ? int64_t(code) : -1;
}

} // namespace

void CompIntVariable(const char* text, int32_t length) {
    CompIntWritePending();
    if (failed()) return;
    if (g.dialect != kCompileWml || !parse_variable(text, length, false)) {
        CompIntContent(text, length);
        return;
    }
    implicit_root();
}

void CompIntDecimalRef(const char* text, int32_t length) {
    CompIntWritePending();
    int64_t code = reference_code(text, length);
    if (code < 0) CompIntContent(text, length);
    else character(uint32_t(code), false);
}

void CompIntHexRef(const char* text, int32_t length) {
    CompIntDecimalRef(text, length);
}

void CompIntNamedRef(const char* text, int32_t length) {
    CompIntDecimalRef(text, length);
}

void CompIntAttributeToken(uint8_t t) {
    if (failed()) return;
    static const uint8_t kUrl[] = {0x24, 0x25, 0x26, 0x27, 0x32, 0x4A, 0x78, 0x79};
    g.urlAttribute = !xml() && memchr(kUrl, t, sizeof kUrl) != nullptr;
    push(COMPILER_ATT, t, -1);
}

void CompIntLiteralAttribute(const char* text, int32_t length) {
    if (failed()) return;
    int32_t n = length;
    while (n > 0 && (is_space(text[n - 1]) || text[n - 1] == '='))
        n--;
    int32_t index = add_string(text, n, true, !xml());
    const char* name = CompCGString(g.cg, index);
    g.urlAttribute = !strcmp(name, "postdata") || !strcmp(name, "vars") || !strcmp(name, "sends") ||
                     !strcmp(name, "receives");
    push(COMPILER_ATT, 0, index);
}

void CompIntMinimizedAttribute(const char* text, int32_t length) {
    if (failed()) return;
    int32_t index = add_string(text, length, true, !xml());
    push(COMPILER_ATT, 0, index);
    push(COMPILER_ATT_VAL, 0, index);
}

void CompIntAttributeValue(const char* text, int32_t length, CompQuote quote) {
    if (failed()) return;
    if (quote != kQuoteNone && length >= 2) {
        text++;
        length -= 2;
    }
    if (length <= 0) return;
    int32_t piece = 0;
    auto flush_piece = [&](int32_t upTo) {
        if (upTo > piece) push(COMPILER_ATT_VAL, 0, add_string(text + piece, upTo - piece, false));
    };
    for (int32_t i = 0; i < length && !failed();) {
        if (text[i] == '&') {
            int32_t j = i + 1;
            while (j < length && (isalnum(static_cast<unsigned char>(text[j])) || text[j] == '#'))
                j++;
            if (j < length && text[j] == ';' && j > i + 1) {
                flush_piece(i);
                int64_t code = reference_code(text + i, j - i + 1);
                if (code < 0) push(COMPILER_ATT_VAL, 0, add_string(text + i, j - i + 1, false));
                else character(uint32_t(code), true);
                i = piece = j + 1;
                continue;
            }
        } else if (text[i] == '$' && g.dialect == kCompileWml) {
            if (i + 1 < length && text[i + 1] == '$') {
                flush_piece(i);
                push(COMPILER_ATT_VAL, 0, add_string("$", 1, false));
                i = piece = i + 2;
                continue;
            }
            if (i + 1 == length) {
                flush_piece(i);
                push(COMPILER_ATT_VAL, 0, add_string("$", 1, false));
                i = piece = length;
                continue;
            }
            int32_t before = piece;
            flush_piece(i);
            piece = i;
            int32_t used = parse_variable(text + i, length - i, true);
            if (used > 0) {
                i = piece = i + used;
                continue;
            }
            piece = before < i ? i : piece;
        }
        i++;
    }
    flush_piece(length);
}

void CompIntCommentStart(const char* text, int32_t length) {
    close_void();
    if (g.inStyle) g.commentStart = text + length;
}

void CompIntCommentEnd(const char* text) {
    if (g.inStyle && g.commentStart && text > g.commentStart)
        CompIntContent(g.commentStart, int32_t(text - g.commentStart));
    g.commentStart = nullptr;
}

void CompIntMarkRaw(CompRawText which, bool open) {
    g.rawMark[which] = open;
    if (!open) g.rawMode[which] = false;
}

bool CompIntRawMode(CompRawText which) {
    return g.rawMode[which];
}

void CompIntEndOfStartTag() {
    if (!g.rawMode[kRawPlaintext] && !g.rawMode[kRawScript] && !g.rawMode[kRawAsync] &&
        !g.rawMode[kRawTextarea])
        CompIntEndOfAttributes();
    for (int i = 0; i < 5; i++)
        if (g.rawMark[i]) g.rawMode[i] = true;
}

int32_t CompIntFinish() {
    if (failed()) return CompIntFail(g.error);
    close_up_to(0, true); // closing up to nothing: an END for every open element
    if (flush()) return CompIntFail(g.error);
    CompStackFree(&g.tokens);
    CompStackFree(&g.elements);
    for (int i = 0; i < 5; i++)
        CompCGWriteByte(g.cg, 0x01);
    CompCG* cg = g.cg;
    g.cg = nullptr;
    return CompCGAssemble(cg) ? 0 : kCompNoMemory;
}

void CompIntRelease() {
    CompStackFree(&g.tokens);
    CompStackFree(&g.elements);
    if (g.cg) CompCGFree(g.cg);
    g.cg = nullptr;
}

int32_t CompIntFail(int32_t code) {
    CompIntRelease();
    CompWriteMessage(g.source, CompMessage(code));
    return code;
}
