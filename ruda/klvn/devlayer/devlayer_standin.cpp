// Stand-ins for the device layer's neighbour in programs without the Java side (the suite's
// kernel and host tests): the browser repaint only counts its calls, and the configuration's
// start tells nobody. Weak: wherever the entry's natives are linked, theirs win.
#include "ruda/klvn/devlayer/devlayer_standin.h"

#include "ruda/klvn/devlayer/devlayer.h"

DevStandinCounts dev_standin_counts;

extern "C" {

__attribute__((weak)) void DevJavaRepaintBrowser() {
    dev_standin_counts.repaints = dev_standin_counts.repaints + 1;
}
}

__attribute__((weak)) void DevConfigAvailable() {}
