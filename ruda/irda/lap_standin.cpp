// Stand-in of IrLAP's primary threads until the primary role lands: they end at once.
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"

__attribute__((weak)) u32 irlap_poll_thread(u32) {
    return 0;
}
__attribute__((weak)) u32 irlap_discovery_thread(u32) {
    return 0;
}
