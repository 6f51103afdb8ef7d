// The device's bearers, the socket openings it does not offer, the stack's error word and the
// SMS hooks, which answer at once.
#include "ruda/klvn/devlayer/dev_net.h"

namespace {

const DevBearerRecord kBearers[kDevBearers] = {
    {"GSM-GPRS", 1, 0x0B},
    {"GSM-CSD", 2, 0x0A},
    {"GSM-SMS", 4, 0x03},
};

int32_t g_errno;

} // namespace

const DevBearerRecord* DevGetBearerList(int32_t* count) {
    if (count) *count = kDevBearers;
    return kBearers;
}

bool DevBearerIsSms(int32_t bearerId) {
    return bearerId == 4 || bearerId == 8;
}

int32_t DevBearerDatagramParam(int32_t index) {
    if (index >= 0 && index < kDevBearers && DevBearerIsSms(kBearers[index].bearerId)) return 0;
    return 8502;
}

int32_t DevSocketTCPOpenPair(int32_t, int32_t, int32_t, int32_t) {
    return -1;
}
int32_t DevSocketTCPOpenNoBearer(int32_t, int32_t) {
    return -1;
}
int32_t DevSocketTCPOpenLike(int32_t, int32_t, int32_t) {
    return -1;
}

int32_t* DevErrnoLocation() {
    return &g_errno;
}

int32_t DevSMSOptimizeChar(int32_t, int32_t) {
    return 0;
}
uint32_t DevSMSFragmentValue() {
    return 0;
}
int32_t DevSMSListen(int32_t a, int32_t) {
    return a;
}
int32_t DevSMSListenFiltered(int32_t a, int32_t, int32_t, int32_t) {
    return a;
}
