// Service loadings: the handler, the queue's runs and its background fetches.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/push/push_docs.h"
#include "browser/engine/framework/push/push_internal.h"
#include "browser/engine/framework/push/push_sl_queue.h"
#include "browser/engine/framework/push/push_sl_run.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

SlQueue g_queue;
NqMID* g_fetch;     // the fetch in progress (its action), or none
bool g_suspended;

void release(MimeHeaderList* headers, NqMID* content, NqMID* extra) {
    MimeHeaderFree(headers);
    if (content) NqMidUnref(content);
    if (extra) NqMidUnref(extra);
}

// A "phone:" setting's text into out (room bytes), "" when absent.
void setting(const char* key, char* out, int32_t room) {
    out[0] = 0;
    NqMID* v = TVConfigGetValue("phone:", "%s", key);
    if (!v) return;
    int32_t n = NqMidGetSize(v);
    const char* p = static_cast<const char*>(NqMidGetPtr(v));
    int32_t k = 0;
    for (; k < n && k < room - 1 && p[k]; k++) out[k] = p[k];
    out[k] = 0;
    NqMidUnref(v);
}

bool http_url(const char* url) {
    for (const char* s : {"http:", "https:", "proxy:", "proxys:"})
        if (strncasecmp(url, s, strlen(s)) == 0) return true;
    return false;
}

int32_t default_proxy_state() {
    NqNetProxyInstance* proxy = ProxyGetDefault();
    int32_t state = proxy && proxy->fMethods && proxy->fMethods->GetState
                        ? proxy->fMethods->GetState(proxy)
                        : kProxyNotUsable;
    ProxyRelease(proxy);
    return state;
}

RequestAction* record_of(NqMID* action) {
    return action ? static_cast<RequestAction*>(NqMidGetPtr(action)) : nullptr;
}

NqMID* mid_word(uint32_t word) {
    return reinterpret_cast<NqMID*>(uintptr_t(word));
}

// The fetch's entry back from its action: URL, automatic flag (control bit 6) and the letter
// in the requester block.
bool entry_of(NqMID* action, SlEntry* e) {
    RequestAction* a = record_of(action);
    if (!a) return false;
    NqMID* url = mid_word(a->request.urlMID);
    NqMID* requester = mid_word(a->requesterMID);
    if (!url || !requester || NqMidGetSize(requester) < 1) return false;
    int32_t n = NqMidGetSize(url);
    if (n <= 0 || n >= kPushUrlMax) return false;
    memcpy(e->url, NqMidGetPtr(url), size_t(n));
    e->url[n] = 0;
    e->automatic = (a->controlFlags & 0x40) != 0;
    e->action = *static_cast<const char*>(NqMidGetPtr(requester));
    return true;
}

void end_fetch(NqMID* action) {
    if (g_fetch == action) g_fetch = nullptr;
    RequestRelease(action);
}

void fetched(NqMID* action, int32_t, NqMID* headers) {
    SlEntry e{};
    bool known = entry_of(action, &e);
    MimeHeaderFree(headers);
    if (known && (e.action == 'H' || e.action == 'L')) {
        // The alert offers the page under its URL (the title reader of the documents is not
        // used here).
        TVAlertServiceLoad(char(tolower(e.action)), e.url, e.url);
        PushObserve("sl fetched %c %s", e.action, e.url);
    }
    end_fetch(action);
    SlQueueRun();
}

void failed(NqMID* action, int32_t code, NqMID* headers) {
    SlEntry e{};
    bool known = entry_of(action, &e);
    MimeHeaderFree(headers);
    end_fetch(action);
    if (code == kReqProxyUnavailable && known) {
        SlQueueInsert(&g_queue, e, true);
        return; // waits for the bearer
    }
    SlQueueRun();
}

const RequestBlockTable kSlBlock = {fetched, failed};

void free_requester(NqMID* requester) {
    if (requester) NqMidUnref(requester);
}

} // namespace

