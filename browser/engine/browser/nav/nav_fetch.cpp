// The start of a go: the target resolved against the page, an engine page answered at once from
// the built-in decks, any other target fetched through the network action glue with the
// Referer the page gives, the body and its type for a post, the context's proxy; the older go of
// the context is cancelled first, so that only one is in flight.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/browser/wtai/wtai.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/wm/uitimer.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kTextMax = kNavTargetMax + 1;

// The length of a handle's text (up to its NUL or its end).
int32_t text_length(NqMID* mid) {
    if (!mid) return 0;
    const char* s = static_cast<const char*>(GlueMemLock(mid));
    int32_t n = GlueGetMIDSize(mid), i = 0;
    while (s && i < n && s[i])
        i++;
    GlueMemUnlock(mid);
    return i;
}

NqMID* text_mid(const char* text) {
    return GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
}

void release_text(uint32_t requester) {
    if (requester) GlueMemRelease(word_ptr<NqMID>(requester));
}

// Whether a target names its scheme (letters, digits, '+', '-', '.' before a ':').
bool absolute(const char* url) {
    int32_t i = 0;
    while ((url[i] >= 'a' && url[i] <= 'z') || (url[i] >= 'A' && url[i] <= 'Z') ||
           (i &&
            ((url[i] >= '0' && url[i] <= '9') || url[i] == '+' || url[i] == '-' || url[i] == '.')))
        i++;
    return i > 0 && url[i] == ':';
}

// The target against the page's base (the card's base URL, else the context's URL).
NqMID* resolve(NqMID* ctx, NqMID* url) {
    char text[kTextMax];
    GlueMemGetText(url, text, kTextMax);
    NqMID* base = nullptr;
    if (!absolute(text)) {
        NavContext* c = NavContextLock(ctx);
        base = c ? word_ptr<NqMID>(c->slave.baseUrl) : nullptr;
        if (c) NavContextUnlock(ctx);
        if (!base) base = NavContextGetUrl(ctx);
    }
    NqMID* resolved = base ? UrlResolveMID(base, url) : nullptr;
    if (!resolved) {
        GlueMemRetain(url);
        resolved = url;
    }
    return resolved;
}

// The context reference an action holds, dropped.
void drop_context(NqMID* action) {
    NqMID* ctx = RequestSetNavContext(action, nullptr);
    if (ctx) NavContextRelease(ctx);
}

// A go from a shown page across secure and plain browsing asks first: true when the prompt
// opened (its answer goes on with the go's URL, body and type, kept in an action of its own).
bool prompt_first(NqMID* ctx, const char* target, const char* fragment, const NavGoRequest* go) {
    NavContext* c = NavContextLock(ctx);
    bool shown = c && (c->slave.contentBits & kContentHasDocument);
    if (c) NavContextUnlock(ctx);
    if (!shown) return false;
    char whole[kTextMax];
    int32_t n = 0;
    for (const char* p = target; *p && n < kTextMax - 1; p++)
        whole[n++] = *p;
    if (fragment[0] && n < kTextMax - 1) whole[n++] = '#';
    for (const char* p = fragment; *p && n < kTextMax - 1; p++)
        whole[n++] = *p;
    whole[n] = 0;
    NqMID* action = RequestActionNew();
    if (!action) return false;
    {
        ActionLock a(action);
        a->request.urlMID = ptr_word(text_mid(whole));
        NavRequestTakeBody(&a->request, go);
    }
    NavTaskRecord task;
    nq_memset(&task, 0, sizeof task);
    task.historyDelta = 1;
    int32_t crossing = BrowserSecurityTransition(ctx, &task, action);
    bool asked = crossing && BrowserSecurityCheck(ctx, &task, action, crossing < 0 ? 5150 : 5151);
    RequestRelease(action); // the prompt keeps its own
    return asked;
}

// The context a go of ctx runs in: a sub-context's owner decides through its status callback
// (0 stay, 1 the go is dropped, anything else: the main context takes it); without a callback
// a go to another page leaves the sub-contexts and goes on in the main context. Null: dropped.
NqMID* go_context(NqMID* ctx, NqMID* url, const char* target) {
    NqMID* main = NavContextCurrent();
    if (!main || ctx == main) return ctx;
    NavContext* c = NavContextLock(ctx);
    if (!c) return ctx;
    uint32_t status = c->statusCallback, user = c->userData;
    NavContextUnlock(ctx);
    if (status) {
        int32_t answer = word_fn<int32_t(uint32_t, NqMID*)>(status)(user, url);
        if (answer == 0) return ctx;
        if (answer == 1) return nullptr;
    } else {
        char here[kTextMax];
        GlueMemGetText(NavContextGetUrl(ctx), here, kTextMax);
        if (!nq_strcmp(here, target)) return ctx;
    }
    NavContextRemoveAllChildren(); // ctx among them
    return main;
}

} // namespace

