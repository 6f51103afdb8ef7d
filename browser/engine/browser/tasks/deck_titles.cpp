// Titles of cards, pages and elements: the element's "title", else the title of the document's
// head, else the element's first text outside paragraphs; the title handle of a length the
// title bar takes, cleaned of line breaks and cut to a number of characters.
#include "browser/engine/browser/tasks/deck_reader.h"
#include "browser/engine/browser/tasks/tasks.h"

#include "browser/engine/browser/neighbours/engine_glue.h"

namespace {

constexpr int32_t kTitleMaxBytes = 256;
constexpr int32_t kTitleDepth = 64; // elements entered looking for a text

// Writes text (length bytes) into buffer (size bytes, NUL-terminated when size > 0); answers the
// length with its NUL.
int32_t put_text(const char* text, int32_t length, char* buffer, int32_t size) {
    if (buffer && size > 0) {
        int32_t n = length < size - 1 ? length : size - 1;
        nq_memcpy(buffer, text, size_t(n));
        buffer[n] = 0;
    }
    return length + 1;
}

bool skipped_for_text(WBXMLDoc* doc, WBXMLDesc d) {
    return deck_tag_is(doc, d, "select") || deck_tag_is(doc, d, "input") ||
           deck_tag_is(doc, d, "br");
}

// The first text below element (paragraph children skipped at the first level), entering other
// elements; 0 when there is none. *text and *length give it.
int32_t first_text(WBXMLDoc* doc, WBXMLDesc element, int32_t depth, const char** text,
                   uint16_t* length) {
    if (depth > kTitleDepth || !deck_is_element(element) || !WBXMLDescHasContent(element)) return 0;
    WBXMLDesc last = 0;
    for (WBXMLDesc c = WBXMLFirstChild(doc, element); c != 0 && WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c)) {
        if (last && WBXMLDescOffset(c) <= WBXMLDescOffset(last)) break; // a reader that loops
        last = c;
        if (WBXMLDescKind(c) == kWBXMLContent) {
            const char* s = WBXMLGetString(doc, c, length);
            int32_t i = 0;
            while (i < *length && nq_isspace(uint8_t(s[i])))
                i++;
            if (i == *length) continue; // blanks only
            *text = s;
            return 1;
        }
        if (!deck_is_element(c) || skipped_for_text(doc, c)) continue;
        if (depth == 0 && deck_tag_is(doc, c, "p")) continue;
        if (first_text(doc, c, depth + 1, text, length)) return 1;
    }
    return 0;
}

// The title element of the document's head, or 0.
WBXMLDesc head_title(WBXMLDoc* doc) {
    WBXMLDesc root = WBXMLGetRoot(doc);
    WBXMLDesc head =
        deck_each_child(doc, root, [&](WBXMLDesc c) { return deck_tag_is(doc, c, "head"); });
    return deck_each_child(doc, head, [&](WBXMLDesc c) { return deck_tag_is(doc, c, "title"); });
}

} // namespace

int32_t BrowserGetTitle(WBXMLDoc* doc, WBXMLDesc element, char* buffer, int32_t size) {
    if (buffer && size > 0) buffer[0] = 0;
    if (!doc || !deck_is_element(element)) return 0;
    if (WBXMLDesc a = WBXMLFindAttribute(doc, element, "title")) {
        int32_t needed = WBXMLGetAttributeValue(doc, a, nullptr, 0);
        if (buffer && size > 0) WBXMLGetAttributeValue(doc, a, buffer, size);
        return needed;
    }
    const char* text = nullptr;
    uint16_t length = 0;
    if (WBXMLDesc title = head_title(doc)) {
        if (first_text(doc, title, 1, &text, &length)) return put_text(text, length, buffer, size);
    }
    if (first_text(doc, element, 0, &text, &length)) return put_text(text, length, buffer, size);
    return 0;
}

int32_t BrowserCleanText(char* text, int32_t maxChars) {
    if (!text) return 0;
    int32_t bytes = 0, chars = 0;
    for (char* p = text; *p; p++)
        if (*p == '\n' || *p == '\r') *p = ' ';
    while (text[bytes] && chars < maxChars) {
        int32_t n = 1;
        uint8_t lead = uint8_t(text[bytes]);
        if (lead >= 0xF0)
            n = 4;
        else if (lead >= 0xE0)
            n = 3;
        else if (lead >= 0xC0)
            n = 2;
        for (int32_t k = 1; k < n; k++) // a cut sequence ends the text there
            if ((uint8_t(text[bytes + k]) & 0xC0) != 0x80) return bytes;
        bytes += n;
        chars++;
    }
    return bytes;
}

NqMID* BrowserTitleHandle(WBXMLDoc* doc, WBXMLDesc element, int32_t maxChars) {
    int32_t needed = BrowserGetTitle(doc, element, nullptr, 0);
    if (needed < 2 || needed > kTitleMaxBytes) return nullptr;
    NqMID* m = GlueMemAlloc(needed, 0);
    if (!m) return nullptr;
    char* p = static_cast<char*>(GlueMemLock(m));
    BrowserGetTitle(doc, element, p, needed);
    int32_t length = BrowserCleanText(p, maxChars);
    p[length] = 0;
    GlueMemUnlock(m);
    // The handle keeps the cleaned title and its NUL.
    NqMID* shrunk = length + 1 < needed ? GlueMemAlloc(length + 1, 0) : nullptr;
    if (!shrunk) return m;
    nq_memcpy(GlueMemLock(shrunk), GlueMemLock(m), size_t(length + 1));
    GlueMemUnlock(shrunk);
    GlueMemUnlock(m);
    GlueMemRelease(m);
    return shrunk;
}
