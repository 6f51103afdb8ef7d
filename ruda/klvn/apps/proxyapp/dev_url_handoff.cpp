// URLs between the suite and the handset's Java side, and the start of the cycle proxy.
#include <cstring>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"
#include "ruda/klvn/apps/proxyapp/dev_proxy_apps.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

constexpr const char kBrowserApp[] = "app:browser";

bool is_request(uint16_t kind) {
    return kind == NqServiceEvent::kRequest || kind == NqServiceEvent::kRequestPreview;
}

// The scheme handlers register once the services run.
class SchemeHandlers : public NqInitObject {
  public:
    SchemeHandlers() : NqInitObject(kContent) {}
    void Init() override { DevRegisterSchemeHandlers(); }
};
SchemeHandlers g_scheme_handlers;

} // namespace

void DevOpenURL(const char* url) {
    // The Java side may ask before the suite runs: without its heap there is nothing to open.
    if (!url || !NqMemoryManager_Running()) return;
    if (std::strcmp(url, kBrowserApp) == 0) {
        NqService::SendURL(url, new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0));
        return;
    }
    NqBrowserInvocationService::OpenURL(url, 0, nullptr);
}

bool DevLaunchCycleProxy() {
    if (!NqMemoryManager_Running()) return false;
    NqServiceEvent* e = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
    if (NqService::DispatchURL("Veltra_Cycle_Proxy_App:", e)) return true;
    delete e;
    return false;
}

bool DevHandleRtspScheme(uint16_t kind, const char* url, NqEvent*, int32_t* result, NqEvent*) {
    if (result) *result = 0;
    if (!is_request(kind)) return false;
    const char* text = url ? url : "";
    size_t n = std::strlen(text);
    if (n > 0x7FFF0000u) return false;
    char* full = static_cast<char*>(NqMalloc(int32_t(n + 6)));
    if (!full) return false;
    std::memcpy(full, "rtsp:", 5);
    std::memcpy(full + 5, text, n + 1);
    if (DevHandOffRtspURL) DevHandOffRtspURL(full);
    NqFree(full);
    if (result) *result = 1;
    return false;
}

bool DevHandleMailtoScheme(uint16_t kind, const char*, NqEvent*, int32_t* result, NqEvent*) {
    if (result) *result = is_request(kind) ? 1 : 0;
    return false;
}

void DevRegisterSchemeHandlers() {
    NqService::RegisterProc("rtsp", DevHandleRtspScheme);
    NqService::RegisterProc("mailto", DevHandleMailtoScheme);
}
