// The data of objects: the load (reused from the owner's set of loads when a page of the same
// context fetched it already), the stream handlers that make and feed the instance, failure
// with its code.
#include "browser/engine/fugu/uiobject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/framework/request/action_set.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_keys.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

const char* text(uint32_t h) {
    return h ? static_cast<const char*>(NqMidGetPtr(mid(h))) : nullptr;
}

ObjectOwner* owner_of(const PluginInfo* p) {
    return p && p->owner ? static_cast<ObjectOwner*>(NqMidGetPtr(mid(p->owner))) : nullptr;
}

RequestAction* action_of(NqMID* action) {
    return action ? static_cast<RequestAction*>(NqMidGetPtr(action)) : nullptr;
}

uint32_t record_of(NqMID* action) {
    RequestAction* a = action_of(action);
    return a ? a->requesterMID : 0;
}

bool success(int32_t status) {
    status &= 0x7FFF;
    return status >= 200 && status <= 300;
}

uint32_t key_of(const PluginInfo* p) {
    return p->srcMID ? RequestCacheKey(kRequestGet, mid(p->srcMID), nullptr) : 0;
}

uint32_t new_text(const char* s, size_t n) {
    NqMID* m = GlueMemAlloc(int32_t(n + 1), 0);
    if (!m) return 0;
    memcpy(NqMidGetPtr(m), s, n);
    static_cast<char*>(NqMidGetPtr(m))[n] = 0;
    return ptr_word(m);
}

// Whether the card of the context is the one shown (on top, the display running).
bool card_shown(uint32_t context) {
    const ShowState* shown = ShowGetState();
    return context && context == UIGetTopContextIfAny() && !(shown && !shown->enabled);
}

// The card is laid out again once no load is in flight; while instances are stopped, a card not
// shown waits until they run again (the card shown is laid out at once).
void refresh_owner(PluginInfo* p) {
    ObjectOwner* o = owner_of(p);
    if (!o || o->loads != 0) return;
    if (ObjectStoppedCount() > 0 && !card_shown(o->context)) {
        ObjectHoldRefresh(o->context);
        return;
    }
    o->refreshes++;
    if (o->context) UICardRelayout(o->context);
}

void count_inline(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    ObjectOwner* o = owner_of(p);
    if (o && !ObjectCanShowInline(record)) o->notInline++;
}

void release_record(NqMID* record) {
    PluginInfoRelease(record);
}

// A header's value (a new string the caller frees), or null.
char* header(NqMID* headers, const char* name) {
    char* out = nullptr;
    int32_t id = MimeHeaderNameToId(name);
    if (!headers || !id || MimeHeaderGetString(headers, id, &out) <= 0) return nullptr;
    return out;
}

// A parameter of a header value ("name=value" after a ';'), copied into out.
bool header_param(const char* value, const char* name, char* out, size_t size) {
    size_t n = strlen(name);
    for (const char* at = strchr(value, ';'); at; at = strchr(at + 1, ';')) {
        const char* p = at + 1;
        while (*p == ' ')
            p++;
        if (strncasecmp(p, name, n) || p[n] != '=') continue;
        p += n + 1;
        if (*p == '"') p++;
        size_t k = 0;
        while (p[k] && p[k] != ';' && p[k] != '"' && k + 1 < size)
            k++;
        memcpy(out, p, k);
        out[k] = 0;
        return true;
    }
    return false;
}

// The Content-Type parameter "name" as the header list keeps it (kHeader_ctparam + 5).
constexpr int32_t kHeaderTypeName = kHeader_ctparam + 5;

// A parameter: its own entry in the header list, else "name=value" in the header value given.
bool param(NqMID* headers, int32_t id, const char* value, const char* name, char* out,
           size_t size) {
    char* own = nullptr;
    if (headers && MimeHeaderGetString(headers, id, &own) > 0 && own) {
        snprintf(out, size, "%s", own);
        MimeHeaderFreeString(own);
        return true;
    }
    if (own) MimeHeaderFreeString(own);
    return value && name && header_param(value, name, out, size);
}

