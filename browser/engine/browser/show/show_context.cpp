// Showing a context: its current card handed to card display as a history record, the page
// record (card identity, base) kept, and the security indicator brought up to date.
#include "browser/engine/browser/show/show.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/taxi/taxi.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

// Drops the history records and the references they hold.
void release_history(ShowState* s) {
    if (!s->history) return;
    auto* r = static_cast<UIHistoryRecord*>(NqMidGetPtr(mid(s->history)));
    for (int32_t i = 0; i < s->historyCount; i++) {
        if (r[i].context) NavContextRelease(mid(r[i].context));
        if (r[i].deck) GlueMemRelease(mid(r[i].deck));
        if (r[i].docVars) GlueMemRelease(mid(r[i].docVars));
    }
    GlueMemRelease(mid(s->history));
    s->history = 0;
    s->historyCount = 0;
}

void clear_page(ShowState* s) {
    if (s->shown) NavCardTimerStop(); // the shown card's timer ends with it
    UIShow(nullptr, 0, 0);
    release_history(s);
    ShowReleasePage();
    if (s->shownContext) NavContextRelease(mid(s->shownContext));
    s->shownContext = 0;
    s->shown = 0;
    s->shownDocument = s->shownCard = 0;
}

} // namespace

namespace {

constexpr int32_t kEventOnShow = 34, kEventOnHide = 35;

NavContentSlave slave_of(uint32_t context) {
    NavContentSlave slave{};
    if (!context) return slave;
    NavContext* c = NavContextLock(mid(context));
    if (c) slave = c->slave;
    NavContextUnlock(mid(context));
    return slave;
}

// Whether the context has a card of a compiled deck to show.
bool shows_card(uint32_t context, const NavContentSlave& slave) {
    return context && (slave.contentBits & kContentReaderOpen) &&
           slave.currentDocumentMID;
}

bool same_card(uint32_t context, const NavContentSlave& before) {
    NavContentSlave now = slave_of(context);
    return now.currentDocumentMID == before.currentDocumentMID && now.currentCard == before.currentCard;
}

// The shown page's onhide: 0 when it changed the document of the context to show (show again).
int32_t hide_shown(ShowState* s, uint32_t context, const NavContentSlave& slave) {
    if (!s->shown || !s->shownContext) return 1;
    NavDoEventAction(mid(s->shownContext), kEventOnHide);
    return !context || same_card(context, slave) ? 1 : 0;
}

// A deck with WAX attributes is shown as its rewrite (the slave keeps the deck as it came).
void show_wax_rewrite(UIHistoryRecord* r, const NavContentSlave& slave) {
    const char* url = slave.result.responseUriMID
                          ? static_cast<const char*>(NqMidGetPtr(mid(slave.result.responseUriMID)))
                          : nullptr;
    int32_t builtIn = url && BrowserUrlIsInternalScheme(url) ? 1 : 0;
    WBXMLDesc card = WBXMLDesc(r->cardWord);
    NqMID* rewritten = TaxiRewriteDeck(mid(r->deck), mid(r->docVars), builtIn, &card);
    if (!rewritten) return;
    GlueMemRelease(mid(r->deck));
    r->deck = ptr_word(rewritten);
    r->cardWord = uint32_t(card);
}

} // namespace

