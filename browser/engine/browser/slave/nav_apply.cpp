// Navigation outcomes applied to a context, and the WML intrinsic events they call for.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/request/action_set.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kLoopLimit = 10;
constexpr int32_t kTaskGo = 6, kTaskEngineGo = 20;
enum { kApplyDepth = 0, kEventDepth = 1, kBackDepth = 2 };

void retain_word(uint32_t w) {
    if (w) GlueMemRetain(word_ptr<NqMID>(w));
}

// The length of the text at p within n bytes (n when no NUL comes).
int32_t bounded_length(const char* p, int32_t n) {
    const void* nul = nq_memchr(p, 0, size_t(n));
    return nul ? int32_t(static_cast<const char*>(nul) - p) : n;
}

const char* text_of(uint32_t w) {
    NqMID* mid = word_ptr<NqMID>(w);
    if (!mid || GlueGetMIDSize(mid) <= 0) return "";
    const char* p = static_cast<const char*>(GlueMemLockStable(mid));
    GlueMemUnlock(mid);
    return nq_memchr(p, 0, size_t(GlueGetMIDSize(mid))) ? p : "";
}

NqMID* new_text(const char* text) {
    return GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
}

RequestParams params_of(const uint32_t* words) {
    RequestParams p;
    nq_memset(&p, 0, sizeof p);
    nq_memcpy(&p, words, sizeof(uint32_t) * kRequestParamsHeadWords);
    return p;
}

uint8_t& step_byte(NavContext* c, int32_t which) {
    return c->stepBytes[which];
}

bool holds_document(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    bool held = c && (c->slave.contentBits & kContentHasDocument);
    if (c) NavContextUnlock(ctx);
    return held;
}

bool same_text_nocase(uint32_t a, uint32_t b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return !nq_strcasecmp(text_of(a), text_of(b));
}

bool same_body(uint32_t a, uint32_t b) {
    if (a == b) return true;
    if (!a || !b) return false;
    NqMID* x = word_ptr<NqMID>(a);
    NqMID* y = word_ptr<NqMID>(b);
    int32_t n = GlueGetMIDSize(x);
    if (n != GlueGetMIDSize(y)) return false;
    bool equal = !nq_memcmp(GlueMemLockStable(x), GlueMemLockStable(y), size_t(n));
    GlueMemUnlock(x);
    GlueMemUnlock(y);
    return equal;
}

// The current activation asks for the same request as the record: URL, data A, type, body.
bool same_request(const NavActivation& a, const NavTaskRecord* r) {
    RequestParams mine = params_of(a.request), theirs = params_of(r->request);
    return same_text_nocase(mine.urlMID, theirs.urlMID) && same_text_nocase(a.dataA, r->dataA) &&
           mine.requestType == theirs.requestType && same_body(mine.bodyMID, theirs.bodyMID);
}

void move_history(NqMID* ctx, int32_t delta) {
    NavPosition p = nav_position(ctx, false);
    int32_t count = NavContextActivationCount(ctx, p.context);
    int32_t h = p.history + delta;
    if (h < 0) h = 0;
    if (h > count - 1) h = count - 1;
    if (h < 0) return;
    p.history = int16_t(h);
    nav_set_position(ctx, false, p);
}

uint32_t current_request_url(NqMID* ctx) {
    NavActivation a;
    return NavCurrentActivation(ctx, &a) ? a.request[0] : 0;
}

// A placeholder document of one card holding message text 20605.
NqMID* placeholder_document() {
    const char* text = TVGetResource(20605);
    uint8_t head[64];
    int32_t n = WmlWriteEmptyDeckStart(head);
    NqMID* mid = GlueMemAlloc(n + int32_t(nq_strlen(text)) + 8, 0);
    uint8_t* p = static_cast<uint8_t*>(GlueMemLock(mid));
    nq_memcpy(p, head, size_t(n));
    p[n++] = kWBXMLStrI;
    nq_memcpy(p + n, text, nq_strlen(text) + 1);
    n += int32_t(nq_strlen(text)) + 1;
    n += WmlWriteDeckEnd(p + n);
    GlueMemUnlock(mid);
    GlueMemResize(mid, n, 0);
    return mid;
}

// The record's data A (the fragment) for the current activation, which takes a reference of
// its own: the record keeps its own until it is released.
void set_data_a(NqMID* ctx, const NavTaskRecord* r) {
    if (!r->dataA) return;
    retain_word(r->dataA);
    NavActivationSetDataA(ctx, word_ptr<NqMID>(r->dataA));
}

