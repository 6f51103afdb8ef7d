// The content-type table and the dispatch of the browser's push application, with the handlers
// of indications, cache operations, multiparts and trusted content (service loadings:
// push_sl.cpp).
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/content/content_convert.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_values.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/push/push_docs.h"
#include "browser/engine/framework/push/push_internal.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/wapstack/wdp_address.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_protocol.h"

namespace {

struct Entry {
    const char* type;
    PushHandler handler;
};
// Sorted by name; entry 0 is the default.
const Entry kTable[kPushContentTypes] = {
    {nullptr, kPushTrusted},
    {"application/vnd.morvast.alert-wbxml", kPushVendorAlert},
    {"application/vnd.morvast.cacheop-wbxml", kPushVendorCacheOp},
    {"application/vnd.morvast.signal", kPushSignal},
    {"application/vnd.wap.coc", kPushCacheOp},
    {"application/vnd.wap.connectivity-wbxml", kPushProvisioning},
    {"application/vnd.wap.multipart.mixed", kPushMultipart},
    {"application/vnd.wap.multipart.related", kPushMultipart},
    {"application/vnd.wap.sic", kPushSi},
    {"application/vnd.wap.slc", kPushSl},
    {"application/vnd.wap.wmlc", kPushTrusted},
    {"application/vnd.wap.xhtml+xml", kPushTrusted},
    {"multipart/mixed", kPushMultipart},
    {"multipart/related", kPushMultipart},
    {"text/plain", kPushTrusted},
    {"text/vnd.wap.co", kPushCacheOpText},
    {"text/vnd.wap.si", kPushSiText},
    {"text/vnd.wap.sl", kPushSlText},
    {"text/vnd.wap.wml", kPushTrusted},
};

PushObserver g_observer;
PushClock g_clock;

uint32_t system_clock() {
    uint32_t now = nq_timeutil_GetTimeOfDay();
    return now < 946684800u ? 0 : now; // before 2000: the clock was never set
}

// The header's text (a suite-heap copy), or null.
struct HeaderText {
    char* text = nullptr;
    HeaderText(MimeHeaderList* headers, const char* name) {
        int32_t id = MimeHeaderNameToId(name);
        if (headers && id) MimeHeaderGetString(headers, id, &text);
    }
    ~HeaderText() { MimeHeaderFreeString(text); }
    HeaderText(const HeaderText&) = delete;
    HeaderText& operator=(const HeaderText&) = delete;
};

void release(MimeHeaderList* headers, NqMID* content, NqMID* extra) {
    MimeHeaderFree(headers);
    if (content) NqMidUnref(content);
    if (extra) NqMidUnref(extra);
}

// The bytes of a content block.
const uint8_t* bytes_of(NqMID* m, int32_t* length) {
    *length = m ? NqMidGetSize(m) : 0;
    return m ? static_cast<const uint8_t*>(NqMidGetPtr(m)) : nullptr;
}

// A text document compiled in place: false when it does not compile.
bool compile(NqMID* content) {
    if (!content) return false;
    int32_t code = CompileMarkup(0, content);
    if (code != 0) PushObserve("push dropped: the text does not compile (%d)", code);
    return code == 0;
}

NqMID* text_mid(const char* text) {
    return NqMidFromCString(text, 0);
}

// --- service indication ---------------------------------------------------------------------

int32_t handle_si(MimeHeaderList* headers, NqMID* content, NqMID* extra, bool text) {
    int32_t consumed = 0;
    if (text && !compile(content)) {
        release(headers, content, extra);
        return 0;
    }
    static PushSiDoc si; // one at a time, on the event loop
    int32_t length = 0;
    const uint8_t* data = bytes_of(content, &length);
    int32_t error = PushSiRead(data, length, &si);
    if (error != kPushDocOk) {
        PushObserve("push dropped: indication refused (%d)", error);
    } else {
        char now[kPushDateMax] = "";
        uint32_t seconds = g_clock ? g_clock() : system_clock();
        if (seconds) {
            nq_tm tm{};
            nq_timeutil_gmtime(seconds, &tm);
            nq_timeutil_strftime(now, sizeof now, "%Y-%m-%dT%H:%M:%SZ", &tm, 0);
        }
        NqMID* href = si.hasHref ? PushHrefResolve(headers, si.href) : nullptr;
        const char* url = href ? static_cast<const char*>(NqMidGetPtr(href)) : "";
        PushObserve("si action=%c href=%s id=%s created=%s expires=%s", si.action, url, si.id,
                    si.created, si.expires);
        PushObserve("si text=%s", si.text);
        if (si.expires[0] && now[0] && strcmp(now, si.expires) > 0) {
            PushObserve("push dropped: indication expired at %s", si.expires);
        } else {
            TVAlertPushMessage(si.action, si.text, url, si.id, si.created, si.expires);
            consumed = 1;
        }
        if (href) NqMidUnref(href);
    }
    release(headers, content, extra);
    return consumed;
}

// --- cache operations -------------------------------------------------------------------------

int32_t handle_cache_op(MimeHeaderList* headers, NqMID* content, NqMID* extra, bool text,
                        bool vendor) {
    if (text && !compile(content)) {
        release(headers, content, extra);
        return 0;
    }
    static PushCacheOpDoc doc;
    int32_t length = 0;
    const uint8_t* data = bytes_of(content, &length);
    int32_t error = PushCacheOpRead(data, length, vendor, &doc);
    int32_t consumed = 0;
    if (error != kPushDocOk) {
        PushObserve("push dropped: cache operation refused (%d)", error);
    } else {
        HeaderText base(headers, vendor ? "x-vd-proxy-request-uri" : "X-Wap-Content-URI");
        for (int32_t i = 0; i < doc.count; i++) {
            const PushCacheOp& op = doc.ops[i];
            const char* uri = op.uri[0] ? op.uri : (vendor ? base.text : nullptr);
            PushObserve("co %s uri=%s", op.service ? "invalidate-service" : "invalidate-object",
                        uri ? uri : "");
            if (!uri) continue;
            CacheOpExecute(text_mid(uri), base.text ? text_mid(base.text) : nullptr, op.service);
        }
        consumed = 1;
    }
    release(headers, content, extra);
    return consumed;
}

// --- trusted content --------------------------------------------------------------------------

// Whether the push asks to be trusted: X-Wap-Push-Info lists "trusted", or the Push-Flag has
// bit 1.
bool asks_trust(MimeHeaderList* headers) {
    HeaderText info(headers, "X-Wap-Push-Info");
    if (info.text) {
        char* copy = info.text;
        for (char* item = copy; *item;) {
            size_t n = strcspn(item, ", \t");
            if (n == 7 && strncasecmp(item, "trusted", 7) == 0) return true;
            item += n;
            item += strspn(item, ", \t");
        }
    }
    HeaderText flag(headers, "Push-Flag");
    if (flag.text) {
        char* end = nullptr;
        unsigned long v = strtoul(flag.text, &end, 10);
        if (end != flag.text && (v & 2)) return true;
    }
    return false;
}

} // namespace

