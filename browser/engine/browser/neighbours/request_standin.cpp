// Stand-in of the request layer, cache, cookies, authentication, proxies and remote management
// until the networking framework lands: the request records hold their references, action
// sets and actions are small handles, and the calls go to the stand-ins' log.
#include "browser/engine/browser/neighbours/request_calls.h"

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "ruda/arm/cpu.h"

namespace {

CacheRevalListener gListener;
uint8_t gNextGroup;

void ref(uint32_t word) {
    if (word) GlueMemRetain(word_ptr<NqMID>(word));
}

void unref(uint32_t word) {
    if (word) GlueMemRelease(word_ptr<NqMID>(word));
}

} // namespace

void RequestParamsAddRef(RequestParams* p) {
    ref(p->urlMID);
    ref(p->headerMID);
    ref(p->refererMID);
    ref(p->bodyMID);
    ref(p->multipart);
}

void RequestParamsRelease(RequestParams* p) {
    unref(p->urlMID);
    unref(p->headerMID);
    unref(p->refererMID);
    unref(p->bodyMID);
    unref(p->multipart);
}

void RequestResultAddRef(RequestResult* r) {
    ref(r->entityMID);
    ref(r->responseUriMID);
    ref(r->fileNameMID);
    ref(r->originalTypeMID);
}

void RequestResultRelease(RequestResult* r) {
    unref(r->entityMID);
    unref(r->responseUriMID);
    unref(r->fileNameMID);
    unref(r->originalTypeMID);
}

uint8_t RequestGroupNew() {
    if (++gNextGroup == 0) gNextGroup = 1;
    EngineStandinLog("RequestGroupNew %d", gNextGroup);
    return gNextGroup;
}

void RequestGroupRelease(uint8_t group) {
    EngineStandinLog("RequestGroupRelease %d", group);
}

static RequestAction* lock(NqMID* action) {
    return static_cast<RequestAction*>(GlueMemLock(action));
}

NqMID* request_standin_new_action(int32_t status) {
    NqMID* action = GlueMemAlloc(int32_t(sizeof(RequestAction)), 0);
    request_standin_set_status(action, status);
    return action;
}

void request_standin_set_status(NqMID* action, int32_t status) {
    lock(action)->status = status;
    GlueMemUnlock(action);
}

int32_t RequestGetStatus(NqMID* action) {
    if (!action) return 0;
    int32_t status = lock(action)->status;
    GlueMemUnlock(action);
    return status;
}

NqMID* RequestGetNavContext(NqMID* action) {
    if (!action) return nullptr;
    uint32_t context = lock(action)->navContextMID;
    GlueMemUnlock(action);
    return word_ptr<NqMID>(context);
}

void RequestSetNavContext(NqMID* action, NqMID* context) {
    if (!action) return;
    lock(action)->navContextMID = ptr_word(context);
    GlueMemUnlock(action);
}

void RequestRetain(NqMID* action) {
    if (action) GlueMemRetain(action);
}

void RequestRelease(NqMID* action) {
    if (!action) return;
    if (GlueMemGetUseCount(action) == 1) {
        RequestAction* a = lock(action);
        RequestParamsRelease(&a->request);
        RequestResultRelease(&a->document);
        GlueMemUnlock(action);
    }
    GlueMemRelease(action);
}

void CacheRegisterRevalListener(CacheRevalListener listener) {
    gListener = listener;
}

void CacheUnregisterRevalListener(CacheRevalListener listener) {
    if (gListener == listener) gListener = nullptr;
}

CacheRevalListener request_standin_listener() {
    return gListener;
}

void ClearCache() {
    EngineStandinLog("ClearCache");
}

void CachePurgeKind(int32_t kind) {
    EngineStandinLog("CachePurgeKind %d", kind);
}

void CookiesDeleteAll() {
    EngineStandinLog("CookiesDeleteAll");
}

void CookieModeInit() {
    EngineStandinLog("CookieModeInit");
}

void AuthEntriesDeleteAll() {
    EngineStandinLog("AuthEntriesDeleteAll");
}

void AuthClearLastMark() {
    EngineStandinLog("AuthClearLastMark");
}

void ProxyRefreshAll() {
    EngineStandinLog("ProxyRefreshAll");
}

void RetryAfterListClear() {
    EngineStandinLog("RetryAfterListClear");
}

void MmcAbort() {
    EngineStandinLog("MmcAbort");
}
