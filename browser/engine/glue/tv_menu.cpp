// What the browser menu asks of the engine: engine events posted and the application woken
// (see tv_glue.h).
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/services/browser_services.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/apps/browsermenu/NaBrowserMenu.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

enum : uint16_t {
    kEvMenuCommand = 13,
    kEvFind = 118,
    kEvHome = 88,
};
constexpr uint32_t kKeyForward = 238;
constexpr uint32_t kMenuCode = 16;
constexpr int32_t kKeyPriority = 0; // BrowserPostEventEx's flag for the key queue's order

} // namespace

NqMID* TVGetActiveContext() {
    BrowserGlobals* g = browser_globals_ptr;
    if (!g) return nullptr;
    return word_ptr<NqMID>(g->activeContext ? g->activeContext : g->currentContext);
}

void TVGoToUrl(NqMID* url, int32_t reset) {
    if (!url) return;
    if (reset) BrowserPostEvent(kEvSettings, 2);
    if (BrowserPostEvent(kEvOpenUrlTask8, ptr_word(url)) != 0) GlueMemRelease(url);
    TVWakeApplication();
}

void TVFindText(const char* text) {
    NqMID* mid = GlueMemNewFromBytes(text ? text : "", text ? int32_t(nq_strlen(text)) + 1 : 1);
    if (BrowserPostEvent(kEvFind, ptr_word(mid)) != 0) GlueMemRelease(mid);
    TVWakeApplication();
}

void TVGoHome() {
    BrowserPostEvent(kEvHome, 0);
    TVWakeApplication();
}

void TVPostForwardKey() {
    BrowserPostEventEx(kEvKey, kKeyForward, kKeyPriority);
    TVWakeApplication();
}

void TVPostMenuEvent() {
    BrowserPostEventEx(kEvMenuCommand, kMenuCode, kKeyPriority);
    TVWakeApplication();
}

void TVNotImplemented() {
    NqAssertFailed("not yet implemented", __FILE__, __LINE__);
}

int32_t TVUrlIsInternal(const char* url) {
    if (!NQ_CHECK_MSG(url, "url")) return 0;
    return BrowserUrlIsInternal(url) ? 1 : 0;
}

int32_t TVCanGoForward() {
    return BrowserHandleCommandKey(kKeyForward) ? 1 : 0;
}

int32_t TVCanUseKey225() {
    return BrowserHandleCommandKey(225) ? 1 : 0;
}

// The reload starts as the engine's task (the engine's own action, or the task runner a host
// installed) on the page's URL; the application is woken so that it steps the engine now, not
// at the next key or timer.
void TVReload() {
    NqMID* ctx = BrowserCurrentContext();
    if (!ctx) return;
    NavTaskStart(ctx, kDoReloadFresh, NavContextGetUrl(ctx), nullptr);
    TVWakeApplication();
}

void TVSetScrollStep(int32_t pixels) {
    UISetScrollPixels(pixels);
}

NqSoftKeys* TVGetBrowserMenuSoftKeys() {
    NqTovaroApp* app = TVCurrentBrowserApp();
    auto* menu = app ? static_cast<NaBrowserMenu*>(app->browserMenu()) : nullptr;
    return menu ? menu->getSoftKeys() : nullptr;
}

uint32_t TVGetBrowserMenuSink() {
    NqTovaroApp* app = TVCurrentBrowserApp();
    auto* menu = app ? static_cast<NaBrowserMenu*>(app->browserMenu()) : nullptr;
    return menu ? menu->getSinkID() : 0;
}

void TVShowBrowserMenu() {
    if (NqSoftKeys* keys = TVGetBrowserMenuSoftKeys())
        NqSoftKeyPopup::Open(keys, nullptr, nullptr, nullptr);
}

void TVShowBrowserMenuFromDialog() {
    if (TVCurrentBrowserApp()) TVShowBrowserMenu();
}
