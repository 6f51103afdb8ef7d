// The natives of com.veltra.svc.klvn.ConnectionManager (stack convention): the device's bearers
// and the answers of pending name queries.
#include "browser/engine/framework/net/nq_dns.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/dev_net.h"

namespace {
// More than a query keeps (the resolver finds at most 16 addresses for a name).
constexpr u32 kDnsMostAddresses = 32;
} // namespace

NATIVE_METHOD("com/veltra/svc/klvn/ConnectionManager", "getBearerCount", "()I",
              klvn_native_getBearerCount) {
    int32_t count = 0;
    DevGetBearerList(&count);
    return native_return(p, u32(count));
}

NATIVE_METHOD("com/veltra/svc/klvn/ConnectionManager", "getBearerName", "(I)Ljava/lang/String;",
              klvn_native_getBearerName) {
    int32_t count = 0;
    const DevBearerRecord* bearers = DevGetBearerList(&count);
    s32 index = s32(p[0]);
    if (index < 0 || index >= count) return native_returnObject(p, nullptr);
    return native_returnObject(p, vm_newStringFromUtf8(bearers[index].name));
}

// The answer of a pending name query, handed to the engine's name resolution: the count is cut
// to the array's length (a null array or a negative count: none, the query failed).
NATIVE_METHOD("com/veltra/svc/klvn/ConnectionManager", "dnsAnswer", "(I[II)V",
              klvn_native_dnsAnswer) {
    const ObjHandle* a = native_object(p[1]);
    s32 count = s32(p[2]);
    u32 n = !a || count < 0 ? 0 : u32(count);
    if (a && n > handle_array_length(a)) n = handle_array_length(a);
    if (n > kDnsMostAddresses) n = kDnsMostAddresses;
    uint32_t addresses[kDnsMostAddresses];
    for (u32 i = 0; i < n; i++)
        addresses[i] = native_fields(a)[i];
    DnsResult(p[0], addresses, n);
    return p;
}
