// The request road's fuzzers choose among HTTP members only: a WSP physical proxy gives no
// member here (the WSP proxy and its agents have their own fuzz target, fuzz_nags).
#include "browser/engine/framework/net/nq_proxy_members.h"

NqNetProxyInstance* WspProxyCreate(int32_t, int32_t, int32_t, int32_t, const ProxyServices*) {
    return nullptr;
}
