// Receiving by DMA on the bulk out-endpoints of the OBEX and ACM ports: the bytes of each host
// transfer arrive byte for byte, a transfer ends on a short packet, on a zero-length packet or
// on its packet count (a full buffer), a transfer larger than the buffer is carried by several,
// a reader that falls behind holds the host back instead of losing bytes, and a host that goes
// away in the middle of a transfer leaves the function able to receive again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_rxdma.h"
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

constexpr unsigned kObexOut = 4;
constexpr unsigned kBuf = USBSERIAL_RX_PACKETS * 64; // the bytes one transfer takes at most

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
        b[i] = uint8_t((i * 7 + seed * 13 + i / 251) & 0xFF);
    return b;
}

int open_obex() {
    Bytes none;
    if (int r = sim::usb_host_configure()) return r;
    return sim::usb_host_control(0x01, 11, 1, 5, 0, &none);
}

// Reads n bytes from the port within ms.
Bytes read_port(UsbSerialPort* p, unsigned n, unsigned ms = 5000) {
    Bytes got;
    u8 b[512];
    for (unsigned waited = 0; got.size() < n && waited < ms;) {
        u32 k = usbacm_read(p, b, sizeof b);
        got.insert(got.end(), b, b + k);
        if (!k) {
            sleep_ticks(TICKS_PER_MS);
            waited++;
        }
    }
    return got;
}

// The host's transfers: {length, ends with a zero-length packet after whole packets, transfers
// the handset sees end}.
struct Case {
    unsigned length;
    bool zlp;
    unsigned ended;
};
constexpr Case kCases[] = {
    {1, false, 1},                // a short packet alone
    {63, false, 1},               //
    {65, false, 1},               // a full packet and a short one
    {64, true, 1},                // a full packet, ended by the zero-length packet
    {128, true, 1},               //
    {4096, true, 1},              //
    {8195, false, 1},             // an OBEX packet of 8 KB: one transfer
    {kBuf, false, 1},             // the buffer: ended by the packet count
    {kBuf, true, 2},              // ... and the zero-length packet then ends an empty one
    {kBuf + 1, false, 2},         // larger than the buffer
    {2 * kBuf + 7200, false, 3},  // 256 + 256 + 113 packets, the last short
    {3 * kBuf, true, 4},          // three buffers, then the zero-length packet
};

void cases_host(void*) {
    HCHECK(open_obex() == 0);
    g_step = 1;
    for (unsigned i = 0; i < sizeof kCases / sizeof kCases[0]; i++) {
        HWAIT(2 + 2 * i);
        Bytes b = pattern(kCases[i].length, i);
        HCHECK(sim::usb_host_bulk_out(kObexOut, b.data(), unsigned(b.size()), kCases[i].zlp) == 0);
        g_step = 3 + 2 * i;
    }
}

} // namespace

