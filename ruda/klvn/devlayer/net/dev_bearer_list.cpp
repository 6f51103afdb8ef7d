// The device's bearers, in the order the suite numbers them. Alone in its file: a test
// program may define DevGetBearerList itself to stand for a device with other bearers.
#include "ruda/klvn/devlayer/dev_net.h"

namespace {

const DevBearerRecord kBearers[kDevBearers] = {
    {"GSM-GPRS", 1, 0x0B},
    {"GSM-CSD", 2, 0x0A},
    {"GSM-SMS", 4, 0x03},
};

} // namespace

const DevBearerRecord* DevGetBearerList(int32_t* count) {
    if (count) *count = kDevBearers;
    return kBearers;
}
