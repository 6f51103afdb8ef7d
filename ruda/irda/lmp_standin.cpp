// Stand-in of IrLMP until the multiplexer lands: information is dropped, link events ignored.
#include "ruda/irda/irframe.h"
#include "ruda/irda/lmp.h"

__attribute__((weak)) void lmp_input(IrFrame* frame) {
    irda_buf_free(frame);
}
__attribute__((weak)) void lmp_link_up() {}
__attribute__((weak)) void lmp_link_closed(u8) {}
