// Stand-in for the USB console port until the USB serial functions exist: the host never has
// the console open, so the debug console keeps to the debug channel.
#include "ruda/omap/usb/usbcons.h"

u32 usbcons_putstr(const char*, u32) {
    return 0;
}

u32 usbcons_read(void*, u32) {
    return 0;
}
