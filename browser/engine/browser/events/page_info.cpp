// Page information for bookmarks: whether the page may be bookmarked ("vnd.vd.markable") and the
// URL a bookmark takes ("vnd.vd.bookmark", resolved against the card's base).
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/request/url.h"
#include "ruda/arm/cpu.h"

int32_t NavMarkableDoc(WBXMLDoc* doc, const char* cardName, NqMID* base, NqMID** bookmarkUrl) {
    if (bookmarkUrl) *bookmarkUrl = nullptr;
    int32_t markable = BrowserGetMetaBool(doc, "vnd.vd.markable", cardName, 0, 1);
    if (!markable || !bookmarkUrl) return markable;
    NqMID* target = BrowserGetMeta(doc, "vnd.vd.bookmark", cardName, 0);
    if (!target) return markable;
    NqMID* resolved = base ? UrlResolveMID(base, target) : nullptr;
    if (resolved) GlueMemRelease(target);
    *bookmarkUrl = resolved ? resolved : target;
    return markable;
}

int32_t NavBookmarkProperty(NqMID* ctx, NqMID** name) {
    *name = nullptr;
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    bool open = c->slave.contentBits & kContentReaderOpen;
    WBXMLDoc doc = c->slave.reader;
    WBXMLDesc card = c->slave.currentCard;
    NqMID* base = word_ptr<NqMID>(c->slave.baseUrl);
    NavContextUnlock(ctx);
    if (!open) return 0;
    if (!base) base = NavContextGetUrl(ctx);
    char id[128] = "";
    if (card) WBXMLGetAttributeByName(&doc, card, "id", id, int32_t(sizeof id));
    return NavMarkableDoc(&doc, id, base, name);
}
