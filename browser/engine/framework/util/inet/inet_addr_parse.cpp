// Dotted-decimal IPv4 addresses.
#include "browser/engine/framework/util/inet/inet_util.h"

int32_t InetAddrParse(const char* text, uint32_t* address) {
    if (!text) return 0;
    uint32_t value = 0;
    for (int part = 0; part < 4; part++) {
        if (part && *text++ != '.') return 0;
        uint32_t number = 0;
        int digits = 0;
        while (*text >= '0' && *text <= '9') {
            if (++digits > 3) return 0;
            number = number * 10 + uint32_t(*text++ - '0');
        }
        if (!digits || number > 255) return 0;
        value = value << 8 | number;
    }
    if (*text) return 0;
    if (address) *address = value;
    return 1;
}
