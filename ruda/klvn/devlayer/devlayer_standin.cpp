// Stand-ins for the device layer's neighbours until they exist: the legacy event post of the
// event queues, the Java side's browser repaint, and the event loop's reset request. Each only
// counts its calls (for tests).
#include "ruda/klvn/devlayer/devlayer_standin.h"

#include "ruda/klvn/devlayer/devlayer.h"

DevStandinCounts dev_standin_counts;

extern "C" {

void DevPostLegacyEvent(int32_t type, int32_t value) {
    dev_standin_counts.legacy_events = dev_standin_counts.legacy_events + 1;
    dev_standin_counts.last_event_type = type;
    dev_standin_counts.last_event_value = value;
}

void DevJavaRepaintBrowser() {
    dev_standin_counts.repaints = dev_standin_counts.repaints + 1;
}

void NqEventLoop_ClearResetRequest() {
    dev_standin_counts.reset_clears = dev_standin_counts.reset_clears + 1;
}
}
