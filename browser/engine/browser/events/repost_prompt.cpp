// The repost prompt before a history step sends a page's form data again.
#include "browser/engine/browser/events/repost_prompt.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/request/request_action.h"
#include "ruda/arm/cpu.h"

namespace {

// The records of a prompt given back (the task record and the context's reference).
void drop(DialogRequest* r) {
    NavTaskRecordRelease(&r->task);
    nq_memset(&r->task, 0, sizeof r->task);
    if (r->context) NavContextRelease(word_ptr<NqMID>(r->context));
    r->context = 0;
}

// Yes: the step taken, then the entry's request sent again with its body, past the cache (its
// reply takes the place of the entry reached, the same request).
void resend(NqMID* ctx, NavTaskRecord* task) {
    RequestParams params;
    nq_memset(&params, 0, sizeof params);
    bool held =
        NavHistoryEntryParams(ctx, task->contextDelta, task->historyDelta, &params, nullptr) != 0;
    NavHistoryStep(ctx, task->historyDelta, false);
    if (!held) return;
    NqMID* url = word_ptr<NqMID>(params.urlMID);
    if (url && NavContextIsLive(ctx)) {
        NavGoRequest go{url,     word_ptr<NqMID>(params.bodyMID),
                        nullptr, word_ptr<NqMID>(params.headerMID),
                        1,       1,
                        0,       0,
                        0};
        NavGoFetch(ctx, &go);
    }
    RequestParamsRelease(&params);
}

// No: one entry further back, nothing sent; without a step, back.
void decline(NqMID* ctx, NavTaskRecord* task) {
    int32_t delta = task->historyDelta;
    if (delta != 0 || task->contextDelta != 0) {
        if (delta - 1 != 0) NavHistoryStep(ctx, delta - 1, false);
        return;
    }
    NavContext* c = NavContextLock(ctx);
    bool pending = c && (c->nav.goFlags & kGoPending);
    if (c) NavContextUnlock(ctx);
    if (!pending) BrowserPostEvent(kEvKey, 209);
}

void answered(int32_t, uint32_t user, int32_t result, NqMID*) {
    NqMID* request = word_ptr<NqMID>(user);
    DialogRequest* r = static_cast<DialogRequest*>(GlueMemLock(request));
    NqMID* ctx = word_ptr<NqMID>(r->context);
    NavTaskRecord task = r->task;
    nq_memset(&r->task, 0, sizeof r->task);
    r->context = 0;
    GlueMemUnlock(request);
    if (ctx && NavContextIsLive(ctx)) {
        if (result)
            resend(ctx, &task);
        else
            decline(ctx, &task);
    }
    NavTaskRecordRelease(&task);
    if (ctx) NavContextRelease(ctx);
}

// The dialog's end (after its answer, or superseded): the block and what it still holds go.
void closed(uint32_t user) {
    NqMID* request = word_ptr<NqMID>(user);
    DialogRequest* r = static_cast<DialogRequest*>(GlueMemLock(request));
    drop(r);
    GlueMemUnlock(request);
    GlueMemRelease(request);
}

// The request dialog cancelled by the engine (a new navigation): nothing is sent.
void reset(NqMID* request) {
    DialogRequest* r = static_cast<DialogRequest*>(GlueMemLock(request));
    drop(r);
    GlueMemUnlock(request);
}

} // namespace

int32_t NavRepostPromptEnabled() {
    return BrowserConfigOnUnlessOff("ui:RepostPrompt");
}

int32_t NavNeedsRepost(NqMID* ctx, NavTaskRecord* task) {
    return ctx && task && NavHistoryNeedsRepost(ctx, task) ? 1 : 0;
}

int32_t NavRepostPrompt(NqMID* ctx, const NavTaskRecord* task, uint32_t message) {
    if (!ctx || !task) return 0;
    NqMID* request = GlueMemAlloc(int32_t(sizeof(DialogRequest)), 0);
    if (!request) return 0;
    NavContextRetain(ctx);
    DialogRequest* r = static_cast<DialogRequest*>(GlueMemLock(request));
    nq_memset(r, 0, sizeof *r);
    r->context = ptr_word(ctx);
    r->task = *task;
    NavTaskRecordRetain(&r->task);
    r->message = uint16_t(message);
    r->close = closed;
    r->result = answered;
    r->reset = reset;
    GlueMemUnlock(request);
    // A refused dialog has run the close callback already: the block is gone.
    return DialogShowRequest(kNavRepostDialog, 1, request);
}
