// Whether the alarm screen runs: the handset was started by the real-time clock's alarm and the
// screen has its alarm file.
#include "ruda/omap/board_services/board_services.h"

u8 alarm_screen_loaded;

u32 alarm_active() {
    return alarm_screen_loaded ? 1 : 0;
}
