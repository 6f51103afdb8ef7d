// What the engine's entry points and navigation contexts use of the request layer, the cache,
// cookies, authentication, proxies and remote management: the request records they keep, and
// the calls they make. Until the networking framework holds them, request_standin.cpp gives
// each its least form (records with their references, calls counted).
#pragma once

#include <cstdint>

#include "browser/engine/framework/request/action_set.h"

struct NqMID;

// Request parameters (32-bit words; handles as words). RequestParamsAddRef and
// RequestParamsRelease add and drop one reference on the URL, header list, referrer, body and
// multipart.
struct RequestParams {
    uint32_t urlMID;
    uint32_t headerMID;
    uint32_t refererMID;
    uint32_t bodySource; // function
    uint32_t bodyMID;
    uint8_t requestType; // 0 GET, 1 POST, ...
    uint8_t acceptKind;
    uint16_t unused;
    uint32_t multipart;
    uint8_t cacheFlags;
    uint8_t unused2[3];
    uint32_t yieldHook; // function
};
static_assert(sizeof(RequestParams) == 36);
constexpr int32_t kRequestParamsHeadWords = 8; // urlMID to cacheFlags
constexpr uint8_t kRequestPost = 1;

// A loaded document. RequestResultAddRef and RequestResultRelease add and drop one reference
// on the entity, response URL, file name and content type, and free the certificates.
struct RequestResult {
    uint32_t entityMID;
    uint16_t charset;
    uint16_t unused;
    uint32_t responseUriMID;
    uint32_t fileNameMID;
    uint32_t certificatesMID;
    uint32_t originalTypeMID;
    uint8_t type;
    uint8_t docFlags; // bit 0: revalidate (the history entry's stale mark)
    uint16_t unused2;
    uint32_t contentAttrs;
};
static_assert(sizeof(RequestResult) == 32);

// A request action: the record of its block (httpActionMID). Handles and functions as words.
struct RequestAction {
    uint32_t proxy;
    uint32_t reqInterceptor;
    uint32_t reqInterceptorFree;
    uint32_t destroyEvent;
    RequestParams request;
    uint8_t groupId;
    uint8_t bearerId;
    uint8_t controlFlags;
    uint8_t controlOptions;
    RequestResult document; // document.type: the content type of the response
    int32_t status;         // 0 until known
    uint32_t statusHook;
    uint32_t block;
    uint32_t stream; // the streamed-delivery table, or 0
    uint32_t feedback;
    uint32_t navContextMID;
    uint32_t requesterMID;
    uint32_t requesterFree;
    uint32_t workMID;
    uint32_t workFree;
    uint32_t unused;
};
static_assert(sizeof(RequestAction) == 132);

void RequestParamsAddRef(RequestParams* params);
void RequestParamsRelease(RequestParams* params);
void RequestResultAddRef(RequestResult* result);
void RequestResultRelease(RequestResult* result);

// Request groups and actions: a new group number (1-255), its release, and what the engine
// reads of an action: its final status (0 until known) and the navigation context bound to it.
uint8_t RequestGroupNew();
void RequestGroupRelease(uint8_t group);
int32_t RequestGetStatus(NqMID* action);
NqMID* RequestGetNavContext(NqMID* action);
void RequestSetNavContext(NqMID* action, NqMID* context);
// One more reference on an action, and one less (the last releases what the record holds).
void RequestRetain(NqMID* action);
void RequestRelease(NqMID* action);

// The cache, cookies, authentication entries, proxies, the Retry-After list and remote
// management.
using CacheRevalListener = void (*)(NqMID* body);
void CacheRegisterRevalListener(CacheRevalListener listener);
void CacheUnregisterRevalListener(CacheRevalListener listener);
void ClearCache();
void CachePurgeKind(int32_t kind);
void CookiesDeleteAll();
void CookieModeInit();
void AuthEntriesDeleteAll();
void AuthClearLastMark();
void ProxyRefreshAll();
void RetryAfterListClear();
void MmcAbort();

// The stand-in's own: a new action record (its status; the rest zero), a status set later,
// and the revalidation listener registered now. The calls go to the stand-ins' shared log
// (engine_core.h).
NqMID* request_standin_new_action(int32_t status);
void request_standin_set_status(NqMID* action, int32_t status);
CacheRevalListener request_standin_listener();
