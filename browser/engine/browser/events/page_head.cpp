// What the navigation layer reads of a page's head and cards: page properties (head meta
// elements answering "true" or "false", per card), the application entry point, the card's title
// for the title bar, and the references a root document record holds.
#include "browser/engine/browser/neighbours/engine_core.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/glue/tv_memory.h"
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
