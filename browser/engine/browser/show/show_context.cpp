// Showing a context: its current card handed to card display as a history record, the page
// record (card identity, base) kept, and the security indicator brought up to date.
#include "browser/engine/browser/show/show.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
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
    UIShow(nullptr, 0, 0);
    release_history(s);
    ShowReleasePage();
    if (s->shownContext) NavContextRelease(mid(s->shownContext));
    s->shownContext = 0;
    s->shown = 0;
    s->shownDocument = s->shownCard = 0;
}

} // namespace

int32_t ShowContext(uint32_t context) {
    ShowState* s = ShowGetState();
    if (!s || !s->enabled) return 1;
    NavContentSlave slave{};
    if (context) {
        NavContext* c = NavContextLock(mid(context));
        if (c) slave = c->slave;
        NavContextUnlock(mid(context));
    }
    bool card = context && (slave.contentBits & kContentReaderOpen) &&
                !(slave.contentBits & kContentNoCard) && slave.currentDocumentMID;
    if (!card) {
        clear_page(s);
        return 1;
    }
    bool same = s->shown && s->shownContext == context &&
                s->shownDocument == slave.currentDocumentMID && s->shownCard == uint32_t(slave.currentCard);
    if (same) {
        UIShow(mid(s->history), s->historyCount, 0); // unchanged: nothing is laid out again
        return 1;
    }
    clear_page(s);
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
    UIShow(list, 1, 0);
    ShowUpdateSecurityIcon(0);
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
    NqMID* top = NavContextCurrent();
    ShowContext(ptr_word(top));
    return ptr_word(top);
}