bool PushSenderTrusts(MimeHeaderList* headers, NqMID* extra, const char* url) {
    if (!asks_trust(headers) || !url || !*url) return false;
    // Only a known push source whose trusted domain covers the URL may ask for it.
    if (!extra || NqMidGetSize(extra) < int32_t(sizeof(WdpAddress))) return false;
    WdpAddress sender;
    memcpy(&sender, NqMidGetPtr(extra), sizeof sender);
    NqNetProxyInstance* proxy = ProxyFindByPushSource(1, &sender);
    if (!proxy) return false;
    NqMID* u = text_mid(url);
    bool trusted = u && NetIsTrustedUrl(u, proxy);
    if (u) NqMidUnref(u);
    ProxyRelease(proxy);
    return trusted;
}

namespace {

// Trusted content into the cache under the URL the push names, as a response would go: its
// cache headers evaluated (no-store drops it), the content converted to the engine's form by
// its type (a type the engine does not know, a conversion that fails or gives a kind that is no
// document drops it), the charset UTF-8 unless the headers name one, status 200, the priority
// of the URL with the default proxy. Takes over the content; 1 when an entry was made.
int32_t store_trusted(MimeHeaderList* headers, NqMID* content, const char* url) {
    int32_t mustRevalidate = 0, noStore = 0, noCache = 0, lifetime = 0, noExpiry = 0;
    MimeCacheControl(headers, &mustRevalidate, &noStore, &noCache, &lifetime, &noExpiry);
    HeaderText typeText(headers, "Content-Type");
    char name[128] = {};
    if (typeText.text) {
        size_t n = strcspn(typeText.text, "; \t");
        if (n < sizeof name) memcpy(name, typeText.text, n);
    }
    int32_t type = name[0] ? ContentTypeFromString(name) : 0;
    if (noStore || type == 0 || !content) {
        PushObserve("push dropped: trusted content that is not stored (%s)",
                    noStore ? "no-store" : "type");
        if (content) NqMidUnref(content);
        return 0;
    }
    NqMID* body = ContentConvert(nullptr, headers, content, &type);
    if (!body || type == 0 || (ContentTypeGetKind(type) & kKindNoDocument)) {
        PushObserve("push dropped: trusted content that does not convert");
        if (body) NqMidUnref(body);
        return 0;
    }
    const CacheFreshness f = CacheFreshnessOf(headers, mustRevalidate, noCache, lifetime);
    NqMID* key = text_mid(url);
    NqNetProxyInstance* proxy = ProxyGetDefault();
    CacheHandle entry =
        key ? NewCacheHandle(key, 200, 0, body, nullptr, CachePriorityFor(key, proxy),
                             f.lifetime, uint16_t(type),
                             ContentGetCharset(headers, kCharsetUtf8), f.etag[0] ? f.etag : nullptr,
                             f.lastModified, f.revalidate, 0, nullptr, nullptr)
            : nullptr;
    if (proxy) ProxyRelease(proxy);
    if (key) NqMidUnref(key);
    NqMidUnref(body);
    if (!entry) PushObserve("push dropped: the cache took no entry");
    return entry ? 1 : 0;
}

int32_t handle_trusted(MimeHeaderList* headers, NqMID* content, NqMID* extra) {
    HeaderText vd(headers, "x-vd-proxy-request-uri");
    HeaderText uri(headers, "X-Wap-Content-URI");
    const char* url = vd.text ? vd.text : uri.text;
    bool trusted = PushSenderTrusts(headers, extra, url);
    PushObserve("content url=%s %s", url ? url : "", trusted ? "trusted" : "untrusted");
    // The store takes the content over; untrusted content is given back with the headers.
    int32_t stored = trusted ? store_trusted(headers, content, url) : 0;
    if (trusted) content = nullptr;
    if (!trusted)
        PushObserve("push dropped: untrusted content");
    else if (stored)
        PushObserve("push stored url=%s", url);
    release(headers, content, extra);
    return stored;
}

// --- multipart --------------------------------------------------------------------------------

void inherit(MimeHeaderList* part, MimeHeaderList* push, const char* const* names, int32_t n,
             bool all) {
    // all: each missing name is copied; else the first present of names when none is there.
    bool any = false;
    for (int32_t i = 0; i < n; i++) {
        int32_t id = MimeHeaderNameToId(names[i]);
        NqMID* v = MimeHeaderGet(part, id);
        if (v) {
            any = true;
            NqMidUnref(v);
        }
    }
    if (any) return;
    for (int32_t i = 0; i < n; i++) {
        int32_t id = MimeHeaderNameToId(names[i]);
        NqMID* v = MimeHeaderGet(push, id);
        if (!v) continue;
        MimeHeaderSet(part, id, v);
        if (!all) return;
    }
}

int32_t handle_multipart(MimeHeaderList* headers, NqMID* content, NqMID* extra) {
    MimeHeaderAddRef(headers);
    MimeMultipart* m = MimeMultipartNew(headers, nullptr);
    int32_t consumed = 0;
    if (!m || !content || !MimeMultipartParse(m, content, 0, 0)) {
        PushObserve("push dropped: the multipart does not parse");
    } else {
        consumed = 1;
        int32_t count = MimeMultipartCount(m);
        static const char* const kCache[] = {"Cache-Control", "Expires"};
        static const char* const kUri[] = {"X-Wap-Content-URI", "x-vd-proxy-request-uri"};
        static const char* const kTrust[] = {"X-Wap-Push-Info", "Push-Flag"};
        for (int32_t i = 1; i < count; i++) {
            NqMID* ph = nullptr;
            NqMID* body = nullptr;
            uint32_t x = 0;
            int32_t level = MimeMultipartGetPart(m, i, &ph, &body, &x);
            bool direct = level == 1;
            HeaderText type(ph, "Content-Type");
            char bare[128] = "";
            if (type.text)
                snprintf(bare, sizeof bare, "%.*s", int(strcspn(type.text, "; \t")), type.text);
            int32_t index = PushContentTypeIndex(bare);
            PushHandler h = PushContentHandler(index);
            if (!direct || !type.text || index == 0 || h == kPushMultipart) {
                PushObserve("part %d dropped (%s)", i, type.text ? type.text : "no type");
                MimeHeaderFree(ph);
                if (body) NqMidUnref(body);
                continue;
            }
            NqMID* copy = MimeHeaderCopy(ph);
            MimeHeaderFree(ph);
            inherit(copy, headers, kCache, 2, true);
            inherit(copy, headers, kUri, 2, false);
            inherit(copy, headers, kTrust, 2, false);
            if (extra) NqMidRef(extra);
            PushContentDispatch(copy, body, extra);
        }
    }
    if (m)
        MimeMultipartFree(m);
    else
        MimeHeaderFree(headers);
    release(headers, content, extra);
    return consumed;
}

} // namespace

