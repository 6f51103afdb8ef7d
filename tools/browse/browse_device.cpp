// The device identity the request headers read, on the host (the handset's Java side answers
// them on the device): an operating-system name and no client id.
#include "ruda/klvn/devlayer/entry/dev_java.h"

const char* DevGetOSName() {
    return "Host";
}

int32_t DevGetClientId(uint8_t*, int32_t, int32_t* length) {
    *length = 0;
    return 0;
}
