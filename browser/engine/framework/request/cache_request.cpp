// Requests joined to the cache policy: look-ups, storing responses, the renewal after a 304,
// priorities and cache-operation documents.
#include "browser/engine/framework/request/cache_request.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_values.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_keys.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kHeaderAge = 7, kHeaderCacheControl = 10, kHeaderContentLength = 16,
                  kHeaderDate = 23, kHeaderExpires = 26, kHeaderIfModifiedSince = 30,
                  kHeaderIfNoneMatch = 31, kHeaderPragma = 39, kHeaderTypeName = 119;

constexpr uint8_t kTagWml = 0x3F, kTagHead = 0x2C, kTagMeta = 0x30;

const char* text(NqMID* m) {
    const char* t = m ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
    return t && memchr(t, 0, size_t(NqMidGetSize(m))) ? t : nullptr;
}

bool storable_method(const RequestParams& p) {
    return p.requestType == kRequestGet || (p.requestType == kRequestPost && (p.cacheFlags & kCachePosts));
}

// A compiled deck's meta http-equiv values as a header list of their own (null when the deck
// holds none: the response's headers stand then).
NqMID* deck_cache_headers(NqMID* body, NqMID* response) {
    const uint8_t* bytes = static_cast<const uint8_t*>(NqMidGetPtr(body));
    int32_t length = NqMidGetSize(body);
    WBXMLDoc doc;
    if (!bytes || length <= 0 || !WmlDocOpen(&doc, bytes, length)) return nullptr;
    WBXMLDesc root = WBXMLGetRoot(&doc);
    if (WBXMLDescKind(root) != kWBXMLElement || WBXMLDescTag(root) != kTagWml) return nullptr;
    WBXMLDesc head = 0;
    for (WBXMLDesc d = WBXMLFirstChild(&doc, root); WBXMLDescIsNode(d) && d;
         d = WBXMLNextSibling(&doc, d))
        if (WBXMLDescKind(d) == kWBXMLElement && WBXMLDescTag(d) == kTagHead) {
            head = d;
            break;
        }
    if (!head) return nullptr;
    NqMID* list = nullptr;
    for (WBXMLDesc m = WBXMLFirstChild(&doc, head); WBXMLDescIsNode(m) && m;
         m = WBXMLNextSibling(&doc, m)) {
        if (WBXMLDescKind(m) != kWBXMLElement || WBXMLDescTag(m) != kTagMeta) continue;
        char equiv[32], content[512];
        if (WBXMLGetAttributeByName(&doc, m, "http-equiv", equiv, sizeof equiv) <= 0) continue;
        if (WBXMLGetAttributeByName(&doc, m, "content", content, sizeof content) <= 0) continue;
        int32_t id = !strncasecmp(equiv, "cache-control", 13) ? kHeaderCacheControl
                     : !strncasecmp(equiv, "pragma", 6)       ? kHeaderPragma
                     : !strncasecmp(equiv, "expires", 7)      ? kHeaderExpires
                                                              : 0;
        if (!id) continue;
        if (!list) list = MimeHeaderNew();
        MimeHeaderSetString(list, id, content);
    }
    if (!list) return nullptr;
    for (int32_t id : {kHeaderAge, kHeaderDate})
        if (NqMID* v = MimeHeaderGet(response, id)) MimeHeaderSet(list, id, v);
    return list;
}

} // namespace

int32_t CacheEntryToResponse(CacheHandle e, NqMID** finalUrl, NqMID** headers, NqMID** body,
                             NqMID** certificates, int32_t* revalidate) {
    NqMID* data = GetCacheData(e);
    if (!data) return 0;
    NqMidRef(data);
    NqMID* list = MimeHeaderNew();
    // The stored kind, charset and file name stand for the response's own headers.
    if (uint16_t kind = GetCacheType(e)) {
        const char* type = ContentTypeToString(kind);
        if (type && *type) MimeHeaderSetString(list, kHeaderContentType, type);
    }
    if (uint16_t charset = GetCacheCharset(e)) {
        const char* name = CharsetToName(charset);
        if (name && *name) MimeHeaderSetString(list, kHeaderCharset, name);
    }
    if (NqMID* name = GetCacheFileName(e)) {
        if (text(name)) MimeHeaderSetString(list, kHeaderTypeName, text(name));
        NqMidUnref(name);
    }
    char n[16];
    snprintf(n, sizeof n, "%d", NqMidGetSize(data));
    MimeHeaderSetString(list, kHeaderContentLength, n);
    if (finalUrl) *finalUrl = GetCacheFinalUrl(e);
    if (certificates) *certificates = GetCacheCertificates(e);
    if (revalidate) *revalidate = GetCacheRevalidate(e) ? 1 : 0;
    *headers = list;
    *body = data;
    return 1;
}