int32_t PushContentTypeIndex(const char* type) {
    if (!type) return 0;
    for (int32_t i = 1; i < kPushContentTypes; i++)
        if (strcasecmp(type, kTable[i].type) == 0) return i;
    return 0;
}

const char* PushContentTypeName(int32_t index) {
    return index > 0 && index < kPushContentTypes ? kTable[index].type : nullptr;
}

PushHandler PushContentHandler(int32_t index) {
    return index > 0 && index < kPushContentTypes ? kTable[index].handler : kPushTrusted;
}

void PushSetObserver(PushObserver observer) {
    g_observer = observer;
}

void PushObserve(const char* format, ...) {
    if (!g_observer) return;
    char line[kPushTextMax + 64];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    g_observer(line);
}

void PushSetClock(PushClock clock) {
    g_clock = clock;
}

NqMID* PushHrefResolve(MimeHeaderList* headers, const char* href) {
    if (!href) return nullptr;
    if (!UrlIsRelative(href)) return text_mid(href);
    for (const char* name : {"Content-Location", "X-Wap-Content-URI", "x-vd-proxy-request-uri"}) {
        HeaderText base(headers, name);
        if (!base.text) continue;
        NqMID* b = text_mid(base.text);
        NqMID* r = text_mid(href);
        NqMID* out = b && r ? UrlResolveMID(b, r) : nullptr;
        if (b) NqMidUnref(b);
        if (r) NqMidUnref(r);
        return out;
    }
    return nullptr;
}

