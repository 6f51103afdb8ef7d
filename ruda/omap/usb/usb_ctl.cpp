// The controller's start, cable detection (cable thread), the connect thread with the
// controller's power, the function modes and the client's enable and disable.
#include "native/os_entry.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/clock_regs.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board_services/board_services.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_desc.h"
#include "ruda/omap/usb/usb_hw.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/power/power_monitor.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

UsbDriver usb_drv;

namespace {

constexpr u32 kResetPolls = 100;

// A system suspend is refused while the controller is powered; otherwise the transceiver's
// control words go to their low-power values until the resume.
u32 suspend_hook(u32) {
    if (usb_drv.powered) return 1;
    board_usb_transceiver_suspend(usb_drv.xcvr_saved);
    usb_drv.xcvr_suspended = 1;
    return 0;
}
u32 resume_hook(u32) {
    if (!usb_drv.powered && usb_drv.xcvr_suspended)
        board_usb_transceiver_resume(usb_drv.xcvr_saved);
    usb_drv.xcvr_suspended = 0;
    return 0;
}
u32 level_hook(u32, s32 level) {
    deviceLevelChanged(usb_drv.device, level);
    return 0;
}

const DeviceDescriptor kDevice = {USB_DEVICE_ID,
                                  ptr_word("USB"),
                                  50,
                                  0,
                                  0,
                                  fn_word(suspend_hook),
                                  fn_word(resume_hook),
                                  0,
                                  0,
                                  fn_word(level_hook),
                                  0,
                                  0};

void power_up() {
    if (usb_drv.powered) return;
    board_usb_power_on(); // clock (10 ms when it was off), transceiver, "USB" held at 100
    usb_drv.powered = 1;
}

void power_down() {
    if (!usb_drv.powered) return;
    board_usb_power_off(); // "USB" held at 10
    usb_drv.powered = 0;
}

u32 cable_thread(u32) {
    Semaphore* line = sem_create();
    gpio_set_input(USB_CABLE_GPIO);
    irq_set_edge(USB_CABLE_LINE, IRQ_BOTH_EDGES);
    irq_attach(line, USB_CABLE_LINE);
    for (;;) {
        u32 level = gpio_read(USB_CABLE_GPIO);
        sleep_ticks(50 * TICKS_PER_MS);
        // A pulled cable is taken as it is: the board no longer reports bus power then.
        if (level != usb_drv.cable_present && (!level || board_usb_power_present())) {
            usb_drv.cable_changed = 1;
            usb_drv.cable_present = u8(level);
            sem_signal(usb_drv.connect_sem);
            sem_wait(usb_drv.cable_ack);
        }
        battery_monitor_poke();
        irq_enable(USB_CABLE_LINE);
        if (sem_wait(line) != 0) break;
        sleep_ticks(100 * TICKS_PER_MS);
    }
    irq_detach(line, USB_CABLE_LINE);
    sem_destroy(line);
    return 0;
}

void follow_cable_bit() {
    u32 v = usb_rd(USB_SYSCON1);
    usb_wr(USB_SYSCON1, usb_drv.cable_present ? (v | USB_SYSCON1_CABLE) : (v & ~USB_SYSCON1_CABLE));
}

u32 connect_thread(u32) {
    if (usb_drv.cable_present) {
        power_up();
        follow_cable_bit();
    } else {
        power_down();
    }
    for (;;) {
        if (sem_wait(usb_drv.connect_sem) != 0) return 0;
        bool restart = false, fresh = false;
        if (usb_drv.cable_changed) {
            power_up();
            usb_drv.cable_changed = 0;
            follow_cable_bit();
            sem_signal(usb_drv.cable_ack);
        }
        if (usb_drv.restart_requested) {
            power_up();
            usb_drv.restart_requested = 0;
            sem_signal(usb_drv.restart_ack);
            restart = true;
        }
        if (usb_drv.cable_present) {
            if (!usb_drv.connected) {
                kprintf("USB connected\n");
                fresh = true;
            }
            usb_drv.connected = 1;
        } else {
            if (usb_drv.connected) {
                kprintf("USB disconnected\n");
                usb_client_disable();
            }
            usb_drv.connected = 0;
        }
        usb_eth.ifc.connected = usb_drv.connected; // read by the Java side's USB mode object
        if (restart) {
            usb_client_disable();
            kprintf("USB client restart\n");
        }
        if (fresh || restart) {
            if (usb_drv.wanted_mode && usb_drv.connected)
                usb_client_enable();
            else
                power_down();
        }
        if (!(usb_drv.connected && usb_drv.wanted_mode)) power_down();
    }
}

} // namespace

