// Fuzz targets that carry the HTTP proxy members run without a network: every TCP open and name
// lookup fails at once, so a request a member starts ends with the sockets layer's failure.
#include "ruda/klvn/devlayer/entry/dev_java.h"

int16_t DevSocketTCPOpen(int32_t, int32_t, int32_t, int32_t, int32_t) {
    return -1;
}

void DevSocketClose(int16_t, int32_t) {}

int32_t DevSocketRead(int16_t, void*, int32_t) {
    return -1;
}

int32_t DevSocketWrite(int16_t, const void*, int32_t) {
    return -1;
}

uint8_t DevDnsGetAddressesByName(const char*, int32_t, int32_t*, uint32_t*, uint8_t*) {
    return 0;
}

void DevDnsCancelResolve(int32_t) {}
