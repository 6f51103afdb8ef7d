// Sending by DMA on the bulk in-endpoints of the OBEX and ACM ports: writes of every size reach
// the host byte for byte in packets of 64 with a short last one, or a zero-length packet after a
// transfer of whole packets (once, after its last page, never between its pages); a packet the
// host takes damaged drops its whole transfer and the next one follows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_txdma.h"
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

constexpr unsigned kObexIn = 3;

void boot_usb() {
    kt::boot(true);
    osEventInit();
    nv_cfg_none();
    devicemgr_init();
    dma_init();
    sim::usb_cable(true);
    usb_start();
    for (int i = 0; i < 1000 && !usb_drv.service_thread; i++)
        sleep_ticks(TICKS_PER_MS);
    KCHECK(usb_drv.service_thread != nullptr);
}

Bytes pattern(unsigned n, unsigned seed) {
    Bytes b(n);
    for (unsigned i = 0; i < n; i++)
        b[i] = uint8_t((i * 5 + seed * 11 + i / 253) & 0xFF);
    return b;
}

// {bytes written, packets the host reads, the last of them zero-length}
struct Case {
    unsigned length, packets;
    bool zlp;
};
constexpr Case kCases[] = {
    {1, 1, false},   {63, 1, false},   {64, 2, true},     {100, 2, false},
    {4096, 65, true}, {4097, 65, false}, {8192, 129, true}, {10000, 157, false},
};

// The host reads one transfer: packets until a short one, each counted.
Bytes read_transfer(unsigned* packets, bool* zlp) {
    Bytes all;
    uint8_t buf[64];
    *packets = 0;
    for (;;) {
        unsigned len = 0;
        sim::UsbResult r = sim::UsbResult::Nak;
        for (int tries = 0; tries < 20000 && r == sim::UsbResult::Nak; tries++) {
            r = sim::usb_bus_in(kObexIn, buf, &len);
            if (r == sim::UsbResult::Nak) usleep(100);
        }
        if (r != sim::UsbResult::Ack) return {0xEE};
        ++*packets;
        all.insert(all.end(), buf, buf + len);
        *zlp = len == 0;
        if (len < 64) return all;
    }
}

std::atomic<unsigned> g_lost_case{~0u};

void reading_host(void*) {
    Bytes none;
    HCHECK(sim::usb_host_configure() == 0);
    HCHECK(sim::usb_host_control(0x01, 11, 1, 5, 0, &none) == 0);
    g_step = 1;
    for (unsigned i = 0; i < sizeof kCases / sizeof kCases[0]; i++) {
        unsigned packets = 0;
        bool zlp = false;
        Bytes got = read_transfer(&packets, &zlp);
        if (got != pattern(kCases[i].length, i) || packets != kCases[i].packets ||
            zlp != kCases[i].zlp) {
            g_lost_case = i;
            HCHECK(false);
        }
    }
    // The third packet of a transfer taken damaged: the rest of it is dropped, the next whole.
    HWAIT(2);
    unsigned len = 0;
    uint8_t buf[64];
    for (int k = 0; k < 3; k++) {
        sim::UsbResult r;
        if (k == 2) sim::usb_bus_lose_next_in(kObexIn);
        while ((r = sim::usb_bus_in(kObexIn, buf, &len)) == sim::UsbResult::Nak)
            usleep(100);
        HCHECK(r == (k == 2 ? sim::UsbResult::Timeout : sim::UsbResult::Ack));
    }
    unsigned packets = 0;
    bool zlp = false;
    HCHECK(read_transfer(&packets, &zlp) == pattern(200, 77) && packets == 4);
    g_step = 3;
}

} // namespace

TEST(UsbTxDma, WritesReachTheHostWhole) {
    RunResult r = run_kernel(
        [] {
            boot_usb();
            KCHECK(usb_txdma_bound(1) && usb_txdma_bound(3) && usb_txdma_bound(6));
            KCHECK(!usb_txdma_bound(5) && !usb_txdma_bound(8)); // notifications, the console
            UsbSerialPort* p = usbobex_port();
            sim::start_device_thread(reading_host, nullptr, "usb host");
            wait_kernel(1);
            wait_until([&] { return p->active != 0; });
            for (unsigned i = 0; i < sizeof kCases / sizeof kCases[0]; i++) {
                Bytes b = pattern(kCases[i].length, i);
                KCHECK(usbacm_write(p, b.data(), u32(b.size())) == b.size());
            }
            Bytes lost = pattern(1000, 76), next = pattern(200, 77);
            KCHECK(usbacm_write(p, lost.data(), 1000) == 1000);
            KCHECK(usbacm_write(p, next.data(), 200) == 200);
            g_step = 2;
            wait_kernel(3);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
