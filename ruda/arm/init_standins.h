// Init routines and services of drivers that this tree does not have yet. Each has an empty
// weak definition in init_standins.cpp, so the real routine wins as soon as it is linked in.
#pragma once

#include "ruda/port/types.h"

// Kernel init routines.
void devicemgr_init();
void board_led_init();
void pmgr_init();
void uwire_start();
void dma_start();
void uart_init();
void sd_dma_start();
void pktio_start();
void modem_controller_start();
void audio_init();
void eac_init();
void bt_chip_device_init();
void irda_device_init();
void camera_init();
void camera_pins_init();
void keypad_device_init();
void vm_format_install();
void voicetag_thread_start();
void netbuf_init();
void tcpip_init();
void sd_init();
void ramfs_range_init();
void vibrator_init();

// Drivers and services started after the init routines.
void keypad_start();
void lcd_console_attach();
void splash_start();
void md5_check_start();
void ip_stack_start();
void usb_device_start();
void sd_detect_start();
void splash_stop();
void gsm_modem_start();
void bt_start();
void factory_calibration();
void power_policy_start();
void battery_monitor_start();
void alarm_clock_start(u32 arg);
void factory_test_check();
void boot_image_sequence_start();

// The virtual machine's main routine.
u32 vje_main(u32 arg);
