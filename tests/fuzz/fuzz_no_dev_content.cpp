// The agents' fuzzer runs without the device's content services: no content type is
// registered, so the connect headers carry none of them.
#include "browser/framework/apps/NqService.h"

int32_t NqService::GetDevContentCount() {
    return 0;
}

const char* NqService::GetDevContentName(int32_t) {
    return nullptr;
}

// Nor without the handset configuration: no user agent of its own, the settings' defaults.
#include "browser/framework/net/nq_net_config.h"

NqMID* NqNetConfigGet(int32_t) {
    return nullptr;
}

bool NqNetConfigUserAgentEmpty() {
    return true;
}

void NqNetConfigRelease() {}
