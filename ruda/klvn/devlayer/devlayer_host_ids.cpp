// The device's names on the host: the operating system's name that begins the User-Agent and
// an empty client id (the handset's come from the Java side). A test may define both itself.
#include <cstring>

#include "ruda/klvn/devlayer/entry/dev_java.h"

const char* DevGetOSName() {
    return "Handset/host";
}

int32_t DevGetClientId(uint8_t*, int32_t, int32_t* length) {
    if (length) *length = 0;
    return 0;
}
