// The least notice for the finder until the suite's applications bring their common dialogs:
// the text is printed ("notice TEXT") and the notice counts as dismissed at once, so that its
// response is posted. Waits for the browser-suite applications.
#include <cstdio>

#include "browser/finder/nq_finder_neighbours.h"
#include "browser/framework/event/nq_event.h"
#include "ruda/klvn/devlayer/devlayer.h"

void NqCommonDialog::ShowNotice(NqApplication*, const char* text, NqEvent* response) {
    char line[160];
    snprintf(line, sizeof line, "notice %s\n", text ? text : "");
    DevPrintText(line);
    if (response) NqEvent::Post(response);
}
