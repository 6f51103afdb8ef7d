// The development host's "irda" commands on the engineering host port: "open" opens the link
// listening (secondary), "close" closes it (on a thread of its own, since withdrawing the ports
// takes up to 10 s), "state" shows the link, IrLAP and IrLMP.
#include <cstring>

#include "ruda/omap/hostlink/hostlink.h"
#include "ruda/port/irdrv/irdrv.h"
#include "ruda/port/print/print.h"

namespace {

u32 close_thread(u32) {
    irdrv_close();
    return 0;
}

void irda_command(u32 n, char** w, char* answer, u32 size) {
    if (n == 2 && !strcmp(w[1], "open")) {
        irdrv_open(false);
        char text[200];
        irdrv_describe(text, sizeof text);
        ksnprintf(answer, int(size), "ok %s", text);
    } else if (n == 2 && !strcmp(w[1], "close")) {
        if (!g_irdrv.open) {
            ksnprintf(answer, int(size), "ok closed");
        } else if (irdrv_thread_start(close_thread, 10, false)) {
            ksnprintf(answer, int(size), "ok closing");
        } else {
            ksnprintf(answer, int(size), "error irda: no thread to close the link");
        }
    } else if (n == 2 && !strcmp(w[1], "state")) {
        char text[200];
        irdrv_describe(text, sizeof text);
        ksnprintf(answer, int(size), "ok %s", text);
    } else {
        ksnprintf(answer, int(size), "error irda: open | close | state");
    }
}

} // namespace

void irdrv_commands_register() {
    hostlink_register("irda", irda_command);
}