TEST(UsbRxDma, TransfersEndByTheirRules) {
    RunResult r = run_kernel(
        [] {
            boot_usb();
            KCHECK(usb_rxdma_bound(4) && usb_rxdma_bound(7) && usb_rxdma_bound(2));
            KCHECK(!usb_rxdma_bound(9) && !usb_rxdma_bound(12)); // the console, mass storage
            UsbSerialPort* p = usbobex_port();
            usbacm_open(p);
            sim::start_device_thread(cases_host, nullptr, "usb host");
            wait_kernel(1);
            wait_until([&] { return p->active != 0; });
            for (unsigned i = 0; i < sizeof kCases / sizeof kCases[0]; i++) {
                u32 ended = usb_rxdma_ended(4);
                g_step = 2 + 2 * i;
                // Read while the host sends: more than the list holds waits for its reader.
                Bytes got = read_port(p, kCases[i].length);
                wait_kernel(3 + 2 * i);
                wait_until([&] { return usb_rxdma_ended(4) - ended >= kCases[i].ended; });
                if (got != pattern(kCases[i].length, i)) {
                    out("case %u: %zu of %u bytes, first difference at %zu\n", i, got.size(),
                        kCases[i].length,
                        size_t(std::mismatch(got.begin(), got.end(),
                                             pattern(kCases[i].length, i).begin())
                                   .first -
                               got.begin()));
                    return 1;
                }
                KCHECK(usb_rxdma_ended(4) - ended == kCases[i].ended);
                KCHECK(usbacm_rxcount(p) == 0);
            }
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

void unended_host(void*) {
    HCHECK(open_obex() == 0);
    g_step = 1;
    HWAIT(2);
    Bytes b = pattern(128, 1);
    HCHECK(sim::usb_host_bulk_out(kObexOut, b.data(), 128, false) == 0);
    g_step = 3;
    HWAIT(4);
    HCHECK(sim::usb_host_bulk_out(kObexOut, nullptr, 0, true) == 0); // the zero-length packet
    g_step = 5;
}

} // namespace

// Whole packets without their zero-length packet are a transfer still under way: nothing is
// handed on until the zero-length packet ends it.
TEST(UsbRxDma, WholePacketsWaitForTheirEnd) {
    RunResult r = run_kernel(
        [] {
            boot_usb();
            UsbSerialPort* p = usbobex_port();
            usbacm_open(p);
            sim::start_device_thread(unended_host, nullptr, "usb host");
            wait_kernel(1);
            wait_until([&] { return p->active != 0; });
            g_step = 2;
            wait_kernel(3);
            sleep_ticks(20 * TICKS_PER_MS);
            KCHECK(usbacm_rxcount(p) == 0 && usb_rxdma_ended(4) == 0);
            g_step = 4;
            wait_kernel(5);
            KCHECK(read_port(p, 128) == pattern(128, 1));
            KCHECK(usb_rxdma_ended(4) == 1);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

constexpr unsigned kFlood = 96 * 1024;

void flood_host(void*) {
    HCHECK(open_obex() == 0);
    g_step = 1;
    Bytes b = pattern(kFlood, 5);
    HCHECK(sim::usb_host_bulk_out(kObexOut, b.data(), kFlood, true) == 0);
    g_step = 2;
}

} // namespace

// A reader that does not keep up: the list stops growing at its limit (the host is NAKed)
// and every byte still arrives, in order, once the reader takes them.
TEST(UsbRxDma, ASlowReaderHoldsTheHostBack) {
    RunResult r = run_kernel(
        [] {
            sim::usb_host_set_nak_limit_ms(20000);
            boot_usb();
            UsbSerialPort* p = usbobex_port();
            usbacm_open(p);
            sim::start_device_thread(flood_host, nullptr, "usb host");
            wait_kernel(1);
            sleep_ticks(300 * TICKS_PER_MS);
            u32 held = usbacm_rxcount(p);
            KCHECK(held >= USBSERIAL_RX_HELD && held < USBSERIAL_RX_HELD + kBuf);
            KCHECK(g_step.load() == 1); // the host is still sending
            Bytes got = read_port(p, kFlood, 20000);
            KCHECK(got == pattern(kFlood, 5));
            wait_kernel(2);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

void leaving_host(void*) {
    for (unsigned round = 0; round < 6; round++) {
        HCHECK(open_obex() == 0);
        g_step = 1 + 4 * round;
        HWAIT(2 + 4 * round);
        // Half a page of whole packets, the transfer left open, and the cable pulled.
        Bytes b = pattern(2048, round);
        HCHECK(sim::usb_host_bulk_out(kObexOut, b.data(), 2048, false) == 0);
        sim::usb_cable(false);
        g_step = 3 + 4 * round;
        HWAIT(4 + 4 * round);
    }
    HCHECK(open_obex() == 0);
    Bytes b = pattern(300, 9);
    HCHECK(sim::usb_host_bulk_out(kObexOut, b.data(), 300, false) == 0);
    g_step = 100;
}

} // namespace

// A host that goes away in the middle of a transfer, six times: nothing of the broken transfers
// reaches the port, the DMA channels are given back and bound again each time, and the next
// transfer arrives whole.
TEST(UsbRxDma, AHostThatLeavesMidTransfer) {
    RunResult r = run_kernel(
        [] {
            boot_usb();
            UsbSerialPort* p = usbobex_port();
            usbacm_open(p);
            sim::start_device_thread(leaving_host, nullptr, "usb host");
            for (unsigned round = 0; round < 6; round++) {
                wait_kernel(1 + 4 * round);
                wait_until([&] { return p->active != 0 && usb_rxdma_bound(4); }, 10000);
                g_step = 2 + 4 * round;
                wait_kernel(3 + 4 * round);
                wait_until([&] { return usb_drv.service_thread == nullptr; }, 10000);
                KCHECK(usbacm_rxcount(p) == 0);
                g_step = 4 + 4 * round;
            }
            wait_kernel(100);
            wait_until([&] { return usb_rxdma_bound(4); }, 10000);
            KCHECK(read_port(p, 300) == pattern(300, 9));
            KCHECK(usb_rxdma_ended(4) == 1); // by DMA, on the channel bound afresh
            sleep_ticks(20 * TICKS_PER_MS);
            KCHECK(usbacm_rxcount(p) == 0);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

// What an application writes to the host end's pty: {first write, a pause, a second write (0:
// none), transfers the handset sees end}. Writes of one piece of the pty (at most 2048 bytes)
// end exactly so.
struct PtyCase {
    unsigned first, pause_ms, second, ended;
};
constexpr PtyCase kPtyCases[] = {
    {64, 0, 0, 1},     // a whole packet, then the zero-length packet
    {100, 50, 100, 2}, // a pause: what was there went out, the second write is its own
    {1000, 0, 0, 1},   //
};
// Then OBEX packets of 8 KB, each written once the one before arrived: the pty hands each over
// in pieces of at most 4095 bytes (each its own transfer, at least three a packet, before), and
// the host end sends each as one transfer unless the writer was held up between two pieces.
constexpr unsigned kPtyPackets = 10, kPtyPacket = 8195, kPtyMostEnds = 24;

void write_all(int fd, const uint8_t* b, unsigned n) {
    for (unsigned at = 0; at < n;) {
        ssize_t w = write(fd, b + at, n - at);
        HCHECK(w > 0);
        at += unsigned(w);
    }
}

void pty_host(void*) {
    std::string error;
    std::string path = sim::usb_serial_host_start("obex", &error);
    HCHECK(!path.empty());
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    HCHECK(fd >= 0);
    g_step = 1;
    for (unsigned i = 0; i < sizeof kPtyCases / sizeof kPtyCases[0]; i++) {
        const PtyCase& c = kPtyCases[i];
        HWAIT(2 + 2 * i);
        Bytes b = pattern(c.first + c.second, 20 + i);
        write_all(fd, b.data(), c.first);
        if (c.second) {
            usleep(c.pause_ms * 1000);
            write_all(fd, b.data() + c.first, c.second);
        }
        g_step = 3 + 2 * i;
    }
    constexpr unsigned n = sizeof kPtyCases / sizeof kPtyCases[0];
    for (unsigned k = 0; k < kPtyPackets; k++) {
        HWAIT(2 + 2 * (n + k));
        Bytes b = pattern(kPtyPacket, 40 + k);
        write_all(fd, b.data(), kPtyPacket);
        g_step = 3 + 2 * (n + k);
    }
    HWAIT(100);
    close(fd);
}

} // namespace

// The host end of the OBEX port sends what an application writes to its pty as one transfer
// though the pty hands it over in pieces, and ends a transfer once the pty has nothing more.
TEST(UsbRxDma, AWriteToTheHostPtyIsOneTransfer) {
    RunResult r = run_kernel(
        [] {
            boot_usb();
            UsbSerialPort* p = usbobex_port();
            usbacm_open(p);
            sim::start_device_thread(pty_host, nullptr, "usb host");
            wait_kernel(1);
            wait_until([&] { return p->active != 0; });
            for (unsigned i = 0; i < sizeof kPtyCases / sizeof kPtyCases[0]; i++) {
                const PtyCase& c = kPtyCases[i];
                u32 ended = usb_rxdma_ended(4);
                g_step = 2 + 2 * i;
                Bytes got = read_port(p, c.first + c.second);
                wait_kernel(3 + 2 * i);
                wait_until([&] { return usb_rxdma_ended(4) - ended >= c.ended; });
                sleep_ticks(20 * TICKS_PER_MS); // an end of its own would come by now
                if (got != pattern(c.first + c.second, 20 + i)) {
                    out("pty case %u: %zu of %u bytes\n", i, got.size(), c.first + c.second);
                    return 1;
                }
                if (usb_rxdma_ended(4) - ended != c.ended) {
                    out("pty case %u: %u transfers, not %u\n", i, usb_rxdma_ended(4) - ended,
                        c.ended);
                    return 1;
                }
            }
            constexpr unsigned n = sizeof kPtyCases / sizeof kPtyCases[0];
            u32 ended = usb_rxdma_ended(4);
            for (unsigned k = 0; k < kPtyPackets; k++) {
                g_step = 2 + 2 * (n + k);
                Bytes got = read_port(p, kPtyPacket);
                wait_kernel(3 + 2 * (n + k));
                if (got != pattern(kPtyPacket, 40 + k)) {
                    out("packet %u: %zu of %u bytes\n", k, got.size(), kPtyPacket);
                    return 1;
                }
            }
            sleep_ticks(20 * TICKS_PER_MS);
            if (usb_rxdma_ended(4) - ended > kPtyMostEnds) {
                out("%u packets in %u transfers\n", kPtyPackets, usb_rxdma_ended(4) - ended);
                return 1;
            }
            g_step = 100;
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

std::atomic<uint64_t> g_in_moved_while_out{~0ull}, g_out_moved{0};
constexpr unsigned kObexIn = 3;

void quiet_in_host(void*) {
    HCHECK(open_obex() == 0);
    g_step = 1;
    HWAIT(2);
    uint64_t in0 = sim::usb_bus_in_changes(), all0 = sim::usb_bus_changes();
    Bytes b = pattern(8195, 3);
    HCHECK(sim::usb_host_bulk_out(kObexOut, b.data(), unsigned(b.size()), false) == 0);
    g_step = 3;
    HWAIT(4); // the handset took the transfer and armed the next
    g_in_moved_while_out = sim::usb_bus_in_changes() - in0;
    g_out_moved = sim::usb_bus_changes() - all0;
    uint64_t in1 = sim::usb_bus_in_changes();
    g_step = 5;
    HWAIT(6); // the handset wrote to the port
    std::vector<uint8_t> got;
    unsigned packets = 0;
    HCHECK(sim::usb_host_bulk_in(kObexIn, &got, 4096, &packets) == 0);
    HCHECK(got == pattern(100, 4));
    HCHECK(sim::usb_bus_in_changes() != in1);
    g_step = 7;
}

} // namespace

// A host end that waits for an in-endpoint is not woken by the packets the device takes by
// DMA (128 of them for an 8 KB OBEX packet), but is by a packet the device places for it.
TEST(UsbRxDma, PacketsTakenByDmaLeaveInEndpointWaitersAsleep) {
    RunResult r = run_kernel(
        [] {
            boot_usb();
            UsbSerialPort* p = usbobex_port();
            usbacm_open(p);
            sim::start_device_thread(quiet_in_host, nullptr, "usb host");
            wait_kernel(1);
            wait_until([&] { return p->active != 0 && p->host_open != 0; });
            g_step = 2;
            wait_kernel(3);
            KCHECK(read_port(p, 8195) == pattern(8195, 3));
            wait_until([&] { return usb_rxdma_ended(4) == 1; });
            sleep_ticks(20 * TICKS_PER_MS);
            g_step = 4;
            wait_kernel(5);
            KCHECK(g_in_moved_while_out.load() == 0);
            KCHECK(g_out_moved.load() >= 128); // each packet taken is counted for out-waiters
            Bytes reply = pattern(100, 4);
            KCHECK(usbacm_write(p, reply.data(), 100) == 100);
            g_step = 6;
            wait_kernel(7);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
