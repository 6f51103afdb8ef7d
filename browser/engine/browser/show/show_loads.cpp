// The shown page's images and style sheets: their URLs, the page's limits, and the sheets'
// requests and replies.
#include "browser/engine/browser/show/show.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/css/css.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_keys.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr char kIconPrefix[] = "vdlink:///icon/";
constexpr int32_t kMaxImageUrl = 1024;

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

// The URL unescaped into a new handle of at most 1024 characters.
NqMID* unescaped(const char* url) {
    NqMID* m = GlueMemAlloc(kMaxImageUrl + 1, 0);
    if (!m) return nullptr;
    auto* out = static_cast<char*>(GlueMemLock(m));
    int32_t n = UrlUnescape(out, url, kMaxImageUrl + 1);
    GlueMemUnlock(m);
    if (n <= 0) n = 1;
    GlueMemResize(m, n, 0);
    return m;
}

ShowSheet* find_sheet(ShowState* s, uint32_t key) {
    for (int32_t i = 0; i < s->numSheets; i++)
        if (s->sheets[i].key == key) return &s->sheets[i];
    return nullptr;
}

ShowSheet* sheet_of_action(ShowState* s, NqMID* action) {
    for (int32_t i = 0; i < s->numSheets; i++)
        if (s->sheets[i].action == ptr_word(action)) return &s->sheets[i];
    return nullptr;
}

const RequestBlockTable kSheetHandlers{ShowStyleSheetReply, ShowStyleSheetError};

// The sheet's request ended with a status (a failure code counts as outside 2xx).
void sheet_ended(NqMID* action, int32_t status) {
    ShowState* s = ShowGetState();
    ShowSheet* sheet = s ? sheet_of_action(s, action) : nullptr;
    if (!sheet) return; // not one of the page's: the page has gone meanwhile
    if (ShowCounters* c = ShowCountersOf(s->shownContext)) {
        if (NQ_CHECK_MSG(c->cssRequestCount > 0, "user.cssRequestCount > 0")) c->cssRequestCount--;
    }
    sheet->action = 0;
    sheet->done = 1;
    const auto* record = static_cast<const RequestAction*>(GlueMemLock(action));
    uint32_t entity = record ? record->document.entityMID : 0;
    GlueMemUnlock(action);
    if (status >= 200 && status < 300 && entity) {
        GlueMemRetain(mid(entity));
        sheet->text = entity; // the loader reads it; the page keeps it
        CssLoadImportedSheet(entity);
    } else if (s->sheetsChanged && ShowStyleSheetRequests() == 0) {
        // The last request failed after others arrived: their style is laid out now.
        UICardRelayout(s->shownContext);
    }
    GlueMemRelease(action);
}

} // namespace

NqMID* ShowImageUrl(const char* sourceUrl, const char* iconUrl, int32_t* status) {
    NqMID* resolved = nullptr;
    const char* url = nullptr;
    NqMID* prefixed = nullptr;
    if (iconUrl && *iconUrl) {
        if (!strncmp(iconUrl, kIconPrefix, sizeof kIconPrefix - 1)) {
            url = iconUrl;
        } else {
            int32_t n = int32_t(strlen(iconUrl));
            prefixed = GlueMemAlloc(int32_t(sizeof kIconPrefix) + n, 0);
            if (!prefixed) return nullptr;
            auto* p = static_cast<char*>(GlueMemLock(prefixed));
            memcpy(p, kIconPrefix, sizeof kIconPrefix - 1);
            memcpy(p + sizeof kIconPrefix - 1, iconUrl, size_t(n) + 1);
            GlueMemUnlock(prefixed);
            url = static_cast<const char*>(NqMidGetPtr(prefixed));
        }
    } else if (sourceUrl && *sourceUrl) {
        resolved = ShowResolveUrl(sourceUrl);
        url = resolved ? static_cast<const char*>(NqMidGetPtr(resolved)) : nullptr;
        if (url && !strcmp(url, "bad://url\n")) url = nullptr; // the resolver's failure
    }
    if (!url) {
        if (resolved) GlueMemRelease(resolved);
        if (status) *status = 4;
        return nullptr;
    }
    NqMID* out = unescaped(url);
    if (prefixed) GlueMemRelease(prefixed);
    if (resolved) GlueMemRelease(resolved);
    return out;
}

int32_t ShowAdmitImage(uint32_t context, int32_t fetch, int32_t* status) {
    ShowState* s = ShowGetState();
    if (!context && s) context = s->shownContext;
    ShowCounters* c = ShowCountersOf(context);
    if (!s || !c) {
        *status = 5;
        return 0;
    }
    if (fetch && c->imageCount >= s->maxImages) {
        s->limitReached = 1;
        *status = 6;
        return 0;
    }
    c->imageCount++;
    return 1;
}

int32_t ShowTakeImageRequest(uint32_t context, int32_t* status) {
    ShowState* s = ShowGetState();
    ShowCounters* c = ShowCountersOf(context ? context : s ? s->shownContext : 0);
    if (!s || !c) {
        *status = 5;
        return 0;
    }
    if (c->imageRequestCount < s->maxRequests) {
        c->imageRequestCount++;
        return 1;
    }
    s->limitReached = 1;
    if (c->imageCount) c->imageCount--;
    *status = 7;
    return 0;
}

