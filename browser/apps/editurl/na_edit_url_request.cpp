// The requests to the URL entry service and their parameters.
#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_metadata.h"

namespace {
const char kUrl[] = "url";
const char kTitle[] = "title";
const char kMaxUrlBytesParam[] = "maxUrlBytes";
} // namespace

void NaEditUrlApp::Request(NqEvent* response, const char* url, const char* title,
                           int32_t maxBytes) {
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0,
                                       response ? response->getSinkID() : 0);
    SetUrl(request, url);
    SetTitle(request, title);
    SetMaxUrlBytes(request, maxBytes);
    NqService::Send("editurl", request);
}

const char* NaEditUrlApp::GetUrl(NqEvent* event) {
    if (!event) return nullptr;
    if (const char* url = event->findString(kUrl)) return url;
    NqServiceEvent* service = NqServiceEvent::FromEvent(event);
    const NqMetaData* query = service ? service->getURLQueryParams() : nullptr;
    return query ? query->findString(kUrl, nullptr) : nullptr;
}

const char* NaEditUrlApp::GetTitle(NqEvent* event) {
    return event ? event->findString(kTitle) : nullptr;
}

int32_t NaEditUrlApp::GetMaxUrlBytes(NqEvent* event) {
    int32_t n = kDefaultMaxUrlBytes;
    if (event && event->findInt(kMaxUrlBytesParam, &n)) return n;
    return kDefaultMaxUrlBytes;
}

void NaEditUrlApp::SetUrl(NqEvent* event, const char* url) {
    if (event && url) event->addString(kUrl, url);
}

void NaEditUrlApp::SetTitle(NqEvent* event, const char* title) {
    if (event && title) event->addString(kTitle, title);
}

void NaEditUrlApp::SetMaxUrlBytes(NqEvent* event, int32_t bytes) {
    if (event && bytes != 0) event->addInt(kMaxUrlBytesParam, bytes);
}

int32_t NaEditUrlApp::RequestLimit(NqEvent* request) {
    int32_t n = GetMaxUrlBytes(request);
    if (n <= 0) return kDefaultMaxUrlBytes; // no room at all: the default, not nothing
    return n > kMaxUrlBytes ? kMaxUrlBytes : n;
}
