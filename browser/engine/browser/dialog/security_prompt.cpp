// The security prompt: a navigation between a secure and a plain page asks the user first.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/flax/flax.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/services/browser_services.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

#if NQ_HOST_BUILD
// Host programs link the built-in decks only when they use them (see nav_reply.cpp): without
// them the prompt has no page.
extern const uint8_t* BrowserFindResource(int32_t id, int32_t* size) __attribute__((weak));
#endif

namespace {

// The prompt as an engine page: its built-in deck, URL and the dialog popup's slot.
constexpr int32_t kPromptDeck = 20560;
constexpr const char kPromptUrl[] = "internal:security-prompt";
constexpr int32_t kPromptSlot = 3;

int32_t gSecurePage;
NqMID* gSecureUrl;

const char* text_of(NqMID* mid) {
    if (!mid || GlueGetMIDSize(mid) <= 0) return "";
    const char* p = static_cast<const char*>(GlueMemLockStable(mid));
    GlueMemUnlock(mid);
    return nq_memchr(p, 0, size_t(GlueGetMIDSize(mid))) ? p : "";
}

bool secure_scheme(const char* url) {
    return !nq_strncasecmp(url, "https:", 6) || !nq_strncasecmp(url, "proxys:", 7);
}

bool source_secure(NqMID* ctx) {
    const char* requested = text_of(NavContextGetRequestedUrl(ctx));
    if (secure_scheme(requested)) return true;
    NqMID* current = NavContextGetUrl(ctx);
    if (gSecureUrl && current)
        return gSecurePage && !nq_strcmp(text_of(gSecureUrl), text_of(current));
    return gSecurePage != 0;
}

// The records of a prompt request released (task record, action's parameters and result).
void release_records(DialogRequest* r) {
    NavTaskRecordRelease(&r->task);
    nq_memset(&r->task, 0, sizeof r->task);
    if (r->action) RequestRelease(word_ptr<NqMID>(r->action));
    r->action = 0;
}

void prompt_result(int32_t, uint32_t user, int32_t result, NqMID*) {
    NqMID* request = word_ptr<NqMID>(user);
    DialogRequest* r = static_cast<DialogRequest*>(GlueMemLock(request));
    NqMID* ctx = word_ptr<NqMID>(r->context);
    NavTaskRecord task = r->task;
    NqMID* action = word_ptr<NqMID>(r->action);
    nq_memset(&r->task, 0, sizeof r->task);
    r->action = 0;
    r->context = 0;
    GlueMemUnlock(request);
    if (!ctx) {
        NavTaskRecordRelease(&task);
        if (action) RequestRelease(action);
        return;
    }
    if (result) {
        BrowserPostEvent(kEvRefresh, 0);
        NavContextRetain(ctx);
        NavGoContinue(ctx, &task, action); // takes the task record's and action's references
        NavContext* c = NavContextLock(ctx);
        if (c) {
            if (!(c->nav.goFlags & kGoPending)) c->nav.goFlags2 &= uint8_t(~kGoReload);
            c->nav.pendingTask = 0;
            NavContextUnlock(ctx);
        }
        NavContextRelease(ctx);
    } else {
        NavTaskRecordRelease(&task);
        if (action) RequestRelease(action);
        NavRebuildSlave(ctx);
        NavActivation a;
        if (!NavCurrentActivation(ctx, &a)) BrowserPostEvent(kEvKey, 209);
    }
    NavContextRelease(ctx);
}

void prompt_close(uint32_t user) {
    NqMID* request = word_ptr<NqMID>(user);
    DialogRequest* r = static_cast<DialogRequest*>(GlueMemLock(request));
    if (r->context) {
        release_records(r);
        NavContextRelease(word_ptr<NqMID>(r->context));
        r->context = 0;
    }
    GlueMemUnlock(request);
    GlueMemRelease(request);
}

void prompt_reset(NqMID* request) {
    DialogRequest* r = static_cast<DialogRequest*>(GlueMemLock(request));
    NqMID* ctx = word_ptr<NqMID>(r->context);
    if (ctx) release_records(r);
    r->context = 0;
    GlueMemUnlock(request);
    if (ctx) {
        NavRebuildSlave(ctx);
        NavContextRelease(ctx);
    }
}

} // namespace

