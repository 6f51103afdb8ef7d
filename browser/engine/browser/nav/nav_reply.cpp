// The reply of a go, delivered from the event loop by the network action glue: a reply of an
// action that is not the context's pending one is late and dropped; 204 and 205 keep the page;
// a deck (compiled, or markup compiled here) that the page we come from may reach becomes the
// context's page; a type a plug-in plays goes to the plug-in host (nav_plugin.cpp); a picture
// or an object is shown on the engine's image or object page; a
// compiled script runs the call its fragment names; a cache operation is
// carried out, a management document handed to remote management and a connectivity document
// taken, the page kept; a failure shows the error page and is remembered for "device:retry".
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/browser/script/script_bridge.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/wm/uitimer.h"
#include "ruda/arm/cpu.h"

#if NQ_HOST_BUILD
// Host programs link the built-in decks only when they use them (the tool that compiles them
// links the engine itself): without them, no engine page is shown. The handset's images always
// link them.
extern const uint8_t* BrowserFindResource(int32_t id, int32_t* size) __attribute__((weak));
extern int32_t BrowserInternalDeckId(const char* url) __attribute__((weak));
#endif

namespace {

constexpr int32_t kTextMax = kNavTargetMax + 1;
constexpr int32_t kTooLarge = 22, kTooLargeEvent = 116, kTooLargeNotice = 8966;
constexpr uint32_t kNavErrorDialog = 0x10050;
constexpr uint32_t kFlagObject = 0x1000; // a type an object plug-in plays
constexpr int32_t kImagePage = 20626, kObjectPage = 20575;

NqMID* text_mid(const char* text) {
    return GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
}

bool markup(int32_t type) {
    return type == kTypeWml || type == kTypeXhtmlMobile || type == kTypeXhtml ||
           type == kTypeTextHtml;
}

// What the reply of one action carries for the go.
struct Reply {
    NqMID* ctx;
    NqMID* entity;
    int32_t type;
    char url[kTextMax];
    char fragment[kTextMax];
    NavGoNote note;
};

Reply read_reply(NqMID* action) {
    Reply r{};
    ActionLock a(action);
    r.ctx = word_ptr<NqMID>(a->navContextMID);
    r.entity = word_ptr<NqMID>(a->document.entityMID);
    r.type = a->document.type;
    NqMID* url = word_ptr<NqMID>(a->document.responseUriMID);
    if (!url) url = word_ptr<NqMID>(a->request.urlMID);
    GlueMemGetText(url, r.url, kTextMax);
    r.note = NavGoNoteRead(word_ptr<NqMID>(a->requesterMID), r.fragment, kTextMax);
    return r;
}

// The go of the action's context ends: false for a late reply (dropped).
bool end_go(NqMID* ctx, NqMID* action) {
    if (!ctx || !NavGoFinish(ctx, action)) return false;
    UIWaitProgressEnd(); // the fetch's wait: the request's own end does not come through
    NavContext* c = NavContextLock(ctx);
    if (c) {
        c->nav.goFlags &= uint8_t(~kGoPending);
        NavContextUnlock(ctx);
    }
    return true;
}

// The reply is handled: its references go, and the page load ends unless the page's parts
// still load.
void done(NqMID* action, NqMID* headers) {
    if (headers) MimeHeaderFree(headers);
    BrowserEndLoad(0);
    NqMID* ctx = RequestSetNavContext(action, nullptr);
    if (ctx) NavContextRelease(ctx);
    RequestRelease(action); // the delivery's reference
}

// The reply's bytes as a compiled deck (a new handle), null when it is not one.
NqMID* deck_of(const Reply& r) {
    if (!r.entity || (r.type != kTypeWmlc && !markup(r.type))) return nullptr;
    int32_t n = GlueGetMIDSize(r.entity);
    const void* p = GlueMemLock(r.entity);
    NqMID* deck = p && n > 0 ? GlueMemNewFromBytes(p, n) : nullptr;
    GlueMemUnlock(r.entity);
    if (deck && markup(r.type) && CompileMarkup(0, deck) != 0) {
        GlueMemRelease(deck);
        return nullptr;
    }
    return deck;
}

// The last path segment of a URL (after its last '/'; only up to a '?' that follows it).
void last_segment(const char* url, char* out, int32_t room) {
    int32_t start = 0, end = 0;
    for (int32_t i = 0; url[i]; i++) {
        if (url[i] == '/') start = i + 1;
        end = i + 1;
    }
    for (int32_t i = start; i < end; i++)
        if (url[i] == '?') {
            end = i;
            break;
        }
    int32_t n = 0;
    for (int32_t i = start; i < end && n < room - 1; i++)
        out[n++] = url[i];
    out[n] = 0;
}

// A picture or an object the go brought: its URL in "x" and its name in "y", the reply kept in
// the cache for the page to load from, and the engine's image page (a picture it can show) or
// object page (anything else, "tmp:hasAudio" telling whether it is a sound) as the document
// under the reply's URL.
void show_object_page(const Reply& r, uint32_t flags) {
    NavSetVariable(r.ctx, "x", r.url);
    char name[kTextMax];
    last_segment(r.url, name, kTextMax);
    NavSetVariable(r.ctx, "y", name);
    if (r.entity) {
        NqMID* key = text_mid(r.url);
        NewCacheHandle(key, 200, 0, r.entity, nullptr, CachePriorityFor(key, nullptr), 0,
                       uint16_t(r.type), 0, nullptr, 0, false, 0, nullptr, nullptr);
        GlueMemRelease(key);
    }
    bool image = (flags & kFlagImage) && !(flags & kFlagObject);
    if (!image) {
        const char* audio = flags & kFlagSound ? "true" : "false";
        BrowserConfigSet("tmp:hasAudio", audio, int32_t(nq_strlen(audio)) + 1, 0);
    }
    BrowserConfigSet("tmp:ui.looped", "1", 2, 0);
    int32_t size = 0;
#if NQ_HOST_BUILD
    if (!BrowserFindResource) return;
#endif
    const uint8_t* bytes = BrowserFindResource(image ? kImagePage : kObjectPage, &size);
    NqMID* deck = bytes && size > 0 ? GlueMemNewFromBytes(bytes, size) : nullptr;
    if (deck) NavShowDeck(r.ctx, deck, r.url, r.fragment);
}

void on_success(NqMID* action, int32_t status, NqMID* headers) {
    if (NavReplyWatch watch = NavTaskHostsOf()->reply) watch(action, status);
    Reply r = read_reply(action);
    if (!end_go(r.ctx, action)) {
        done(action, headers);
        return;
    }
    NavReplyRoute route =
        NavRouteReply(status, r.type == kTypeWmlc || markup(r.type) ? kTypeWmlc : r.type);
    if (route != kNavReplyKeepPage && NavPluginType(r.type)) {
        NavRetryClear(); // a plug-in plays it; the page stays
        NavPluginPlay(r.ctx, action);
        done(action, headers);
        return;
    }
    uint32_t flags = ContentTypeGetFlags(r.type);
    if (route != kNavReplyKeepPage && (flags & (kFlagEngineImage | kFlagObject))) {
        NavRetryClear(); // a picture or an object: shown on a page of the engine's own
        show_object_page(r, flags);
        done(action, headers);
        return;
    }
    if (route == kNavReplyKeepPage) { // the page stays
        NavRetryClear();
        done(action, headers);
        return;
    }
    if (route == kNavReplyScript && r.entity) { // the unit runs; its navigation comes at its end
        NavRetryClear();
        const uint8_t* unit = static_cast<const uint8_t*>(GlueMemLock(r.entity));
        NavScriptStart(r.ctx, r.url, unit, GlueGetMIDSize(r.entity),
                       r.fragment[0] ? r.fragment : nullptr);
        GlueMemUnlock(r.entity);
        done(action, headers);
        return;
    }
    if (route == kNavReplyCacheOp || route == kNavReplyFinish || route == kNavReplyMmc) {
        // The page stays: a cache operation is carried out against the reply's URL, a
        // management document goes to remote management, a connectivity document ends the go.
        NavRetryClear();
        if (route == kNavReplyCacheOp && r.entity) {
            NqMID* base = text_mid(r.url);
            CacheOpApply(static_cast<const uint8_t*>(GlueMemLock(r.entity)),
                         GlueGetMIDSize(r.entity), base);
            GlueMemUnlock(r.entity);
            GlueMemRelease(base);
        }
        if (route == kNavReplyMmc) {
            RequestResult document;
            {
                ActionLock a(action);
                document = a->document;
            }
            MmcStartRequest(&document);
        }
        done(action, headers);
        return;
    }
    NqMID* deck = route == kNavReplyDocument ? deck_of(r) : nullptr;
    if (!deck) { // the page stays; the error dialog tells why nothing came
        NavGoFail(r.ctx, kNavUnsupportedType);
        done(action, headers);
        return;
    }
    char from[kTextMax];
    GlueMemGetText(NavContextGetUrl(r.ctx), from, kTextMax);
    WBXMLDoc checked;
    const uint8_t* bytes = static_cast<const uint8_t*>(GlueMemLock(deck));
    bool open = WmlDocOpen(&checked, bytes, GlueGetMIDSize(deck));
    bool allowed = !open || NavAccessAllowed(r.ctx, from, &checked, r.url);
    GlueMemUnlock(deck);
    NavRetryClear();
    if (!allowed) { // the deck's access element refuses the page we come from
        GlueMemRelease(deck);
        NavShowError(r.ctx, kNavAccessDenied);
    } else {
        NavShowDeck(r.ctx, deck, r.url, r.fragment, r.note.spawn ? &r.note : nullptr, action);
    }
    done(action, headers);
}

void on_failure(NqMID* action, int32_t status, NqMID* headers) {
    if (NavReplyWatch watch = NavTaskHostsOf()->reply) watch(action, status);
    Reply r = read_reply(action);
    if (!end_go(r.ctx, action)) {
        done(action, headers);
        return;
    }
    if (status == kTooLarge && (r.type == kTypeWmlc || markup(r.type))) {
        // The part that came is shown, with a notice that the rest is missing.
        BrowserPostEvent(kTooLargeEvent, kTooLargeNotice);
        NavContextRetain(r.ctx);
        NqMID* older = NavGoBegin(r.ctx, action); // pending again for the reply's own handling
        if (older) RequestRelease(older);
        on_success(action, 200, headers);
        NavContextRelease(r.ctx);
        return;
    }
    if (status != kReqCancelled) {
        NavRetryArm(r.ctx, action, r.fragment); // the request as it went out, body included
        NavShowError(r.ctx, status);
    }
    done(action, headers);
}

} // namespace

