// The BlueCore device record, its power levels and sleep hooks, and the chip bootstrap that
// writes the persistent-store keys and restarts the chip at the higher rate.
#include "bluetooth/bluecore.h"

#include "bluetooth/bccmd.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_items.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

const DeviceDescriptor kDescriptor = {
    BLUECORE_DEVICE_ID,
    ptr_word("Bluecore Bluetooth"),
    50,
    0,
    0,
    fn_word(bluecore_suspend),
    fn_word(bluecore_resume),
};

Device* g_device;
u8 g_asleep;

} // namespace

const BluecoreKey bluecore_keys[8] = {
    {0x01FE, 1, 26000}, {0x0001, 0, 0},  {0x01BE, 1, 0x0EBF}, {0x01B3, 2, 0x00C00004},
    {0x0222, 1, 0x0104}, {0x03DD, 1, 7}, {0x0017, 1, 6},      {0x0021, 1, 6},
};

void bluecore_init() {
    g_device = deviceRegister(&kDescriptor, 0, 10, nullptr);
    wakeupModuleRegister(bluecore_wakeup_check, 0, nullptr, 0);
}

Device* bluecore_device() {
    return g_device;
}

u32 bluecore_suspend(u32) {
    uart_setsleep(0, 1, 0);
    g_asleep = 1;
    return 0;
}

u32 bluecore_resume(u32) {
    if (g_asleep) {
        uart_setsleep(0, 0, 0);
        g_asleep = 0;
    }
    return 0;
}

u32 bluecore_wakeup_check(u32, u32 b) {
    if (!b) return 0;
    return uart_wake_pending(0) ? 1 : 0;
}

void bluecore_set_power(u32 flag) {
    if (!g_device) return;
    deviceLevelChanged(g_device, flag ? 10 : 100);
}

void bluecore_stop_cmd() {
    bccmd_set(BCCMD_VARID_STOP, 0);
}

u64 bluecore_address() {
    u64 a = nv_get_btaddr();
    return a ? a : chip_die_id();
}

void bluecore_address_words(u64 a, u16 w[4]) {
    w[0] = u16((a >> 16) & 0xFF);
    w[1] = u16(a);
    w[2] = u16((a >> 24) & 0xFF);
    w[3] = u16(a >> 32);
}

u32 bluecore_bootstrap(Semaphore* link_up) {
    u16 words[4];
    bluecore_address_words(bluecore_address(), words);
    if (sem_wait(link_up)) return BCCMD_FAILED;
    u32 status = 0;
    for (const BluecoreKey& k : bluecore_keys) {
        if (k.words == 0) status = ps_set(k.key, words, sizeof words);
        else if (k.words == 2) status = ps_set32(k.key, k.value);
        else status = ps_set16(k.key, u16(k.value));
        if (status) return status;
    }
    status = bccmd_set(BCCMD_VARID_WARM_RESET, 1);
    if (status) return status;
    sleep_ticks(1300000);
    btstack_bcsp_reset();
    bt_uart_set_rate(921600);
    if (sem_wait(link_up)) return BCCMD_FAILED;
    return 0;
}
