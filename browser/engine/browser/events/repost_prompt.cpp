// The repost prompt before a history step, a reload or a go sends a page's form data again.
#include "browser/engine/browser/events/repost_prompt.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_keys.h"
#include "browser/engine/framework/request/request_queues.h"
#include "ruda/arm/cpu.h"

namespace {

// The records of a prompt given back (the task record and the context's reference).
void drop(DialogRequest* r) {
    NavTaskRecordRelease(&r->task);
    nq_memset(&r->task, 0, sizeof r->task);
    if (r->action) RequestRelease(word_ptr<NqMID>(r->action));
    r->action = 0;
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

// Yes to a go's prompt: the go the prompt held (its URL, body, type and headers), past the
// cache.
void resend_go(NqMID* ctx, NqMID* action) {
    NqMID* url = RequestGetUrl(action);
    NqMID *body, *headers;
    {
        ActionLock a(action);
        body = word_ptr<NqMID>(a->request.bodyMID);
        headers = word_ptr<NqMID>(a->request.headerMID);
    }
    char* type = nullptr;
    if (body && headers) MimeHeaderGetString(headers, kHeaderContentType, &type);
    if (url && NavContextIsLive(ctx)) {
        NavGoRequest go{url, body, type, nullptr, 1, 1, 0, 0, 0};
        NavGoFetch(ctx, &go);
    }
    if (type) MimeHeaderFreeString(type);
    if (url) GlueMemRelease(url);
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
    NqMID* action = word_ptr<NqMID>(r->action);
    nq_memset(&r->task, 0, sizeof r->task);
    r->context = 0;
    r->action = 0;
    GlueMemUnlock(request);
    if (ctx && NavContextIsLive(ctx)) {
        if (result && action)
            resend_go(ctx, action);
        else if (result)
            resend(ctx, &task);
        else
            decline(ctx, &task);
    }
    NavTaskRecordRelease(&task);
    if (action) RequestRelease(action);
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

namespace {

// Opens the prompt over the records (the task record's references are taken, and the action's
// one).
int32_t open_prompt(NqMID* ctx, const NavTaskRecord* task, NqMID* action, uint32_t message) {
    NqMID* request = GlueMemAlloc(int32_t(sizeof(DialogRequest)), 0);
    if (!request) {
        if (action) RequestRelease(action);
        return 0;
    }
    NavContextRetain(ctx);
    DialogRequest* r = static_cast<DialogRequest*>(GlueMemLock(request));
    nq_memset(r, 0, sizeof *r);
    r->context = ptr_word(ctx);
    r->action = ptr_word(action);
    if (task) {
        r->task = *task;
        NavTaskRecordRetain(&r->task);
    }
    r->message = uint16_t(message);
    r->close = closed;
    r->result = answered;
    r->reset = reset;
    GlueMemUnlock(request);
    // A refused dialog has run the close callback already: the block is gone.
    return DialogShowRequest(kNavRepostDialog, 1, request);
}

} // namespace

int32_t NavRepostPrompt(NqMID* ctx, const NavTaskRecord* task, uint32_t message) {
    if (!ctx || !task) return 0;
    return open_prompt(ctx, task, nullptr, message);
}

int32_t NavGoNeedsRepost(const NavGoRequest* go) {
    if (!go || !go->url || !go->body || go->reload) return 0;
    RequestParams p;
    nq_memset(&p, 0, sizeof p);
    p.urlMID = ptr_word(go->url);
    p.bodyMID = ptr_word(go->body);
    p.requestType = kRequestPost;
    CacheHandle e = FindCacheHandle(go->url, RequestPostKey(&p));
    return e && GetCacheRevalidate(e) ? 1 : 0;
}

int32_t NavRepostPromptGo(NqMID* ctx, const NavGoRequest* go, uint32_t message) {
    if (!ctx || !go || !go->url) return 0;
    NqMID* action = RequestActionNew();
    if (!action) return 0;
    {
        ActionLock a(action);
        GlueMemRetain(go->url);
        a->request.urlMID = ptr_word(go->url);
        NavRequestTakeBody(&a->request, go);
    }
    return open_prompt(ctx, nullptr, action, message);
}
