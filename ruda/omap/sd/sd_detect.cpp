// Card detect: the detect switch on GPIO 134 (high: a card is in), the slot's power on GPIO 74,
// the slot device "SD Slot" and the thread "sd_detect" that reports insertion and removal to
// the card driver.
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/print/print.h"
#include "ruda/port/sd/sd.h"
#include "ruda/port/threads/kthread.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kDetectGpio = MMC_DETECT_GPIO, kPowerGpio = MMC_POWER_GPIO;
constexpr u32 kDetectLine = IRQ_FIRST_GPIO + kDetectGpio; // 230
constexpr s32 kDetectPriority = 17;

Semaphore* slot_sem;
bool mounted;
bool announced; // "SD: card inserted" was printed for the card in the slot
Device* slot_device;

u32 slot_suspend(u32) {
    irq_disable(kDetectLine);
    return 0;
}
u32 slot_resume(u32) {
    if (slot_sem) sem_signal(slot_sem); // look for a new card
    irq_enable(kDetectLine);
    return 0;
}
u32 slot_power_off(u32) {
    irq_disable(kDetectLine);
    return 0;
}
u32 slot_wake(u32) {
    mounted = false;
    announced = false;
    return 0;
}

const DeviceDescriptor kSlot = {70,
                                ptr_word("SD Slot"),
                                60,
                                0,
                                0,
                                fn_word(slot_suspend),
                                fn_word(slot_resume),
                                fn_word(slot_power_off),
                                0,
                                0,
                                0,
                                fn_word(slot_wake)};

u32 detect_thread(u32) {
    for (;;) {
        if (!mounted) {
            sleep_ticks(ticks_from_ms(100));
            if (!sd_card_absent()) {
                gpio_write(kPowerGpio, 1);
                if (!announced) stdio_printf("SD: card inserted\n");
                announced = true;
                sleep_ticks(ticks_from_ms(1));
                mounted = sd_card_inserted(dev_base(DEV_7800), kMmcIrq, 0) == 0;
            }
        }
        // A card taken out while it was still being mounted (the mount then fails) is reported
        // as removed all the same: every "inserted" is followed by its "removed".
        if (announced && sd_card_absent()) {
            stdio_printf("SD: card removed\n");
            if (mounted) sd_card_removed(&sd_card);
            gpio_write(kPowerGpio, 0);
            mounted = false;
            announced = false;
        }
        sem_wait(slot_sem);
        irq_ack(kDetectLine);
    }
}

} // namespace

u32 sd_card_absent() {
    return gpio_read(kDetectGpio) ? 0 : 1;
}

void sd_detect_start() {
    static const u32 kPins[] = {0xFDE5, 0xFE02, 0xFD82, 0xFD02, 0xFCE9};
    for (u32 p : kPins)
        pinmux_select(p);
    gpio_set_output(kPowerGpio);
    gpio_write(kPowerGpio, 0);
    gpio_set_input(kDetectGpio);
    slot_sem = sem_create();
    irq_set_edge(kDetectLine, IRQ_BOTH_EDGES);
    irq_attach(slot_sem, kDetectLine);
    irq_enable(kDetectLine);
    slot_device = deviceRegister(&kSlot, 0, 100, deviceLookup(60));
    if (!sd_card.block.transition) sd_init();
    // Its own group, so that its messages stay on the LCD console after the start-up gives
    // "init" back to the debug channel.
    if (!thr_current()) return;
    ThreadGroup* group = con_driver_group("sd_detect");
    KernelThread* t = thr_create(is_error_ptr(group) ? nullptr : group, detect_thread, 0);
    if (!is_error_ptr(t)) thr_set_priority(t, kDetectPriority);
}
