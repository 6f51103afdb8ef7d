// The kit's interface identifiers.
#include "kits/mediakit/mio.h"

#include <cstring>

const MioUuid MIO_CAP_CONFIG_UUID = {
    0xa07419ac, 0x20c5, 0x4c2e, {0x85, 0x56, 0xc9, 0x2f, 0xc6, 0x74, 0xf3, 0xa7}};
const MioUuid MIO_CLOCK_EXTENSION_UUID = {
    0x5411dd90, 0xe335, 0x4b06, {0xbe, 0xe4, 0x7c, 0x81, 0x40, 0x6a, 0xf3, 0xaa}};

bool operator==(const MioUuid& a, const MioUuid& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           memcmp(a.data4, b.data4, 8) == 0;
}