void finish_move(NqMID* ctx, NavTaskRecord* r, uint32_t rememberedUrl) {
    RequestParams params = params_of(r->request);
    if (r->document.document.entityMID) NavActivationSetRootDoc(ctx, &r->document, &params);
    set_data_a(ctx, r);
    uint32_t now = current_request_url(ctx);
    if (!now || !rememberedUrl || !same_text_nocase(now, rememberedUrl)) BrowserBeginLoad();
}

void apply_history(NqMID* ctx, NavTaskRecord* r) {
    int32_t delta = r->historyDelta;
    NavActivation a;
    if (delta == 1 && r->request[0] && NavCurrentActivation(ctx, &a) && same_request(a, r)) {
        delta = 0;
        NavActivationNewKids(ctx);
        NavActivationRenewId(ctx);
        nav_position_activation(ctx, false, &a);
        a.flags = 0;
        nav_update_position_activation(ctx, false, &a);
    }
    if (delta < 0) {
        uint32_t remembered = current_request_url(ctx);
        if (remembered) GlueMemRetain(word_ptr<NqMID>(remembered));
        move_history(ctx, delta);
        if (NavCurrentActivation(ctx, &a) && (a.rootDoc.document.docFlags & 1)) NavActivationNewKids(ctx);
        finish_move(ctx, r, remembered);
        if (remembered) GlueMemRelease(word_ptr<NqMID>(remembered));
    } else if (delta > 0) {
        if (r->entryFlags & 2) move_history(ctx, -1);
        if (!(r->historyMode & 1) && r->request[0]) {
            NavRootDoc doc = r->document;
            if (doc.document.entityMID) RequestResultAddRef(&doc.document);
            else doc.document.entityMID = ptr_word(placeholder_document());
            if (doc.kidsMID) GlueMemRetain(word_ptr<NqMID>(doc.kidsMID));
            else doc.kidsMID = ptr_word(ActionSetNew());
            if (doc.attached) GlueMemRetain(word_ptr<NqMID>(doc.attached));
            RequestParams params = params_of(r->request);
            RequestParamsAddRef(&params);
            retain_word(r->dataA);
            if (r->cardObject) FuguObjectRetain(word_ptr<NqMID>(r->cardObject));
            NavContextPushActivation(ctx, &doc, &params, nullptr, word_ptr<NqMID>(r->dataA),
                                     GlueMemAlloc(0, 0), word_ptr<NqMID>(r->cardObject), 0);
        } else {
            uint32_t remembered = current_request_url(ctx);
            if (remembered) GlueMemRetain(word_ptr<NqMID>(remembered));
            move_history(ctx, delta);
            finish_move(ctx, r, remembered);
            if (remembered) GlueMemRelease(word_ptr<NqMID>(remembered));
        }
    } else {
        RequestParams params = params_of(r->request);
        if (r->document.document.entityMID || params.multipart)
            NavActivationSetRootDoc(ctx, &r->document, &params);
        set_data_a(ctx, r);
        if (r->entryFlags & 4) {
            if (r->request[0]) NavActivationSetParams(ctx, &params);
            NavContext* c = NavContextLock(ctx);
            bool keepKids = c->flags2 & 2;
            NavContextUnlock(ctx);
            if (!keepKids) NavActivationNewKids(ctx);
        }
    }
}

// Leaving ctx (go flags bit 0): a child hands back to the current context.
void leave_context(NqMID* ctx, bool* refresh) {
    NqMID* current = NavContextCurrent();
    if (ctx == current) {
        *refresh = true;
        BrowserPostEvent(kEvRestartDisplay, 0);
        return;
    }
    NavContext* c = NavContextLock(ctx);
    c->flags |= 4;
    bool second = c->flags & kCtxSecondFlag;
    NavContextUnlock(ctx);
    bool other = false;
    for (int32_t slot = 0; slot < kMaxChildrenIMID; slot++) {
        NqMID* child = NavContextGetChild(slot);
        if (!child) continue;
        if (child != ctx) {
            other = true;
            continue;
        }
        NavContextSetChild(slot, nullptr, second ? 1 : 0);
    }
    if (!other && current && !NavContextIsLoading(current) && NavContextHasNoStable(current)) {
        *refresh = true;
        BrowserPostEvent(kEvRestartDisplay, 0);
    }
}