// The page came as a multipart: the request of its object carries the multipart's Content-Type
// and boundary (a header list of its own), with which the request layer serves the object's
// part from the page's body. Nothing for a body whose root is not a multipart.
void carry_multipart_type(RequestParams* request) {
    NqMID* root = nullptr;
    auto* parts = word_ptr<MimeMultipart>(request->multipart);
    if (!parts || MimeMultipartGetPart(parts, 0, &root, nullptr, nullptr) < 0 || !root) return;
    char* type = nullptr;
    if (MimeIsMultipart(root) && MimeHeaderGetString(root, kHeaderContentType, &type) > 0 && type) {
        if (NqMID* carried = MimeHeaderNew()) {
            MimeHeaderSetString(carried, kHeaderContentType, type);
            char* boundary = nullptr;
            if (MimeHeaderGetString(root, kHeaderBoundary, &boundary) > 0 && boundary)
                MimeHeaderSetString(carried, kHeaderBoundary, boundary);
            if (boundary) MimeHeaderFreeString(boundary);
            request->headerMID = ptr_word(carried);
        }
    }
    if (type) MimeHeaderFreeString(type);
    MimeHeaderFree(root);
}

} // namespace

bool ObjectIsPict(const char* url) {
    return url && !strncmp(url, "pict:", 5);
}

NqMID* ObjectLoad(uint32_t record, const RequestStreamTable* stream, int32_t reload,
                  int32_t isSound) {
    if (!stream) NqAssertFailed("stream", __FILE__, __LINE__);
    PluginInfo* p = PluginInfoGet(record);
    if (!p) {
        NqAssertFailed("pluginInfoMID", __FILE__, __LINE__);
        return nullptr;
    }
    // No URL (an empty "data"), or a built-in pictogram: nothing is fetched.
    if (!p->srcMID || !*text(p->srcMID) || ObjectIsPict(text(p->srcMID))) return nullptr;
    if (!(p->playFlags & kPluginLoadAnyway) &&
        (BrowserConfigGetBool("browser:disable.objects") ||
         (isSound && BrowserConfigGetBool("browser:disable.sound")))) {
        p->state = kPluginFailed;
        return nullptr;
    }
    uint32_t key = key_of(p);
    ObjectOwner* o = owner_of(p);
    NqMID* kids = o && o->kids ? mid(o->kids) : nullptr;
    NqMID* known = kids ? ActionSetFind(kids, key) : nullptr;
    if (known && !reload) {
        RequestAction* a = action_of(known);
        NqMID* data = ActionSetFindData(kids, key);
        if (data && success(a->status)) {
            // The data a page of this context fetched already.
            if (!p->typeMID && a->document.type)
                p->typeMID = new_text(ContentTypeToString(a->document.type),
                                      strlen(ContentTypeToString(a->document.type)));
            p = PluginInfoGet(record);
            p->length = GlueGetMIDSize(data);
            ObjectStartInstance(record, data);
            count_inline(record);
            return known;
        }
        if (a->status) p->state = kPluginFailed;
        return known;
    }
    if (known && reload) {
        // A load still in flight brings the data anyway; a finished one (its data kept for the
        // context's pages) is forgotten and fetched again, or the reloaded object stayed empty.
        if (action_of(known)->status == 0) return nullptr;
        ActionSetRemove(kids, key);
    }
    // The record's references pass to the request (RequestStart takes them over, and the
    // action's end releases them): the URL, the Referer and the context's multipart body.
    RequestAction rec{};
    GlueMemRetain(mid(p->srcMID));
    rec.request.urlMID = p->srcMID;
    rec.request.requestType = kRequestGet;
    rec.request.cacheFlags = reload ? 1 : 0;
    rec.stream = ptr_word(stream);
    rec.controlFlags = 0x02;
    GlueMemRetain(mid(record)); // the request's reference
    rec.requesterMID = record;
    rec.requesterFree = fn_word(&release_record);
    if (o && o->context) {
        // The Referer: the page of the owning context.
        NqMID* page = NavContextGetUrl(mid(o->context));
        char value[kUrlMax];
        if (page && BrowserRefererFor(static_cast<const char*>(NqMidGetPtr(page)), text(p->srcMID),
                                      value, sizeof value))
            rec.request.refererMID =
                ptr_word(GlueMemNewFromBytes(value, int32_t(strlen(value)) + 1));
        // The page's multipart body, which the request layer serves the object's part from
        // when the page came as one.
        RequestParams shared{};
        if (NavActivationGetRootDoc(mid(o->context), &shared, nullptr)) {
            rec.request.multipart = shared.multipart;
            carry_multipart_type(&rec.request);
        }
    }
    NqMID* action = TVNetStart(&rec);
    if (!action) {
        NqAssertFailed("actionMID", __FILE__, __LINE__);
        RequestParamsRelease(&rec.request);
        PluginInfoRelease(mid(record));
        return nullptr;
    }
    p = PluginInfoGet(record);
    o = owner_of(p);
    if (o) {
        o->loads++;
        if (o->kids) {
            RequestRetain(action);
            ActionSetPut(mid(o->kids), (p->loadFlags & kPluginNoStore) != 0, key, action);
        }
    }
    return action;
}

