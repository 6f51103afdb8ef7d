// Stand-in of the engine core's other share (navigation tasks, bindings, the display code,
// timers, the store, plug-ins) until it lands: each call is written to the stand-ins' log; the
// display code keeps the display-active flag of the engine's globals, the bindings, splash
// screen, embedded loads and script are what the tests set.
#include "browser/engine/browser/neighbours/engine_core.h"

#include <cstdarg>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/util/strutil.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kLogSize = 4096;
char gLog[kLogSize];
int32_t gLogLength;
uint64_t gBindings;
int32_t gSplash;
int32_t gPendingLoads;
int32_t gScriptRunning;

// Keeps the log's first bytes: a flush that takes nothing more ends the formatting.
bool log_full(void*, const char*, int32_t) {
    return false;
}

// The text of a URL handle for the log.
const char* url_text(NqMID* url) {
    static char text[80];
    text[0] = 0;
    if (!url) return "-";
    const char* s = static_cast<const char*>(GlueMemLock(url));
    int32_t n = GlueGetMIDSize(url);
    int32_t i = 0;
    for (; s && i < n && i < int32_t(sizeof text) - 1 && s[i]; i++)
        text[i] = s[i];
    text[i] = 0;
    GlueMemUnlock(url);
    return text;
}

} // namespace

void EngineStandinLog(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int32_t room = kLogSize - gLogLength;
    if (room > 2) {
        int32_t n = StrVFormat(gLog + gLogLength, room - 1, format, kStrFormatMidArg,
                               StrFormatFetchArg, &ap, log_full, nullptr);
        gLogLength += n;
        gLog[gLogLength++] = ';';
        gLog[gLogLength] = 0;
    }
    va_end(ap);
}

const char* engine_standin_log() {
    return gLog;
}

void engine_standin_reset_log() {
    gLogLength = 0;
    gLog[0] = 0;
}

void engine_core_standin_set_bindings(uint64_t bits) {
    gBindings = bits;
}

void engine_core_standin_set_splash(int32_t shown) {
    gSplash = shown;
}

void engine_core_standin_set_pending_loads(int32_t count) {
    gPendingLoads = count;
}

void engine_core_standin_set_script_running(int32_t running) {
    gScriptRunning = running;
}

void engine_core_standin_reset() {
    gBindings = 0;
    gSplash = 0;
    gPendingLoads = 0;
    gScriptRunning = 0;
    engine_standin_reset_log();
}

void NavTaskStart(NqMID*, int32_t task, NqMID* url, NqMID*) {
    EngineStandinLog("NavTaskStart %d %s", task, url_text(url));
}

void NavTaskStartSynced(NqMID*, int32_t task, NqMID* url, NqMID*) {
    EngineStandinLog("NavTaskStartSynced %d %s", task, url_text(url));
}

void NavRequestStart(NqMID*, int32_t kind, NqMID* url, NqMID*, NqMID*, int32_t spawn) {
    EngineStandinLog("NavRequestStart %d %s %d", kind, url_text(url), spawn);
}

void NavGoAbort(NqMID* ctx) {
    EngineStandinLog("NavGoAbort");
    NavContext* c = NavContextLock(ctx);
    if (!c) return;
    c->nav.goFlags &= uint8_t(~kGoPending);
    NavContextUnlock(ctx);
}

void NavCancelNavigation(NqMID*) {
    EngineStandinLog("NavCancelNavigation");
}

void NavContextClearRequest(NqMID*) {
    EngineStandinLog("NavContextClearRequest");
}

void NavHistoryMove(NqMID*, int32_t, int32_t delta) {
    EngineStandinLog("NavHistoryMove %d", delta);
}

void NavRemoveChildrenAndEnd(int32_t force) {
    EngineStandinLog("NavRemoveChildrenAndEnd %d", force);
}

int32_t NavScriptStep() {
    return gScriptRunning ? 0 : 1;
}

void NavShowInternalText(NqMID*, int32_t message, const char* url) {
    EngineStandinLog("NavShowInternalText %d %s", message, url);
}

void NavCompleteContent(NqMID* record) {
    EngineStandinLog("NavCompleteContent");
    if (record) GlueMemRelease(record);
}

void NavSelectResources() {
    EngineStandinLog("NavSelectResources");
}

int32_t NavReclaimA(NqMID*) {
    return 0;
}

int32_t NavReclaimB(NqMID*) {
    return 0;
}

int32_t NavRunBinding(NqMID*, int32_t number) {
    if (number < 1 || number > 63 || !(gBindings >> number & 1)) return 0;
    EngineStandinLog("NavRunBinding %d", number);
    return 1;
}

void NavRootDocRetain(NavRootDoc* rootDoc) {
    RequestResultAddRef(&rootDoc->document);
    if (rootDoc->kidsMID) GlueMemRetain(word_ptr<NqMID>(rootDoc->kidsMID));
    if (rootDoc->attached) GlueMemRetain(word_ptr<NqMID>(rootDoc->attached));
}

void NavRootDocRelease(NavRootDoc* rootDoc) {
    RequestResultRelease(&rootDoc->document);
    if (rootDoc->kidsMID) ActionSetFree(word_ptr<NqMID>(rootDoc->kidsMID));
    if (rootDoc->attached) GlueMemRelease(word_ptr<NqMID>(rootDoc->attached));
}

void NavDisplaySync() {}

void NavDisplayStart() {
    EngineStandinLog("NavDisplayStart");
    if (browser_globals_ptr) browser_globals_ptr->displayActive = 1;
}

void NavDisplayStop(int32_t) {
    EngineStandinLog("NavDisplayStop");
    if (browser_globals_ptr) browser_globals_ptr->displayActive = 0;
}

void NavDisplaySuspend() {
    EngineStandinLog("NavDisplaySuspend");
}

void NavDisplayReshow() {
    EngineStandinLog("NavDisplayReshow");
}

void NavDisplayClear() {
    EngineStandinLog("NavDisplayClear");
}

NqMID* NavDisplayTarget(NqMID* current) {
    BrowserGlobals* g = browser_globals_ptr;
    NqMID* displayed = g ? word_ptr<NqMID>(g->displayedContext) : nullptr;
    return displayed ? displayed : current;
}

void NavDisplayRefreshDisplayed() {}

void NavPageSeen() {}

int32_t NavPageChanged() {
    return 0;
}

int32_t NavSplashStart(int32_t) {
    return 0; // no splash screen here: the display resumes at once
}

int32_t NavSplashShown() {
    return gSplash;
}

void NavDisplayLoadsStop() {
    EngineStandinLog("NavDisplayLoadsStop");
}

void NavLeaveMode(int32_t) {
    EngineStandinLog("NavLeaveMode");
}

int32_t NavEmbeddedLoadsPending() {
    return gPendingLoads;
}

void NavDefaultDisplaySettings() {}

void NavModulesInit() {}

void NavResetResourceSet() {}

void NavDisplayShutdown() {
    if (browser_globals_ptr) browser_globals_ptr->displayActive = 0;
    BrowserStateResetFirst();
    NavContextRemoveAllChildren();
}

void TimerTableCreate() {}

void TimerStateReset() {}

void TimerStopAll() {}

void TimersRun() {
    EngineStandinLog("TimersRun");
}

void StoreOpen() {}

void StoreClose() {}

void PluginInfoRelease(NqMID* instance) {
    if (instance) GlueMemRelease(instance);
}
