// The device identity the request headers read, for host builds (the handset's Java side
// answers it on the device): an operating-system name and no client id. Its own object, so a
// program that gives its own identity keeps it.
#include "ruda/klvn/devlayer/entry/dev_java.h"

const char* DevGetOSName() {
    return "Host";
}

int32_t DevGetClientId(uint8_t*, int32_t, int32_t* length) {
    if (length) *length = 0;
    return 0;
}
