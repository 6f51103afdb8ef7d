// The view fuzz targets run without the alert list: the front application's activity priority
// is only recorded.
#include "browser/framework/alert/nq_alert.h"

namespace {
const char* gCurrent;
}

void NqAlertSetCurrentApp(const char* priority) {
    gCurrent = priority;
}

const char* NqAlertGetCurrentApp() {
    return gCurrent;
}