void ObjectFail(NqMID* action, uint32_t record, int32_t code) {
    if (RequestAction* a = action_of(action)) a->status = code;
    PluginInfo* p = PluginInfoGet(record);
    if (!p) return;
    p->state = kPluginFailed;
    ObjectOwner* o = owner_of(p);
    if (o && o->loads) o->loads--;
    refresh_owner(p);
}

int32_t ObjectOnHeaders(NqMID* action, int32_t status, NqMID* headers) {
    uint32_t record = record_of(action);
    PluginInfo* p = PluginInfoGet(record);
    if (!p) return 0;
    if (BrowserConfigGetBool("browser:disable.objects") && !(p->playFlags & kPluginLoadAnyway))
        return ObjectFail(action, record, kObjectNotSupported), 0;
    if (!success(status)) return ObjectFail(action, record, status & 0x7FFF), 0;
    char* contentType = header(headers, "Content-Type");
    char type[128] = "";
    if (contentType) {
        size_t n = strcspn(contentType, "; ");
        if (n >= sizeof type) n = sizeof type - 1;
        memcpy(type, contentType, n);
        type[n] = 0;
    }
    uint32_t flags = ContentTypeGetFlags(ContentTypeFromString(type));
    bool refused = ((flags & kFlagImage) && BrowserConfigGetBool("browser:disable.images")) ||
                   ((flags & kFlagSound) && BrowserConfigGetBool("browser:disable.sound"));
    if (refused) {
        MimeHeaderFreeString(contentType);
        return ObjectFail(action, record, kObjectNotSupported), 0;
    }
    if (UIMemCheckSpace(0, 0)) {
        MimeHeaderFreeString(contentType);
        return ObjectFail(action, record, kObjectNoRoom), 0;
    }
    char value[256];
    // The header list keeps the parameters of Content-Type and Content-Disposition as entries of
    // their own (a value that still carries them is read too). The name: the disposition's file
    // name, else the type's name, else the content location (the first of two equal names stays).
    if (param(headers, kHeaderCharset, contentType, "charset", value, sizeof value))
        PluginParamListAdd(&PluginInfoGet(record)->params, "charset", value);
    if (param(headers, kHeaderFileName, nullptr, nullptr, value, sizeof value))
        PluginParamListAdd(&PluginInfoGet(record)->params, "name", value);
    if (param(headers, kHeaderTypeName, contentType, "name", value, sizeof value))
        PluginParamListAdd(&PluginInfoGet(record)->params, "name", value);
    if (param(headers, kHeaderBoundary, contentType, "boundary", value, sizeof value))
        PluginParamListAdd(&PluginInfoGet(record)->params, "boundary", value);
    MimeHeaderFreeString(contentType);
    if (char* location = header(headers, "Content-Location")) {
        PluginParamListAdd(&PluginInfoGet(record)->params, "name", location);
        p = PluginInfoGet(record);
        if (p->locationMID) GlueMemRelease(mid(p->locationMID));
        p->locationMID = new_text(location, strlen(location));
        MimeHeaderFreeString(location);
    }
    p = PluginInfoGet(record);
    p->length = -1;
    if (char* length = header(headers, "Content-Length")) {
        char* end = nullptr;
        long n = strtol(length, &end, 10);
        if (end != length && n >= 0 && n <= 0x7FFFFFFF) p->length = int32_t(n);
        MimeHeaderFreeString(length);
    }
    if (p->typeMID) GlueMemRelease(mid(p->typeMID));
    p->typeMID = new_text(type, strlen(type));
    p = PluginInfoGet(record);
    p->state = kPluginHeaders;
    ObjectOwner* o = owner_of(p);
    if (o && o->autoPlay) {
        p->playFlags |= kPluginAutoPlay;
        PluginParamListAdd(&p->params, "klvn-auto-play", "true");
        p = PluginInfoGet(record);
    }
    // The table of the type that came: a type no table takes shows the object's fallback.
    const PluginOps* ops = PluginOpsForTypeText(type);
    if (!ops) {
        p->plugin = 0;
        return ObjectFail(action, record, kObjectNotSupported), 0;
    }
    if (p->handle) {
        const PluginOps* old = PluginOpsOf(p);
        uint32_t h = p->handle;
        p->handle = 0;
        if (old) old->close(h, p->owner);
    }
    p = PluginInfoGet(record);
    p->plugin = ptr_word(ops);
    if (!ops->open(record)) return ObjectFail(action, record, kObjectNotSupported), 0;
    count_inline(record);
    return 1;
}

