// The polled "Kernel Debug" device end to end: the host-controller model enumerates it, opens the
// port and exchanges bytes with the kernel debug channel's calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "ruda/omap/debug/dbgchan.h"
#include "ruda/omap/usb/usbdbg.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/threads/kernel_fixture.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;

namespace {

void host(void*) {
    for (int i = 0; i < 5000 && !sim::usb_model_state().pullup; i++)
        usleep(1000);
    HCHECK(sim::usb_model_state().pullup);
    std::string report;
    HCHECK(sim::usb_host_enumerate(&report) == 0);
    std::vector<uint8_t> d;
    // Device descriptor: USB 1.10, class 2, 8-byte control packets, one configuration.
    HCHECK(sim::usb_host_control(0x80, 6, 0x0100, 0, 18, &d) == 0);
    HCHECK(d.size() == 18 && d[0] == 18 && d[1] == 1 && d[2] == 0x10 && d[3] == 1 && d[4] == 2 &&
           d[7] == 8 && d[12] == 0 && d[13] == 1 && d[17] == 1);
    // The whole configuration: 67 bytes, two interfaces, self-powered, 2 mA.
    HCHECK(sim::usb_host_control(0x80, 6, 0x0200, 0, 255, &d) == 0);
    HCHECK(d.size() == 67 && d[2] == 67 && d[4] == 2 && d[7] == 0xC0 && d[8] == 1);
    // Walk the descriptors: each length lands on the next, and the endpoints are 0x8F, 0x88, 0x09.
    std::vector<int> endpoints;
    for (size_t at = 0; at < d.size(); at += d[at]) {
        HCHECK(d[at] >= 2 && at + d[at] <= d.size());
        if (d[at + 1] == 5) endpoints.push_back(d[at + 2]);
    }
    HCHECK((endpoints == std::vector<int>{0x8F, 0x88, 0x09}));
    struct Str {
        int index;
        const char* text;
    };
    const Str kStrings[] = {{1, "Ostrane"},          {2, "Tarvex mobile device"},
                            {3, "000064656275670a"}, {4, "Kernel Debug"},
                            {5, "Control"},          {6, "Data"}};
    for (const Str& s : kStrings) {
        HCHECK(sim::usb_host_control(0x80, 6, uint16_t(0x0300 | s.index), 0x0409, 255, &d) == 0);
        HCHECK(text_of(d) == s.text);
    }
    HCHECK(sim::usb_host_control(0x80, 6, 0x0300, 0, 255, &d) == 0);
    HCHECK(d.size() == 4 && d[2] == 0x09 && d[3] == 0x04);
    // Unknown string and an unknown standard request stall; the next request works.
    HCHECK(sim::usb_host_control(0x80, 6, 0x0307, 0, 255, &d) == int(sim::UsbResult::Stall));
    HCHECK(sim::usb_host_control(0x80, 0x33, 0, 0, 4, &d) == int(sim::UsbResult::Stall));
    std::vector<uint8_t> none;
    HCHECK(sim::usb_host_control(0x00, 9, 1, 0, 0, &none) == 0);
    HCHECK(sim::usb_host_control(0x80, 8, 0, 0, 1, &d) == 0 && d.size() == 1 && d[0] == 1);
    // Line coding: whatever the host sets, 115200 8N1 comes back.
    std::vector<uint8_t> coding = {0x80, 0x25, 0, 0, 0, 2, 7};
    HCHECK(sim::usb_host_control(0x21, 0x20, 0, 0, 7, &coding) == 0);
    HCHECK(sim::usb_host_control(0xA1, 0x21, 0, 0, 7, &d) == 0);
    HCHECK((d == std::vector<uint8_t>{0x00, 0xC2, 0x01, 0x00, 0, 0, 8}));
    // DTR: SERIAL_STATE 2 follows on endpoint 15.
    HCHECK(sim::usb_host_control(0x21, 0x22, 1, 0, 0, &none) == 0);
    d.clear();
    HCHECK(sim::usb_host_bulk_in(15, &d, 16, nullptr) == 0);
    HCHECK((d == std::vector<uint8_t>{0xA1, 0x20, 0, 0, 0, 0, 2, 0, 2, 0}));
    g_step = 1;

    // The kernel's text arrives on endpoint 8.
    std::string got;
    while (got.find('\n') == std::string::npos) {
        d.clear();
        HCHECK(sim::usb_host_bulk_in(8, &d, 64, nullptr) == 0);
        got.append(d.begin(), d.end());
    }
    HCHECK(got == "hello over usb\n");
    const uint8_t ping[] = {'p', 'i', 'n', 'g'};
    HCHECK(sim::usb_host_bulk_out(9, ping, 4, false) == 0);
    wait_step(2);

    // 126 bytes: two full 63-byte packets; 10 more stay buffered until the next poll.
    for (int i = 0; i < 2; i++) {
        d.clear();
        unsigned packets = 0;
        HCHECK(sim::usb_host_bulk_in(8, &d, 63, &packets) == 0);
        HCHECK(d.size() == 63 && packets == 1 && d[0] == uint8_t(i * 63));
    }
    sim::usb_host_set_nak_limit_ms(100);
    d.clear();
    HCHECK(sim::usb_host_bulk_in(8, &d, 64, nullptr) == int(sim::UsbResult::Timeout));
    sim::usb_host_set_nak_limit_ms(3000);
    g_step = 3;
    d.clear();
    HCHECK(sim::usb_host_bulk_in(8, &d, 64, nullptr) == 0 && d.size() == 10 && d[0] == 126);
    // DTR dropped: SERIAL_STATE 0, and the channel's output is dropped.
    HCHECK(sim::usb_host_control(0x21, 0x22, 0, 0, 0, &none) == 0);
    d.clear();
    HCHECK(sim::usb_host_bulk_in(15, &d, 16, nullptr) == 0 && d.size() == 10 && d[8] == 0);
    g_step = 4;
}

} // namespace

