// Stand-in of the engine glue and the WML interface manager until they land:
// engine memory on the suite's handles, configuration on the configuration store, the rest
// written to the stand-ins' log. The WML interface manager takes no event (answers 0) unless a
// test gives it a handler.
#include "browser/engine/browser/neighbours/engine_glue.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/prov/config/nq_config.h"

namespace {

constexpr int32_t kMaxKeyReports = 64;

GlueStandinWmHandler gWmHandler;
GlueStandinAllocHook gAllocHook;
void* gAllocUser;
bool gInHook;
int32_t gKeyTimer;
int32_t gWakes;
uint32_t gKeyReports[kMaxKeyReports];
int32_t gKeyReportCount;
NqMID* gWmContext;
GlueStandinDialogHook gDialogHook;
GlueStandinNetStart gNetStart;
GlueStandinNetSubmit gNetSubmit;
int32_t gDialogShown = 1;
char gHomeUrl[256];
int32_t gTimerDelay = -1;
int32_t gTimerSchedules;
// The handles GlueMemAlloc made that are still alive: an entry goes with its handle's last
// reference, whoever drops it (the request layer drops its records' references itself).
constexpr int32_t kLiveRoom = 16384;
NqMID* gLive[kLiveRoom];
int32_t gLiveCount;

void live_add(NqMID* mid) {
    for (int32_t i = 0; i < gLiveCount; i++)
        if (gLive[i] == mid) return; // a record used again
    if (gLiveCount < kLiveRoom) gLive[gLiveCount++] = mid;
}

void live_remove(NqMID* mid) {
    for (int32_t i = 0; i < gLiveCount; i++)
        if (gLive[i] == mid) {
            gLive[i] = gLive[--gLiveCount];
            return;
        }
}

} // namespace

void glue_standin_set_wm_handler(GlueStandinWmHandler handler) {
    gWmHandler = handler;
}

void glue_standin_set_alloc_hook(GlueStandinAllocHook hook, void* user) {
    gAllocHook = hook;
    gAllocUser = user;
}

void glue_standin_set_key_timer(int32_t running) {
    gKeyTimer = running;
}

int32_t glue_standin_live_handles() {
    for (int32_t i = gLiveCount - 1; i >= 0; i--)
        if (!NqMidIsValid(gLive[i])) gLive[i] = gLive[--gLiveCount];
    return gLiveCount;
}

int32_t glue_standin_wakes() {
    return gWakes;
}

const uint32_t* glue_standin_key_reports(int32_t* n) {
    *n = gKeyReportCount;
    return gKeyReports;
}

void glue_standin_set_dialog_hook(GlueStandinDialogHook hook) {
    gDialogHook = hook;
}

void glue_standin_set_net(GlueStandinNetStart start, GlueStandinNetSubmit submit) {
    gNetStart = start;
    gNetSubmit = submit;
}

void glue_standin_set_dialog_shown(int32_t shown) {
    gDialogShown = shown;
}

void glue_standin_set_home_url(const char* url) {
    gHomeUrl[0] = 0;
    for (int32_t i = 0; url && url[i] && i < int32_t(sizeof gHomeUrl) - 1; i++) {
        gHomeUrl[i] = url[i];
        gHomeUrl[i + 1] = 0;
    }
}

void glue_standin_reset() {
    gDialogHook = nullptr;
    gDialogShown = 1;
    gHomeUrl[0] = 0;
    gWmHandler = nullptr;
    gAllocHook = nullptr;
    gAllocUser = nullptr;
    gKeyTimer = 0;
    gWakes = 0;
    gKeyReportCount = 0;
}

NqMID* GlueMemAlloc(int32_t size, int32_t) {
    if (gAllocHook && !gInHook) { // the reclaimers run inside an allocation
        gInHook = true;
        gAllocHook(gAllocUser);
        gInHook = false;
    }
    NqMID* mid = NqMidNew(size);
    live_add(mid);
    if (size > 0) {
        nq_memset(NqMidLock(mid), 0, size_t(size));
        NqMidUnlock(mid);
    }
    return mid;
}

void* GlueMemLock(NqMID* mid) {
    return mid ? NqMidLock(mid) : nullptr;
}

void GlueMemUnlock(NqMID* mid) {
    if (mid) NqMidUnlock(mid);
}

void* GlueMemLockStable(NqMID* mid) {
    return NqMidLock(mid);
}

void GlueMemFix(NqMID* mid) {
    NqMidLock(mid);
}

void* GlueMemFixPtr(NqMID* mid) {
    return NqMidLock(mid);
}

void GlueMemRetain(NqMID* mid) {
    NqMidRef(mid);
}

void GlueMemRelease(NqMID* mid) {
    if (mid && NqMidGetRefs(mid) == 1) live_remove(mid);
    NqMidUnref(mid);
}

void GlueMemFree(NqMID* mid) {
    if (!mid) return;
    while (NqMidGetLocks(mid))
        NqMidUnlock(mid);
    NqMidDelete(mid);
    live_remove(mid);
}

