// Stand-ins for the device layer's neighbour in programs without the Java side (the suite's
// kernel and host tests): the browser repaint and the provisioning launch only count their
// calls, the security icon keeps its last state, and the configuration's start tells nobody.
// Weak: wherever the entry's natives are linked, theirs win.
#include "ruda/klvn/devlayer/devlayer_standin.h"

#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

DevStandinCounts dev_standin_counts;

extern "C" {

__attribute__((weak)) void DevJavaRepaintBrowser() {
    dev_standin_counts.repaints = dev_standin_counts.repaints + 1;
}
}

__attribute__((weak)) void DevConfigAvailable() {}
__attribute__((weak)) void DevShowSecurityIcon(int16_t state) {
    dev_standin_counts.securityIcon = uint32_t(state);
    dev_standin_counts.securityCalls = dev_standin_counts.securityCalls + 1;
}
__attribute__((weak)) void DevLaunchBrowserForProv() {
    dev_standin_counts.provLaunches = dev_standin_counts.provLaunches + 1;
}
__attribute__((weak)) void DevProvisioningDone() {
    dev_standin_counts.provDone = dev_standin_counts.provDone + 1;
}