const char* usb_mode_name(u32 mode) {
    switch (mode) {
    case 0:
        return "NONE";
    case 1:
    case 2:
        return "RNDIS Ethernet";
    case 3:
    case 4:
        return "CDC Ethernet";
    default:
        return "Unknown";
    }
}

void usb_start() {
    u32 clocks = dev_base(DEV_CLOCKS) + CLK_PERIPHERAL_ENABLE;
    reg_write16(clocks, u16(reg_read16(clocks) | CLK_USB_ENABLE));
    usb_wr(USB_SYSCON2, USB_SYSCON2_SOFT_RESET);
    u32 polls = 0;
    while (!(usb_rd(USB_SYSCON2) & USB_SYSCON2_RESET_DONE)) {
        if (++polls > kResetPolls) {
            kprintf("%s: failed to reset USB controller.  USB disabled.\n", "int_usb_init");
            return;
        }
        sleep_ticks(TICKS_PER_MS);
    }
    usb_drv.wanted_mode = usb_drv.active_mode = 3;
    usb_drv.connect_sem = sem_create();
    usb_drv.cable_ack = sem_create();
    usb_drv.restart_ack = sem_create();
    usbc_ether(); // the function thread, with the Ethernet interface
    usb_drv.device = deviceRegister(&kDevice, 0, 10, nullptr);
    ThreadGroup* parent = group_current();
    ThreadGroup* g = group_create(parent);
    if (is_error_ptr(g))
        g = parent;
    else {
        g->name = ptr_word("usb driver");
        for (u32 i = 0; i < 3; i++)
            g->std_device[i] = parent->std_device[i];
    }
    KernelThread* t = thr_create(g, cable_thread, 0);
    thr_set_priority(t, USB_PRIORITY);
    t = thr_create(g, connect_thread, 0);
    thr_set_priority(t, USB_PRIORITY);
}

void usb_mode_apply(u32 mode) {
    usbEvent_post(4, usb_mode_name(mode));
    usb_drv.wanted_mode = mode;
    usb_drv.restart_requested = 1;
    sem_signal(usb_drv.connect_sem);
    sem_wait(usb_drv.restart_ack);
}

u32 usb_set_mode(EtherIf* netif, u32 mode) {
    // The record comes from a Java object's field: only the USB link's own interface is taken.
    if (netif != &usb_eth.ifc) return USB_E_NOT_USB_LINK;
    if (mode == usb_drv.active_mode) return 0;
    usb_mode_apply(mode);
    return 0;
}

u32 usb_power_budget() {
    u32 c = usb_drv.configuration;
    if (c != 1 && c != 2) return 100;
    return 2u * usb_config_desc[c - 1][8];
}

u32 usb_vbus_present() {
    return board_usb_power_present() ? 1 : 0;
}

void usb_client_enable() {
    usb_drv.active_mode = usb_drv.wanted_mode;
    if (!usb_drv.active_mode) return;
    kprintf("USB client: enabling\n");
    usbEvent_post(5, nullptr);
    if (usb_drv.active_mode == 3 || usb_drv.active_mode == 4) {
        usb_drv.function_enabled = 1;
        sem_signal(usb_drv.function_sem);
    }
}

void usb_client_disable() {
    if (usb_drv.active_mode) {
        kprintf("USB client: disabling\n");
        usbEvent_post(6, nullptr);
        if (usb_drv.active_mode == 3 || usb_drv.active_mode == 4) {
            usb_drv.function_enabled = 0;
            usb_config_power(2);
            sem_signal(usb_drv.function_sem);
        }
    }
    if (!usb_drv.wanted_mode) usb_drv.active_mode = 0;
}