int32_t CacheLookupParams(const RequestParams* p, NqMID** finalUrl, NqMID** headers, NqMID** body,
                          NqMID** certificates, int32_t* revalidate) {
    if (finalUrl) *finalUrl = nullptr;
    if (certificates) *certificates = nullptr;
    *headers = *body = nullptr;
    if ((p->cacheFlags & kCacheBypass) || !storable_method(*p)) return 0;
    CacheHandle e = FindFreshCacheHandle(word_ptr<NqMID>(p->urlMID), RequestPostKey(p),
                                         (p->cacheFlags & kCacheAllowExpired) != 0);
    if (!e || !CacheEntryToResponse(e, finalUrl, headers, body, certificates, revalidate)) return 0;
    CacheRestamp(e, GetCacheRemaining(e));
    int32_t status = GetCacheStatus(e);
    NQ_ASSERT(status != 0);
    return status;
}

int32_t CacheLookupRequest(NqMID* action, NqMID** finalUrl, NqMID** headers, NqMID** body,
                           NqMID** certificates, int32_t* revalidate) {
    RequestParams p;
    {
        ActionLock a(action);
        p = a->request;
    }
    int32_t status = CacheLookupParams(&p, finalUrl, headers, body, certificates, revalidate);
    ActionLock a(action);
    a->status = status;
    return status;
}

int32_t CachePutResponse(NqMID* action, NqMID* headers, NqMID* certificates) {
    RequestParams p;
    NqMID *url, *finalUrl, *body, *fileName;
    uint8_t type;
    uint16_t charset;
    uint32_t options;
    int32_t status;
    NqNetProxyInstance* proxy;
    {
        ActionLock a(action);
        p = a->request;
        url = word_ptr<NqMID>(p.urlMID);
        finalUrl = word_ptr<NqMID>(a->document.responseUriMID);
        body = word_ptr<NqMID>(a->document.entityMID);
        fileName = word_ptr<NqMID>(a->document.fileNameMID);
        type = a->document.type;
        charset = a->document.charset;
        options = a->document.contentAttrs;
        status = a.work() ? a.work()->status : a->status;
        if (!status) status = a->status;
        proxy = word_ptr<NqNetProxyInstance>(a->proxy);
    }
    if (!url || !body || (p.cacheFlags & kCacheNoStore) || !storable_method(p)) return 0;
    // A body nobody converted yet keeps the charset its response named.
    if (!charset && headers) charset = ContentGetCharset(headers, 0);
    NqMID* deck = type == kTypeWmlc ? deck_cache_headers(body, headers) : nullptr;
    NqMID* rules = deck ? deck : headers;
    int32_t mustRevalidate = 0, noStore = 0, noCache = 0, lifetime = 0, noExpiry = 0;
    MimeCacheControl(rules, &mustRevalidate, &noStore, &noCache, &lifetime, &noExpiry);
    if (deck) MimeHeaderFree(deck);
    {
        ActionLock a(action);
        a->document.docFlags = uint8_t((a->document.docFlags & ~1) | (mustRevalidate ? 1 : 0));
    }
    if (noStore) return 0;
    const char* final = text(finalUrl ? finalUrl : url);
    int32_t queryLength = 0;
    const char* query = final ? UrlGetQuery(final, &queryLength) : nullptr;
    if (p.requestType == kRequestGet && query && queryLength > 0 && noExpiry) return 0;
    const CacheFreshness f = CacheFreshnessOf(headers, mustRevalidate, noCache, lifetime);
    CacheHandle e = NewCacheHandle(url, status & 0xFFFF, RequestPostKey(&p), body,
                                   finalUrl == url ? nullptr : finalUrl, CachePriorityFor(url, proxy),
                                   f.lifetime, type, charset, f.etag[0] ? f.etag : nullptr,
                                   f.lastModified, f.revalidate, options, certificates, fileName);
    return e ? 1 : 0;
}

