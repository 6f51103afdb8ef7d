// A pushed alert document handed to the alert glue (its own file: the readers' fuzz target has
// no alert list).
#include "browser/engine/browser/tasks/tasks.h"

#include "browser/engine/glue/tv_glue.h"

int32_t BrowserPushAlertMessage(const uint8_t* data, int32_t size, const char* baseUrl) {
    NavAlert alert;
    if (!BrowserParseAlertMessage(data, size, baseUrl, &alert)) return -1;
    return TVAlertPushMessage(alert.urgency, alert.label[0] ? alert.label : nullptr, alert.url,
                              alert.url, nullptr, nullptr);
}
