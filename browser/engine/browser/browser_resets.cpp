// The engine's resets and its shortcuts on the current context.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/nav_event_support.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/nav_services.h"
#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "ruda/arm/cpu.h"

void BrowserStateResetFirst() {
    NqMID* current = NavContextCurrent();
    NavDisplayClear();
    NavCancelNavigation(current);
    NavRebuildCurrent(current);
}

void BrowserStateResetSecond() {
    NqMID* current = NavContextCurrent();
    NavContext* c = NavContextLock(current);
    if (!c) return;
    nq_memset(&c->nav, 0, sizeof c->nav);
    NavContextUnlock(current);
    NavContextClearRequest(current);
}

void BrowserCachePurge() {
    CachePurgeKind(-1);
}

void BrowserFullReset() {
    BrowserStateResetFirst();
    BrowserStateResetSecond();
    BrowserCachePurge();
    BrowserProvisioningBoot();
    if (nav_holds_document(NavContextCurrent()) && browser_globals_ptr &&
        browser_globals_ptr->displayActive)
        BrowserGoHome();
    NavDefaultDisplaySettings();
}

NqMID* BrowserCurrentContext() {
    return NavContextCurrent();
}

NqMID* BrowserActiveContext() {
    return browser_globals_ptr ? word_ptr<NqMID>(browser_globals_ptr->activeContext) : nullptr;
}

NqMID* BrowserRequestedUrl() {
    return NavContextGetRequestedUrl(NavContextCurrent());
}

NqMID* BrowserCurrentUrl() {
    return NavContextGetUrl(NavContextCurrent());
}

void BrowserGoBack() {
    NavTaskStart(NavContextCurrent(), 25, nullptr, nullptr);
}

void BrowserGoHome() {
    NqMID* url = nav_url_from_cstr("device:home");
    NavTaskStart(NavContextCurrent(), 20, url, nullptr);
    GlueMemRelease(url);
}