const RequestBlockTable kNavGoBlock = {on_success, on_failure};

// Event 128 hands back an action whose reply headers came in an earlier step (the posting
// retained it): its reply completes as a document now, unless a newer go took its place.
void NavCompleteContent(NqMID* action) {
    if (!action) return;
    int32_t status;
    {
        ActionLock a(action);
        status = a->status;
    }
    if (status >= 200 && status <= 300)
        on_success(action, status, nullptr);
    else
        on_failure(action, status ? status : kReqCancelled, nullptr);
}

void NavShowDeck(NqMID* ctx, NqMID* deck, const char* url, const char* fragment,
                 const NavGoNote* spawn, NqMID* action, const NavRootDoc* shown,
                 uint32_t multipart) {
    NavTaskRecord r;
    nq_memset(&r, 0, sizeof r);
    if (spawn) { // a child context above the page; the page keeps the element that spawned it
        r.contextDelta = 1;
        r.contextWordA = spawn->tag;
        r.contextWordB = spawn->deckLength;
    }
    r.document.document.entityMID = ptr_word(deck);
    r.document.document.responseUriMID = ptr_word(text_mid(url));
    r.document.document.type = uint8_t(kTypeWmlc);
    r.request[0] = ptr_word(text_mid(url));
    if (action) { // a post's method, body and headers stay with the page it answered
        RequestParams sent;
        {
            ActionLock a(action);
            sent = a->request;
        }
        if (sent.requestType == kRequestPost && sent.bodyMID) {
            RequestParams* kept = reinterpret_cast<RequestParams*>(r.request);
            kept->requestType = kRequestPost;
            GlueMemRetain(word_ptr<NqMID>(sent.bodyMID));
            kept->bodyMID = sent.bodyMID;
            if (sent.headerMID) {
                MimeHeaderAddRef(word_ptr<NqMID>(sent.headerMID));
                kept->headerMID = sent.headerMID;
            }
        }
    }
    if (shown && shown->kidsMID) { // another card of the deck shown: its loads go on serving
        GlueMemRetain(word_ptr<NqMID>(shown->kidsMID));
        r.document.kidsMID = shown->kidsMID;
    }
    if (multipart) { // and its objects' parts still come from the deck's multipart
        GlueMemRetain(word_ptr<NqMID>(multipart));
        reinterpret_cast<RequestParams*>(r.request)->multipart = multipart;
    }
    if (fragment && fragment[0]) r.dataA = ptr_word(text_mid(fragment));
    r.historyDelta = 1;
    r.binding = kBindingEnterForward;
    NavApplyResult(ctx, &r);
    NavTaskRecordRelease(&r);
}

