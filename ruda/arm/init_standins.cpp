// Empty stand-ins for the init routines and services listed in init_standins.h. They are weak:
// a driver that defines the routine replaces its stand-in at link time.
#include "ruda/arm/init_standins.h"

#define STANDIN __attribute__((weak))

STANDIN void uwire_init() {}
STANDIN void sd_dma_init() {}
STANDIN void audio_init() {}
STANDIN void eac_init() {}
STANDIN void bluecore_device_init() {}
STANDIN void irda_device_init() {}
STANDIN void camera_init() {}
STANDIN void camera_pins_init() {}
STANDIN void keypad_device_init() {}
STANDIN void voicetag_thread_init() {}
STANDIN void netbufs() {}
STANDIN void tcpip_init() {}
STANDIN void splash_start() {}
STANDIN void ip_start() {}
STANDIN void usb_start() {}
STANDIN void splash_stop() {}
STANDIN void bt_start() {}
STANDIN void factory_calibration() {}
STANDIN void alarm_start(u32) {}
STANDIN void factory_start() {}
STANDIN void bootseq_start() {}

#include "ruda/arm/group.h"
#include "ruda/port/print.h"
#include "ruda/port/timer.h"

// In an image without the virtual machine its main routine says so on its group's standard
// output and ends, which ends its group; the pause keeps the start-up loop from flooding the
// output.
STANDIN u32 vje_main(u32) {
    stdio_printf("vje_main: no virtual machine in this image (group %p)\n", (void*)group_current());
    sleep_ticks(6500000);
    return 0;
}