int32_t GlueMemResize(NqMID* mid, int32_t size, int32_t) {
    return NqMidResizeEx(mid, size, 3) ? 0 : -1;
}

int32_t GlueGetMIDSize(NqMID* mid) {
    return NqMidGetSize(mid);
}

int32_t GlueMemGetUseCount(NqMID* mid) {
    return NqMidGetRefs(mid);
}

NqMID* GlueMemNewFromBytes(const void* bytes, int32_t count) {
    NqMID* mid = GlueMemAlloc(count, 0);
    if (count > 0 && bytes) {
        nq_memcpy(NqMidLock(mid), bytes, size_t(count));
        NqMidUnlock(mid);
    }
    return mid;
}

NqMID* SnapshotUnmungeUrl(NqMID* url) {
    int32_t n = NqMidGetSize(url);
    const char* p = n > 0 ? static_cast<const char*>(NqMidLock(url)) : nullptr;
    const char* end = p ? static_cast<const char*>(nq_memchr(p, 0, size_t(n))) : nullptr;
    const char* q = end && !nq_strncmp(p, "snap:", 5) ? nq_strchr(p, '?') : nullptr;
    NqMID* carried = q ? NqMidFromCString(q + 1, 4) : nullptr;
    if (p) NqMidUnlock(url);
    if (carried) return carried;
    if (url) NqMidRef(url);
    return url;
}

void TVWakeApplication() {
    gWakes++;
}

void TVTimerSchedule(int32_t milliseconds) {
    gTimerDelay = milliseconds < 0 ? 0 : milliseconds;
    gTimerSchedules++;
}

void TVTimerUnschedule() {
    gTimerDelay = -1;
}

int32_t glue_standin_timer_scheduled(int32_t* count) {
    if (count) *count = gTimerSchedules;
    return gTimerDelay;
}

void TVAppRedraw() {
    EngineStandinLog("TVAppRedraw");
}

void TVReportKeyHandled(uint32_t key, int32_t handled) {
    if (gKeyReportCount < kMaxKeyReports)
        gKeyReports[gKeyReportCount++] = key * 2 + (handled ? 1 : 0);
}

void TVNetCloseGroup(uint8_t group, int32_t force) {
    EngineStandinLog("TVNetCloseGroup %d %d", group, force);
}

void TVHistoryAdd(const RequestParams*, NqMID*, NqMID*, NqMID*, NqMID*) {
    EngineStandinLog("TVHistoryAdd");
}

void TVHistoryClear() {
    EngineStandinLog("TVHistoryClear");
}

int32_t WmHandleEvent(const BrowserEvent* event) {
    return gWmHandler ? gWmHandler(event) : 0;
}

int32_t WmDefaultResult() {
    return 2;
}

int32_t WmCommandKey(uint32_t) {
    return -1;
}

int32_t WmKeyTimerRunning() {
    return gKeyTimer;
}

NqMID* WmCreateContext() {
    if (!gWmContext) gWmContext = GlueMemAlloc(16, 0);
    return gWmContext;
}

void WmInit() {}

void WmShutdown() {
    if (gWmContext) GlueMemRelease(gWmContext);
    gWmContext = nullptr;
}

void WmResetWindows(int32_t, int32_t, int32_t) {
    EngineStandinLog("WmResetWindows");
}

void WmCardOperation(NqMID*, uint32_t code) {
    EngineStandinLog("WmCardOperation %u", code);
}

void WmSettle() {}

NqMID* WmNewCardObject() {
    return GlueMemAlloc(4, 0);
}

int32_t TVOpenDeviceDialog(uint32_t kind, const char* text) {
    EngineStandinLog("TVOpenDeviceDialog %x %s", kind, text ? text : "");
    if (gDialogShown && gDialogHook) gDialogHook(kind, text ? text : "");
    return gDialogShown;
}

int32_t TVOpenDeviceDialogEx(uint32_t kind, const char* text, uint32_t) {
    return TVOpenDeviceDialog(kind, text);
}

void TVCloseDeviceDialog() {
    EngineStandinLog("TVCloseDeviceDialog");
    if (gDialogHook) gDialogHook(0, "");
}

// The launch URL, else "device:home" (no proxy home pages here).
void TVPhoneHomeUrl(char* buffer, int32_t* length) {
    const char* url = gHomeUrl[0] ? gHomeUrl : "device:home";
    int32_t n = int32_t(nq_strlen(url)) + 1;
    if (buffer && *length >= n) nq_memcpy(buffer, url, size_t(n));
    *length = n;
}

NqMID* GlueResourceText(int32_t number) {
    const char* text = TVGetResource(number);
    return GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
}

int32_t TVNetSubmit(NqMID* action) {
    EngineStandinLog("TVNetSubmit");
    return gNetSubmit ? gNetSubmit(action) : 0;
}

NqMID* TVNetStart(const RequestAction* record) {
    EngineStandinLog("TVNetStart");
    return gNetStart ? gNetStart(record) : nullptr;
}
