// The sheet reader: characters into the 4000-byte statement buffer, comments, strings, markup
// comments, at-rules (@import loads, @media blocks, others skipped), rules split into their
// selector group and declaration block.
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/css/css_internal.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool starts_no_case(const char* t, int32_t n, const char* word) {
    int32_t l = int32_t(strlen(word));
    return n >= l && !strncasecmp(t, word, size_t(l));
}

// "@import" url(target) or "target", then a media list: the target is loaded when the list is
// empty or applies.
void import(WBXMLDoc* doc, uint32_t style, const char* s, int32_t n, int32_t loadFlag) {
    int32_t i = 7;
    while (i < n && space(s[i])) i++;
    const char* target = nullptr;
    int32_t length = 0;
    if (i < n && starts_no_case(s + i, n - i, "url(")) {
        i += 4;
        while (i < n && space(s[i])) i++;
        char quote = (i < n && (s[i] == '"' || s[i] == '\'')) ? s[i++] : 0;
        target = s + i;
        while (i < n && (quote ? s[i] != quote : s[i] != ')')) i++;
        length = int32_t(s + i - target);
        while (!quote && length > 0 && space(target[length - 1])) length--;
        if (quote && i < n) i++;
        while (i < n && s[i] != ')') i++;
        if (i < n) i++;
    } else if (i < n && (s[i] == '"' || s[i] == '\'')) {
        char quote = s[i++];
        target = s + i;
        while (i < n && s[i] != quote) i++;
        length = int32_t(s + i - target);
        if (i < n) i++;
    } else {
        return;
    }
    while (i < n && space(s[i])) i++;
    int32_t end = n;
    while (end > i && (space(s[end - 1]) || s[end - 1] == ';')) end--;
    if (end > i && !CssMediaApplies(s + i, end - i)) return;
    if (length > 0) CssLoadSheetUrl(doc, style, target, length, loadFlag);
}

struct Reader {
    char* buf;
    int32_t n;
    bool overflow; // the statement outgrew the buffer: dropped up to its end
    void put(char c) {
        if (overflow) return;
        if (n >= kCssStatementRoom) {
            overflow = true;
            return;
        }
        buf[n++] = c;
    }
    void clear() {
        n = 0;
        overflow = false;
    }
};

// A rule statement "selectors { declarations": each selector of the group gets the block.
void rule(WBXMLDoc* doc, uint32_t style, const char* s, int32_t n) {
    const char* brace = static_cast<const char*>(memchr(s, '{', size_t(n)));
    if (!brace) return;
    int32_t groupEnd = int32_t(brace - s);
    while (groupEnd > 0 && space(s[groupEnd - 1])) groupEnd--;
    const char* decls = brace + 1;
    int32_t declLength = int32_t(s + n - decls);
    int32_t i = 0;
    while (i < groupEnd) {
        int32_t start = i;
        int32_t bracket = 0;
        while (i < groupEnd && (bracket || s[i] != ',')) {
            if (s[i] == '[') bracket++;
            else if (s[i] == ']' && bracket) bracket--;
            i++;
        }
        uint32_t sel = CssSelectorParse(doc, s + start, i - start);
        if (sel) {
            CssParseDeclarations(0, sel, decls, declLength, style);
            CssSelectorRelease(sel);
        }
        i++;
    }
}

} // namespace

bool CssMediaApplies(const char* media, int32_t length) {
    int32_t i = 0;
    while (i < length && space(media[i])) i++;
    return starts_no_case(media + i, length - i, "all") ||
           starts_no_case(media + i, length - i, "handheld");
}

void CssParseSheet(WBXMLDoc* doc, uint32_t style, const char* text, int32_t length,
                   int32_t loadFlag) {
    if (!css_style(style) || !text || length <= 0) return;
    uint32_t room = css_alloc_fixed(kCssStatementRoom);
    if (!room) return;
    Reader r{css_rec<char>(room), 0, false};
    int32_t depth = 0;       // braces open
    int32_t atDepth = -1;    // the depth where the pending at-rule started (-1 none)
    int32_t mediaDepth = -1; // the depth inside an @media block (-1 none)
    bool mediaApplies = true, markup = false, squote = false, dquote = false, comment = false;
    for (int32_t i = 0; i < length; i++) {
        char c = text[i];
        char next = i + 1 < length ? text[i + 1] : 0;
        if (c == '\r') continue;
        if (comment) {
            if (c == '*' && next == '/') comment = false, i++;
            continue;
        }
        if (squote || dquote) {
            r.put(c);
            if (c == '\\' && i + 1 < length) r.put(text[++i]);
            else if (c == (squote ? '\'' : '"')) squote = dquote = false;
            continue;
        }
        int32_t base = mediaDepth >= 0 ? mediaDepth : 0;
        switch (c) {
        case '/':
            if (next == '*') {
                comment = true;
                i++;
                continue;
            }
            break;
        case '\'': squote = true; break;
        case '"': dquote = true; break;
        case '\\':
            r.put(c);
            if (i + 1 < length) r.put(text[++i]);
            continue;
        case '@':
            if (atDepth < 0 && depth == base) {
                // A statement before it that never closed is dropped.
                r.clear();
                atDepth = depth;
            }
            break;
        case '<':
            if (next == '!' && depth == base) {
                markup = true;
                r.clear();
                i++;
                continue;
            }
            if (next == '/' && depth == base) {
                r.clear();
                i++;
                continue;
            }
            break;
        case '-':
            if (markup && next == '-' && depth == base) {
                r.clear();
                i++;
                if (i + 1 < length && text[i + 1] == '>') i++;
                continue;
            }
            break;
        case ';':
            if (atDepth >= 0 && depth == atDepth) {
                if (!r.overflow && starts_no_case(r.buf, r.n, "@import"))
                    import(doc, style, r.buf, r.n, loadFlag);
                r.clear();
                atDepth = -1;
                continue;
            }
            break;
        case '{':
            if (atDepth >= 0 && depth == atDepth && mediaDepth < 0 && !r.overflow &&
                starts_no_case(r.buf, r.n, "@media") && r.n > 6 && space(r.buf[6])) {
                mediaApplies = CssMediaApplies(r.buf + 7, r.n - 7);
                r.clear();
                atDepth = -1;
                depth++;
                mediaDepth = depth;
                continue;
            }
            depth++;
            break;
        case '}':
            if (depth == 0) { // a stray brace
                r.clear();
                continue;
            }
            depth--;
            if (mediaDepth >= 0 && depth == mediaDepth - 1) {
                // The media block ends: later rules apply again.
                r.clear();
                mediaDepth = -1;
                mediaApplies = true;
                atDepth = -1;
                continue;
            }
            if (depth == base) {
                if (atDepth >= 0) {
                    atDepth = -1; // another at-rule's block: skipped
                } else if (mediaApplies && !r.overflow) {
                    rule(doc, style, r.buf, r.n);
                }
                r.clear();
                continue;
            }
            break;
        default: break;
        }
        if (r.n == 0 && space(c)) continue;
        r.put(c);
    }
    // What is left never ended (an open block, string or comment): nothing of it applies.
    css_free(room);
}
