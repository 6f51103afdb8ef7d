// What the navigation layer reads of a page's head and cards: page properties (head meta
// elements answering "true" or "false", per card), the application entry point, the card's title
// for the title bar, the page's URL and title as alerts and the browser menu name it, and the
// references a root document record holds.
#include "browser/engine/browser/neighbours/engine_core.h"

#include "browser/engine/browser/context/nav_context.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

bool is_element(WBXMLDesc d) {
    return d != 0 && WBXMLDescIsNode(d) && WBXMLDescKind(d) == kWBXMLElement;
}

// The engine's names carry "p:"; a compiler without the element's token writes it as a literal
// of the bare name.
bool is_meta(WBXMLDoc* doc, WBXMLDesc d) {
    const char* tag = is_element(d) ? WBXMLTagName(doc, d) : nullptr;
    if (!tag) return false;
    if (!nq_strncmp(tag, "p:", 2)) tag += 2;
    return !nq_strcmp(tag, "meta");
}

} // namespace

// A property of the page for one card: "CARD!VALUE" counts for that card, "!VALUE" for the
// first card, a bare value for every card.
int32_t NavPageProperty(WBXMLDoc* doc, const char* name, NqMID* fragment, int32_t firstCard,
                        int32_t fallback) {
    char card[128];
    GlueMemGetText(fragment, card, int32_t(sizeof card));
    return BrowserGetMetaBool(doc, name, card[0] ? card : nullptr, firstCard, fallback);
}

// The card's title attribute cut to room characters (a character is never split), line breaks as
// blanks; none when empty or longer than 256 bytes.
NqMID* NavCardTitle(WBXMLDoc* doc, WBXMLDesc card, int32_t room) {
    char text[257];
    int32_t n =
        is_element(card) ? WBXMLGetAttributeByName(doc, card, "title", text, sizeof text) : 0;
    if (n <= 1 || n > 256) return nullptr;
    text[sizeof text - 1] = 0;
    int32_t length = BrowserCleanText(text, room);
    if (length <= 0) return nullptr;
    text[length] = 0;
    return GlueMemNewFromBytes(text, length + 1);
}

NqMID* NavAppEntry(WBXMLDoc* doc) {
    WBXMLDesc head = WmlDeckGetHead(doc);
    if (!is_element(head) || !WBXMLDescHasContent(head)) return nullptr;
    for (WBXMLDesc c = WBXMLFirstChild(doc, head); c != 0 && WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c)) {
        char value[64];
        if (!is_meta(doc, c) || WBXMLGetAttributeByName(doc, c, "name", value, sizeof value) <= 0 ||
            nq_strncmp(value, "app-entry", 9))
            continue;
        return WBXMLGetAttributeValueMID(doc, c, "content");
    }
    return nullptr;
}

void NavRootDocRetain(NavRootDoc* rootDoc) {
    RequestResultAddRef(&rootDoc->document);
    if (rootDoc->kidsMID) GlueMemRetain(word_ptr<NqMID>(rootDoc->kidsMID));
    if (rootDoc->attached) GlueMemRetain(word_ptr<NqMID>(rootDoc->attached));
}

void NavRootDocRelease(NavRootDoc* rootDoc) {
    RequestResultRelease(&rootDoc->document);
    if (rootDoc->kidsMID) ActionSetFree(word_ptr<NqMID>(rootDoc->kidsMID));
    if (rootDoc->attached) GlueMemRelease(word_ptr<NqMID>(rootDoc->attached));
}

namespace {

constexpr int32_t kAlertCardRoom = 128;   // a card id with its NUL
constexpr int32_t kAlertTitleRoom = 1024; // a title with its NUL

// The attribute of the context's current card into out (room bytes with the NUL, cut to fit);
// the length written with its NUL, 0 without a card.
int32_t current_card_attribute(NqMID* ctx, const char* name, char* out, int32_t room) {
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return 0;
    const NavContentSlave* s = &c->slave;
    WBXMLDoc reader = s->reader;
    int32_t n = 0;
    if ((s->contentBits & kContentReaderOpen) && is_element(s->currentCard))
        n = WBXMLGetAttributeByName(&reader, s->currentCard, name, out, room);
    NavContextUnlock(ctx);
    out[room - 1] = 0;
    return n;
}

} // namespace

NqMID* BrowserPageUrlForAlert(NqMID* ctx) {
    NqMID* url = ctx ? NavContextGetUrl(ctx) : nullptr;
    const int32_t size = url ? NqMidGetSize(url) : 0;
    if (size <= 0) return nullptr;
    char card[kAlertCardRoom + 1];
    int32_t n = current_card_attribute(ctx, "id", card, kAlertCardRoom + 1);
    if (n <= 1 || n > kAlertCardRoom) card[0] = 0; // no name, or none that fits
    const int32_t cardLength = int32_t(nq_strlen(card));
    // The URL up to its own fragment (or its end), then the shown card's name.
    const char* text = static_cast<const char*>(NqMidLock(url));
    int32_t length = 0;
    while (length < size && text[length] && text[length] != '#')
        length++;
    NqMID* out = GlueMemAlloc(length + (cardLength ? cardLength + 1 : 0) + 1, kGlueMemTry);
    if (out) {
        char* p = static_cast<char*>(NqMidGetPtr(out));
        nq_memcpy(p, text, size_t(length));
        if (cardLength) {
            p[length++] = '#';
            nq_memcpy(p + length, card, size_t(cardLength));
            length += cardLength;
        }
        p[length] = 0;
    }
    NqMidUnlock(url);
    return out;
}

NqMID* BrowserPageTitleForAlert(NqMID* ctx) {
    // One byte more than kept: a title that fills it is longer than an alert keeps.
    char title[kAlertTitleRoom + 1];
    const int32_t n = current_card_attribute(ctx, "title", title, kAlertTitleRoom + 1);
    if (n < 2 || n > kAlertTitleRoom) return nullptr; // empty, or longer than an alert keeps
    return GlueMemNewFromBytes(title, n);
}
