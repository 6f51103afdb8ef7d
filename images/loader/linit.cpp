// The loader's kernel init table: the updater's without the network, the flash file systems and
// the flash device's volumes, which the loader does not use.
#include "images/kernel/small_kernel.h"
#include "images/loader/loader.h"
#include "ruda/arm/boot/init_standins.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/exceptions/vectors.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/board_early.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/omap/uwire/uwire.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/sd/sd.h"
#include "ruda/port/time/rtc_wake.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/time/timer.h"

void (*const loader_init_table[LOADER_INIT_COUNT])() = {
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
    rtc_direct_init,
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
    nv_cfg_none,
    sd_init,
    timed_callback_init,
};
