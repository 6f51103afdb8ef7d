// The Bluetooth chip's factory aids: the device-under-test mode, the HCI bridge between the BT
// UART and the USB console (with the UART's hand-over from the stack), and the console inquiry
// test behind the factory menu's "Bluetooth" entry.
#include <stdarg.h>
#include <string.h>

#include "bluetooth/bccmd.h"
#include "bluetooth/bluecore.h"
#include "bluetooth/bt_neighbours.h"
#include "bluetooth/bt_request.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/port/diziv_port.h"
#include "bluetooth/profile.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "bluetooth/bt_testmodes.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/omap/usb/serial/usbcons.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kTicks200ms = 1300000, kTicks100ms = 650000, kTicks500ms = 3250000;

// The fixed test address: NAP 0x0605, UAP 0x04, LAP 0x010302, in the key's word order.
constexpr u16 kTestAddress[4] = {0x0001, 0x0302, 0x0004, 0x0605};

volatile u32 g_to_host, g_to_chip; // bytes chip to host, host to chip
volatile bool g_released;
volatile u32 g_responses;
volatile u8 g_inquiry_done;

[[noreturn]] void show_forever(const char* what) {
    con_clear();
    con_printat(3, 2, "%s", what);
    con_printat(6, 22, "Reboot to Exit");
    con_flush();
    for (;;)
        sleep_ticks(kTicks500ms * 20);
}

u32 chip_to_host(u32) {
    static u8 buffer[512];
    UsbSerialPort* usb = usbcons_port();
    for (;;) {
        u32 n = uart_read(bt_uart(), buffer, sizeof buffer);
        if (is_error(n) || n == 0) {
            sleep_ticks(kTicks100ms);
            continue;
        }
        // Until the host has said something the chip's output has nobody to go to.
        if (g_to_chip != 0 && usb) usbacm_write(usb, buffer, n);
        g_to_host += n;
        char line[40];
        ksnprintf(line, sizeof line, "BT->USB: %d bytes", int(g_to_host));
        con_printat(1, 19, "%s", line);
        con_flush();
    }
}

u32 host_to_chip(u32) {
    for (;;) {
        u8 byte;
        if (usbcons_read(&byte, 1)) {
            uart_write(bt_uart(), &byte, 1);
            g_to_chip++;
            char line[40];
            ksnprintf(line, sizeof line, "USB->BT: %d bytes", int(g_to_chip));
            con_printat(1, 20, "%s", line);
            con_flush();
            continue;
        }
        // The host closed the console: the next session counts from 0.
        sleep_ticks(kTicks100ms);
        if (g_to_chip != 0) {
            g_to_chip = 0;
            g_to_host = 0;
            con_clearline(19);
            con_clearline(20);
            con_flush();
        }
    }
}

void wait_started() {
    // The start-done semaphore is signalled once: what waits on it gives it back.
    Semaphore* s = bt_start_done();
    if (!s || is_error_ptr(s)) return;
    sem_wait(s);
    sem_signal(s);
}

// A line on the LCD console; on the kernel debug channel while the console is not open (its
// device has no transfer routine then).
void console_line(const char* format, ...) {
    char text[64];
    va_list ap;
    va_start(ap, format);
    kvsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (!con_device.transfer) {
        kprintf("%s", text);
        return;
    }
    // Answers go to the LCD console, whatever the stack thread's own output is.
    ThreadGroup* g = group_current();
    u32 old = group_std_device(1);
    group_set_std_device(g, 1, ptr_word(&con_device));
    stdio_printf("%s", text);
    group_set_std_device(g, 1, old);
}

// The devices that answered this inquiry: a device answers more than once an inquiry.
constexpr u32 kSeenMax = 32;
u8 g_seen[kSeenMax][6];

bool first_answer(const u8* a) {
    u32 n = g_responses < kSeenMax ? g_responses : kSeenMax;
    for (u32 i = 0; i < n; i++)
        if (!memcmp(g_seen[i], a, 6)) return false;
    if (g_responses < kSeenMax) memcpy(g_seen[g_responses], a, 6);
    return true;
}

void inquiry_callback(const BtInquiryMessage* m, u32) {
    if (m->kind == BT_INQUIRY_FOUND) {
        if (!first_answer(m->address)) return;
        g_responses++;
        const u8* a = m->address;
        u32 lap = u32(a[0] | a[1] << 8 | a[2] << 16);
        // The stack's inquiry answers carry no signal strength: 0 dBm.
        console_line("%d.%d.%d %ddbm\n", int(lap), int(a[3]), int(a[4] | a[5] << 8), 0);
    } else if (m->kind == BT_INQUIRY_DONE) {
        console_line("Inquiry complete\n");
        g_inquiry_done = 1;
    } else {
        kprintf("bt inq %d\n", int(m->kind));
    }
}

} // namespace

void bt_dut_start() {
    if (!bt_running()) return;
    wait_started();
    Semaphore* link = sem_create();
    if (!link || is_error_ptr(link)) return;
    Semaphore* old = bt_link_semaphore();
    bt_set_link_semaphore(link);
    if (ps_set(0x0001, kTestAddress, sizeof kTestAddress) != 0) {
        bt_set_link_semaphore(old);
        sem_destroy(link);
        return;
    }
    bccmd_set(BCCMD_VARID_WARM_RESET, 0);
    sleep_ticks(kTicks200ms);
    diziv_enter();
    btstack_bcsp_reset();
    diziv_exit();
    bt_uart_set_rate(921600);
    sem_wait(link);
    bt_set_link_semaphore(old);
    sem_destroy(link);
    if (bt_set_modes(1, 1) != 0) return;
    if (bt_test_filter(2, 0, 2) != 0 || bt_test_setting(0, 0) != 0 || bt_test_enable() != 0) return;
    show_forever("Bluetooth DUT Active");
}

void bt_hci_uart_release() {
    if (g_released) return;
    g_released = true;
    if (!bt_running()) return;
    wait_started();
    bluecore_stop_cmd();
    diziv_stop();
    if (ThreadGroup* g = bt_thread_group()) group_stop(g);
    uart_setrxcallback(bt_uart(), 0);
}

void bt_hci_usb_start() {
    if (!bt_running()) return;
    wait_started();
    uart_setrxcallback(bt_uart(), 0);
    g_to_host = g_to_chip = 0;
    KernelThread* a = thr_create(group_current(), host_to_chip, 0);
    KernelThread* b = thr_create(group_current(), chip_to_host, 0);
    if (!is_error_ptr(a)) thr_set_priority(a, 10);
    if (!is_error_ptr(b)) thr_set_priority(b, 10);
    show_forever("Bluetooth HCI Active");
}

u32 bt_hci_bridge_counts(u32* to_chip) {
    if (to_chip) *to_chip = g_to_chip;
    return g_to_host;
}

u32 bt_inquiry_test() {
    g_responses = 0;
    g_inquiry_done = 0;
    stdio_printf("Starting inquiry\n");
    const u32 tags[] = {BT_TAG_ACCESS_CODE, 0x9E8B33, BT_TAG_INQUIRY_MAX, 10, BT_TAG_END};
    u16 handle = 0;
    diziv_enter();
    u32 status = btstack_inquiry_start(inquiry_callback, 0, &handle, tags);
    diziv_exit();
    if (status == 0) {
        for (u32 i = 0; i < 60 && !g_inquiry_done; i++)
            sleep_ticks(kTicks500ms);
        if (!g_inquiry_done) {
            diziv_enter();
            btstack_inquiry_cancel(handle);
            diziv_exit();
        }
    }
    stdio_printf("%d responses\n", int(g_responses));
    return g_responses;
}
