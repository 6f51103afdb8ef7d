// NavHandleEvent: what the engine does for each event type. The target is the active context,
// or the current one when none is active. A handled event ends with the common close: the
// current context's one-step card flag is cleared and the active context follows the display.
// An event whose code is a handle owns one reference on it; the handler drops it when done.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/nav_event_support.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/nav_services.h"
#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "ruda/arm/cpu.h"

namespace {

enum Outcome { kNotHandled, kClose, kDoneNoClose };

void release(uint32_t word) {
    if (word) GlueMemRelease(word_ptr<NqMID>(word));
}

// Reads a record of size bytes out of its handle and frees the handle; false (the handle left
// alone) when it has another size.
bool take_record(uint32_t code, void* out, int32_t size) {
    NqMID* mid = word_ptr<NqMID>(code);
    if (!mid || GlueGetMIDSize(mid) != size) return false;
    nq_memcpy(out, GlueMemLock(mid), size_t(size));
    GlueMemUnlock(mid);
    GlueMemRelease(mid);
    return true;
}

void common_close(NqMID* newActive) {
    NavContextClearOneStep();
    BrowserGlobals* g = browser_globals_ptr;
    NqMID* current = NavContextCurrent();
    NqMID* wanted = newActive ? newActive : NavDisplayTarget(current);
    NqMID* active = word_ptr<NqMID>(g->activeContext);
    if (wanted == active) return;
    NavContextRetain(wanted);
    g->activeContext = ptr_word(wanted);
    NavContextRelease(active);
}

Outcome settings(NqMID* target, uint32_t code) {
    NqMID* current = NavContextCurrent();
    if (code == 128) {
        nav_stop_all_loads();
        return kClose;
    }
    if (code & 1) {
        NavContextDropLayouts(current);
        ClearCache();
    }
    if (code & 2) {
        NavRebuildCurrent(current);
        nav_set_reload(current, true);
    }
    if (code & 64) TVHistoryClear();
    if (code & 4) CookiesDeleteAll();
    if (code & 8) {
        AuthEntriesDeleteAll();
        AuthClearLastMark();
    }
    if (code & 32) ProxyRefreshAll();
    if (code & 16) NavTaskStart(target, 34, nullptr, nullptr);
    return (code & (1 | 2 | 4 | 8 | 16 | 64)) ? kClose : kNotHandled;
}

void provisioning_reset(bool always) {
    BrowserStateResetFirst();
    BrowserStateResetSecond();
    BrowserCachePurge();
    if (always || BrowserConfigGetBool("browser:boot.restart")) BrowserProvisioningBoot();
    if (nav_holds_document(NavContextCurrent()) && browser_globals_ptr->displayActive)
        BrowserGoHome();
    CookieModeInit();
    RetryAfterListClear();
    BrowserGoHome();
}

Outcome open_child(uint32_t code, NqMID** newActive) {
    BrowserChildRecord r;
    if (!take_record(code, &r, int32_t(sizeof r))) return kClose;
    NqMID* url = word_ptr<NqMID>(r.url);
    if (r.slot < kMaxChildrenIMID) {
        *newActive = NavContextOpenChild(r.slot, url, r.wordA, r.wordB);
        release(r.url);
        return kClose;
    }
    NqMID* current = NavContextCurrent();
    NavContext* c = NavContextLock(current);
    uint32_t oldA = c->childWordA, oldB = c->childWordB;
    c->childWordA = r.wordA;
    c->childWordB = r.wordB;
    NavContextUnlock(current);
    release(oldA);
    release(oldB);
    nav_set_user_navigation(current);
    nav_task(current, 8, url, nullptr);
    return kClose;
}

Outcome child_done(uint32_t slot) {
    NqMID* child = slot < uint32_t(kMaxChildrenIMID) ? NavContextGetChild(int32_t(slot)) : nullptr;
    if (!child) {
        if (!BrowserOthersPending(nullptr)) NavRestartDisplay();
    } else if (!NavContextIsBusy(child)) {
        if (!BrowserOthersPending(child)) NavRestartDisplay();
        NavContextSetChild(int32_t(slot), nullptr, 1);
    }
    return kClose;
}

Outcome history_index(NqMID* target, uint32_t code) {
    int32_t n = NavHistoryCurrentEntryLength();
    if (n == 0) return kNotHandled;
    uint32_t wanted = code < uint32_t(n - 1) ? code : uint32_t(n - 1);
    int8_t delta = int8_t(int32_t(wanted) - NavHistoryCurrentIndex());
    NavHistoryMove(target, 0, delta);
    return kClose;
}

Outcome handle(const BrowserEvent* e, NqMID* target, NqMID** newActive) {
    BrowserGlobals* g = browser_globals_ptr;
    NqMID* current = NavContextCurrent();
    switch (e->type) {
    case kEvFocus:
    case kEvDisplay:
        nav_set_reload(current, false);
        if (e->code == 0) {
            if (g->displayActive) {
                NavDisplaySync();
                NavDisplaySuspend();
            }
        } else if (e->code == 8) {
            if (g->displayActive && !nav_engine_busy() && NavPageChanged())
                BrowserPostEvent(kEvRestartDisplay, 0);
        } else if (NavResumeDisplay(target, e->code)) {
            return kDoneNoClose;
        }
        return kClose;
    case kEvKey:
        return NavHandleKey(target, e->code) ? kClose : kNotHandled;
    case kEvText:
    case kEvNothing:
    case kEvTimer14:
    case kEvNavIdle:
        return kClose;
    case kEvProvisioned:
    case kEvProvisionedHome:
        if (BrowserProvisioningTrusted())
            NavContextClearRequest(current);
        else
            BrowserFullReset();
        if (e->type == kEvProvisionedHome) BrowserGoHome();
        return kClose;
    case kEvReshow:
        NavDisplayReshow();
        return kClose;
    case kEvOpenUrlText:
        if (g->deferredUrlFlag) {
            release(g->deferredUrl);
            g->deferredUrl = ptr_word(nav_url_from_text(e->code));
            return kClose;
        }
        nav_set_user_navigation(target);
        nav_task(target, 31, nav_url_from_text(e->code), nullptr);
        return kClose;
    case kEvTask33Text:
        nav_task(target, 33, nav_url_from_text(e->code), nullptr);
        return kClose;
    case kEvOpenUrlAfterShow: {
        BrowserPostEvent(kEvFocus, 5);
        NqMID* copy = nav_url_from_text(e->code);
        // A refused post leaves the copy with its poster.
        if (copy && BrowserPostEvent(kEvOpenUrlTask18, ptr_word(copy)) != 0) GlueMemRelease(copy);
        return kClose;
    }
    case kEvSettings:
        return settings(target, e->code);
    case kEvBack:
        if (e->code == 0) BrowserGoBack();
        return kClose;
    case kEvCardOperation:
        WmCardOperation(word_ptr<NqMID>(g->displayedContext), e->code);
        return kClose;
    case kEvProvisioningReset:
    case kEvProvisioningBoot:
        provisioning_reset(e->type == kEvProvisioningBoot);
        return kClose;
    case kEvPrimaryProvisioning: {
        bool was = BrowserProvisioningTrusted();
        BrowserSetProvisioningTrusted(1);
        if (e->code)
            BrowserProvisioningBoot();
        else if (!was)
            BrowserFullReset();
        return kClose;
    }
    case kEvUntrustProvisioning:
        BrowserSetProvisioningTrusted(0);
        BrowserFullReset();
        return kClose;
    case kEvLanguage:
        NavSelectResources();
        BrowserStateResetFirst();
        BrowserStateResetSecond();
        BrowserCachePurge();
        return kClose;
    case kEvFullReset:
        BrowserFullReset();
        return kClose;
    case kEvOpenUrlTask8:
    case kEvOpenUrlTask6:
        nav_set_user_navigation(target);
        nav_task(target, e->type == kEvOpenUrlTask8 ? 8 : 6, word_ptr<NqMID>(e->code), nullptr);
        return kClose;
    case kEvOpenChild:
        return open_child(e->code, newActive);
    case kEvOpenUrlTask18:
        nav_task(target, 18, word_ptr<NqMID>(e->code), nullptr);
        return kClose;
    case kEvRestartDisplay:
        NavRestartDisplay();
        return kClose;
    case kEvChildDone:
        return child_done(e->code);
    case kEvMessage115:
        BrowserShowMessage(0x10001, 0, e->code);
        return kClose;
    case kEvMessage116:
        BrowserShowMessage(0x10050, 1, e->code);
        return kClose;
    case kEvMessage117:
        BrowserShowMessage(113, 2, e->code);
        return kClose;
    case kEvMessage122:
        BrowserShowMessage(0x10014, 1, e->code);
        return kClose;
    case kEvContentDone:
        NavCompleteContent(word_ptr<NqMID>(e->code));
        return kClose;
    case kEvRequestRecord: {
        BrowserRequestRecord r;
        if (take_record(e->code, &r, int32_t(sizeof r))) {
            NavRequestStart(current, (r.flags & 1) ? 8 : 6, word_ptr<NqMID>(r.url),
                            word_ptr<NqMID>(r.postData), word_ptr<NqMID>(r.headers),
                            (r.flags & 2) ? 1 : 0);
            release(r.url);
            release(r.postData);
            release(r.headers);
        }
        return kClose;
    }
    case kEvTaskRecord: {
        BrowserTaskRecord r;
        if (take_record(e->code, &r, int32_t(sizeof r)))
            nav_task(target, (r.flags & 1) ? 8 : 6, word_ptr<NqMID>(r.url),
                     word_ptr<NqMID>(r.postData));
        return kClose;
    }
    case kEvHistoryIndex:
        return history_index(target, e->code);
    default:
        return kNotHandled;
    }
}

} // namespace

int32_t NavHandleEvent(const BrowserEvent* event) {
    BrowserGlobals* g = browser_globals_ptr;
    if (!g || !event) return 0;
    NqMID* target = word_ptr<NqMID>(g->activeContext);
    if (!target) target = NavContextCurrent();
    NavDisplaySync();
    NqMID* newActive = nullptr;
    Outcome outcome = handle(event, target, &newActive);
    if (outcome == kNotHandled) return 0;
    if (outcome == kClose) common_close(newActive);
    return 1;
}
