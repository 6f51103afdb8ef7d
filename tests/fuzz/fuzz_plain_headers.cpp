// Fuzz targets with the HTTP proxy members but without the engine's settings: the request
// headers name a plain user agent and no profile, languages or extra headers.
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

const char* DevGetOSName() {
    return "fuzz";
}

const char* const* DevGetAcceptLanguages() {
    static const char* const kNone[] = {nullptr};
    return kNone;
}

int32_t DevGetExtraHeaders(char*, int32_t) {
    return 0;
}

NqMID* NetGetUserAgentName(int32_t) {
    return NqMidFromCString("fuzz", 4);
}

NqMID* NetGetUaProfUrl() {
    return nullptr;
}

NqMID* NetConfigGetAttr(int32_t) {
    return nullptr;
}
