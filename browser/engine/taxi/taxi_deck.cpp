// A shown deck with WAX attributes is replaced by its rewrite; the card to show is found again
// in the rewritten deck (by its id, else by its place among the root's elements).
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/flax/flax.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/taxi/taxi.h"

namespace {

constexpr int32_t kMaxCards = 4096;

// The place of an element among the root's element children (-1: not one of them) and its id.
int32_t place_of(WBXMLDoc* doc, WBXMLDesc card, char* id, int32_t room) {
    id[0] = 0;
    WBXMLDesc root = WBXMLGetRoot(doc);
    int32_t n = 0;
    for (WBXMLDesc c = WBXMLFirstChild(doc, root); WBXMLDescIsNode(c) && n < kMaxCards;) {
        if (WBXMLDescKind(c) == kWBXMLElement) {
            if (WBXMLDescOffset(c) == WBXMLDescOffset(card)) {
                int32_t length = WBXMLGetAttributeByName(doc, c, "id", id, room);
                if (length >= room) id[0] = 0;
                return n;
            }
            ++n;
        }
        WBXMLDesc next = WBXMLNextSibling(doc, c);
        if (WBXMLDescOffset(next) <= WBXMLDescOffset(c)) break;
        c = next;
    }
    return -1;
}

WBXMLDesc find_card(WBXMLDoc* doc, int32_t place, const char* id) {
    WBXMLDesc root = WBXMLGetRoot(doc);
    WBXMLDesc atPlace = 0;
    char text[256];
    int32_t n = 0;
    for (WBXMLDesc c = WBXMLFirstChild(doc, root); WBXMLDescIsNode(c) && n < kMaxCards;) {
        if (WBXMLDescKind(c) == kWBXMLElement) {
            if (*id) {
                int32_t length = WBXMLGetAttributeByName(doc, c, "id", text, sizeof text);
                if (length < int32_t(sizeof text) && std::strcmp(text, id) == 0) return c;
            }
            if (n == place) atPlace = c;
            ++n;
        }
        WBXMLDesc next = WBXMLNextSibling(doc, c);
        if (WBXMLDescOffset(next) <= WBXMLDescOffset(c)) break;
        c = next;
    }
    return atPlace;
}

} // namespace

NqMID* TaxiRewriteDeck(NqMID* deck, NqMID* vars, int32_t builtIn, WBXMLDesc* card) {
    if (!deck) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(GlueMemLock(deck));
    WBXMLDoc doc;
    NqMID* out = nullptr;
    int32_t place = -1;
    char id[256];
    if (bytes && WmlDocOpen(&doc, bytes, GlueGetMIDSize(deck)) && TaxiDocumentHasWax(&doc)) {
        WBXMLSetVarList(&doc, vars);
        if (card && *card) place = place_of(&doc, *card, id, sizeof id);
        int32_t was = FlaxSetBuiltInPage(builtIn);
        out = TaxiRewrite(&doc);
        FlaxSetBuiltInPage(was);
    }
    GlueMemUnlock(deck);
    if (!out || !card || !*card) return out;
    const auto* rewritten = static_cast<const uint8_t*>(GlueMemLock(out));
    WBXMLDoc next;
    WBXMLDesc found = 0;
    if (rewritten && WmlDocOpen(&next, rewritten, GlueGetMIDSize(out)))
        found = place >= 0 ? find_card(&next, place, id) : 0;
    GlueMemUnlock(out);
    if (!found) { // the card is gone from the rewrite: the page is shown as it came
        GlueMemRelease(out);
        return nullptr;
    }
    *card = found;
    return out;
}