int32_t ShowContext(uint32_t context) {
    ShowState* s = ShowGetState();
    if (!s || !s->enabled) return 1;
    NavContentSlave slave = slave_of(context);
    if (!shows_card(context, slave)) {
        hide_shown(s, 0, slave);
        clear_page(s);
        return 1;
    }
    bool same = s->shown && s->shownContext == context &&
                s->shownDocument == slave.currentDocumentMID && s->shownCard == uint32_t(slave.currentCard);
    if (same) {
        UIShow(mid(s->history), s->historyCount, 0); // unchanged: nothing is laid out again
        return 1;
    }
    if (!hide_shown(s, context, slave)) return 0;
    clear_page(s);
    // The new card's onshow may go elsewhere: then that is what is shown.
    NavDoEventAction(mid(context), kEventOnShow);
    if (!same_card(context, slave)) return 0;
    NqMID* list = GlueMemAlloc(int32_t(sizeof(UIHistoryRecord)), 0);
    if (!list) return 1;
    auto* r = static_cast<UIHistoryRecord*>(NqMidGetPtr(list));
    memset(r, 0, sizeof *r);
    r->context = context;
    NavContextRetain(mid(context));
    r->kind = slave.windowKind >= 1 && slave.windowKind <= 3 ? slave.windowKind : 3;
    r->deck = slave.currentDocumentMID;
    GlueMemRetain(mid(r->deck));
    r->cardWord = uint32_t(slave.currentCard);
    r->docVars = slave.currentVarsMID;
    if (r->docVars) GlueMemRetain(mid(r->docVars));
    r->flags = kUIRecordUnchanged;
    show_wax_rewrite(r, slave);
    s->history = ptr_word(list);
    s->historyCount = 1;
    s->shownContext = context;
    NavContextRetain(mid(context));
    s->shownDocument = slave.currentDocumentMID;
    s->shownCard = uint32_t(slave.currentCard);
    s->shown = 1;
    const char* base = slave.baseUrl ? static_cast<const char*>(NqMidGetPtr(mid(slave.baseUrl))) : nullptr;
    const char* url = slave.result.responseUriMID
                          ? static_cast<const char*>(NqMidGetPtr(mid(slave.result.responseUriMID)))
                          : nullptr;
    ShowSetPageBase(base && *base ? base : url);
    // The deck's rel="next" links are fetched in the background.
    NqMID* deck = mid(r->deck);
    const auto* bytes = static_cast<const uint8_t*>(GlueMemLock(deck));
    WBXMLDoc doc;
    if (bytes && WmlDocOpen(&doc, bytes, GlueGetMIDSize(deck))) NavPrefetchNext(mid(context), &doc);
    GlueMemUnlock(deck);
    UIShow(list, 1, 0);
    ShowUpdateSecurityIcon(0);
    if (slave.timerElement && slave.timerValue >= 0) NavCardTimerStart(mid(context), slave.timerValue);
    return 1;
}

void ShowUpdateVars() {
    ShowState* s = ShowGetState();
    if (!s || !s->shown || !s->shownContext) return;
    NqMID* ctx = mid(s->shownContext);
    if (NavContextIsLoading(ctx)) return;
    NavContext* c = NavContextLock(ctx);
    NavContentSlave slave = c ? c->slave : NavContentSlave{};
    NavContextUnlock(ctx);
    if (s->transientVars) GlueMemRelease(mid(s->transientVars));
    s->transientVars = 0;
    const char* name = slave.timerName ? static_cast<const char*>(NqMidGetPtr(mid(slave.timerName))) : nullptr;
    if (name && *name && slave.timerValue >= 0) ShowSetTimerVariable(name, uint32_t(slave.timerValue));
}

void ShowSuspend(int32_t showNothing) {
    ShowState* s = ShowGetState();
    if (!s || !s->enabled) return;
    ShowSetSecurityIcon(0);
    if (showNothing) ShowContext(0);
    s->enabled = 0;
    UICardSuspend();
}

void ShowResume() {
    ShowState* s = ShowGetState();
    if (!s || s->enabled) return;
    s->enabled = 1;
    UICardResume();
    ShowUpdateSecurityIcon(1);
    BrowserPostNavIdle();
}

void ShowDisable() {
    if (ShowState* s = ShowGetState()) s->showAllowed = 0;
}

void ShowEnable() {
    ShowState* s = ShowGetState();
    if (!s) return;
    s->showAllowed = 1;
    ShowContext(0);
}

uint32_t ShowTopContext() {
    // Shown again while an onshow or onhide moves the page; a page whose events keep moving it
    // is left as the last try left it.
    NqMID* top = NavContextCurrent();
    for (int32_t tries = 0; tries < 8 && !ShowContext(ptr_word(top)); tries++)
        top = NavContextCurrent();
    return ptr_word(top);
}
