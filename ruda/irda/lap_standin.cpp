// Stand-in of IrLAP's primary threads and the secondary's watchdog until they land: they end at
// once (the primary role and the watchdog are not built yet).
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"

__attribute__((weak)) u32 irlap_poll_thread(u32) {
    return 0;
}
__attribute__((weak)) u32 irlap_discovery_thread(u32) {
    return 0;
}
__attribute__((weak)) u32 irlap_watchdog_thread(u32) {
    return 0;
}
