// Stand-in for the USB ACM port until the USB serial functions land: the AT-command console
// talks to the UART port "COM2" instead, whose host end is a pty on the host (./handset boot
// --uart2 pty).
#include <cstring>

#include "ruda/omap/3.2/gsm-omap/gsm_port.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/timer.h"

namespace {
UartPort* port() {
    UartPort* p = uart_lookup("COM2");
    if (!p) return nullptr;
    if (!uart_getbaud(p)) {
        p = uart_open(p);
        if (p) uart_settimeout(p, 0);
    }
    return p;
}
} // namespace

u32 usbacm_read_full(void* buffer, u32 max) {
    UartPort* p = port();
    return p ? uart_read(p, buffer, max) : 0;
}

u32 usbacm_write_open(const void* bytes, u32 count) {
    UartPort* p = port();
    if (!p) return count;
    const u8* b = static_cast<const u8*>(bytes);
    u32 done = 0;
    while (done < count) {
        u32 w = uart_write(p, b + done, count - done);
        if (is_error(w)) return w;
        if (w == 0) sleep_ticks(6500);
        done += w;
    }
    return count;
}
