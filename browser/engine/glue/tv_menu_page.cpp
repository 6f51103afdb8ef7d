// The browser menu's questions about the page shown: whether the main context's page finished
// loading (its own go, its pictures and style sheets, the card's progressive layout) and the URL
// of the focused link on the top card, the page's URL and title (see tv_glue.h).
#include <strings.h>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"
#include "ruda/arm/cpu.h"

namespace {

UIWindow* top_window(UIContext* ui) {
    return ui && ui->numWindows > 0 ? &ui->windows[ui->numWindows - 1] : nullptr;
}

// The topmost card window (popups over it do not count).
UIWindow* top_card(UIContext* ui) {
    for (int32_t i = ui ? ui->numWindows - 1 : -1; i >= 0; i--)
        if (ui->windows[i].type == kUIWindowCard) return &ui->windows[i];
    return nullptr;
}

// The text of an attribute (or of the "href" of a task element) in a new handle, or null.
NqMID* target_text(WBXMLDoc* doc, WBXMLDesc action) {
    char text[1024];
    int32_t n = 0;
    if (WBXMLDescKind(action) == kWBXMLAttribute)
        n = WBXMLGetAttributeValue(doc, action, text, int32_t(sizeof text));
    else if (WBXMLDescIsNode(action) && WBXMLDescKind(action) == kWBXMLElement)
        n = WBXMLGetAttributeByName(doc, action, "href", text, int32_t(sizeof text));
    if (n <= 0 || !text[0]) return nullptr;
    text[sizeof text - 1] = 0;
    return GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
}

bool is_web_url(NqMID* url) {
    static const char* const kSchemes[] = {"http:", "https:", "proxy:", "proxys:"};
    int32_t n = NqMidGetSize(url);
    const char* p = static_cast<const char*>(NqMidLock(url));
    bool web = false;
    for (const char* s : kSchemes) {
        int32_t k = int32_t(nq_strlen(s));
        if (p && n > k && !strncasecmp(p, s, size_t(k))) web = true;
    }
    NqMidUnlock(url);
    return web;
}

} // namespace

int32_t TVIsPageLoaded() {
    NqMID* ctx = NavContextCurrent();
    if (!ctx) return 1;
    if (NavContextIsLoading(ctx)) return 0; // the page's own go has not ended
    UIWindow* card = top_card(UIGetContext());
    DrawList* list = card && card->drawList ? word_ptr<DrawList>(card->drawList) : nullptr;
    return UIContextLoadComplete(list, ptr_word(ctx));
}

NqMID* TVGetFocusedLinkUrl(NqMID* context) {
    UIContext* ui = UIGetContext();
    UIWindow* w = top_window(ui);
    if (!context || !w || w->context != ptr_word(context) || !w->drawList) return nullptr;
    DrawList* list = word_ptr<DrawList>(w->drawList);
    if (list->focus < 0) return nullptr;
    NqMID* relative = nullptr;
    UIContextEnter(); // the window's document reads its deck while entered
    if (Drawable* d = DrawListLockItem(list, list->focus)) {
        if (d->flags & kDrawLink) {
            WBXMLDesc element = WBXMLDesc(d->linkElement ? d->linkElement : d->element);
            relative = target_text(&w->doc, ShowElementAction(&w->doc, element));
        }
        DrawListUnlockItem(list, list->focus);
    }
    UIContextLeave();
    if (!relative) return nullptr;
    NqMID* base = NavContextGetUrl(context);
    NqMID* url = base ? UrlResolveMID(base, relative) : nullptr;
    if (url)
        GlueMemRelease(relative);
    else
        url = relative;
    // A saved page's links are shown as the pages they were saved from.
    NqMID* plain = SnapshotUnmungeUrl(url);
    GlueMemRelease(url);
    if (plain && !is_web_url(plain)) {
        GlueMemRelease(plain);
        plain = nullptr;
    }
    return plain;
}

int32_t TVPageIsBookmarkable(NqMID* context) {
    NavContext* c = context ? NavContextLock(context) : nullptr;
    if (!c) return 0;
    int32_t markable = (c->slave.contentBits & kContentMarkable) ? 1 : 0;
    NavContextUnlock(context);
    return markable;
}

namespace {

// A handle of the context's content slave, with one more reference.
template <typename Pick> NqMID* slave_handle(NqMID* context, Pick pick) {
    NavContext* c = context ? NavContextLock(context) : nullptr;
    if (!c) return nullptr;
    NqMID* m = word_ptr<NqMID>(pick(c->slave));
    if (m) GlueMemRetain(m);
    NavContextUnlock(context);
    return m;
}

} // namespace

NqMID* TVGetBookmarkRequestData(NqMID* context) {
    return slave_handle(context, [](const NavContentSlave& s) { return s.request.bodyMID; });
}

NqMID* TVGetBookmarkVars(NqMID* context) {
    return slave_handle(context, [](const NavContentSlave& s) { return s.currentVarsMID; });
}

bool TVGetPageItem(int32_t n, NqString* url, NqString* mimeType, NqMID** data) {
    NqMID *u, *d;
    int32_t type;
    if (n < 0 || !ShowPageItem(n, &u, &type, &d)) return false;
    int32_t size = NqMidGetSize(u);
    const char* text = static_cast<const char*>(NqMidLock(u));
    int32_t length = 0;
    while (length < size && text[length])
        length++;
    url->setBytes(text, length);
    NqMidUnlock(u);
    mimeType->set(ContentTypeToString(type));
    GlueMemRetain(d);
    *data = d;
    return true;
}

NqMID* TVGetPageUrl(NqMID* context) {
    return BrowserPageUrlForAlert(context);
}

NqMID* TVGetPageTitle(NqMID* context) {
    NqMID* title = BrowserPageTitleForAlert(context);
    return title ? title : GlueMemNewFromBytes("", 1);
}