CacheFreshness CacheFreshnessOf(NqMID* headers, int32_t mustRevalidate, int32_t noCache,
                                int32_t lifetime) {
    CacheFreshness f{};
    MimeValidators(headers, &f.lastModified, f.etag);
    f.revalidate = mustRevalidate != 0 || noCache != 0;
    f.lifetime = noCache || lifetime < 0 ? 0 : uint32_t(lifetime);
    return f;
}

void CacheRenewEntry(NqMID* action) {
    NqMID* url;
    {
        ActionLock a(action);
        url = word_ptr<NqMID>(a->request.urlMID);
    }
    if (CacheHandle e = FindCacheHandle(url, 0)) CacheRestamp(e, int32_t(GetCacheLifetime(e)));
}

namespace {

// An HTTP date of the cache clock's seconds (RFC 1123, always GMT).
void http_date(uint32_t seconds, char* out, size_t size) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    nq_tm tm;
    out[0] = 0;
    if (!nq_timeutil_gmtime(seconds, &tm)) return;
    snprintf(out, size, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday % 7],
             int(tm.tm_mday) & 31, kMonths[tm.tm_mon % 12], (tm.tm_year + 1900) % 10000,
             int(tm.tm_hour) % 24, int(tm.tm_min) % 60, int(tm.tm_sec) % 62);
}

} // namespace

void CacheCopyRelease(RequestWork* w) {
    if (!w) return;
    NqMidUnref(word_ptr<NqMID>(w->cachedUri));
    MimeHeaderFree(word_ptr<NqMID>(w->cachedHeader));
    NqMidUnref(word_ptr<NqMID>(w->cachedEntity));
    if (w->cachedCertificates) CertStoreFree(word_ptr<void>(w->cachedCertificates));
    w->cachedUri = w->cachedHeader = w->cachedEntity = w->cachedCertificates = 0;
    w->cachedRevalidate = 0;
    w->fromCachedCopy = 0;
}

bool CacheServesCopy(NqMID* action) {
    ActionLock a(action);
    return a.work() && a.work()->fromCachedCopy;
}

void CacheDropConditional(NqMID* action) {
    ActionLock a(action);
    RequestWork* w = a.work();
    if (!w || !w->cachedEntity) return;
    CacheCopyRelease(w);
    // The copy's validators were the only conditional headers (a caller's own keep it from
    // being made).
    NqMID* sent = word_ptr<NqMID>(a->request.headerMID);
    MimeHeaderRemove(sent, kHeaderIfNoneMatch);
    MimeHeaderRemove(sent, kHeaderIfModifiedSince);
}

void CachePrepareConditional(NqMID* action) {
    CacheDropConditional(action);
    RequestParams p;
    {
        ActionLock a(action);
        if (!a.work()) return;
        p = a->request;
    }
    NqMID* sent = word_ptr<NqMID>(p.headerMID);
    if (p.requestType != kRequestGet || (p.cacheFlags & kCacheBypass) || !sent ||
        MimeHeaderSetP(sent, kHeaderIfNoneMatch) || MimeHeaderSetP(sent, kHeaderIfModifiedSince))
        return;
    // Any entry of the URL, fresh or not (a saved page's is never asked about).
    uint32_t lastModified = 0;
    CacheHandle e =
        CacheFindForRevalidation(word_ptr<NqMID>(p.urlMID), 0, false, false, true, &lastModified);
    if (!e) return;
    char etag[48] = {};
    if (!GetCacheEtag(e, etag, int32_t(sizeof etag))) etag[0] = 0;
    if (!etag[0] && !lastModified) return;
    NqMID *finalUrl = nullptr, *headers = nullptr, *body = nullptr, *certificates = nullptr;
    int32_t revalidate = 0;
    if (!CacheEntryToResponse(e, &finalUrl, &headers, &body, &certificates, &revalidate)) return;
    if (etag[0]) MimeHeaderSetString(sent, kHeaderIfNoneMatch, etag);
    if (lastModified) {
        char date[48];
        http_date(lastModified, date, sizeof date);
        if (date[0]) MimeHeaderSetString(sent, kHeaderIfModifiedSince, date);
    }
    ActionLock a(action);
    RequestWork* w = a.work();
    w->cachedUri = ptr_word(finalUrl);
    w->cachedHeader = ptr_word(headers);
    w->cachedEntity = ptr_word(body);
    w->cachedCertificates = ptr_word(certificates);
    w->cachedRevalidate = revalidate ? 1 : 0;
}

