// A test kernel booted as far as the Bluetooth chip: the device manager, no NV records, the
// event queues, the UARTs and the chip's driver, the Bluetooth service not yet started.
#pragma once

#include "bluetooth/bluecore.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "tests/threads/kernel_fixture.h"

inline void boot_to_bt_chip() {
    kt::boot(true);
    devicemgr_init();
    nv_cfg_none();
    osEventInit();
    uart_init();
    bluecore_init();
}
