// On the handset the push application's notes become lines of the debug console for the
// engineering host: "push: si href=HREF" for a service indication, "push: LINE" for the others
// (the pushed type, what was done with it), unless something else watches the pushes already.
#include <cstring>

#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/push/push_internal.h"
#include "ruda/port/print/print.h"

namespace {

void console_line(const char* line) {
    // "si action=A href=HREF id=..." names the indication by its href alone.
    if (!strncmp(line, "si action=", 10)) {
        if (const char* href = strstr(line, " href=")) {
            href += 6;
            size_t n = strcspn(href, " ");
            kprintf("push: si href=%.*s\n", int(n), href);
            return;
        }
    }
    kprintf("push: %s\n", line);
}

} // namespace

void PushConsoleStart() {
    if (!PushObserving()) PushSetObserver(console_line);
}
