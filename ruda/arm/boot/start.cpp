// The kernel's main routine: the kernel init routines in table order, the drivers and services,
// the master-reset branch, and the loop that runs the virtual machine in a new group each time.
#include "ruda/arm/boot/start.h"

#include "bluetooth/bluecore.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/obex/obex_commands.h"

#include "jvm/vm_entry.h"
#include "ruda/arm/boot/init_standins.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/exceptions/vectors.h"
#include "ruda/arm/paging/vmipaging.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/grl/splash/splash.h"
#include "ruda/ip/netif.h"
#include "ruda/omap/3.2/camera-crvl/camera.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/omap/3.2/gsm-ctrl/modemctl.h"
#include "ruda/omap/3.2/gsm-mux/pktio.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/omap/3.2/gsm-omap/gsm_port.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/3.2/factory-crvl/factory.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/alarm/alarm.h"
#include "ruda/omap/board/board_early.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/omap/hostlink/hostlink.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/keypad/keypad.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/omap/uwire/uwire.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/crypto/md5_check.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/power/policymgr.h"
#include "ruda/port/power/power_monitor.h"
#include "ruda/port/power/vibrator.h"
#include "ruda/port/sd/sd.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/rtc_wake.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/time/timer.h"

// Boot argument word: the first argument register of whoever started the image.
u32 boot_argument;

namespace {
// The boot text, copied before anything can reuse the memory it was handed in.
char g_boot_text[kBootTextSize];

// The boot loader's text lies in SDRAM below the image ("" when the second argument is 0).
constexpr u32 kBootTextLow = 0x10000000u, kBootTextHigh = 0x10400000u;

void keep_boot_text(u32 r1) {
    if (r1 < kBootTextLow || r1 > kBootTextHigh - kBootTextSize) return;
    const char* text = reinterpret_cast<const char*>(uptr(r1));
    u32 n = 0;
    while (n + 1 < kBootTextSize && text[n])
        n++;
    for (u32 i = 0; i < n; i++)
        g_boot_text[i] = text[i];
    g_boot_text[n] = '\0';
}
} // namespace

const char* boot_text() {
    return g_boot_text;
}

bool boot_text_value(const char* key, char* out, u32 size) {
    return boot_text_find(g_boot_text, key, out, size);
}

// The kernel part of the static-constructor table (its entries 103 to 147).
void (*const kernel_init_table[KERNEL_INIT_COUNT])() = {
    board_early_init,
    vmem_init,
    vectors_init,
    swi_init,
    sem_init,
    thr_init,
    irq_init,
    lock_init,
    mon_subsystem_init,
    group_init,
    timeconv_install,
    timer_init,
    idle_init,
    cache_ops_init,
    rtc_init,
    heap_init,
    devicemgr_init,
    board_led_init,
    pmgr_init,
    uwire_init,
    dbgcon_std_init,
    dma_init,
    osEventInit,
    uart_init,
    sd_dma_group_init,
    pktio_init,
    modemctl_init,
    audio_init,
    eac_init,
    bluecore_init,
    nv_cfg_none,
    mount_tffs_volumes,
    irda_init,
    camera_init,
    camera_pins_init,
    keypad_device_init,
    vm_format_install,
    voicetag_thread_init,
    netbufs,
    tcpip_init,
    ffs_volumes_init,
    sd_init,
    ramfs_range_init,
    vibrator_init,
    timed_callback_init,
};

namespace {

// The user flash volume that a master reset formats.
constexpr u32 kUserVolume = 1;
constexpr s32 kVmPriority = 10;

void start_services() {
    keypad_init();
    con_attach();
    splash_start();
    md5_check_start();
    ip_start();
    usb_start();
    sd_detect_start();
    splash_stop();
    // The AT-command console runs from boot on: a host on the USB ACM port talks to the modem.
    at_console_at_boot();
    gsm_start();
    hostlink_start();
    obex_commands_register();
    bt_start();
    factory_calibration();
    ffs_mountall();
    policy_thread_start();
    battery_monitor_start();
    alarm_start(0);
    factory_start();
    bootseq_start();
}

} // namespace

void master_reset_if_requested() {
    if (u8(ffs_check_master_reset()) == 0) return;
    ramfs_clear();
    ffs_format(kUserVolume);
}

void set_init_std_devices() {
    for (int which = 0; which < 3; which++)
        group_set_std_device(&group_init_record, which, ptr_word(&dbgcon_device));
}

u32 vm_group_pass() {
    ThreadGroup* group = group_create(group_current());
    if (is_error_ptr(group)) return ptr_word(group);
    group_joinable(group);
    KernelThread* main = thr_create(group, vje_main, 0);
    if (is_error_ptr(main)) {
        group_destroy(group);
        return ptr_word(main);
    }
    thr_set_priority(main, kVmPriority);
    return group_wait(group);
}

extern "C" [[noreturn]] void __start(u32 r0, u32 r1) {
    boot_argument = r0;
    keep_boot_text(r1);
    vmiFlashDirAddress = r0;  // the compressed-page directory, or -1
    for (auto init : kernel_init_table)
        init();
    // From here on the first thread runs like every other thread, in user mode.
    arm_cpsr_write(PSR_USR);
    start_services();
    master_reset_if_requested();
    set_init_std_devices();
    for (;;)
        vm_group_pass();
}
