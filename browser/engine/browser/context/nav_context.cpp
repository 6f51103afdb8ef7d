// Navigation contexts: creation, references and teardown, and the state queries.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

void release_word(uint32_t word) {
    if (word) GlueMemRelease(word_ptr<NqMID>(word));
}

NqMID* release_visitor(NqMID* child, int32_t, void*, uint32_t* slot) {
    if (slot && *slot) {
        *slot = 0;
        NavContextRelease(child);
    }
    return nullptr;
}

// A stack that only its context holds is released with all it holds; one that is held
// elsewhere as well (a copy under way) keeps its entries for that holder and loses only the
// context's reference.
void release_stack(uint32_t word, const char* check) {
    if (!word) return;
    NqMID* stack = word_ptr<NqMID>(word);
    if (!NQ_CHECK_MSG(GlueMemGetUseCount(stack) == 1, check)) {
        GlueMemRelease(stack);
        return;
    }
    NavStackRelease(stack);
}

} // namespace

NavContext* NavContextLock(NqMID* ctx) {
    return ctx ? static_cast<NavContext*>(GlueMemLock(ctx)) : nullptr;
}

void NavContextUnlock(NqMID* ctx) {
    if (ctx) GlueMemUnlock(ctx);
}

namespace {

// The contexts alive: a result or answer that names another handle finds nothing here.
constexpr int32_t kLiveRoom = 64;
NqMID* gLiveContexts[kLiveRoom];
int32_t gLiveCount;

void live_add(NqMID* ctx) {
    if (gLiveCount < kLiveRoom) gLiveContexts[gLiveCount++] = ctx;
}

void live_remove(NqMID* ctx) {
    for (int32_t i = 0; i < gLiveCount; i++)
        if (gLiveContexts[i] == ctx) {
            gLiveContexts[i] = gLiveContexts[--gLiveCount];
            return;
        }
}

} // namespace

int32_t NavContextLiveCount() {
    return gLiveCount;
}

NqMID* NavContextLiveAt(int32_t index) {
    return index >= 0 && index < gLiveCount ? gLiveContexts[index] : nullptr;
}

bool NavContextIsLive(NqMID* ctx) {
    for (int32_t i = 0; ctx && i < gLiveCount; i++)
        if (gLiveContexts[i] == ctx) return true;
    return false;
}

NqMID* NavContextCreate(int32_t trimming, int32_t second, uint32_t userData,
                        NavReleaseCallback release, NavRemovedCallback removed,
                        NavStatusCallback status, NqMID* url) {
    NqMID* variables = GlueMemNewFromBytes("", 1);
    NqMID* ctx = GlueMemAlloc(int32_t(sizeof(NavContext)), 0);
    NavContext* c = NavContextLock(ctx);
    c->flags = uint8_t((trimming ? kCtxTrimming : 0) | (second ? kCtxSecondFlag : 0));
    c->interactionFlags = 1;
    c->userData = userData;
    c->releaseCallback = release ? fn_word(release) : 0;
    c->removedCallback = removed ? fn_word(removed) : 0;
    c->statusCallback = status ? fn_word(status) : 0;
    c->variables = ptr_word(variables);
    c->slotInParent = kMaxChildrenIMID;
    c->currentStableContextIndex = c->currentStableHistoryIndex = -1;
    c->currentProcessContextIndex = c->currentProcessHistoryIndex = -1;
    NavContextUnlock(ctx);
    live_add(ctx);
    NavContextResetProcess(ctx);
    NavContextCommit(ctx);
    if (url) NavTaskStart(ctx, 8, url, nullptr);
    return ctx;
}

NqMID* NavContextCreateCurrent() {
    NqMID* ctx = NavContextCreate(1, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (browser_globals_ptr) browser_globals_ptr->currentContext = ptr_word(ctx);
    return ctx;
}

void NavContextRetain(NqMID* ctx) {
    if (ctx) GlueMemRetain(ctx);
}

void NavContextRelease(NqMID* ctx) {
    if (!ctx) return;
    if (GlueMemGetUseCount(ctx) == 1) {
        live_remove(ctx);
        NavContext* c = NavContextLock(ctx);
        uint32_t user = c->userData, releaseFn = c->releaseCallback;
        uint32_t variables = c->variables, plugin = c->pluginInstance, set = c->actionSet;
        uint32_t wordA = c->childWordA, wordB = c->childWordB;
        uint32_t stable = c->stableContextsMID, process = c->processContextsMID;
        c->stableContextsMID = c->processContextsMID = 0;
        NavContextVisitChildren(ctx, 0, nullptr, release_visitor);
        release_stack(stable, "GlueMemGetUseCount( stableContextsMID ) == 1");
        release_stack(process, "GlueMemGetUseCount( processContextsMID ) == 1");
        if (releaseFn)
            word_fn<void(uint32_t)>(releaseFn)(user);
        else
            release_word(user);
        NavCancelNavigation(ctx);
        c->variables = c->pluginInstance = c->actionSet = c->childWordA = c->childWordB = 0;
        release_word(variables);
        if (plugin) PluginInfoRelease(word_ptr<NqMID>(plugin));
        if (set) ActionSetFree(word_ptr<NqMID>(set));
        release_word(wordA);
        release_word(wordB);
        NavState state = c->state;
        nq_memset(&c->state, 0, sizeof c->state);
        NavStateRelease(&state, 0);
        NavSlaveRelease(&c->slave);
        NavContextUnlock(ctx);
        BrowserPostNavIdle();
    }
    GlueMemRelease(ctx);
}

NqMID* NavContextGetRequestedUrl(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return nullptr;
    NqMID* url = word_ptr<NqMID>(c->slave.request.urlMID);
    NavContextUnlock(ctx);
    return url;
}

NqMID* NavContextGetUrl(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return nullptr;
    uint32_t url = c->slave.result.responseUriMID;
    NavContextUnlock(ctx);
    return url ? word_ptr<NqMID>(url) : NavContextGetRequestedUrl(ctx);
}

int32_t NavContextIsLoading(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    int32_t loading = (c->nav.goFlags & kGoPending) ? 1 : 0;
    NavContextUnlock(ctx);
    return loading;
}

int32_t NavContextIsSettled(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return 1;
    bool document = c->slave.contentBits & kContentHasDocument;
    NavContextUnlock(ctx);
    if (document) return 0;
    NavActivation a;
    if (!NavCurrentStableActivation(ctx, &a)) return 1;
    return a.rootDoc.document.entityMID == 0 ? 1 : 0;
}

int32_t NavContextHasNoStable(NqMID* ctx) {
    NavActivation a;
    return NavCurrentStableActivation(ctx, &a) ? 0 : 1;
}

int32_t NavContextIsBusy(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    bool busy = c->pluginInstance || c->nav.pendingTask || (c->nav.goFlags & kGoPending) ||
                (c->nav.goFlags2 & kGoReload);
    NavContextUnlock(ctx);
    return busy || !NavContextIsSettled(ctx) ? 1 : 0;
}

NqMID* NavContextCurrent() {
    return browser_globals_ptr ? word_ptr<NqMID>(browser_globals_ptr->currentContext) : nullptr;
}

void NavContextAbortGo(NqMID* ctx) {
    NavGoAbort(ctx);
}