uint8_t CachePriorityFor(NqMID* url, NqNetProxyInstance* proxy) {
    if (!NQ_CHECK_MSG(url != nullptr, "uriMID != kNoMID")) return kCachePriorityOther;
    NqMID* home = proxy ? ProxyGetHomePage(proxy) : nullptr;
    const char* h = text(home);
    const char* u = text(url);
    uint8_t priority = kCachePriorityOther;
    if (h && u && *h) {
        size_t hn = strlen(h), un = strlen(u);
        if (un >= hn && memcmp(u, h, hn) == 0)
            priority = un == hn ? kCachePriorityHome : kCachePriorityUnderHome;
    }
    NqMidUnref(home);
    return priority;
}

void CacheOpExecute(NqMID* uri, NqMID* base, bool service) {
    NqMID* url = nullptr;
    const char* u = text(uri);
    if (u && UrlIsRelative(u)) {
        if (base && text(base)) url = UrlResolveMID(base, uri);
    } else if (u) {
        url = NqMidFromCString(u, 0);
    }
    if (url) {
        UrlNormalizeMID(url); // in place
        UrlAddRootPath(url);
        char* t = static_cast<char*>(NqMidLock(url));
        if (t && memchr(t, 0, size_t(NqMidGetSize(url))) && !UrlIsRelative(t)) {
            if (service) {
                int32_t n = 0;
                const char* query = UrlGetQuery(t, &n);
                if (query && query > t && query[-1] == '?') t[query - 1 - t] = 0;
                CacheInvalidatePrefix(t);
            } else {
                CacheInvalidateObject(t);
            }
        }
        NqMidUnlock(url);
    }
    NqMidUnref(url);
    NqMidUnref(uri);
    NqMidUnref(base);
}

namespace {

const WBXMLCodepageEntry kCacheOpTags[] = {
    {"cache-operation", 5}, {"invalidate-object", 6}, {"invalidate-service", 7}};
// Attribute starts (a name, or a name and the start of its value) and value texts.
const WBXMLCodepageEntry kCacheOpAttributes[] = {
    {"uri", 5},          {"uri=http://", 6}, {"uri=http://www.", 7}, {"uri=https://", 8},
    {"uri=https://www.", 9}, {".com/", 0x85}, {".edu/", 0x86},       {".net/", 0x87},
    {".org/", 0x88}};

} // namespace

void CacheOpApply(const uint8_t* document, int32_t length, NqMID* base) {
    WBXMLDoc doc;
    if (!document || length <= 0 || !WBXMLDocInit(document, length, &doc, 1, 1, 0)) return;
    WBXMLAddTagCodepage(&doc, 0, 3, kCacheOpTags);
    WBXMLAddAttrCodepage(&doc, 0, uint8_t(sizeof kCacheOpAttributes / sizeof kCacheOpAttributes[0]),
                         kCacheOpAttributes);
    WBXMLDesc root = WBXMLGetRoot(&doc);
    if (WBXMLDescKind(root) != kWBXMLElement) return;
    NQ_CHECK_MSG(WBXMLDescTag(root) == 5,
                 "!WBXMLCompareTagToken(&doc, desc, CACHEOPERATIONTAG_CACHE_OPERATION)");
    if (!WBXMLDescHasContent(root)) return;
    for (WBXMLDesc d = WBXMLFirstChild(&doc, root); d && WBXMLDescIsNode(d);
         d = WBXMLNextSibling(&doc, d)) {
        if (WBXMLDescKind(d) != kWBXMLElement) continue;
        uint8_t tag = WBXMLDescTag(d);
        if (tag != 6 && tag != 7) continue;
        NqMID* uri = WBXMLGetAttributeValueMID(&doc, d, "uri");
        if (!uri) continue;
        if (base) NqMidRef(base);
        CacheOpExecute(uri, base, tag == 7);
    }
}
