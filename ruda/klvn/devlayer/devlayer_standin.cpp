// Stand-in for the device layer's neighbour until it exists: the Java side's browser repaint.
// It only counts its calls (for tests).
#include "ruda/klvn/devlayer/devlayer_standin.h"

#include "ruda/klvn/devlayer/devlayer.h"

DevStandinCounts dev_standin_counts;

extern "C" {

void DevJavaRepaintBrowser() {
    dev_standin_counts.repaints = dev_standin_counts.repaints + 1;
}
}