bool NavShowCardInHand(NqMID* ctx, const char* url, const char* fragment) {
    if (!ctx || !url || !fragment || !fragment[0] || BrowserUrlIsInternal(url)) return false;
    char here[kTextMax];
    GlueMemGetText(NavContextGetUrl(ctx), here, kTextMax);
    for (int32_t i = 0; here[i]; i++)
        if (here[i] == '#') {
            here[i] = 0;
            break;
        }
    if (!here[0] || nq_strcmp(here, url)) return false;
    NavRootDoc shown;
    RequestParams parts{};
    if (!NavActivationGetRootDoc(ctx, &parts, &shown) || shown.document.type != kTypeWmlc ||
        !shown.document.entityMID ||
        GlueGetMIDSize(word_ptr<NqMID>(shown.document.entityMID)) <= 0) {
        if (parts.multipart) GlueMemRelease(word_ptr<NqMID>(parts.multipart));
        return false;
    }
    NqMID* deck = word_ptr<NqMID>(shown.document.entityMID);
    GlueMemRetain(deck); // passes to the page
    NavShowDeck(ctx, deck, url, fragment, nullptr, nullptr, &shown, parts.multipart);
    if (parts.multipart) GlueMemRelease(word_ptr<NqMID>(parts.multipart));
    return true;
}

// The note's block: a flag byte (1 spawn), the spawn element's two words, the fragment.
NqMID* NavGoNoteNew(const NavGoNote& note, const char* fragment) {
    int32_t n = fragment ? int32_t(nq_strlen(fragment)) : 0;
    NqMID* block = GlueMemAlloc(n + 10, 0);
    uint8_t* p = block ? static_cast<uint8_t*>(GlueMemLock(block)) : nullptr;
    if (!p) return block;
    p[0] = note.spawn ? 1 : 0;
    nq_memcpy(p + 1, &note.tag, 4);
    nq_memcpy(p + 5, &note.deckLength, 4);
    if (n) nq_memcpy(p + 9, fragment, size_t(n));
    p[n + 9] = 0;
    GlueMemUnlock(block);
    return block;
}

NavGoNote NavGoNoteRead(NqMID* block, char* fragment, int32_t room) {
    NavGoNote note{};
    if (room > 0) fragment[0] = 0;
    int32_t n = block ? GlueGetMIDSize(block) : 0;
    const uint8_t* p = n >= 10 ? static_cast<const uint8_t*>(GlueMemLock(block)) : nullptr;
    if (!p) return note;
    note.spawn = p[0] == 1;
    nq_memcpy(&note.tag, p + 1, 4);
    nq_memcpy(&note.deckLength, p + 5, 4);
    int32_t i = 0;
    for (; i + 9 < n && p[i + 9] && i < room - 1; i++)
        fragment[i] = char(p[i + 9]);
    if (room > 0) fragment[i] = 0;
    GlueMemUnlock(block);
    return note;
}

void NavGoCancel(NqMID* ctx) {
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return;
    c->nav.goFlags &= uint8_t(~kGoPending);
    NavContextUnlock(ctx);
    NqMID* older = NavGoPending(ctx);
    if (!older) return;
    RequestRetain(older);
    NavGoClear(ctx);
    TVNetCancel(older); // its consumer hears no more of it: its references are given back here
    // Nor does its progress display: the wait it began ends here.
    UIWaitProgressEnd();
    drop_context(older);
    RequestRelease(older); // the start's own reference
    RequestRelease(older);
    BrowserEndLoad(0); // the page load's group goes unless the page's parts still load
}

void NavGoClearPendingFor(NqMID* action) {
    NqMID* ctx = NavContextCurrent();
    if (!ctx || !action || !NavGoIsPending(ctx, action)) return;
    // The manager cancels the page load: the go is abandoned here, so that the failure it may
    // still deliver is a late reply (dropped) and not an error page over the page kept.
    NavContext* c = NavContextLock(ctx);
    if (c) {
        c->nav.goFlags &= uint8_t(~kGoPending);
        NavContextUnlock(ctx);
    }
    RequestRetain(action);
    NavGoClear(ctx);
    drop_context(action);
    RequestRelease(action); // the start's own reference
    RequestRelease(action);
    BrowserEndLoad(0);
    UIWaitProgressEnd(); // the fetch's wait: the abandoned go's own end does not come through
}

