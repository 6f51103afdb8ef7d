// Show control's record, the limits and the image budget, the page base, the security
// indicator and the card timer's transient variable.
#include "browser/engine/browser/show/show.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

const ShowListener* gListener;
// The record of a host tool's road while no engine runs, and the road's sheet source.
ShowState gHostRecord;
int32_t gHostOpen;
ShowSheetSource gSheetSource;

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

void release_word(uint32_t* handle) {
    if (*handle) GlueMemRelease(mid(*handle));
    *handle = 0;
}

bool starts_with(const char* s, const char* prefix) {
    return s && !strncmp(s, prefix, strlen(prefix));
}

} // namespace

const ShowListener* show_listener() {
    return gListener;
}

void ShowSetListener(const ShowListener* listener) {
    gListener = listener;
}

ShowState* ShowGetState() {
    if (browser_globals_ptr && browser_globals_ptr->showState)
        return word_ptr<ShowState>(browser_globals_ptr->showState);
    return gHostOpen ? &gHostRecord : nullptr;
}

void ShowHostOpen(ShowSheetSource source) {
    gSheetSource = source;
    if (gHostOpen || (browser_globals_ptr && browser_globals_ptr->showState)) return;
    memset(&gHostRecord, 0, sizeof gHostRecord);
    gHostRecord.enabled = 1;
    gHostRecord.showAllowed = 1;
    gHostRecord.sheetsChanged = 1;
    ShowLimitsFor(TVGetFreeMemory(), &gHostRecord.maxRequests, &gHostRecord.maxImages);
    gHostOpen = 1;
}

void ShowHostClose() {
    gSheetSource = nullptr;
    ShowHostSetImageSource(nullptr);
    if (!gHostOpen) return;
    if (!browser_globals_ptr || !browser_globals_ptr->showState) ShowReleasePage();
    gHostOpen = 0;
}

void ShowHostSetSheetSource(ShowSheetSource source) {
    gSheetSource = source;
}

ShowSheetSource ShowGetSheetSource() {
    return gSheetSource;
}

void ShowInit() {
    if (!browser_globals_ptr || browser_globals_ptr->showState) return;
    NqMID* m = GlueMemAlloc(int32_t(sizeof(ShowState)), 0);
    if (!m) return;
    auto* s = static_cast<ShowState*>(GlueMemFixPtr(m));
    memset(s, 0, sizeof *s);
    s->selfMID = ptr_word(m);
    s->enabled = 1;
    browser_globals_ptr->showState = ptr_word(s);
    ShowInitLimits();
}

void ShowShutdown() {
    ShowState* s = ShowGetState();
    if (!s) return;
    s->enabled = 1; // a page shown when the display was suspended goes too
    ShowContext(0);
    ShowReleasePage();
    if (s->splashTimer) TimerCancel(s->splashTimer);
    release_word(&s->deferred96); // a launch URL never posted
    NqMID* self = mid(s->selfMID);
    browser_globals_ptr->showState = 0;
    GlueMemFree(self);
}

void ShowLimitsFor(uint32_t regionSize, uint16_t* requests, uint16_t* images) {
    uint32_t r = 20;
    if (regionSize > 350000) r += (regionSize - 350000) / 10000;
    if (r > 0xFFFF - 100) r = 0xFFFF - 100;
    *requests = uint16_t(r);
    *images = uint16_t(r + 100);
}

void ShowInitLimits() {
    ShowState* s = ShowGetState();
    if (!s) return;
    ShowLimitsFor(TVGetFreeMemory(), &s->maxRequests, &s->maxImages);
    s->showAllowed = 1;
}

int32_t ShowImageBudgetAdmit(uint32_t bytes) {
    ShowState* s = ShowGetState();
    if (!s) return 0;
    uint64_t total = uint64_t(s->imageBytes) + bytes;
    if (total < TVGetFreeMemory() / 2) {
        s->imageBytes = uint32_t(total);
        return 1;
    }
    s->imageBytes = 0;
    return 0;
}

ShowCounters* ShowCountersOf(uint32_t context) {
    ShowState* s = ShowGetState();
    if (!s || !context) return nullptr;
    ShowCounters* free = nullptr;
    for (auto& c : s->counters) {
        if (c.context == context) return &c;
        if (!c.context && !free) free = &c;
    }
    if (free) {
        memset(free, 0, sizeof *free);
        free->context = context;
    }
    return free;
}

void ShowSetPageBase(const char* base) {
    ShowState* s = ShowGetState();
    if (!s) return;
    release_word(&s->base);
    if (base && *base) {
        NqMID* m = GlueMemNewFromBytes(base, int32_t(strlen(base)) + 1);
        s->base = m ? ptr_word(m) : 0;
    }
}

const char* ShowPageBaseUrl() {
    ShowState* s = ShowGetState();
    const char* base = s && s->base ? static_cast<const char*>(NqMidGetPtr(mid(s->base))) : nullptr;
    return base ? base : "";
}

uint32_t ShowShownContext() {
    ShowState* s = ShowGetState();
    return s ? s->shownContext : 0;
}

NqMID* ShowResolveUrl(const char* relativeUrl) {
    ShowState* s = ShowGetState();
    if (!relativeUrl || !*relativeUrl) return nullptr;
    NqMID* relative = GlueMemNewFromBytes(relativeUrl, int32_t(strlen(relativeUrl)) + 1);
    if (!relative) return nullptr;
    NqMID* url = BrowserResolveUrl(s ? mid(s->base) : nullptr, relative);
    GlueMemRelease(relative);
    return url;
}

void ShowSetSecurityIcon(int16_t state) {
    ShowState* s = ShowGetState();
    if (!s) return;
    s->security = state;
    DevShowSecurityIcon(state);
    if (gListener && gListener->security) gListener->security(state);
}

void ShowSetPageSecurity(int32_t mode, int32_t chainValidated, const char* url) {
    ShowState* s = ShowGetState();
    if (!s) return;
    s->secureMode = int16_t(mode);
    s->chainValidated = chainValidated;
    s->internalPage = url && !starts_with(url, "http:") && !starts_with(url, "https:") &&
                      !starts_with(url, "proxys:") && !starts_with(url, "file:");
    if (mode == 1 && !(starts_with(url, "https:") || starts_with(url, "proxys:"))) s->secureMode = 0;
}

void ShowUpdateSecurityIcon(int32_t force) {
    ShowState* s = ShowGetState();
    if (!s) return;
    int16_t state = s->security;
    if (!s->internalPage) {
        // Only a chain the network layer validated counts as secure; a certificate merely
        // present makes the page no more than partly secure.
        if (s->secureMode == 1 || s->secureMode == 2) state = s->chainValidated ? 2 : 1;
        else state = 0;
    }
    if (force || state != s->security) ShowSetSecurityIcon(state);
}

NqMID* ShowTransientVars() {
    ShowState* s = ShowGetState();
    return s ? mid(s->transientVars) : nullptr;
}

void ShowSetTimerVariable(const char* name, uint32_t remainingMs) {
    ShowState* s = ShowGetState();
    if (!s || !name || !*name) return;
    char digits[12];
    char value[12];
    int32_t n = 0;
    uint32_t tenths = remainingMs / 100;
    do {
        digits[n++] = char('0' + tenths % 10);
        tenths /= 10;
    } while (tenths);
    for (int32_t i = 0; i < n; i++)
        value[i] = digits[n - 1 - i];
    value[n] = 0;
    NqMID* list = VarsSetValueStr(mid(s->transientVars), name, value);
    if (list) s->transientVars = ptr_word(list);
}