void move_contexts(NqMID* ctx, NavTaskRecord* r) {
    int32_t delta = r->contextDelta;
    if (delta == 0 && r->contextWordA) {
        NavContextSetWords(ctx, r->contextWordA, r->contextWordB);
    } else if ((r->goFlags & kGoMoveByDelta) && delta) {
        NavContextMoveContext(ctx, delta);
        BrowserBeginLoad();
    } else if (delta < 0) {
        for (int32_t i = 0; i < -delta && NavContextCount(ctx) > 1; i++)
            NavContextPopContext(ctx);
        NavContextSetWords(ctx, 0, 0);
        BrowserBeginLoad();
    } else if (delta == 1) {
        NavContextSetWords(ctx, r->contextWordA, r->contextWordB);
        NavContextPushContext(ctx, nullptr, GlueMemNewFromBytes("", 1), 0, 0, 0,
                              (r->goFlags & kGoPopByIndex) ? 1 : 0);
    }
}

void set_title(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    NqMID* title = nullptr;
    if ((c->slave.contentBits & kContentReaderOpen) && !(c->slave.contentBits & kContentNoCard)) {
        WBXMLDoc doc = c->slave.reader;
        WBXMLDesc card = c->slave.currentCard;
        NavContextUnlock(ctx);
        title = NavCardTitle(&doc, card, 30);
    } else {
        NavContextUnlock(ctx);
    }
    if (title) {
        NavActivationSetTitle(ctx, title, 1);
        return;
    }
    NqMID* url = NavContextGetUrl(ctx);
    if (url) NavActivationSetTitle(ctx, new_text(text_of(ptr_word(url))), 0);
    else NavActivationSetTitle(ctx, new_text(TVGetResource(6410)), 0);
}

bool binding_present(NqMID* ctx, int32_t number) {
    NavContext* c = NavContextLock(ctx);
    NqMID* table = word_ptr<NqMID>(c->slave.bindings);
    NavContextUnlock(ctx);
    return table && NavBindingPresent(table, number);
}

// The values of a record handed to the receiving names of the event element.
void hand_over(NqMID* ctx, WBXMLDoc* doc, WBXMLDesc element, uint32_t valuesWord) {
    NqMID* names = NavReceiveNames(doc, element, 0);
    if (!names) return;
    int32_t n = GlueGetMIDSize(names);
    NqMID* values = word_ptr<NqMID>(valuesWord);
    int32_t vn = values ? GlueGetMIDSize(values) : 0;
    int32_t i = 0, vi = 0;
    while (i < n) {
        const char* nm = static_cast<const char*>(GlueMemLockStable(names)) + i;
        int32_t nl = bounded_length(nm, n - i);
        char nameText[256];
        int32_t cut = nl < int32_t(sizeof nameText) - 1 ? nl : int32_t(sizeof nameText) - 1;
        nq_memcpy(nameText, nm, size_t(cut));
        nameText[cut] = 0;
        GlueMemUnlock(names);
        i += nl + 1;
        if (!nameText[0]) continue;
        NqMID* value = nullptr;
        if (vi < vn) {
            const char* v = static_cast<const char*>(GlueMemLockStable(values)) + vi;
            int32_t vl = bounded_length(v, vn - vi);
            value = GlueMemAlloc(vl + 1, 0);
            nq_memcpy(GlueMemLock(value), v, size_t(vl));
            GlueMemUnlock(value);
            GlueMemUnlock(values);
            vi += vl + 1;
        }
        NavSetVariable(ctx, nameText, value ? text_of(ptr_word(value)) : "");
        if (value) GlueMemRelease(value);
    }
    GlueMemRelease(names);
}

