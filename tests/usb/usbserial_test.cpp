// The USB serial ports against the host-controller model: the ACM port as the host opens and
// closes it (DTR, SERIAL_STATE, events, received data kept only while the handset side has it
// open, the zero-length packet after a 64-byte write), the console's line ends and reads, the
// OBEX port's alternate setting, and bytes echoed through the ACM port's pty host end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/threads/kernel_fixture.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;
using Bytes = std::vector<uint8_t>;

namespace {

int line_state(uint16_t interface, uint16_t dtr) {
    Bytes none;
    return sim::usb_host_control(0x21, 0x22, dtr, interface, 0, &none);
}

int alternate(uint16_t interface, uint16_t alt) {
    Bytes none;
    return sim::usb_host_control(0x01, 11, alt, interface, 0, &none);
}

Bytes serial_state(uint8_t interface, uint8_t state) {
    return {0xA1, 0x20, 0, 0, interface, 0, 2, 0, state, 0};
}

Bytes in(unsigned ep, unsigned* packets = nullptr) {
    Bytes d;
    unsigned p = 0;
    if (sim::usb_host_bulk_in(ep, &d, 4096, &p) != 0) d = {0xEE};
    if (packets) *packets = p;
    return d;
}

int out(unsigned ep, const std::string& s) {
    return sim::usb_host_bulk_out(ep, reinterpret_cast<const uint8_t*>(s.data()),
                                  unsigned(s.size()), true);
}

void boot_usb() {
    kt::boot(true);
    osEventInit();
    nv_cfg_none();
    devicemgr_init();
    sim::usb_cable(true);
    usb_start();
    for (int i = 0; i < 1000 && !usb_drv.service_thread; i++)
        sleep_ticks(TICKS_PER_MS);
    KCHECK(usb_drv.service_thread != nullptr);
}

// The next OS event that begins with prefix.
void expect_event(const char* prefix, const char* want) {
    char text[OS_EVENT_TEXT];
    do
        KCHECK(osEventNext(text, sizeof text) > 0);
    while (strncmp(text, prefix, strlen(prefix)));
    if (strcmp(text, want)) fail("event '%s', expected '%s'", text, want);
}

void expect_serial_event(UsbSerialPort* p, u32 type, u32 old_value, u32 new_value) {
    SerialEvent e = {};
    KCHECK(usbacm_get_event(p, &e) == 1);
    if (e.type != type || e.old_value != old_value || e.new_value != new_value)
        fail("event %u %u->%u, expected %u %u->%u", e.type, e.old_value, e.new_value, type,
             old_value, new_value);
}

void acm_host(void*) {
    HCHECK(sim::usb_host_configure() == 0);
    g_step = 1;
    HWAIT(2);
    HCHECK(line_state(2, 1) == 0);
    HCHECK(in(10) == serial_state(2, 2));
    HCHECK(out(7, "lost!") == 0); // the handset side is closed: it vanishes
    g_step = 3;
    HWAIT(4);
    HCHECK(out(7, "0123456789") == 0);
    g_step = 5;
    HWAIT(6);
    unsigned packets = 0;
    Bytes d = in(6, &packets);
    HCHECK(d.size() == 64 && packets == 2 && d[0] == 'A' && d[63] == 'A');
    HCHECK(in(6, &packets) == Bytes({'e', 'n', 'd'}) && packets == 1);
    HCHECK(out(7, std::string(100, 'z')) == 0);
    g_step = 7;
    HWAIT(8);
    HCHECK(out(7, "stale") == 0);
    g_step = 9;
    HWAIT(10);
    HCHECK(line_state(2, 0) == 0);
    HCHECK(in(10) == serial_state(2, 0));
    g_step = 11;
}

} // namespace

