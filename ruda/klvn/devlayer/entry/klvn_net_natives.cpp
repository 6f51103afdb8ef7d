// The natives of com.veltra.svc.klvn.ConnectionManager (stack convention): the device's bearers.
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/dev_net.h"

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
