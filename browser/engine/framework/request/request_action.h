// Request actions: the record every fetch fills and hands to RequestStart, its parameter and
// result sub-records, the life of an action block (httpActionMID) and the request manager's
// entry points. Handles, objects and functions are 32-bit words in the records (they all lie
// below 4 GB). Everything runs on the framework's event loop; the manager's queues are guarded
// by ReqManLock.
#pragma once

#include <cstdint>

struct NqMID;
struct NqNetProxyInstance;

// Request parameters. RequestParamsAddRef and RequestParamsRelease add and drop one reference
// on the URL, header list, referrer, body and multipart.
struct RequestParams {
    uint32_t urlMID;
    uint32_t headerMID;
    uint32_t refererMID;
    uint32_t bodySource; // function (action, buffer, offset, length) -> bytes
    uint32_t bodyMID;
    uint8_t requestType; // 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 DELETE, 5 push registration
    uint8_t acceptKind;
    uint16_t unused;
    uint32_t multipart;
    uint8_t cacheFlags;
    uint8_t unused2[3];
    uint32_t yieldHook; // function (action)
};
static_assert(sizeof(RequestParams) == 36);
constexpr int32_t kRequestParamsHeadWords = 8; // urlMID to cacheFlags
constexpr uint8_t kRequestGet = 0, kRequestPost = 1, kRequestHead = 2, kRequestPut = 3,
                  kRequestPushReg = 5;

