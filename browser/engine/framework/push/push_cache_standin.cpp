// Stand-in of the request-side cache operations until they land: each call is written to the
// stand-ins' log with its URI, and the blocks it takes over are released.
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/push/push_cache_calls.h"
#include "browser/framework/memory/nq_mid.h"

namespace {
const char* text_of(NqMID* m) {
    return m && NqMidGetSize(m) > 0 ? static_cast<const char*>(NqMidGetPtr(m)) : "-";
}
} // namespace

uint8_t CachePriorityFor(NqMID*, NqNetProxyInstance*) {
    return 0xF4;
}

void CacheOpApply(const uint8_t*, int32_t length, NqMID*) {
    EngineStandinLog("CacheOpApply %d", length);
}

void CacheOpExecute(NqMID* uri, NqMID* base, bool service) {
    EngineStandinLog("CacheOpExecute %s %s %s", service ? "service" : "object", text_of(uri),
                     text_of(base));
    if (uri) NqMidUnref(uri);
    if (base) NqMidUnref(base);
}