void SlQueueRun() {
    if (g_suspended || g_fetch || g_queue.count == 0) return;
    SlEntry e;
    SlQueueTake(&g_queue, &e);
    if (!e.automatic && http_url(e.url)) {
        int32_t state = default_proxy_state();
        if (state < kProxyActivating) {
            SlQueueInsert(&g_queue, e, true);
            return;
        }
    }
    NqMID* url = NqMidFromCString(e.url, 0);
    NqMID* requester = NqMidNew(1);
    if (!url || !requester) {
        if (url) NqMidUnref(url);
        if (requester) NqMidUnref(requester);
        SlQueueInsert(&g_queue, e, true);
        return;
    }
    *static_cast<char*>(NqMidGetPtr(requester)) = e.action;
    RequestAction a{};
    a.request.urlMID = uint32_t(uintptr_t(url));
    a.request.requestType = kRequestGet;
    a.controlFlags = uint8_t(kReqBearerP | (e.automatic ? 0x40 : 0x80));
    a.controlOptions = 0x02;
    a.block = uint32_t(uintptr_t(&kSlBlock));
    a.requesterMID = uint32_t(uintptr_t(requester));
    a.requesterFree = uint32_t(uintptr_t(&free_requester));
    PushObserve("sl fetch %c %s", e.action, e.url);
    // The action takes over the URL and the requester block.
    NqMID* action = RequestStart(&a);
    if (!action) {
        NqMidUnref(url);
        NqMidUnref(requester);
        SlQueueInsert(&g_queue, e, true);
        return;
    }
    g_fetch = action;
}

void SlQueueSuspend() {
    if (g_suspended) return;
    g_suspended = true;
    if (NqMID* action = g_fetch) {
        SlEntry e{};
        if (entry_of(action, &e)) SlQueueInsert(&g_queue, e, true);
        g_fetch = nullptr;
        RequestCancel(action, 0);
        RequestRelease(action);
    }
}

void SlQueueResume() {
    g_suspended = false;
    SlQueueRun();
}

void SlQueueStart() {
    SlQueueClear(&g_queue);
    g_fetch = nullptr;
    g_suspended = false;
}

void SlQueueStop() {
    if (NqMID* action = g_fetch) {
        g_fetch = nullptr;
        RequestCancel(action, 0);
        RequestRelease(action);
    }
    SlQueueClear(&g_queue);
}

const SlQueue* SlQueueState() {
    return &g_queue;
}

int32_t PushHandleSl(MimeHeaderList* headers, NqMID* content, NqMID* extra, bool text) {
    char mode[16];
    setting("slmode", mode, sizeof mode);
    if (strcasecmp(mode, "off") == 0) {
        PushObserve("push dropped: service loading is off");
        release(headers, content, extra);
        return 0;
    }
    if (text && (!content || CompileMarkup(0, content) != 0)) {
        PushObserve("push dropped: the text does not compile");
        release(headers, content, extra);
        return 0;
    }
    static PushSlDoc sl;
    int32_t length = content ? NqMidGetSize(content) : 0;
    const uint8_t* data = content ? static_cast<const uint8_t*>(NqMidGetPtr(content)) : nullptr;
    int32_t error = PushSlRead(data, length, &sl);
    NqMID* url = error == kPushDocOk ? PushHrefResolve(headers, sl.href) : nullptr;
    int32_t consumed = 0;
    if (error != kPushDocOk || !url) {
        PushObserve("push dropped: service loading refused (%d)", error ? error : kPushDocNoHref);
    } else {
        const char* u = static_cast<const char*>(NqMidGetPtr(url));
        PushObserve("sl action=%c href=%s", sl.action, u);
        if (strcasecmp(mode, "convert") == 0) {
            TVAlertPushMessage('L', u, u, "", "", "");
            consumed = 1;
        } else {
            char autosl[16];
            setting("autosl", autosl, sizeof autosl);
            NqNetProxyInstance* proxy = ProxyGetDefault();
            bool trusted = NetIsTrustedUrl(url, proxy);
            ProxyRelease(proxy);
            char letter = trusted ? sl.action : char(tolower(sl.action));
            SlEntry e{};
            if (strlen(u) < size_t(kPushUrlMax)) strcpy(e.url, u);
            e.automatic = strchr(autosl, letter) != nullptr;
            e.action = sl.action;
            SlInsertResult r = SlQueueInsert(&g_queue, e, false);
            if (r == kSlInserted || r == kSlDuplicate) consumed = 1;
            if (r != kSlInserted)
                PushObserve("sl not queued (%s)", r == kSlDuplicate ? "queued already"
                                                  : r == kSlFull    ? "queue full"
                                                                    : "bad url");
            SlQueueRun();
        }
    }
    if (url) NqMidUnref(url);
    release(headers, content, extra);
    return consumed;
}

void PushModuleStart() {
    SlQueueStart();
    PushConsoleStart();
}

void PushModuleStop() {
    SlQueueStop();
}
