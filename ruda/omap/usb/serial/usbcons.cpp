// The console port and the ACM port as byte pipes: console text with "\r\n" line ends, reads of
// an exact count, and the ACM side of the AT-command console.
#include <cstring>

#include "ruda/omap/tick/tick.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kIdleTicks = 100 * TICKS_PER_MS;

// Reads exactly count bytes, sleeping while none wait: 1 when done (or, when an interrupted
// sleep ends it, on the interruption), 0 when the host closes the port.
u32 read_exact(UsbSerialPort* p, void* buffer, u32 count, bool interrupt_ends) {
    u8* out = static_cast<u8*>(buffer);
    u32 done = 0;
    while (done < count) {
        if (!p->host_open) return 0;
        u32 n = usbacm_read(p, out + done, count - done);
        if (is_error(n)) return 0;
        done += n;
        if (done < count && !n && sleep_ticks(kIdleTicks) != 0 && interrupt_ends) return 1;
    }
    return 1;
}

} // namespace

u32 usbcons_putstr(const char* text, u32 count) {
    UsbSerialPort* p = usbcons_port();
    if (!p->host_open) return 0;
    u32 start = 0;
    for (u32 i = 0; i < count; i++) {
        if (text[i] != '\n') continue;
        if (i > start) usbacm_write(p, text + start, i - start);
        usbacm_write(p, "\r\n", 2);
        start = i + 1;
    }
    if (start < count) usbacm_write(p, text + start, count - start);
    return 1;
}

u32 usbcons_read(void* buffer, u32 count) {
    return read_exact(usbcons_port(), buffer, count, true);
}

u32 usbacm_write_open(const void* bytes, u32 count) {
    UsbSerialPort* p = usbacm_port();
    if (!p->open) usbacm_open(p);
    if (!p->host_open) return 0;
    usbacm_write(p, bytes, count);
    return 1;
}

u32 usbacm_read_full(void* buffer, u32 count) {
    UsbSerialPort* p = usbacm_port();
    if (!p->open) usbacm_open(p);
    return read_exact(p, buffer, count, false);
}