void ShowImageReplyDone(uint32_t context) {
    ShowCounters* c = ShowCountersOf(context);
    if (!NQ_CHECK_MSG(c != nullptr, "iMID != ((void *)0)")) return;
    if (NQ_CHECK_MSG(c->imageRequestCount > 0, "user.imageRequestCount > 0")) c->imageRequestCount--;
    BrowserPostEventEx(53, context, 0);
}

uint32_t ShowLoadStyleSheet(const char* relativeUrl, int32_t fetch, int32_t* status) {
    int32_t ignored = 0;
    if (!status) status = &ignored;
    ShowState* s = ShowGetState();
    NqMID* resolved = ShowResolveUrl(relativeUrl);
    if (!s || !resolved) {
        *status = 4;
        return 0;
    }
    NqMID* url = unescaped(static_cast<const char*>(NqMidGetPtr(resolved)));
    GlueMemRelease(resolved);
    if (!url) {
        *status = 4;
        return 0;
    }
    uint32_t key = RequestCacheKey(kRequestGet, url, nullptr);
    if (ShowSheet* sheet = find_sheet(s, key)) {
        GlueMemRelease(url);
        if (sheet->text) {
            GlueMemRetain(mid(sheet->text));
            *status = 2;
            return sheet->text;
        }
        *status = 3;
        return 0;
    }
    if (!fetch || s->numSheets >= kShowMaxSheets) {
        GlueMemRelease(url);
        *status = 8;
        return 0;
    }
    if (ShowSheetSource source = ShowGetSheetSource()) {
        // The host's road: asked now, its answer kept for the page (none: requested earlier).
        int32_t got = 3;
        uint32_t text = source(static_cast<const char*>(NqMidGetPtr(url)), &got);
        ShowSheet* sheet = &s->sheets[s->numSheets++];
        memset(sheet, 0, sizeof *sheet);
        sheet->key = key;
        sheet->url = ptr_word(url); // the sheet keeps the reference
        sheet->text = text;
        sheet->done = 1;
        if (!text) {
            *status = got == 2 ? 3 : got;
            return 0;
        }
        GlueMemRetain(mid(text));
        *status = 2;
        return text;
    }
    RequestAction record{};
    record.request.urlMID = ptr_word(url);
    record.request.requestType = kRequestGet;
    record.block = ptr_word(&kSheetHandlers);
    record.navContextMID = s->shownContext;
    record.controlFlags = 0x02; // the engine's own
    NqMID* action = TVNetStart(&record); // a started request took the URL over
    if (!action) {
        GlueMemRelease(url);
        *status = 8;
        return 0;
    }
    ShowSheet* sheet = &s->sheets[s->numSheets++];
    memset(sheet, 0, sizeof *sheet);
    sheet->key = key;
    sheet->url = ptr_word(url); // the sheet keeps the reference
    sheet->action = ptr_word(action);
    if (ShowCounters* c = ShowCountersOf(s->shownContext)) c->cssRequestCount++;
    *status = 0;
    return 0;
}

bool ShowPageSheet(int32_t n, NqMID** url, NqMID** text) {
    ShowState* s = ShowGetState();
    for (int32_t i = 0; s && i < s->numSheets; i++) {
        const ShowSheet& sheet = s->sheets[i];
        if (!sheet.done || !sheet.text || !sheet.url) continue;
        if (n-- > 0) continue;
        *url = mid(sheet.url);
        *text = mid(sheet.text);
        return true;
    }
    return false;
}

void ShowStyleSheetReply(NqMID* action, int32_t status, NqMID*) {
    sheet_ended(action, status);
}

void ShowStyleSheetError(NqMID* action, int32_t, NqMID*) {
    sheet_ended(action, 0);
}

int32_t ShowStyleSheetsChanged() {
    ShowState* s = ShowGetState();
    return s ? s->sheetsChanged : 0;
}

void ShowSetStyleSheetsChanged(int32_t changed) {
    if (ShowState* s = ShowGetState()) s->sheetsChanged = changed ? 1 : 0;
}

int32_t ShowStyleSheetRequests() {
    ShowState* s = ShowGetState();
    if (!s || !s->shownContext) return 0;
    ShowCounters* c = ShowCountersOf(s->shownContext);
    return c ? c->cssRequestCount : 0;
}

void ShowReleasePage() {
    ShowState* s = ShowGetState();
    if (!s) return;
    for (int32_t i = 0; i < s->numSheets; i++) {
        if (s->sheets[i].action) GlueMemRelease(mid(s->sheets[i].action));
        if (s->sheets[i].text) GlueMemRelease(mid(s->sheets[i].text));
        if (s->sheets[i].url) GlueMemRelease(mid(s->sheets[i].url));
    }
    s->numSheets = 0;
    for (int32_t i = 0; i < s->numImages; i++) {
        if (s->images[i].action) GlueMemRelease(mid(s->images[i].action));
        if (s->images[i].data) GlueMemRelease(mid(s->images[i].data));
        if (s->images[i].url) GlueMemRelease(mid(s->images[i].url));
    }
    s->numImages = 0;
    memset(s->counters, 0, sizeof s->counters);
    if (s->transientVars) GlueMemRelease(mid(s->transientVars));
    s->transientVars = 0;
    if (s->base) GlueMemRelease(mid(s->base));
    s->base = 0;
    s->limitReached = 0;
    s->sheetsChanged = 1;
}