TEST(UsbSerial, AcmPortFollowsTheHost) {
    RunResult r = run_kernel(
        [] {
            boot_usb();
            UsbSerialPort* acm = usbacm_port();
            KCHECK(acm == usbserial_lookup("usbacm") && !strcmp(acm->name, "usbacm"));
            KCHECK(acm->read_op == fn_word(usbacm_read) && acm->control_op);
            KCHECK(!usbobex_port()->control_op && usbacm_self(77) == 77);
            char want[48];
            snprintf(want, sizeof want, "usbacm OSAdd %d", int(ptr_word(acm)));
            expect_event("usbacm", want);
            sim::start_device_thread(acm_host, nullptr, "usb host");
            wait_kernel(1);
            KCHECK(!acm->host_open && !acm->active);
            KCHECK(usbacm_write(acm, "x", 1) == UART_E_CLOSED);
            g_step = 2;
            wait_kernel(3);
            wait_until([&] { return acm->active != 0; });
            snprintf(want, sizeof want, "usbmodem activate %d", int(ptr_word(acm)));
            expect_event("usbmodem", want);
            KCHECK(usbacm_rxcount(acm) == 0 && usbacm_rx_total(acm) == 0);
            usbacm_open(acm);
            g_step = 4;
            wait_kernel(5);
            wait_until([&] { return usbacm_rxcount(acm) == 10; });
            // Data waiting on an active port: enabling the event queues one at once.
            usbacm_events_enable(acm, SERIAL_EVENT_QUEUE | 1u << 1 | 1u << 4);
            expect_serial_event(acm, 1, 0, 1);
            char b[128];
            KCHECK(usbacm_read(acm, b, 4) == 4 && !memcmp(b, "0123", 4));
            KCHECK(usbacm_rxcount(acm) == 6);
            u8 block[64];
            memset(block, 'A', sizeof block);
            KCHECK(usbacm_write(acm, block, 64) == 64 && usbacm_write(acm, "end", 3) == 3);
            g_step = 6;
            wait_kernel(7);
            wait_until([&] { return usbacm_rxcount(acm) == 106; });
            KCHECK(usbacm_read(acm, b, sizeof b) == 106 && !memcmp(b, "456789", 6));
            for (int i = 6; i < 106; i++)
                KCHECK(b[i] == 'z');
            KCHECK(usbacm_read(acm, b, sizeof b) == 0);
            g_step = 8;
            wait_kernel(9);
            wait_until([&] { return usbacm_rxcount(acm) == 5; });
            expect_serial_event(acm, 1, 0, 1); // the queue was empty before "stale"
            g_step = 10;
            wait_kernel(11);
            // DTR dropped: DSR 1 -> 0, waiting data discarded, writes refused.
            wait_until([&] { return acm->active == 0; });
            expect_serial_event(acm, 4, 1, 0);
            KCHECK(usbacm_rxcount(acm) == 0 && usbacm_write(acm, "x", 1) == UART_E_CLOSED);
            KCHECK(usbacm_tx_total(acm) == 67 && usbacm_rx_total(acm) == 115);
            usbacm_events_disable(acm, SERIAL_EVENT_QUEUE);
            SerialEvent e;
            KCHECK(usbacm_get_event(acm, &e) == 0);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

void console_host(void*) {
    HCHECK(sim::usb_host_configure() == 0);
    HCHECK(line_state(6, 1) == 0);
    HCHECK(in(15) == serial_state(6, 2));
    g_step = 1;
    HWAIT(2);
    Bytes text;
    while (text.size() < 7) {
        Bytes d = in(8);
        HCHECK(d != Bytes{0xEE});
        text.insert(text.end(), d.begin(), d.end());
    }
    HCHECK(std::string(text.begin(), text.end()) == "a\r\nbx\r\n");
    HCHECK(out(9, "hel") == 0);
    usleep(50000);
    HCHECK(out(9, "lo") == 0);
    HCHECK(alternate(5, 1) == 0);
    g_step = 3;
    HWAIT(4);
    HCHECK(out(4, "obex") == 0);
    g_step = 5;
    HWAIT(6);
    HCHECK(in(3) == Bytes({'O', 'K'}));
    HCHECK(alternate(5, 0) == 0);
    HCHECK(line_state(6, 0) == 0);
    HCHECK(in(15) == serial_state(6, 0));
    g_step = 7;
}

} // namespace

TEST(UsbSerial, ConsoleLineEndsAndTheObexAlternate) {
    RunResult r = run_kernel(
        [] {
            boot_usb();
            UsbSerialPort* cons = usbcons_port();
            UsbSerialPort* obex = usbobex_port();
            usbacm_events_enable(obex, SERIAL_EVENT_QUEUE | 1u << 1 | 1u << 4);
            usbcons_putstr("lost\n", 5); // the host has not opened the console
            sim::start_device_thread(console_host, nullptr, "usb host");
            wait_kernel(1);
            wait_until([&] { return cons->active && cons->open; });
            usbcons_putstr("a\nb", 3);
            usbcons_putstr("x\n", 2);
            g_step = 2;
            char b[8] = {};
            KCHECK(usbcons_read(b, 5) == 1 && !strcmp(b, "hello"));
            wait_kernel(3);
            wait_until([&] { return obex->active != 0; });
            expect_serial_event(obex, 4, 0, 1);
            usbacm_open(obex);
            g_step = 4;
            wait_kernel(5);
            wait_until([&] { return usbacm_rxcount(obex) == 4; });
            expect_serial_event(obex, 1, 0, 1);
            KCHECK(usbacm_read(obex, b, sizeof b) == 4 && !memcmp(b, "obex", 4));
            KCHECK(usbacm_write(obex, "OK", 2) == 2);
            g_step = 6;
            wait_kernel(7);
            wait_until([&] { return !obex->active && !cons->active; });
            expect_serial_event(obex, 4, 1, 0);
            KCHECK(!cons->open && usbcons_read(b, 1) == 0);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

std::string g_pty;

void pty_host(void*) {
    std::string error;
    g_pty = sim::usb_serial_host_start("acm", &error);
    HCHECK(!g_pty.empty());
    int fd = open(g_pty.c_str(), O_RDWR | O_NOCTTY);
    HCHECK(fd >= 0);
    g_step = 1;
    const std::string msg = "ping through the pty, and a little more than one packet: 0123456789";
    HCHECK(write(fd, msg.data(), msg.size()) == ssize_t(msg.size()));
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < msg.size() && std::chrono::steady_clock::now() < until) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char b[256];
            ssize_t n = read(fd, b, sizeof b);
            if (n > 0) got.append(b, size_t(n));
        }
    }
    close(fd);
    HCHECK(got == msg);
    g_step = 2;
}

} // namespace

TEST(UsbSerial, BytesEchoThroughTheAcmPty) {
    RunResult r = run_kernel(
        [] {
            boot_usb();
            sim::start_device_thread(pty_host, nullptr, "usb host");
            UsbSerialPort* acm = usbacm_port();
            usbacm_open(acm);
            wait_kernel(1);
            wait_until([&] { return acm->active != 0; });
            char b[64];
            while (g_step.load() == 1) {
                u32 n = usbacm_read(acm, b, sizeof b);
                if (n)
                    KCHECK(usbacm_write(acm, b, n) == n);
                else
                    sleep_ticks(TICKS_PER_MS);
            }
            wait_kernel(2);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