TEST(UsbDebug, ChannelIsDownUntilStartedWithMinusOne) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        usbdbg_function_enabled = true;
        dbgchan_init(0);
        KCHECK(!dbgchan_usb_up());
        KCHECK(dbgchan_getc() == -1 && dbgchan_read() == -1 && dbgchan_poll() == -1);
        dbgchan_putc('x'); // nothing to send through
        KCHECK(!sim::usb_model_state().pullup);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(UsbDebug, HostEnumeratesAndTalksToTheChannel) {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 60;
    RunResult r = run_kernel(
        [] {
            kt::boot(true);
            sim::usb_cable(true);
            usbdbg_function_enabled = true;
            dbgchan_init(-1);
            KCHECK(dbgchan_usb_up());
            sim::start_device_thread(host, nullptr, "usb host");
            u8 b;
            while (g_step.load() == 0)
                usbdbg_poll_char(&b);
            if (g_step < 0) fail("%s", g_host_error.c_str());
            KCHECK(usbdbg_host_open() && usbdbg_configured());
            for (const char* p = "hello over usb\n"; *p; p++)
                dbgchan_putc(*p);
            char in[5] = {};
            for (int i = 0; i < 4; i++)
                in[i] = char(dbgchan_getc());
            if (strcmp(in, "ping")) fail("read '%s'", in);
            u8 data[136];
            for (int i = 0; i < 136; i++)
                data[i] = u8(i);
            g_step = 2;
            KCHECK(usbdbg_write(data, 136) == 1);
            while (g_step.load() == 2)
                usbdbg_poll(1, 0);
            KCHECK(g_step.load() == 3);
            KCHECK(usbdbg_poll_char(&b) == 0); // sends the 10 buffered bytes
            while (g_step.load() == 3)
                usbdbg_poll(1, 0);
            if (g_step < 0) fail("%s", g_host_error.c_str());
            KCHECK(!usbdbg_host_open());
            KCHECK(usbdbg_write(data, 1) == 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
