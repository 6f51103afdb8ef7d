// MIME types the handset's Java side handles: their registration with the suite's services, the
// content the handler makes of such content, and its launch in the content proxy.
#include <cstdio>
#include <cstring>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/klvn/apps/proxyapp/dev_proxy_apps.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

constexpr uint32_t kMimeHandlerFlags = 2048;
constexpr const char kContentProxyService[] = "app:Veltra_Proxy_App";
constexpr const char kContentProxyURL[] = "Veltra_Proxy_App:";

// A MIME type or family, "type/subtype" or "type/", in token characters: nothing else may
// take a name in the registry, where service names and URL schemes live too.
bool is_token_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c && std::strchr("!#$%&'*+-.^_`|~", c));
}

bool is_mime_type(const char* type) {
    const char* p = type;
    while (is_token_char(*p))
        p++;
    if (p == type || *p != '/') return false;
    p++;
    while (is_token_char(*p))
        p++;
    return *p == '\0';
}

bool is_request(uint16_t kind) {
    return kind == NqServiceEvent::kRequest || kind == NqServiceEvent::kRequestPreview;
}

} // namespace

DevProxyContent::DevProxyContent(const char* mimeType, int32_t length, NqContent* source)
    : fLength(length), fSource(source) {
    if (fSource) fSource->AddRef();
    fMimeType[0] = '\0';
    size_t n = mimeType ? std::strlen(mimeType) : 0;
    if (n >= kMimeTypeSize) {
        NqAssertFailed("strlen(mimeType) < 256", "VelProxyApp", __LINE__);
        return;
    }
    if (n) std::memcpy(fMimeType, mimeType, n + 1);
}

DevProxyContent::~DevProxyContent() {
    if (fSource) fSource->Release();
}

const char* DevProxyContent::getLocation() {
    return fSource ? fSource->getLocation() : nullptr;
}

NqIStream* DevProxyContent::openSourceStream() {
    return fSource ? fSource->openSourceStream() : nullptr;
}

uint32_t DevProxyContent::getFlags() {
    return NqContent::getFlags() | kHandlesItself_Flag;
}

void DevProxyContent::handleSelf() {
    DevLaunchContentProxy(this);
}

void DevUnregisterMimeType(const char* type) {
    if (!type || !NqMemoryManager_Running() || !is_mime_type(type)) return;
    NqService::UnregisterContentHandler(type);
}

void DevRegisterMimeType(const char* type) {
    if (!type || !NqMemoryManager_Running()) return;
    DevUnregisterMimeType(type);
    if (is_mime_type(type) &&
        NqService::RegisterContentHandler(type, false, kMimeHandlerFlags, DevMimeContentHandler))
        return;
    char line[DevProxyContent::kMimeTypeSize + 64];
    std::snprintf(line, sizeof line,
                  "WARNING: mimeType %.*s could not be registered with Kelvane \n",
                  int(DevProxyContent::kMimeTypeSize), type);
    DevPrintText(line);
}

NqContent* DevMimeContentHandler(uint16_t kind, NqContent* source, NqEvent* request) {
    if (!is_request(kind)) return nullptr;
    NqContent* volatile made = nullptr;
    NQ_TRY(frame) {
        const char* type = source ? source->getMimeType() : nullptr;
        NqServiceEvent* s = request ? NqServiceEvent::FromEvent(request) : nullptr;
        made = new DevProxyContent(type, s ? s->getContentLength() : -1, source);
    }
    NQ_CATCH(frame) {
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}

bool DevLaunchContentProxy(NqContent* content) {
    if (!NqMemoryManager_Running()) return false;
    volatile bool answer = false;
    NQ_TRY(frame) {
        if (!content) {
            answer = NqService::RequestURL(kContentProxyURL);
        } else {
            NqServiceEvent* e = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
            e->SetContent(content);
            NqService::SendURL(kContentProxyService, e);
            answer = true;
        }
    }
    NQ_CATCH(frame) {
        answer = false;
    }
    NQ_END_TRY
    return answer;
}
