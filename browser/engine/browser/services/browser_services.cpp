// Page requests, the provisioning boot, the display restart, command keys and reclaim.
#include "browser/engine/browser/services/browser_services.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/nav_event_support.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kHeaderCacheControl = 10;
bool gReclaiming;
int32_t gRestartPending;

const char* text_of(NqMID* mid) {
    if (!mid || GlueGetMIDSize(mid) <= 0) return "";
    const char* p = static_cast<const char*>(GlueMemLockStable(mid));
    GlueMemUnlock(mid);
    return nq_memchr(p, 0, size_t(GlueGetMIDSize(mid))) ? p : "";
}

void boot_answer(NqMID* action, int32_t, NqMID* headers) {
    if (headers) MimeHeaderFree(headers);
    RequestAction* a = static_cast<RequestAction*>(GlueMemLock(action));
    RequestResult document = a->document;
    GlueMemUnlock(action);
    MmcStartRequest(&document);
    RequestRelease(action);
}

void boot_failure(NqMID* action, int32_t, NqMID* headers) {
    if (headers) MimeHeaderFree(headers);
    RequestRelease(action);
}

const RequestBlockTable kBootBlock = {boot_answer, boot_failure};

void release_context(NqMID* ctx) {
    NavContextRelease(ctx);
}

} // namespace

NqMID* BrowserStartPageRequest(NqMID* ctx, const RequestAction* record) {
    NqMID* action = RequestActionNew();
    RequestAction* a = static_cast<RequestAction*>(GlueMemLock(action));
    *a = *record;
    GlueMemUnlock(action);
    BrowserPrepareAndStart(ctx, action);
    return action;
}

void BrowserPrepareAndStart(NqMID*, NqMID* action) {
    BrowserBeginLoad();
    RequestAction* a = static_cast<RequestAction*>(GlueMemLock(action));
    a->groupId = BrowserGetLoadGroup();
    NqNetProxyInstance* taken = nullptr;
    if (!a->proxy) {
        taken = ProxyFindByUrl(text_of(word_ptr<NqMID>(a->request.urlMID)));
        if (taken) {
            ProxyAddRef(taken);
            a->proxy = ptr_word(taken);
        }
    }
    if (!a->request.headerMID) {
        GlueMemUnlock(action);
        NqMID* headers = MimeHeaderNew();
        a = static_cast<RequestAction*>(GlueMemLock(action));
        a->request.headerMID = ptr_word(headers);
    }
    NqMID* headers = word_ptr<NqMID>(a->request.headerMID);
    bool bypass = a->request.cacheFlags & 1;
    GlueMemUnlock(action);
    NqMID* agentName = MimeHeaderGetRaw(headers, "User-Agent-Name");
    if (agentName) GlueMemRelease(agentName);
    else NqNetAddCustomHeaders(0, headers);
    if (bypass) {
        while (MimeHeaderRemove(headers, kHeaderCacheControl)) {
        }
        MimeHeaderSetString(headers, kHeaderCacheControl, "no-cache");
    }
    TVNetSubmit(action);
    if (taken) ProxyRelease(taken);
}

NqMID* BrowserPendingRequest() {
    NqMID* current = NavContextCurrent();
    NavContext* c = current ? NavContextLock(current) : nullptr;
    if (!c) return nullptr;
    NqMID* pending = word_ptr<NqMID>(c->nav.pendingRequest);
    NavContextUnlock(current);
    return pending;
}

void BrowserProvisioningBoot() {
    if (!BrowserProvisioningTrusted()) return;
    NqMID* url = BrowserConfigGet("browser:boot.url");
    if (!url) url = GlueMemNewFromBytes("vdlink:///prov", 15);
    NqMID* current = NavContextCurrent();
    RequestAction record;
    nq_memset(&record, 0, sizeof record);
    record.request.requestType = kRequestGet;
    record.request.acceptKind = 0;
    record.request.urlMID = ptr_word(url);
    record.request.cacheFlags = 1 | 4; // bypass the cache, keep nothing
    record.controlFlags = 0x40;
    if (current) {
        NavContextRetain(current);
        record.requesterMID = ptr_word(current);
        record.requesterFree = fn_word(release_context);
    }
    record.block = ptr_word(&kBootBlock);
    NqNetProxyInstance* proxy = ProxyFindByUrl(text_of(url));
    if (proxy) ProxyAddRef(proxy);
    record.proxy = ptr_word(proxy);
    NqMID* action = TVNetStart(&record); // a started request took the URL over
    if (!action) {
        if (current) NavContextRelease(current);
        GlueMemRelease(url);
    }
    if (proxy) ProxyRelease(proxy);
}

