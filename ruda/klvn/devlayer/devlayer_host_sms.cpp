// The host's SMS sender: it hands each PDU to the function a test installed (none: dropped);
// the test reports each send done itself.
#include "ruda/klvn/devlayer/dev_net.h"

namespace {
DevHostSMSSendFn g_send;
}

void DevHostSetSMSSend(DevHostSMSSendFn fn) {
    g_send = fn;
}

int32_t DevSMSSend(int32_t kind, const void* data, int32_t length) {
    if (g_send) g_send(kind, data, length);
    return 0;
}
