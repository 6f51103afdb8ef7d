// The socket openings the device does not offer, the stack's error word and the SMS hooks,
// which answer at once; the bearers' datagram parameter (the bearer list is
// dev_bearer_list.cpp's).
#include "ruda/klvn/devlayer/dev_net.h"

namespace {

int32_t g_errno;

} // namespace

bool DevBearerIsSms(int32_t bearerId) {
    return bearerId == 4 || bearerId == 8;
}

int32_t DevBearerDatagramParam(int32_t index) {
    int32_t count = 0;
    const DevBearerRecord* bearers = DevGetBearerList(&count);
    if (index >= 0 && index < count && DevBearerIsSms(bearers[index].bearerId)) return 0;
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
