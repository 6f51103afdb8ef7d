// The engine's tasks: the task codes of BrowserDoAction turned into a go, a step in the history
// or nothing, and the entry points the engine's other code starts them with. A host tool with a
// road of its own may take the tasks over (NavTaskHostsOf).
#include "browser/engine/browser/nav/nav.h"

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/repost_prompt.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/util/vars.h"
#include "ruda/arm/cpu.h"

namespace {

NavTaskHosts gHosts;

// The text of a URL handle for the log.
const char* url_text(NqMID* url) {
    static char text[80];
    if (!url) return "-";
    GlueMemGetText(url, text, int32_t(sizeof text));
    return text;
}

bool text_is(NqMID* url, const char* text) {
    if (!url) return false;
    const char* s = static_cast<const char*>(GlueMemLock(url));
    int32_t n = GlueGetMIDSize(url), i = 0;
    while (s && i < n && s[i] && text[i] && s[i] == text[i])
        i++;
    bool same = s && !text[i] && (i == n || !s[i]);
    GlueMemUnlock(url);
    return same;
}

// A go to url (a handle of the caller's) with an optional body.
int32_t go_to(NqMID* ctx, NqMID* url, NqMID* body, const char* type, NqMID* headers, int32_t reload,
              int32_t spawn = 0) {
    if (!url) return 0;
    NavGoRequest go{url, body, type, headers, reload, 0, spawn, 0, 0};
    return NavTaskSubmit(ctx, &go);
}

bool shows_page(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    bool shown = c && (c->slave.contentBits & kContentHasDocument);
    if (c) NavContextUnlock(ctx);
    return shown;
}

// Whether ctx shows a page whose URL is the text of url.
bool shows(NqMID* ctx, NqMID* url) {
    if (!shows_page(ctx) || !url) return false;
    char here[kNavTargetMax + 1];
    GlueMemGetText(NavContextGetUrl(ctx), here, int32_t(sizeof here));
    return text_is(url, here);
}

// The home page the phone glue names (the application's own, the proxy's or the stored one,
// else the engine's own "device:home").
int32_t go_home(NqMID* ctx) {
    char home[kNavTargetMax + 1] = "device:home";
    int32_t length = 0;
    TVPhoneGetHomeUrl(nullptr, &length);
    if (length > 1 && length <= int32_t(sizeof home)) TVPhoneGetHomeUrl(home, &length);
    NqMID* url = GlueMemNewFromBytes(home, int32_t(nq_strlen(home)) + 1);
    int32_t ran = go_to(ctx, url, nullptr, nullptr, nullptr, 0);
    if (url) GlueMemRelease(url);
    return ran;
}

// A page that answered a post, reloaded: its form data goes again only once the user said so
// (the repost prompt; with "ui:RepostPrompt" "OFF" at once), never as a plain GET of its URL.
// -1 when the page shown answered no post.
int32_t reload_post(NqMID* ctx) {
    RequestParams params;
    nq_memset(&params, 0, sizeof params);
    if (!NavHistoryEntryParams(ctx, 0, 0, &params, nullptr)) return -1;
    int32_t ran = -1;
    NqMID* url = word_ptr<NqMID>(params.urlMID);
    NqMID* body = word_ptr<NqMID>(params.bodyMID);
    if (url && body && params.requestType == kRequestPost) {
        if (NavRepostPromptEnabled()) {
            NavTaskRecord none; // no step: the entry shown is sent again
            nq_memset(&none, 0, sizeof none);
            ran = NavRepostPrompt(ctx, &none, kNavRepostMessage);
        } else {
            NavGoRequest go{url, body, nullptr, word_ptr<NqMID>(params.headerMID), 1, 1, 0, 0, 0};
            ran = NavGoFetch(ctx, &go);
        }
    }
    RequestParamsRelease(&params);
    return ran;
}

// The page shown again from the network (the cache passed by with fresh).
int32_t reload(NqMID* ctx, int32_t fresh) {
    int32_t posted = reload_post(ctx);
    if (posted >= 0) return posted;
    NqMID* current = NavContextGetRequestedUrl(ctx);
    if (!current) current = NavContextGetUrl(ctx);
    if (!current) return fresh ? go_home(ctx) : 0;
    return go_to(ctx, current, nullptr, nullptr, nullptr, fresh);
}

void start_task(NqMID* ctx, int32_t task, NqMID* url, NqMID* vars) {
    if (gHosts.task) {
        gHosts.task(ctx, task, url);
        return;
    }
    BrowserDoAction(ctx, task, url, nullptr,
                    0); // postData is a body of the caller's, not variables
    (void)vars;
}

} // namespace

int32_t NavTaskSubmit(NqMID* ctx, const NavGoRequest* go) {
    if (!go) return 0;
    if (NavRepostPromptEnabled() && NavGoNeedsRepost(go) &&
        NavRepostPromptGo(ctx ? ctx : NavContextCurrent(), go, kNavRepostMessage))
        return 1; // the go waits for the answer
    return NavGoFetch(ctx, go);
}

NavTaskHosts* NavTaskHostsOf() {
    return &gHosts;
}

