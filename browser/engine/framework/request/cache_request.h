// Requests joined to the cache policy (browser/engine/framework/cache/cache_policy.h): look-ups
// by the request's cacheFlags, storing responses by the HTTP caching rules (a compiled deck's
// own meta tags take the place of the response's caching headers), the renewal after a 304,
// priorities by the distance from the proxy's home page, and cache-operation documents.
//
// cacheFlags: bit 0 bypass the cache, bit 1 an expired entry answers too, bit 2 do not store,
// bit 3 POST responses are cached (their key holds the CRC-32 of the body).
#pragma once

#include <cstdint>

#include "browser/engine/framework/cache/cache_policy.h"

struct NqMID;
struct NqNetProxyInstance;
struct RequestParams;

constexpr uint8_t kCacheBypass = 0x01, kCacheAllowExpired = 0x02, kCacheNoStore = 0x04,
                  kCachePosts = 0x08;

// An entry read back as a response: 1, or 0 (nothing given) when it has no body. The outputs
// are the caller's: the final URL (or none), a new header list (Content-Length; the content
// type, charset and file name once the content kinds have names), the body and certificates
// with one more reference each, and the revalidate flag.
int32_t CacheEntryToResponse(CacheHandle entry, NqMID** finalUrl, NqMID** headers, NqMID** body,
                             NqMID** certificates, int32_t* revalidate);
// The stored status of a usable entry for the parameters (outputs filled, the entry restamped
// with its remaining lifetime), else 0.
int32_t CacheLookupParams(const RequestParams* params, NqMID** finalUrl, NqMID** headers,
                          NqMID** body, NqMID** certificates, int32_t* revalidate);
// The same for an action: the result becomes its status; non-zero when an entry answered.
int32_t CacheLookupRequest(NqMID* action, NqMID** finalUrl, NqMID** headers, NqMID** body,
                           NqMID** certificates, int32_t* revalidate);
// Stores the action's response (its body, type, charset, final URL and work status) under its
// URL: 1 when an entry was made.
int32_t CachePutResponse(NqMID* action, NqMID* headers, NqMID* certificates);
// What an entry gets of a response's cache rules (MimeCacheControl's mustRevalidate, noCache and
// lifetime) and its headers' validators: the lifetime (0 with no-cache or none), whether it
// must be revalidated (must-revalidate or no-cache), Last-Modified and the ETag.
struct CacheFreshness {
    uint32_t lifetime;
    bool revalidate;
    uint32_t lastModified;
    char etag[32];
};
CacheFreshness CacheFreshnessOf(NqMID* headers, int32_t mustRevalidate, int32_t noCache,
                                int32_t lifetime);
// After a 304: the entry of the action's URL (key 0) lives its stored lifetime again.
void CacheRenewEntry(NqMID* action);
// The conditional request of a GET that neither bypasses the cache nor carries a conditional
// header of its caller's: the URL's entry (key 0, fresh or not) with an entity tag or a
// Last-Modified is kept as the work record's copy (any earlier copy dropped first), and
// If-None-Match (the tag as stored) and If-Modified-Since are added to the request. A 304 then
// serves the copy (response_ops.cpp).
void CachePrepareConditional(NqMID* action);
// The kept copy dropped and the conditional headers made from it removed from the request: a
// redirect to another URL, or an answer other than 304.
void CacheDropConditional(NqMID* action);
// Whether a 304 let the kept copy answer the response.
bool CacheServesCopy(NqMID* action);
struct RequestWork;
// The copy's references released and its fields cleared (the work record's free and resets).
void CacheCopyRelease(RequestWork* work);
// 0xF2 the proxy's home page itself, 0xF3 a URL that begins with it, 0xF4 any other (and every
// URL when the proxy has no home page).
uint8_t CachePriorityFor(NqMID* url, NqNetProxyInstance* proxy);
// A cache-operation document (WBXML): each INVALIDATE-OBJECT and INVALIDATE-SERVICE child
// runs CacheOpExecute with its URI against the base.
void CacheOpApply(const uint8_t* document, int32_t length, NqMID* base);
// Invalidates one object, or every entry under a service URI (cut at its query); a relative
// URI needs a base. Releases both blocks.
void CacheOpExecute(NqMID* uri, NqMID* base, bool service);