void NavGoFail(NqMID* ctx, int32_t code) {
    if (!ctx) return;
    if (NavErrorWatch watch = NavTaskHostsOf()->error) watch(ctx, code);
    NavContext* c = NavContextLock(ctx);
    uint32_t finished = c ? c->finishedCallback : 0, user = c ? c->userData : 0;
    if (c) NavContextUnlock(ctx);
    if (finished)
        word_fn<void(uint32_t, int32_t)>(finished)(user, code);
    else
        BrowserShowMessage(kNavErrorDialog, 1, uint32_t(code));
}

int32_t NavExitChild(NqMID* ctx, NqMID* values) {
    if (!ctx) return 0;
    NavContext* c = NavContextLock(ctx);
    int32_t at = c ? c->currentStableContextIndex : 0;
    if (c) NavContextUnlock(ctx);
    NavContextEntry parent;
    if (at < 1 || !NavContextCopyEntry(&parent, ctx, at - 1)) return 0;
    NavTaskRecord r;
    nq_memset(&r, 0, sizeof r);
    r.contextDelta = -1;
    r.taskAction = kActionExit;
    r.eventTag = parent.wordA; // the spawn element of the page below, when one asked
    r.eventDeckLength = parent.wordB;
    if (values) {
        GlueMemRetain(values);
        r.eventValues = ptr_word(values);
    }
    NavApplyResult(ctx, &r);
    NavTaskRecordRelease(&r);
    return 1;
}