int32_t BrowserDoAction(NqMID* ctx, int32_t code, NqMID* url, NqMID* vars, int32_t) {
    if (!ctx) ctx = NavContextCurrent();
    if (!ctx) return 0;
    if (vars) // the task's variables are set before it runs
        for (const char* e = VarsFirst(vars); e; e = VarsNext(vars, e))
            NavSetVariable(ctx, e, VarsValueOf(e));
    switch (code) {
    case kDoSpawn:
    case kDoEngineSpawn:
        if (text_is(url, "device:home")) return go_home(ctx);
        // A spawn of the page already shown is a plain go, and so is one with no page below it
        // to come back to.
        if (!shows_page(ctx) || (code == kDoSpawn && !vars && shows(ctx, url)))
            return go_to(ctx, url, nullptr, nullptr, nullptr, 0);
        return go_to(ctx, url, nullptr, nullptr, nullptr, 0, 1);
    case kDoExit:
        return NavExitChild(ctx, nullptr);
    case kDoGo:
    case kDoTimerGo:
    case kDoReplace:
    case kDoHomeGo:
    case kDoHelpGo:
    case kDoPlainGo:
        if (text_is(url, "device:home")) return go_home(ctx);
        return go_to(ctx, url, nullptr, nullptr, nullptr, 0);
    case kDoHome:
        return go_home(ctx);
    case kDoReload:
    case kDoReloadCurrent:
        return reload(ctx, 0);
    case kDoReloadFresh:
        return reload(ctx, 1);
    case kDoRetry:
        if (NavRetryStart(ctx)) return 1; // the saved request again, with its body
        NavHistoryMove(ctx, 0, -1);       // nothing to retry: back
        return 1;
    case kDoPrev:
    case kDoBackward:
        NavHistoryMove(ctx, 0, -1);
        return 1;
    case kDoForward:
        NavHistoryMove(ctx, 0, 1);
        return 1;
    default: // the codes without a request of their own
        return 0;
    }
}

int32_t NavSpawn(NqMID* ctx, NqMID* url, uint32_t tag, uint32_t deckLength) {
    EngineStandinLog("NavSpawn %s", url_text(url));
    if (gHosts.task) {
        gHosts.task(ctx, kDoSpawn, url);
        return 1;
    }
    if (!ctx) ctx = NavContextCurrent();
    if (!ctx || !url) return 0;
    NavGoRequest go{url, nullptr, nullptr, nullptr, 0, 0, 1, tag, deckLength};
    return NavGoFetch(ctx, &go);
}

void NavTaskStart(NqMID* ctx, int32_t task, NqMID* url, NqMID* postData) {
    EngineStandinLog("NavTaskStart %d %s", task, url_text(url));
    start_task(ctx, task, url, postData);
}

void NavTaskStartSynced(NqMID* ctx, int32_t task, NqMID* url, NqMID* postData) {
    EngineStandinLog("NavTaskStartSynced %d %s", task, url_text(url));
    NavDisplaySyncVars(ctx); // the card shows the variables the task starts from
    start_task(ctx, task, url, postData);
}

void NavTaskStartPost(NqMID* ctx, int32_t task, NqMID* url, NqMID* body, const char* type) {
    EngineStandinLog("NavTaskStart %d %s post", task, url_text(url));
    if (gHosts.post) {
        gHosts.post(ctx, task, url, body, type);
        return;
    }
    if (gHosts.task) {
        gHosts.task(ctx, task, url);
        return;
    }
    if (!ctx) ctx = NavContextCurrent();
    go_to(ctx, url, body, type, nullptr, 0);
}

void NavRequestStart(NqMID* ctx, int32_t kind, NqMID* url, NqMID* postData, NqMID* headers,
                     int32_t spawn) {
    EngineStandinLog("NavRequestStart %d %s %d", kind, url_text(url), spawn);
    if (gHosts.task) {
        gHosts.task(ctx, kind, url);
        return;
    }
    if (!ctx) ctx = NavContextCurrent();
    go_to(ctx, url, postData, postData ? "application/x-www-form-urlencoded" : nullptr, headers, 0);
}

void NavGoAbort(NqMID* ctx) {
    EngineStandinLog("NavGoAbort");
    NavGoCancel(ctx);
}

void NavCancelNavigation(NqMID* ctx) {
    EngineStandinLog("NavCancelNavigation");
    NavGoCancel(ctx);
    NavDropSameRecord(ctx); // the navigation's held handles go with it
}

void NavContextClearRequest(NqMID* ctx) {
    EngineStandinLog("NavContextClearRequest");
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return;
    c->nav.goFlags &= uint8_t(~7u); // the home and same-page marks of the last request
    NavContextUnlock(ctx);
    NavRetryClear();
}

void NavGoContinue(NqMID* ctx, NavTaskRecord* task, NqMID* action) {
    EngineStandinLog("NavGoContinue");
    if (action) {
        if (gHosts.goOn) {
            gHosts.goOn(ctx, action);
        } else { // the go the prompt held: its URL, body and type as they were
            NqMID* url = RequestGetUrl(action);
            const RequestAction* a = static_cast<const RequestAction*>(GlueMemLock(action));
            NqMID* body = word_ptr<NqMID>(a->request.bodyMID);
            NqMID* headers = word_ptr<NqMID>(a->request.headerMID);
            GlueMemUnlock(action);
            char* type = nullptr;
            if (body && headers) MimeHeaderGetString(headers, kHeaderContentType, &type);
            NavGoRequest go{url, body, type, nullptr, 0, 1, 0, 0, 0};
            if (url) NavGoFetch(ctx ? ctx : NavContextCurrent(), &go);
            if (type) MimeHeaderFreeString(type);
            if (url) GlueMemRelease(url);
        }
    }
    if (task) NavTaskRecordRelease(task);
    if (action) RequestRelease(action);
}
