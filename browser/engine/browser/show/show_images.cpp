// The shown page's images: each keyed by the cache key of a GET of its URL in the page's image
// set, counted against the page's limits, fetched by a request whose reply keeps the data for
// the page (the cache asked first, the page's Referer sent along), or asked synchronously from
// the host road's source.
#include <cstring>
#include <initializer_list>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_keys.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// The counters of a host tool's page, which has no navigation context.
constexpr uint32_t kHostContext = 0xFFFFFFF0u;

ShowImageSource gImageSource;

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

const char* text_of(uint32_t handle) {
    return handle ? static_cast<const char*>(NqMidGetPtr(mid(handle))) : nullptr;
}

ShowImage* find_image(ShowState* s, uint32_t key) {
    for (int32_t i = 0; i < s->numImages; i++)
        if (s->images[i].key == key) return &s->images[i];
    return nullptr;
}

ShowImage* image_of_action(ShowState* s, NqMID* action) {
    for (int32_t i = 0; i < s->numImages; i++)
        if (s->images[i].action && s->images[i].action == ptr_word(action)) return &s->images[i];
    return nullptr;
}

void drop_image(ShowState* s, ShowImage* item) {
    if (item->action) GlueMemRelease(mid(item->action));
    if (item->data) GlueMemRelease(mid(item->data));
    if (item->url) GlueMemRelease(mid(item->url));
    *item = s->images[--s->numImages];
}

void keep_url(ShowImage* item, NqMID* url) {
    GlueMemRetain(url);
    item->url = ptr_word(url);
}

void undo_count(uint32_t context) {
    if (ShowCounters* c = ShowCountersOf(context))
        if (c->imageCount) c->imageCount--;
}

// A finished item's result: its data (a reference for the caller's record) with status 2, or
// none with 3.
uint32_t take_result(const ShowImage* item, ImageSource* source, int32_t* status) {
    if (item->data && item->status >= 200 && item->status < 300) {
        GlueMemRetain(mid(item->data));
        source->word = item->data;
        source->contentType = item->contentType;
        *status = 2;
        return item->data;
    }
    *status = 3;
    return 0;
}

const RequestBlockTable kImageHandlers{ShowImageReply, ShowImageError};

void image_ended(NqMID* action, int32_t status) {
    ShowState* s = ShowGetState();
    ShowImage* item = s ? image_of_action(s, action) : nullptr;
    if (!item) return; // the page has gone meanwhile
    item->action = 0;
    item->done = 1;
    item->status = status;
    const auto* record = static_cast<const RequestAction*>(GlueMemLock(action));
    uint32_t entity = record ? record->document.entityMID : 0;
    uint8_t type = record ? record->document.type : 0;
    GlueMemUnlock(action);
    if (status >= 200 && status < 300 && entity) {
        GlueMemRetain(mid(entity));
        item->data = entity;
        item->contentType = type;
    }
    uint32_t context = item->context;
    GlueMemRelease(action);
    ShowImageReplyDone(context);
}

// The Referer an image request of the context's page carries (a new handle), or null.
NqMID* page_referer(uint32_t context, const char* target) {
    NqMID* page = context ? NavContextGetUrl(mid(context)) : nullptr;
    const char* url = page ? static_cast<const char*>(NqMidGetPtr(page)) : nullptr;
    char referer[1025];
    if (!url || !target || !BrowserRefererFor(url, target, referer, sizeof referer)) return nullptr;
    return GlueMemNewFromBytes(referer, int32_t(strlen(referer)) + 1);
}

// A fresh cache entry of the request fills the item as a finished one: true when the cache
// answered.
bool from_cache(const RequestParams& request, ShowImage* item) {
    NqMID *finalUrl = nullptr, *headers = nullptr, *body = nullptr;
    int32_t revalidate = 0;
    int32_t status = CacheLookupParams(&request, &finalUrl, &headers, &body, nullptr, &revalidate);
    if (finalUrl) GlueMemRelease(finalUrl);
    if (headers) MimeHeaderFree(headers);
    if (!status) {
        if (body) GlueMemRelease(body);
        return false;
    }
    CacheHandle entry = FindFreshCacheHandle(word_ptr<NqMID>(request.urlMID), 0, true);
    item->done = 1;
    item->status = status;
    item->data = ptr_word(body); // the reference the look-up gave
    item->contentType = entry ? uint8_t(GetCacheType(entry)) : 0;
    return true;
}

} // namespace

void ShowHostSetImageSource(ShowImageSource source) {
    gImageSource = source;
}

ShowImageSource ShowGetImageSource() {
    return gImageSource;
}

