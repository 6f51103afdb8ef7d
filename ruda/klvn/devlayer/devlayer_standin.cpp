// Stand-ins for the device layer's neighbours until they exist: the Java side's browser repaint
// and the event loop's reset request. Each only counts its calls (for tests).
#include "ruda/klvn/devlayer/devlayer_standin.h"

#include "ruda/klvn/devlayer/devlayer.h"

DevStandinCounts dev_standin_counts;

extern "C" {

void DevJavaRepaintBrowser() {
    dev_standin_counts.repaints = dev_standin_counts.repaints + 1;
}

void NqEventLoop_ClearResetRequest() {
    dev_standin_counts.reset_clears = dev_standin_counts.reset_clears + 1;
}
}