void BrowserStopAllLoads() {
    nav_stop_all_loads();
}

void NavRestartDisplay() {
    BrowserGlobals* g = browser_globals_ptr;
    bool displayed = g && g->displayActive;
    if (gRestartPending && !displayed) return;
    gRestartPending = 1;
    BrowserStopAllLoads();
    if (displayed) {
        NavDisplaySync();
        NavDisplayStop(1);
        BrowserEndLoad(1);
    } else {
        NqMID* current = NavContextCurrent();
        if (current) NavDisplayStamp(nullptr);
    }
    WmResetWindows(0, 0, 0);
    NavEmbeddedListFree();
    if (displayed) TVAppRedraw();
}

int32_t NavRestartPending() {
    return gRestartPending;
}

void NavRestartDone() {
    gRestartPending = 0;
}

int32_t BrowserMarqueeLimit() {
    return 10;
}

int32_t BrowserHandleCommandKey(uint32_t key) {
    NqMID* target = BrowserActiveContext();
    if (!target) target = NavContextCurrent();
    int32_t answer = WmCommandKey(key);
    if (answer >= 0) return answer;
    if (!target) return 0;
    NavContext* c = NavContextLock(target);
    uint32_t bits = c->slave.contentBits;
    NqMID* table = word_ptr<NqMID>(c->slave.bindings);
    NavContextUnlock(target);
    NavActivation a;
    switch (key) {
    case 168:
    case 238:
        return NavNextActivation(target, &a) ? 1 : 0;
    case 209:
        return (browser_globals_ptr && browser_globals_ptr->displayActive) || NavSplashShown() ? 1 : 0;
    case 224:
        return (table && NavBindingPresent(table, 25)) || BrowserLoadHasPendingParts() ? 1 : 0;
    case 225:
        if (bits & kContentSamePage) {
            if (bits & kContentFirstCard) return 0;
            return (bits & kContentNoCard) ? 0 : 1;
        }
        return 1;
    case 234:
        return (bits & kContentMarkable) ? 1 : 0;
    default:
        return 1;
    }
}

int32_t BrowserHasChild8() {
    return NavContextGetChild(8) ? 1 : 0;
}

void BrowserGoHomeFromStart(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    c->flags2 |= kCtx2RestartMark;
    c->nav.goFlags2 |= kGoReload;
    NavContextUnlock(ctx);
    NqMID* home = GlueMemNewFromBytes("device:home", 12);
    NavTaskStartSynced(ctx, 20, home, nullptr);
    GlueMemRelease(home);
}

void BrowserMarkRestart() {
    NqMID* current = NavContextCurrent();
    NavContext* c = current ? NavContextLock(current) : nullptr;
    if (!c) return;
    c->flags2 |= kCtx2RestartMark;
    c->nav.goFlags2 |= kGoReload;
    NavContextUnlock(current);
}

NqMID* BrowserPhoneHomeUrl() {
    int32_t length = 0;
    TVPhoneGetHomeUrl(nullptr, &length);
    if (length <= 0) return nullptr;
    NqMID* url = GlueMemAlloc(length, 0);
    int32_t room = length;
    TVPhoneGetHomeUrl(static_cast<char*>(GlueMemLock(url)), &room);
    GlueMemUnlock(url);
    return url;
}

int32_t BrowserReclaimMemory() {
    if (gReclaiming) return 0;
    gReclaiming = true;
    int32_t freed = NavContextReclaimStep(NavContextCurrent());
    gReclaiming = false;
    return freed;
}

void BrowserTimer14() {
    BrowserPostEventEx(kEvTimer14, 0, 0);
}