int32_t PushContentDispatch(MimeHeaderList* headers, NqMID* content, NqMID* extra) {
    HeaderText type(headers, "Content-Type");
    if (!type.text) {
        PushObserve("push dropped: no Content-Type");
        release(headers, content, extra);
        return 1;
    }
    char bare[128];
    snprintf(bare, sizeof bare, "%.*s", int(strcspn(type.text, "; \t")), type.text);
    int32_t index = PushContentTypeIndex(bare);
    PushObserve("push %s", bare);
    int32_t consumed = 0;
    switch (PushContentHandler(index)) {
    case kPushSi:
    case kPushSiText:
        consumed = handle_si(headers, content, extra, kTable[index].handler == kPushSiText);
        break;
    case kPushSl:
    case kPushSlText:
        consumed = PushHandleSl(headers, content, extra, kTable[index].handler == kPushSlText);
        break;
    case kPushCacheOp:
    case kPushCacheOpText:
        consumed = handle_cache_op(headers, content, extra,
                                   kTable[index].handler == kPushCacheOpText, false);
        break;
    case kPushVendorCacheOp:
        consumed = handle_cache_op(headers, content, extra, false, true);
        break;
    case kPushMultipart:
        consumed = handle_multipart(headers, content, extra);
        break;
    case kPushSignal:
        // The content is dropped and the pull agents poll the gateways for notifications.
        PushObserve("signal");
        release(headers, content, extra);
        NetWapPollNotify();
        consumed = 1;
        break;
    case kPushProvisioning:
        // The provisioning protocol checks the document and asks the user before it applies it.
        PushObserve("provisioning handed on");
        NqWapProvProtocol::PushReceived(headers, content);
        release(headers, content, extra);
        consumed = 1;
        break;
    case kPushVendorAlert:
        // The engine's alert handling takes no pushes yet.
        PushObserve("push dropped: no receiver for %s", bare);
        release(headers, content, extra);
        break;
    case kPushTrusted:
        consumed = handle_trusted(headers, content, extra);
        break;
    }
    return consumed ? 0 : 1;
}

int32_t PushAppDispatchWml(MimeHeaderList* headers, NqMID* content, NqMID* source) {
    return PushContentDispatch(headers, content, source) == 0 ? 0 : 6;
}
