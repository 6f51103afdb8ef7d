// The bearers' answers on the host: no access points in conflict (the interface states are
// devlayer_host_wdp.cpp's). A test may define it itself.
#include "ruda/klvn/devlayer/entry/dev_java.h"

bool DevGetNapConflicts(int32_t, int32_t, int32_t, int32_t) {
    return false;
}