void BrowserSetSecurePage(int32_t secure, NqMID* url) {
    gSecurePage = secure;
    if (gSecureUrl) GlueMemRelease(gSecureUrl);
    gSecureUrl = url;
    if (url) GlueMemRetain(url);
}

int32_t BrowserSecurityTransition(NqMID* ctx, const NavTaskRecord* task, NqMID* action) {
    if (!ctx || !action) return 0;
    bool from = source_secure(ctx);
    const RequestAction* a = static_cast<const RequestAction*>(GlueMemLock(action));
    bool historyMove = a->controlFlags & 0x04;
    NqMID* actionUrl = word_ptr<NqMID>(a->request.urlMID);
    GlueMemUnlock(action);
    NqMID* destination = nullptr;
    if (historyMove) {
        NavContext* c = NavContextLock(ctx);
        bool blocked = c->nav.goFlags & 0x80;
        NavContextUnlock(ctx);
        if (task && (task->contextDelta || task->historyDelta) && !blocked)
            destination = NavHistoryEntryUrl(ctx, task->contextDelta, task->historyDelta);
        if (destination) GlueMemRetain(destination);
    } else if (actionUrl) {
        destination = actionUrl;
        GlueMemRetain(destination);
    }
    if (destination && !nq_strcmp(text_of(destination), "device:home")) {
        GlueMemRelease(destination);
        destination = BrowserPhoneHomeUrl();
    }
    bool to = false;
    if (destination) {
        const char* url = text_of(destination);
        to = BrowserUrlIsInternal(url) ? from : secure_scheme(url);
        GlueMemRelease(destination);
    }
    if (from == to) return 0;
    return from ? -1 : 1;
}

namespace {

// A prompt's request block over the navigation it holds (the context, task record and action
// each with a reference of the block's own).
NqMID* new_request(NqMID* ctx, const NavTaskRecord* task, NqMID* action, uint32_t message) {
    NqMID* request = GlueMemAlloc(int32_t(sizeof(DialogRequest)), 0);
    if (!request) return nullptr;
    NavContextRetain(ctx);
    if (action) RequestRetain(action);
    DialogRequest* r = static_cast<DialogRequest*>(GlueMemLock(request));
    nq_memset(r, 0, sizeof *r);
    r->context = ptr_word(ctx);
    if (task) {
        r->task = *task;
        NavTaskRecordRetain(&r->task);
    }
    r->action = ptr_word(action);
    r->message = uint16_t(message);
    r->close = prompt_close;
    r->result = prompt_result;
    r->reset = prompt_reset;
    GlueMemUnlock(request);
    return request;
}

// The request a context made for the prompt carries, when ctx is one and shows doc: only such
// a context's user data is a prompt request (a child context's is its slot number).
NqMID* prompt_request_of(NqMID* ctx, const WBXMLDoc* doc) {
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return nullptr;
    NqMID* shown = word_ptr<NqMID>(c->slave.currentDocumentMID);
    bool prompt = c->releaseCallback == fn_word(prompt_close) && c->userData && shown &&
                  GlueGetMIDSize(shown) > 0 && NqMidGetPtr(shown) == doc->start;
    uint32_t user = prompt ? c->userData : 0;
    NavContextUnlock(ctx);
    return word_ptr<NqMID>(user);
}

// The prompt request of the context that shows doc, whichever slot or stack holds it, with
// that context through *shownBy.
NqMID* prompt_context_of(WBXMLDoc* doc, NqMID** shownBy) {
    if (!doc || !doc->start) return nullptr;
    for (int32_t i = 0; i < NavContextLiveCount(); i++) {
        NqMID* ctx = NavContextLiveAt(i);
        if (NqMID* request = prompt_request_of(ctx, doc)) {
            if (shownBy) *shownBy = ctx;
            return request;
        }
    }
    return nullptr;
}

// The prompt page in its slot over the page: the slot it held refreshed away.
void prompt_removed(uint32_t) {
    NavDisplayRefreshDisplayed();
}

} // namespace

