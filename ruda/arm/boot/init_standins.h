// Init routines and services of drivers that this tree does not have yet. Each has an empty
// weak definition in init_standins.cpp, so the real routine wins as soon as it is linked in.
#pragma once

#include "ruda/grl/splash/splash.h"
#include "ruda/omap/uwire/uwire.h"
#include "ruda/port/types.h"

// Kernel init routines.
void dma_init();
void audio_init();
void eac_init();
void bluecore_device_init();
void irda_device_init();
void camera_init();
void camera_pins_init();
void keypad_device_init();
void voicetag_thread_init();
void netbufs();
void tcpip_init();
void sd_init();

// Drivers and services started after the init routines.
void keypad_init();
void con_attach();
void ip_start();
void usb_start();
void sd_detect_start();
void bt_start();
void factory_calibration();
void alarm_start(u32 arg);
void factory_start();
