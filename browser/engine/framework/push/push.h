// The browser's push application ("x-wap-application:wml.ua"): pushed content dispatched by its
// content type to service indications, service loadings (and their queue of background
// fetches), cache operations, multiparts, vendor alerts and signals, provisioning documents and
// trusted content. A handler takes over the header list, the content and the extra block (the
// sender's WDP address block, or none).
#pragma once

#include <cstdint>

struct NqMID;
using MimeHeaderList = NqMID; // browser/engine/framework/mime/mime_headers.h

// What each content type runs.
enum PushHandler : int32_t {
    kPushTrusted,
    kPushVendorAlert,
    kPushVendorCacheOp,
    kPushSignal,
    kPushCacheOp,
    kPushProvisioning,
    kPushMultipart,
    kPushSi,
    kPushSl,
    kPushCacheOpText,
    kPushSiText,
    kPushSlText,
};
constexpr int32_t kPushContentTypes = 19; // with the default entry 0
// The table entry of a content type (without parameters, compared without case): 1 to 18, or
// 0 for any other type. PushContentTypeName(0) is null.
int32_t PushContentTypeIndex(const char* type);
const char* PushContentTypeName(int32_t index);
PushHandler PushContentHandler(int32_t index);

void PushModuleStart();
void PushModuleStop();

// The application's processing routine: 0 when a handler consumed the push, 6 otherwise.
int32_t PushAppDispatchWml(MimeHeaderList* headers, NqMID* content, NqMID* source);
// 0 consumed, 1 not (a push without Content-Type is not).
int32_t PushContentDispatch(MimeHeaderList* headers, NqMID* content, NqMID* extra);
// A relative href resolved against the first of Content-Location, X-Wap-Content-URI and
// x-vd-proxy-request-uri (none of them: null); an absolute one copied. A new handle.
NqMID* PushHrefResolve(MimeHeaderList* headers, const char* href);

// Someone who wants to see each push as it is handled (the host tool): a line per push
// ("push TYPE") and the lines of what it decoded to, and the verdict. Null: nobody.
using PushObserver = void (*)(const char* line);
void PushSetObserver(PushObserver observer);
bool PushObserving();
void PushObserve(const char* format, ...);

// The time used for an indication's expiry (seconds since 1970, UTC); 0 means the clock is not
// set. Tests set their own.
using PushClock = uint32_t (*)();
void PushSetClock(PushClock clock);