NqMID* BrowserSecurityPromptContext(NqMID* ctx, const NavTaskRecord* task, NqMID* action,
                                    uint32_t message) {
    if (!ctx) return nullptr;
    NqMID* request = new_request(ctx, task, action, message);
    if (!request) return nullptr;
    // The context's end gives the request (and what it still holds) back; its removal from a
    // slot shows the page under it again.
    return NavContextCreate(0, 0, ptr_word(request), prompt_close, prompt_removed, nullptr,
                            nullptr);
}

NqMID* NavDocumentPromptRequest(WBXMLDoc* doc) {
    return prompt_context_of(doc, nullptr);
}

NqMID* BrowserSecurityPromptPage(NqMID* ctx, const NavTaskRecord* task, NqMID* action,
                                 uint32_t message) {
    int32_t size = 0;
#if NQ_HOST_BUILD
    if (!BrowserFindResource) return nullptr;
#endif
    const uint8_t* bytes = BrowserFindResource(kPromptDeck, &size);
    if (!bytes || size <= 0 || !NavContextCurrent()) return nullptr;
    NqMID* deck = GlueMemNewFromBytes(bytes, size);
    if (!deck) return nullptr;
    NqMID* prompt = BrowserSecurityPromptContext(ctx, task, action, message);
    if (!prompt) {
        GlueMemRelease(deck);
        return nullptr;
    }
    NavContextSetChild(kPromptSlot, prompt, 1);      // the slot keeps the context's reference
    NavShowDeck(prompt, deck, kPromptUrl, "prompt"); // the deck's handle passes to the page
    NavSetVariable(prompt, "e", TVGetResource(int32_t(message)));
    BrowserPostNavIdle();
    return prompt;
}

void BrowserSecurityPromptOpen(NqMID* ctx, const NavTaskRecord* task, NqMID* action,
                               uint32_t message) {
    NqMID* request = new_request(ctx, task, action, message);
    // A glue that shows no dialog (the request went back with it) gets the prompt as an engine
    // page over the current page.
    if (request && !DialogShowRequest(0x20051, 1, request))
        BrowserSecurityPromptPage(ctx, task, action, message);
}

int32_t BrowserSecurityCheck(NqMID* ctx, const NavTaskRecord* task, NqMID* action,
                             uint32_t message) {
    if (!BrowserSecurityTransition(ctx, task, action) || BrowserSecurityPromptEnabled() != 1)
        return 0;
    BrowserSecurityPromptOpen(ctx, task, action, message);
    return 1;
}

int32_t BrowserSecurityPromptAnswer(WBXMLDoc* doc, NqMID* expression) {
    int32_t value = 0;
    if (!FlaxEvaluate(doc, expression, &value)) return 1;
    if (expression) GlueMemRelease(expression);
    NqMID* shownBy = nullptr;
    NqMID* request = prompt_context_of(doc, &shownBy);
    if (!request) return 0;
    // Answered, the page leaves its slot over the current page (the binding that ran the answer
    // holds the context until it is done with the page, event_actions.cpp).
    NavContextRetain(shownBy);
    NavContext* c = NavContextLock(shownBy);
    int32_t slot = c->slotInParent;
    NavContextUnlock(shownBy);
    prompt_result(0, ptr_word(request), value, nullptr);
    if (slot >= 0 && slot < kMaxChildrenIMID && NavContextGetChild(slot) == shownBy)
        NavContextSetChild(slot, nullptr, 1);
    NavContextRelease(shownBy);
    return 0;
}