bool NavShowBuiltIn(NqMID* ctx, const char* url) {
    char base[kTextMax];
    int32_t i = 0;
    for (; url[i] && url[i] != '#' && i < kTextMax - 1; i++)
        base[i] = url[i];
    base[i] = 0;
    const char* fragment = url[i] == '#' ? url + i + 1 : "";
    int32_t size = 0;
#if NQ_HOST_BUILD
    if (!BrowserFindResource || !BrowserInternalDeckId) return false;
#endif
    const uint8_t* bytes = BrowserFindResource(BrowserInternalDeckId(base), &size);
    if (!bytes || size <= 0) return false;
    NqMID* deck = GlueMemNewFromBytes(bytes, size);
    if (!deck) return false;
    NavShowDeck(ctx, deck, base, fragment);
    return true;
}

void NavShowError(NqMID* ctx, int32_t code) {
    if (!ctx) return;
    if (NavErrorWatch watch = NavTaskHostsOf()->error) watch(ctx, code);
    char text[24] = "Error ";
    int32_t n = 6, v = code < 0 ? 0 : code;
    char digits[12];
    int32_t k = 0;
    do {
        digits[k++] = char('0' + v % 10);
        v /= 10;
    } while (v && k < 11);
    while (k)
        text[n++] = digits[--k];
    text[n] = 0;
    NavSetVariable(ctx, "e", text);
    NavShowBuiltIn(ctx, NavErrorUrl(code));
}
