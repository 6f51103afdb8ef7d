// Stand-in for the alert service until it exists: it records the front application's activity
// priority; no alert is pending, so there is nothing to re-apply.
#include <cstring>

#include "browser/framework/view/nq_alert.h"

namespace {
const char* gCurrentPriority;
} // namespace

void NqAlertSetCurrentApp(const char* priority) {
    if (priority == gCurrentPriority ||
        (priority && gCurrentPriority && strcmp(priority, gCurrentPriority) == 0))
        return;
    gCurrentPriority = priority;
}

const char* NqAlertGetCurrentApp() {
    return gCurrentPriority;
}
