// IrLAP's state record and its millisecond clock.
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/ticks_convert.h"

IrlapState g_irlap = {.state = IRLAP_NDM,
                      .role = IRLAP_SECONDARY,
                      .link_reason = 0,
                      .link_state = IRLAP_LINK_DOWN,
                      .max_frame = IRLAP_DEFAULT_MAX_FRAME};

u16 irlap_ms() {
    return u16(ticks_now() / ticks_from_ms(1));
}

IrlapLink g_link;
