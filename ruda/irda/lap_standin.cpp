// Stand-in of IrLAP's frame handling and threads until the link layer lands: received frames
// are dropped, the threads end at once.
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"

__attribute__((weak)) void irlap_input(IrFrame* frame) {
    irda_buf_free(frame);
}
__attribute__((weak)) void irlap_xid_responder(IrFrame* frame) {
    irda_buf_free(frame);
}
__attribute__((weak)) u32 irlap_poll_thread(u32) {
    return 0;
}
__attribute__((weak)) u32 irlap_discovery_thread(u32) {
    return 0;
}
__attribute__((weak)) u32 irlap_watchdog_thread(u32) {
    return 0;
}
