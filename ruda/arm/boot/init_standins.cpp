// Empty stand-ins for the init routines and services listed in init_standins.h. They are weak:
// a driver that defines the routine replaces its stand-in at link time.
#include "ruda/arm/boot/init_standins.h"

#define STANDIN __attribute__((weak))

STANDIN void keypad_device_init() {}
STANDIN void voicetag_thread_init() {}
STANDIN void usb_start() {}