// Step 26: 1 when the task event decided the outcome (ran, or handed the exception on).
int32_t run_task_event(NqMID* ctx, NavTaskRecord* r) {
    NavContext* c = NavContextLock(ctx);
    bool open = c->slave.contentBits & kContentReaderOpen;
    WBXMLDoc doc = c->slave.reader;
    NavContextUnlock(ctx);
    if (!open || !r->eventTag || doc.length != r->eventDeckLength) return 0;
    WBXMLDesc element = r->eventTag;
    if (r->taskAction != kActionExit) {
        NQ_ASSERT_MSG(r->taskAction == kActionOnThrow, "events->taskAction == kActionOnThrow");
        NQ_ASSERT_MSG(r->taskEventExceptionNameMID != 0,
                      "events->taskEventExceptionNameMID != ((void *)0)");
        if (r->taskAction != kActionOnThrow || !r->taskEventExceptionNameMID) return 0;
        element = NavFindCatch(&doc, r->eventTag, text_of(r->taskEventExceptionNameMID));
        if (!element) {
            NavRethrow(ctx, word_ptr<NqMID>(r->taskEventExceptionNameMID),
                       word_ptr<NqMID>(r->eventValues), 0);
            return 1;
        }
        if (NavHasResetChild(&doc, element)) {
            NQ_ASSERT(holds_document(ctx));
            c = NavContextLock(ctx);
            VarsClear(word_ptr<NqMID>(c->slave.currentVarsMID));
            NavContextUnlock(ctx);
        }
    }
    hand_over(ctx, &doc, element, r->eventValues);
    return NavRunTaskEvent(ctx, r->taskAction, &doc, element) ? 1 : 0;
}

} // namespace

void NavFinishApply(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    c->stepBytes[0] = c->stepBytes[1] = c->stepBytes[2] = 0;
    c->flags &= uint8_t(~kCtxApplying);
    c->flags2 &= uint8_t(~4);
    NavContextUnlock(ctx);
    NavContextCommit(ctx);
}