// A loaded document. RequestResultAddRef and RequestResultRelease add and drop one reference
// on the entity, response URL, file name, content type and certificate chain (a chain of the
// certificate store: each copy holds its own reference, and the last release frees it).
struct RequestResult {
    uint32_t entityMID;
    uint16_t charset;
    uint16_t cipher; // the cipher suite's registry code of the TLS connection it came over (0: none)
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

// The record of an action block.
struct RequestAction {
    uint32_t proxy; // NqNetProxyInstance, one reference
    uint32_t reqInterceptor;
    uint32_t reqInterceptorFree; // function (interceptor)
    uint32_t destroyEvent;
    RequestParams request;
    uint8_t groupId;
    uint8_t bearerId;
    uint8_t controlFlags;
    uint8_t controlOptions;
    RequestResult document; // document.type: the content type of the response
    int32_t status;         // 0 until known
    uint32_t statusHook;    // function (action, status)
    uint32_t block;         // RequestBlockTable
    uint32_t stream;        // RequestStreamTable, or 0
    uint32_t feedback;      // RequestFeedbackTable
    uint32_t navContextMID;
    uint32_t requesterMID;
    uint32_t requesterFree; // function (requester)
    uint32_t workMID;
    uint32_t workFree; // function (work)
    uint8_t failoverMark; // a group's member first tried for the action, + 1 (0: none)
    uint8_t resends;      // times sent again after a kept-alive connection broke
    uint8_t unused[2];
};
static_assert(sizeof(RequestAction) == 132);

// control.flags and control.options.
constexpr uint8_t kReqBearerP = 0x01, kReqForeground = 0x02, kReqNavRequest = 0x20,
                  kReqUserAsked = 0x40, kReqFailWhenDown = 0x80;
constexpr uint8_t kReqDirectP = 0x01, kReqRunWhileDisabled = 0x40;

// The consumer tables.
struct RequestBlockTable {
    void (*success)(NqMID* action, int32_t status, NqMID* headers);
    void (*failure)(NqMID* action, int32_t code, NqMID* headers);
};
struct RequestStreamTable {
    int32_t (*headers)(NqMID* action, int32_t status, NqMID* headers);
    int32_t (*data)(NqMID* action, NqMID* data);
    void (*end)(NqMID* action, int32_t status);
    uint32_t blockSize;
};
struct RequestFeedbackTable {
    void (*starting)(NqMID* action);
    void (*unused1)(NqMID* action);
    void (*sent)(NqMID* action);
    void (*redirected)(NqMID* action, NqMID* url);
    void (*delivering)(NqMID* action);
    int32_t (*progress)(NqMID* action, int32_t received, int32_t length, NqMID* work);
    void (*upload)(NqMID* action, int32_t sent, int32_t total);
    void (*unused7)(NqMID* action);
    void (*finished)(NqMID* action, int32_t success, int32_t code);
    void (*blocked)(NqMID* action);
};
extern const RequestFeedbackTable gRequestEmptyFeedback;
extern const RequestStreamTable swallowStream;

// The work record (workMID) of a prepared action.
struct RequestWork {
    uint8_t detourBudget;
    uint8_t decodeFlags;
    uint8_t workFlags;
    uint8_t waitCount;
    int32_t status;
    uint32_t header;
    int32_t bytesStreamed;
    int32_t bytesReceived;
    int32_t contentLength;
    int32_t dialogHandle; // the engine dialog that asks about this action, 0 none
    // The consumers a detour replaced (block, stream, feedback, status hook); detour 0: none.
    uint32_t blockedBlock, blockedStream, blockedFeedback, blockedStatusHook;
    uint8_t detour;
    uint8_t requestConditional; // the caller's own If-Modified-Since or If-None-Match
    uint8_t cachedRevalidate;   // the kept copy's revalidate flag
    uint8_t fromCachedCopy;     // a 304 answered: the kept copy is the response
    uint32_t decoder; // MimeInflater of a body with a content coding, decodeFlags bit 4
    // A stream's copy of the body (announced at most kStreamCopyMax bytes), the document's
    // entity at the end; dropped (docFlags kDocCopyDropped) when it grows past that.
    uint32_t streamCopy;
    // What the response left of a WSP reply's groups while it asked for more (request_wsp.h).
    uint32_t pendingSegment;
    // Called with the action when its detour ends (function (action)), 0 none.
    uint32_t detourEnd;
    // An older cache entry's copy kept while the conditional request made from it runs
    // (cache_request.h): its final URL (0 none), header list and body, one reference each,
    // and its certificate chain (0 none; a holder reference of the certificate store).
    uint32_t cachedUri, cachedHeader, cachedEntity, cachedCertificates;
};
constexpr int32_t kStreamCopyMax = 65536;
// detour: 0 none, 1 the detour's response is read and dropped, 2 its body is kept for the
// detour's own block consumer.
constexpr uint8_t kDetourDrops = 1, kDetourKeepsBody = 2;
constexpr uint8_t kDocCopyDropped = 0x04; // document.docFlags
// detourBudget: bit 0 proxy authentication, bit 1 server authentication, bit 2 session expiry,
// bits 3-5 the redirects left.
constexpr uint8_t kBudgetProxyAuth = 0x01, kBudgetAuth = 0x02, kBudgetSession = 0x04,
                  kBudgetRedirects = 0x38, kBudgetFull = 0x3F;
// control.options: bit 3 park on an error status, bit 4 redirects left to the consumer, bit 5
// no credential bookkeeping.
constexpr uint8_t kReqParkOnError = 0x08, kReqNoRedirects = 0x10, kReqNoAuthMarks = 0x20;
constexpr uint8_t kWorkActivating = 0x02, kWorkWaiting = 0x04, kWorkYielded = 0x08,
                  kWorkSent = 0x10;
// The stream consumer holds the transport's reading (request_flow.h); 0x20 is the response's.
constexpr uint8_t kWorkReadingHeld = 0x40;
constexpr uint8_t kWorkDataSeen = 0x01; // the response's first piece came

// Status codes of the manager itself.
constexpr int32_t kReqNoConfig = 2, kReqReconfiguring = 3, kReqProxyUnavailable = 5,
                  kReqProxyNotUsable = 8, kReqCancelled = 25;

void RequestParamsAddRef(RequestParams* params);
void RequestParamsRelease(RequestParams* params);
void RequestResultAddRef(RequestResult* result);
void RequestResultRelease(RequestResult* result);

// Null while the manager is not available. The action takes references of its own on the
// record's proxy: the caller's reference on it stays the caller's to give back.
NqMID* RequestStart(const RequestAction* record);
NqMID* RequestActionNew();
int32_t RequestSubmit(NqMID* action);
void RequestPrepare(NqMID* action);
void RequestRetain(NqMID* action);
void RequestRelease(NqMID* action);
void RequestDestroy(NqMID* action);
bool RequestIsReleased(NqMID* action);
void RequestCancelEx(NqMID* action, int32_t how, int32_t code);
void RequestCancel(NqMID* action, int32_t how);
NqNetProxyInstance* RequestGetProxy(NqMID* action);
int32_t RequestGetStatus(NqMID* action);
NqMID* RequestGetNavContext(NqMID* action);
NqMID* RequestSetNavContext(NqMID* action, NqMID* context); // the previous one
void RequestNotifySent(NqMID* action);
void RequestNotifyUpload(NqMID* action, int32_t sent, int32_t total);
// The action's URL as a new handle, or null.
NqMID* RequestGetUrl(NqMID* action);

// The default headers and the User-Agent value (new handles); the default headers encoded as
// a WSP header block for the session's connect (null when they encode to nothing).
NqMID* RequestUserAgent(NqMID* headers);
NqMID* RequestDefaultHeaders();
NqMID* RequestDefaultHeadersWsp();
// A title-bar capability (x-vd-devcap-titlebar) in the list agrees with browser:disable.title:
// "0" while titles are off, "1" in place of a "0" while they are on; other values stay.
void RequestAgreeTitlebar(NqMID* list);

// Request groups 1..255, one in use at a time.
uint8_t RequestGroupNew();
void RequestGroupRelease(uint8_t group);
void RequestGroupCancel(uint8_t group, int32_t how);

// The manager (its queues and events).
void ReqManStart();
void ReqManStop();
bool ReqManGetAvailable();
void ReqManKick();
int32_t ReqManHandleEvent(int32_t code, void* pointer);
void ReqManProxiesDisabled();
void ReqManProxiesEnabled(bool configured);
void ReqManClearProxyChallenges();

NqMID* RequestQueueGet();
NqMID* RequestQueuePeek();
NqMID* RequestRunningFirst();
bool RequestIsRunning(NqMID* action);
int32_t RequestCountPushRegistrations();
void RequestRunningRemove(NqMID* action);
void RequestFinished(NqMID* action, NqNetProxyInstance* proxy);
void RequestPark(NqMID* action);
void RequestPlace(NqMID* action, bool front, bool force);
void RequestRequeue(NqMID* action, bool force);
void RequestRunningToReady(NqMID* action);
void RequestWaitProxy(NqMID* action);
bool RequestCancelInQueues(NqMID* action, int32_t how, int32_t code);
// The number of actions in each queue: new, fg ready, bg ready, blocked, running.
enum RequestQueueId : int32_t { kNewQ, kFgReadyQ, kBgReadyQ, kBlockedQ, kRunningQ };
int32_t RequestQueueCount(RequestQueueId queue);
bool RequestQueueHas(RequestQueueId queue, NqMID* action);