uint32_t BrowserLoadImage(uint32_t url, uint32_t icon, int32_t fetchNow, int32_t forceReload,
                          ImageSource* source, uint32_t, int32_t* status, const char*, int32_t) {
    source->url = url; // the record owns it now
    NqMID* full = ShowImageUrl(icon ? nullptr : text_of(url), text_of(icon), status);
    if (!full) return *status = 4, 0;
    ShowState* s = ShowGetState();
    uint32_t context = s ? s->shownContext : 0;
    const bool host = s && gImageSource; // a host's source answers before any request
    if (!context && host) context = kHostContext;
    // An image of the page is counted once, when it first enters the page's set: laying the
    // same card out again finds it there and counts nothing.
    uint32_t key = s ? RequestCacheKey(kRequestGet, full, nullptr) : 0;
    ShowImage* known = s ? find_image(s, key) : nullptr;
    if (known && (!forceReload || !known->done)) {
        GlueMemRelease(full);
        if (!known->done) return *status = 0, 0;
        return take_result(known, source, status);
    }
    if (!fetchNow) {
        GlueMemRelease(full);
        return *status = 8, 0;
    }
    if (known) drop_image(s, known); // fetched anew, still counted
    else if (!ShowAdmitImage(context, fetchNow, status)) {
        GlueMemRelease(full);
        return 0;
    }
    if (s->numImages >= kShowMaxImages) {
        GlueMemRelease(full);
        s->limitReached = 1;
        undo_count(context);
        return *status = 7, 0;
    }
    ShowImage* item = &s->images[s->numImages];
    memset(item, 0, sizeof *item);
    item->key = key;
    item->context = context;
    if (host) {
        // The host's road: asked now; a picture that did not come is asked again next time.
        char type[128] = "";
        int32_t got = 4;
        uint32_t data = gImageSource(text_of(ptr_word(full)), &got, type, sizeof type);
        if (data) keep_url(item, full);
        GlueMemRelease(full);
        *status = got;
        if (!data) {
            undo_count(context); // not in the page's set: counted when asked again
            return 0;
        }
        s->numImages++;
        item->done = 1;
        item->status = 200;
        item->data = data;
        item->contentType = uint8_t(ContentTypeFromString(type));
        take_result(item, source, status);
        *status = got;
        return data;
    }
    RequestAction record{};
    record.request.urlMID = ptr_word(full);
    record.request.requestType = kRequestGet;
    record.request.cacheFlags = forceReload ? kCacheBypass : 0;
    record.block = ptr_word(&kImageHandlers);
    record.navContextMID = context;
    record.controlFlags = 0x02; // the engine's own
    NqMID* referer = page_referer(context, text_of(ptr_word(full)));
    record.request.refererMID = ptr_word(referer);
    // The cache answers first: a picture it holds needs no request.
    if (from_cache(record.request, item)) {
        if (referer) GlueMemRelease(referer);
        keep_url(item, full);
        GlueMemRelease(full);
        s->numImages++;
        uint32_t data = take_result(item, source, status);
        return data;
    }
    if (!ShowTakeImageRequest(context, status)) {
        if (referer) GlueMemRelease(referer);
        GlueMemRelease(full);
        return 0;
    }
    // A started request took the record's URL and Referer over (its end releases them); the
    // item keeps a reference of its own on the URL.
    NqMID* action = TVNetStart(&record);
    if (action) keep_url(item, full);
    if (!action) {
        if (referer) GlueMemRelease(referer);
        GlueMemRelease(full);
        if (ShowCounters* c = ShowCountersOf(context)) c->imageRequestCount--;
        undo_count(context);
        return *status = 8, 0;
    }
    s->numImages++;
    item->action = ptr_word(action);
    return *status = 0, 0;
}

bool ShowPageItem(int32_t n, NqMID** url, int32_t* type, NqMID** data) {
    ShowState* s = ShowGetState();
    for (int32_t i = 0; s && i < s->numImages; i++) {
        const ShowImage& item = s->images[i];
        if (!item.done || !item.data || !item.url || item.status < 200 || item.status >= 300)
            continue;
        if (n-- > 0) continue;
        *url = mid(item.url);
        *type = item.contentType;
        *data = mid(item.data);
        return true;
    }
    return false;
}

void ImageSourceFree(ImageSource* source) {
    for (uint32_t* h : {&source->url, &source->icon, &source->word}) {
        if (*h) GlueMemRelease(mid(*h));
        *h = 0;
    }
}

void ShowImageReply(NqMID* action, int32_t status, NqMID*) {
    image_ended(action, status);
}

void ShowImageError(NqMID* action, int32_t, NqMID*) {
    image_ended(action, 0);
}

void ShowAbortImageRequests() {
    ShowState* s = ShowGetState();
    if (!s) return;
    // Each transfer still running is cancelled in the network and its item leaves the page's
    // set (a reply that comes later finds nothing); the card drops its pending images.
    int32_t cancelled = 0;
    for (int32_t i = 0; i < s->numImages;) {
        ShowImage* item = &s->images[i];
        if (!item->action) {
            i++;
            continue;
        }
        TVNetCancel(mid(item->action));
        item->status = kReqCancelled;
        if (ShowCounters* c = ShowCountersOf(item->context)) {
            if (c->imageRequestCount) c->imageRequestCount--;
            if (c->imageCount) c->imageCount--;
        }
        drop_image(s, item);
        cancelled++;
    }
    if (cancelled && s->shownContext) UICardDropPendingImages(UICardGetDrawList(), s->shownContext);
    if (ShowCounters* c = s->shownContext ? ShowCountersOf(s->shownContext) : nullptr)
        NQ_ASSERT_MSG(c->imageRequestCount == 0, "user.imageRequestCount == 0");
}