void NavApplyResult(NqMID* ctx, NavTaskRecord* r) {
    if (!r || !NavContextIsLive(ctx)) return; // a context already released: nothing
    NavContext* c;
    if (r->resultFlags & kResultRebuildOnly) {
        NavRebuildSlave(ctx);
        return;
    }
    uint32_t stamp = NavContextStamp(ctx);
    c = NavContextLock(ctx);
    c->flags |= kCtxApplying;
    bool reader = c->slave.contentBits & kContentReaderOpen;
    WBXMLDoc doc = c->slave.reader;
    NavContextUnlock(ctx);
    if (r->waxElement && reader && (!r->waxDeckLength || r->waxDeckLength == doc.length))
        NavRunWax(ctx, &doc, r->waxElement);
    if (NavContextStamp(ctx) != stamp) return; // the wax children navigated: dropped

    c = NavContextLock(ctx);
    NavRootDoc keep = c->slave.currentRecord;
    bool kept = c->slave.contentBits & kContentHasDocument;
    if (kept) NavRootDocRetain(&keep);
    NavSlaveRelease(&c->slave);
    if (r->resultFlags & 1) c->flags2 |= 2;
    else c->flags2 &= uint8_t(~2);
    bool secondFlag = c->flags & kCtxSecondFlag;
    NavContextUnlock(ctx);
    bool refresh = r->resultFlags & kResultRefresh;

    if (r->goFlags & kGoRebuildProcess) NavContextResetProcess(ctx);
    bool leaving = (r->goFlags & kGoLeave) && (!(r->goFlags & kGoLeaveIfSecond) || secondFlag);
    if (leaving) leave_context(ctx, &refresh);
    bool plainGo = !(r->goFlags & (kGoLeave | kGoLeaveIfSecond | kGoRebuildProcess));
    if (plainGo) move_contexts(ctx, r);
    if (refresh) r->resultFlags |= kResultRefresh;
    else r->resultFlags &= uint8_t(~kResultRefresh);
    apply_history(ctx, r);
    if (r->truncate & 1) NavContextTruncate(ctx);
    if (r->entryFlags & 1) NavClearVariables(ctx);
    if (r->variablesToSet) {
        NqMID* top = NavContextTopVariables(ctx);
        if (top) VarsMerge(top, word_ptr<NqMID>(r->variablesToSet));
        c = NavContextLock(ctx);
        NqMID* own = word_ptr<NqMID>(c->variables);
        NavContextUnlock(ctx);
        if (own) VarsMerge(own, word_ptr<NqMID>(r->variablesToSet));
    }
    if (r->entryFlags & 8) NavContextRestartTop(ctx);
    c = NavContextLock(ctx);
    if (r->entryFlags & 4) c->flags |= kCtxLoadShown;
    else c->flags &= uint8_t(~kCtxLoadShown);
    bool pushed = plainGo ? r->contextDelta > 0 : secondFlag;
    if (pushed) c->flags2 |= 1;
    else c->flags2 &= uint8_t(~1);
    if (r->contextDelta == 0 && r->historyDelta == 0 && !(c->flags & kCtxLoadShown)) c->flags |= 64;
    else c->flags &= uint8_t(~64);
    NavContextUnlock(ctx);
    if (r->entryFlags & 4) NavActivationRenewId(ctx);

    NavSlaveSetup(ctx);
    if ((r->contextDelta == 1 || (r->goFlags & kGoRebuildProcess)) && r->historyDelta == 1) {
        c = NavContextLock(ctx);
        WBXMLDoc d = c->slave.reader;
        bool open = c->slave.contentBits & kContentReaderOpen;
        NavContextUnlock(ctx);
        NqMID* entry = open ? NavAppEntry(&d) : nullptr;
        if (entry) NavContextSetAppEntry(ctx, entry);
    }
    if (r->resultFlags & kResultRefresh) NavDisplayStamp(ctx);
    NqMID* url = NavContextGetUrl(ctx);
    if (url) {
        c = NavContextLock(ctx);
        uint32_t key = c->slave.postKey;
        NavContextUnlock(ctx);
        TouchCacheUrl(url, key);
    }
    set_title(ctx);
    // A page entered forward is a visit for the suite's history (a card that is not displayed
    // never reaches the user and is not one).
    if (r->historyDelta == 1 && r->request[0]) {
        c = NavContextLock(ctx);
        bool shown = !(c->slave.contentBits & kContentNotDisplayed);
        NavContextUnlock(ctx);
        if (shown) NavContextRecordHistory(ctx);
    }
    c = NavContextLock(ctx);
    if (r->binding == kBindingEnterBackward) c->slave.contentBits |= kContentEnteredBackward;
    if (r->binding == kBindingEnterForward) c->slave.contentBits |= kContentEnteredForward;
    NavContextUnlock(ctx);
    if (r->historyDelta == 1) {
        c = NavContextLock(ctx);
        bool fresh = (c->slave.contentBits & kContentReaderOpen) &&
                     !(c->slave.contentBits & kContentNoCard) &&
                     WBXMLAttributeEquals(&c->slave.reader, c->slave.currentCard, "newcontext", "true");
        if (fresh) NavSlaveRelease(&c->slave);
        NavContextUnlock(ctx);
        if (fresh) {
            NavContextRestartTop(ctx);
            NavSlaveSetup(ctx);
        }
    }
    if (kept) NavRootDocRelease(&keep);
    if (r->historyDelta == 1 && r->request[0]) {
        c = NavContextLock(ctx);
        bool notDisplayed = c->slave.contentBits & kContentNotDisplayed;
        NavContextUnlock(ctx);
        NavActivation stable;
        bool keepCard = notDisplayed && NavCurrentStableActivation(ctx, &stable) && (stable.flags & 32);
        if (!keepCard) NavActivationSetCardObject(ctx, nullptr);
    }
    c = NavContextLock(ctx);
    uint16_t flags = uint16_t(c->slave.windowKind);
    if (binding_present(ctx, 36)) flags |= 4;
    if (binding_present(ctx, 37)) flags |= 8;
    if (r->goFlags & kGoMarkDollar) flags |= 16;
    if (c->slave.contentBits & (kContentNoCard | kContentFirstCard)) flags |= 32;
    NavContextUnlock(ctx);
    if (flags) NavActivationOrFlags(ctx, flags);

    // The loop guard: more than ten nested event applications end on the loop page.
    c = NavContextLock(ctx);
    if (step_byte(c, kEventDepth) > kLoopLimit || step_byte(c, kBackDepth) > kLoopLimit) {
        c->stepBytes[0] = c->stepBytes[1] = c->stepBytes[2] = 0;
        NavContextUnlock(ctx);
        NqMID* loop = new_text("internal:loop");
        NavTaskStart(ctx, kTaskEngineGo, loop, nullptr);
        GlueMemRelease(loop);
        return;
    }
    step_byte(c, kEventDepth)++;
    step_byte(c, kApplyDepth)++;
    if (r->binding == kBindingEnterBackward) step_byte(c, kBackDepth)++;
    NavContextUnlock(ctx);

    bool toFinish = false;
    if (r->eventTag && run_task_event(ctx, r)) return;
    if (r->taskAction) toFinish = true;
    if (!toFinish) {
        if (r->binding && NavRunBinding(ctx, int32_t(r->binding))) return;
        if (!r->binding && r->followUpTask) {
            c = NavContextLock(ctx);
            step_byte(c, kApplyDepth)++;
            NavContextUnlock(ctx);
            NavTaskStart(ctx, int32_t(r->followUpTask), word_ptr<NqMID>(r->followUpUrl), nullptr);
            return;
        }
    }
    c = NavContextLock(ctx);
    if (step_byte(c, kEventDepth)) step_byte(c, kEventDepth)--;
    if (step_byte(c, kApplyDepth)) step_byte(c, kApplyDepth)--;
    bool notDisplayed = c->slave.contentBits & kContentNotDisplayed;
    NavContextUnlock(ctx);
    if (!(r->resultFlags & kResultNoEnter) && notDisplayed) {
        int32_t binding = r->historyDelta < 0 ? kBindingEnterBackward : kBindingEnterForward;
        if (NavRunBinding(ctx, binding)) return;
    }
    NavFinishApply(ctx);
}

