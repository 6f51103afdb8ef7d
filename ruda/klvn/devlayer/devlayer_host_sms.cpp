// The host's SMS sender: it hands each PDU to the function a test installed (none: dropped);
// the test reports each send done itself.
#include "ruda/klvn/devlayer/dev_net.h"

#include <cstdio>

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

namespace {
DevHostSMSRequestFn g_request;
}

void DevHostSetSMSRequest(DevHostSMSRequestFn fn) {
    g_request = fn;
}

void DevSMSRequest(uint32_t id, uint16_t kind) {
    if (g_request) g_request(DevHostSMSRequest{id, kind, 0, 0, 0, 0, 0, {}});
}

void DevSMSRequestAddress(uint32_t value, uint8_t option1, uint8_t option2, int32_t type,
                          int32_t plan, const char* digits) {
    if (!g_request) return;
    DevHostSMSRequest r{0, 1, value, option1, option2, type, plan, {}};
    if (digits) snprintf(r.digits, sizeof r.digits, "%s", digits);
    g_request(r);
}
