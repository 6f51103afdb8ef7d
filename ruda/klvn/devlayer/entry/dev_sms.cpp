// SMS and datagram arrivals from the Java side, and the SMS hooks that send and take requests:
// the handset's SMS receiver hands messages to the suite's SMS layer; a waiting datagram is
// announced to the WAP stack's datagram adapter, which fetches it itself.
#include "browser/engine/framework/net/nq_sms.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/framework/core/nq_exceptions.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/dev_loop.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/devlayer.h"

int32_t DevSMSSend(int32_t, const void*, int32_t) {
    NqSMSSendComplete(0);
    return 0;
}

// The port defines no request kinds: a request is taken and nothing is done with it.
void DevSMSRequest(uint32_t, uint16_t) {}

void DevSMSRequestAddress(uint32_t, uint8_t, uint8_t, int32_t, int32_t, const char*) {}

// The message's bytes to the SMS layer inside a try frame (a suite exception ends there and
// counts as not taken), then the loop is woken. A null array is no message: 1, nothing handed on.
NATIVE_METHOD("com/veltra/svc/klvn/ConnectionManager", "smsArrived", "([BI)I",
              klvn_native_smsArrived) {
    const ObjHandle* message = native_object(p[0]);
    s32 value = s32(p[1]);
    if (!message) return native_return(p, 1);
    const uint8_t* data = object_data<u8>(message);
    s32 length = s32(handle_array_length(message));
    volatile s32 result = 1;
    NQ_TRY(frame) {
        result = NqSMSReceive(0, data, length, value);
    }
    NQ_CATCH(frame) {
        result = 1;
    }
    NQ_END_TRY
    if (gDevWakeSem) DevSemaphoreSignal(gDevWakeSem);
    return native_return(p, u32(result));
}

NATIVE_METHOD("com/veltra/svc/klvn/ConnectionManager", "datagramArrived", "(SSC)V",
              klvn_native_datagramArrived) {
    // (bearer, local port, unused): posted to the WAP sink, which fetches it on its thread.
    WdpAdapterDatagramWaiting(int16_t(p[0]), uint16_t(p[2]), uint16_t(p[1]));
    return p;
}
