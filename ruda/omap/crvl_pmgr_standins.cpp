// Weak stand-ins for the neighbours of the power manager (modem, audio, Bluetooth, alarm clock
// and the crash state) until each is linked in.
#include "ruda/omap/crvl_pmgr.h"

__attribute__((weak)) void gsm_ffs_backup(u32) {}
__attribute__((weak)) void gsm_shutdown(u32) {}
__attribute__((weak)) u32 gsm_alive() {
    return 0;
}
__attribute__((weak)) void gsm_mbox_command64(u32, u32, u32) {}
__attribute__((weak)) void eac_power_down() {}
__attribute__((weak)) void bluecore_power_down() {}
__attribute__((weak)) void alarm_power_off_prepare() {}
__attribute__((weak)) u32 panic_nesting_count() {
    return 0;
}
__attribute__((weak)) u32 crash_dump_in_progress() {
    return 0;
}
__attribute__((weak)) void panic_short_delay(u32 loops) {
    for (volatile u32 i = 0; i < loops * 1000; i++) {
    }
}
