// The bearers' answers on the host: every bearer active unless a test sets another state, no
// access points in conflict. A test may define them itself.
#include "ruda/klvn/devlayer/devlayer_host_tcp.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {
int32_t g_interface_state = 3;
}

void DevHostSetInterfaceState(int32_t state) {
    g_interface_state = state;
}

int32_t DevGetInterfaceState(int32_t, int32_t) {
    return g_interface_state;
}

bool DevGetNapConflicts(int32_t, int32_t, int32_t, int32_t) {
    return false;
}