int32_t NavGoFetch(NqMID* ctx, const NavGoRequest* go) {
    if (!ctx || !go || !go->url) return 0;
    NqMID* url = resolve(ctx, go->url);
    char target[kTextMax];
    GlueMemGetText(url, target, kTextMax);
    char unescaped[kNavTargetMax + 1];
    if (text_length(url) > kNavTargetMax || NavUnescapeTarget(target, unescaped)) {
        // A target too long is refused, never cut into another URL and fetched.
        GlueMemRelease(url);
        NavShowError(ctx, kNavMalformedUrl);
        return 0;
    }
    // The fragment names the card; the request goes without it.
    char fragment[kTextMax] = "";
    for (int32_t i = 0; target[i]; i++)
        if (target[i] == '#') {
            int32_t k = 0;
            for (int32_t j = i + 1; target[j] && k < kTextMax - 1; j++)
                fragment[k++] = target[j];
            fragment[k] = 0;
            target[i] = 0;
            break;
        }
    if (NavGoIsRetry(target)) {
        GlueMemRelease(url);
        return BrowserDoAction(ctx, kDoRetry, nullptr, nullptr, 0);
    }
    if (BrowserUrlIsInternal(target) && !NavUrlIsFetched(target)) {
        GlueMemRelease(url);
        char whole[kTextMax];
        GlueMemGetText(go->url, whole, kTextMax);
        // Calls, tones and phone-book entries go to the phone's functions, which ask the user
        // first; the page stays.
        if (!nq_strncasecmp(target, "tel:", 4) || !nq_strncasecmp(target, "wtai://wp/", 10)) {
            WtaiUrlDispatch(ctx, whole);
            return 1;
        }
        return NavShowBuiltIn(ctx, whole) ? 1
                                          : 0; // the other engine URLs have handlers of their own
    }
    ctx = go_context(ctx, url, target);
    if (!ctx) {
        GlueMemRelease(url);
        return 0;
    }
    if (!go->asked && prompt_first(ctx, target, fragment, go)) {
        GlueMemRelease(url);
        return 1;
    }
    NavGoCancel(ctx);
    if (!go->body && !go->reload && !go->spawn && NavShowCardInHand(ctx, target, fragment)) {
        GlueMemRelease(url);
        return 1;
    }
    NqMID* page = NavContextGetUrl(ctx);
    char from[kTextMax];
    GlueMemGetText(page, from, kTextMax);
    RequestAction record;
    nq_memset(&record, 0, sizeof record);
    record.request.urlMID = ptr_word(text_mid(target));
    GlueMemRelease(url);
    NqMID* headers = go->headers;
    if (headers)
        MimeHeaderAddRef(headers);
    else
        headers = MimeHeaderNew();
    if (go->body) {
        record.request.requestType = kRequestPost;
        GlueMemRetain(go->body);
        record.request.bodyMID = ptr_word(go->body);
        if (!MimeHeaderSetP(headers, kHeaderContentType))
            MimeHeaderSetString(headers, kHeaderContentType,
                                go->type && go->type[0] ? go->type
                                                        : "application/x-www-form-urlencoded");
    }
    if (go->reload) {
        record.request.cacheFlags |= 1; // the cache passed by
        MimeHeaderSetString(headers, MimeHeaderNameToId("Cache-Control"), "no-cache");
    }
    record.request.headerMID = ptr_word(headers);
    char referer[kTextMax];
    if (from[0] && BrowserRefererFor(from, target, referer, kTextMax))
        record.request.refererMID = ptr_word(text_mid(referer));
    record.controlFlags = kReqForeground | kReqNavRequest | kReqUserAsked;
    // A new page load: the one in progress ends (its parts with it), the go opens the next group.
    BrowserEndLoad(1);
    BrowserBeginLoad();
    record.groupId = BrowserGetLoadGroup();
    record.block = ptr_word(&kNavGoBlock);
    // The interface manager's progress display: a wait while the page is sent and received,
    // ended when the request ends.
    record.feedback = ptr_word(UIWaitProgressFeedback());
    NavContextRetain(ctx);
    record.navContextMID = ptr_word(ctx);
    record.requesterMID =
        ptr_word(NavGoNoteNew({go->spawn != 0, go->spawnTag, go->spawnDeckLength}, fragment));
    record.requesterFree = fn_word(release_text);
    NqNetProxyInstance* proxy = BrowserSelectProxy(ctx, word_ptr<NqMID>(record.request.urlMID));
    record.proxy = ptr_word(proxy);
    NqMID* action = TVNetStart(&record);
    if (proxy) ProxyRelease(proxy);
    if (!action) { // the request manager refused it: nothing is in flight
        RequestParamsRelease(&record.request);
        if (record.requesterMID) release_text(record.requesterMID);
        NavContextRelease(ctx);
        NavRetrySave(ctx, target, fragment, go->body, go->type);
        BrowserEndLoad(1);
        return 0;
    }
    NqMID* older = NavGoBegin(ctx, action);
    if (older) RequestRelease(older); // cancelled above; a start's consumer released it since
    NavContext* c = NavContextLock(ctx);
    if (c) {
        c->nav.goFlags |= kGoPending;
        NavContextUnlock(ctx);
    }
    return 1;
}

void NavRequestTakeBody(RequestParams* request, const NavGoRequest* go) {
    if (!go->body) return;
    GlueMemRetain(go->body);
    request->bodyMID = ptr_word(go->body);
    request->requestType = kRequestPost;
    NqMID* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, kHeaderContentType,
                        go->type && go->type[0] ? go->type : "application/x-www-form-urlencoded");
    request->headerMID = ptr_word(headers);
}