int32_t ObjectOnData(NqMID* action, NqMID* data) {
    uint32_t record = record_of(action);
    PluginInfo* p = PluginInfoGet(record);
    if (!p || p->state == kPluginFailed) return 0;
    p->state = kPluginData;
    const PluginOps* ops = PluginOpsOf(p);
    if (!ops || !ops->write(record, ptr_word(data)))
        return ObjectFail(action, record, kObjectNotSupported), 0;
    // Kept for the context's later pages.
    p = PluginInfoGet(record);
    int32_t n = data ? GlueGetMIDSize(data) : 0;
    if (n > 0) {
        if (!p->dataMID) {
            NqMID* m = GlueMemAlloc(0, 0);

            p = PluginInfoGet(record);
            p->dataMID = ptr_word(m);
        }
        int32_t have = p->dataMID ? GlueGetMIDSize(mid(p->dataMID)) : 0;
        if (p->dataMID && GlueMemResize(mid(p->dataMID), have + n, 0) == 0) {
            p = PluginInfoGet(record);
            memmove(static_cast<char*>(NqMidGetPtr(mid(p->dataMID))) + have, NqMidGetPtr(data),
                    size_t(n));
        }
    }
    return 1;
}

void ObjectOnDone(NqMID* action, int32_t status) {
    uint32_t record = record_of(action);
    PluginInfo* p = PluginInfoGet(record);
    if (!p || p->state == kPluginFailed) return;
    const PluginOps* ops = PluginOpsOf(p);
    if (!success(status) || !ops || !ops->end(record)) {
        ObjectFail(action, record, success(status) ? kObjectNotSupported : status & 0x7FFF);
        return;
    }
    p = PluginInfoGet(record);
    ObjectOwner* o = owner_of(p);
    if (o && o->loads) o->loads--;
    p->state = kPluginRunning;
    if (o && o->kids && p->dataMID) {
        GlueMemRetain(mid(p->dataMID));
        if (!ActionSetStoreData(mid(o->kids), key_of(p), mid(p->dataMID), nullptr,
                                (p->loadFlags & kPluginNoStore) != 0))
            GlueMemRelease(mid(p->dataMID));
    }
    refresh_owner(PluginInfoGet(record));
}

void ObjectWindowOwner(uint32_t window, uint32_t context, uint32_t kids) {
    auto* w = window ? static_cast<LayoutWindow*>(NqMidGetPtr(mid(window))) : nullptr;
    if (!w) return;
    if (!w->objects) {
        NqMID* m = GlueMemAlloc(int32_t(sizeof(ObjectOwner)), 0);
        if (!m) return;
        w = static_cast<LayoutWindow*>(NqMidGetPtr(mid(window)));
        w->objects = ptr_word(m);
    }
    auto* o = static_cast<ObjectOwner*>(NqMidGetPtr(mid(w->objects)));
    o->context = context;
    if (o->kids != kids) {
        if (kids) GlueMemRetain(mid(kids));
        if (o->kids) ActionSetFree(mid(o->kids));
        o->kids = kids;
    }
}

void ObjectWindowOwnerFree(uint32_t* owner) {
    if (!owner || !*owner) return;
    auto* o = static_cast<ObjectOwner*>(NqMidGetPtr(mid(*owner)));
    o->context = 0;
    if (o->kids) ActionSetFree(mid(o->kids));
    o->kids = 0;
    GlueMemRelease(mid(*owner));
    *owner = 0;
}

const RequestStreamTable kObjectStream = {ObjectOnHeaders, ObjectOnData, ObjectOnDone, 0};

void ObjectStartTransfer(uint32_t record, int32_t forceReload, DrawList*) {
    PluginInfo* p = PluginInfoGet(record);
    if (!p) return;
    const char* type = p->typeMID ? text(p->typeMID) : nullptr;
    int32_t isSound =
        type && (ContentTypeGetFlags(ContentTypeFromString(type)) & kFlagSound) ? 1 : 0;
    // The settings answer first; a fetch needs the network.
    bool refused = !(p->playFlags & kPluginLoadAnyway) &&
                   (BrowserConfigGetBool("browser:disable.objects") ||
                    (isSound && BrowserConfigGetBool("browser:disable.sound")));
    if (!refused && !TVNetAvailable()) return;
    ObjectLoad(record, &kObjectStream, forceReload, isSound);
}