void NavRebuildSlave(NqMID* ctx) {
    if (!NavContextIsLive(ctx)) return;
    NavContextRollback(ctx);
    NavContext* c = NavContextLock(ctx);
    bool document = c->slave.contentBits & kContentHasDocument;
    int32_t timer = c->slave.timerValue;
    uint32_t id = c->slave.activationId;
    NavContextUnlock(ctx);
    NavActivation a;
    bool have = NavCurrentActivation(ctx, &a);
    if (!have || a.id != id || a.rootDoc.document.entityMID || !document) {
        c = NavContextLock(ctx);
        NavRootDoc keep = c->slave.currentRecord;
        bool kept = c->slave.contentBits & kContentHasDocument;
        if (kept) NavRootDocRetain(&keep);
        NavSlaveRelease(&c->slave);
        NavContextUnlock(ctx);
        NavSlaveSetup(ctx);
        if (kept) NavRootDocRelease(&keep);
    }
    c = NavContextLock(ctx);
    if (c->slave.contentBits & kContentHasDocument) {
        if (document) c->slave.timerValue = timer;
        c->slave.contentBits |= kContentTimerKept;
        c->flags2 |= 1;
    }
    c->stepBytes[0] = c->stepBytes[1] = c->stepBytes[2] = 0;
    c->flags &= uint8_t(~kCtxApplying);
    c->nav.goFlags2 &= uint8_t(~kGoReload);
    NavContextUnlock(ctx);
}

void NavContextRestartTop(NqMID* ctx) {
    NavActivation a;
    bool have = NavCurrentActivation(ctx, &a);
    if (have) {
        NavActivationRetain(&a);
        retain_word(a.dataB);
        if (!a.rootDoc.kidsMID) a.rootDoc.kidsMID = ptr_word(ActionSetNew());
    }
    NavContextPopContext(ctx);
    NavContextPushContext(ctx, nullptr, GlueMemNewFromBytes("", 1), 0, 0, 0, 0);
    if (have) {
        RequestParams params = params_of(a.request);
        NavContextPushActivation(ctx, &a.rootDoc, &params, word_ptr<NqMID>(a.title),
                                 word_ptr<NqMID>(a.dataA), word_ptr<NqMID>(a.dataB),
                                 word_ptr<NqMID>(a.cardObject), a.flags);
    }
    NavContext* c = NavContextLock(ctx);
    NqMID* own = word_ptr<NqMID>(c->variables);
    NavContextUnlock(ctx);
    if (own) VarsClear(own);
}

void NavSetVariable(NqMID* ctx, const char* name, const char* value) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    bool document = c->slave.contentBits & kContentHasDocument;
    NqMID* list = word_ptr<NqMID>(c->slave.currentVarsMID);
    NavContextUnlock(ctx);
    if (!document) return;
    NQ_ASSERT(list != nullptr);
    if (!list) return;
    NqMID* after = VarsSetValueStr(list, name, value ? value : "");
    NQ_ASSERT(after == list); // a list that exists grows in place
}

void NavClearVariables(NqMID* ctx) {
    NqMID* top = NavContextTopVariables(ctx);
    if (top) VarsClear(top);
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    NqMID* own = word_ptr<NqMID>(c->variables);
    NavContextUnlock(ctx);
    if (own) VarsClear(own);
}

void NavSetTimerValue(NqMID* ctx, int32_t value) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    if (c->slave.contentBits & kContentHasDocument) c->slave.timerValue = value;
    NavContextUnlock(ctx);
}
