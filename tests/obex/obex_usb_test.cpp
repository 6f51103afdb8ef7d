// The OBEX servers over the USB function's OBEX port, with their flash roots on a formatted user
// volume: the independent Python client on the port's pty host end (Folder Browsing, Object
// Push, refused names and lengths), with what it stored read back from the flash file system;
// and the serial transport's rules: the wait for the three servers and the drain of bytes that
// arrive with no connection.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bluetooth/obex/obex_serial.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/mem/heap.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;
using namespace ffstest;

namespace {

constexpr u32 kUser = 1;

void boot(const ScratchImage& img) {
    kt::boot(true);
    cache_ops_init();
    panic_swi_register();
    rtc_access_init();
    attach(img.path);
    format_volume(0);
    format_volume(1);
    osEventInit();
    nv_cfg_none();
    devicemgr_init();
    dma_init(); // as the image's start: the OBEX port receives by DMA
    sim::usb_cable(true);
    usb_start();
    for (int i = 0; i < 1000 && !usb_drv.service_thread; i++)
        sleep_ticks(TICKS_PER_MS);
    KCHECK(usb_drv.service_thread != nullptr);
}

std::string g_output;
std::string g_pty;

void python_client(void* arg) {
    const char* scenario = static_cast<const char*>(arg);
    std::string error;
    g_pty = sim::usb_serial_host_start("obex", &error);
    HCHECK(!g_pty.empty());
    g_step = 1;
    HWAIT(2);
    char dir[] = "/tmp/obex_usb_XXXXXX";
    HCHECK(mkdtemp(dir));
    std::string cmd = std::string("python3 " SOURCE_DIR "/tests/obex/obex_client_peer.py ") +
                      g_pty + " " + scenario + " " + dir + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char b[512];
    while (size_t n = fread(b, 1, sizeof b, p))
        g_output.append(b, n);
    int status = pclose(p);
    std::string rm = std::string("rm -rf ") + dir;
    HCHECK(system(rm.c_str()) == 0);
    HCHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    g_step = 3;
}

void create_servers() {
    KCHECK(obex_start() == 0);
    obex_flash_roots_prepare();
    KCHECK(obex_push_server_create(OBEX_TRANSPORT_USB, 0) != nullptr);
    KCHECK(obex_ft_server_create(OBEX_TRANSPORT_USB, 0) != nullptr);
    KCHECK(obex_sync_server_create(OBEX_TRANSPORT_USB, 0) != nullptr);
}

} // namespace

TEST(ObexUsb, PythonClientOnTheObexPort) {
    ScratchImage img;
    RunResult r = run_kernel(
        [&] {
            boot(img);
            create_servers();
            obex_usb_start(usbobex_port());
            sim::start_device_thread(python_client, const_cast<char*>("checks"), "obex client");
            wait_kernel(1);
            g_step = 2;
            wait_kernel(3, [] { return "\n" + g_output; });
            // What the client pushed and put is on the flash volume, byte for byte.
            KCHECK(get(kUser, "/service/op/peer.vcf") ==
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Peer;Python\r\nTEL:+15550100\r\nEND:VCARD\r\n");
            KCHECK(get(kUser, "/service/ft/sub/inner.txt") == "inside");
            KCHECK(!ffs_exists(kUser, "/service/ft/big.bin")); // deleted by the client
            KCHECK(ffs_filesize(kUser, "/service/ft/small.bin") == 3000);
            KCHECK(obex_usb.send_failures == 0);
            obex_usb_stop(usbobex_port());
            KCHECK(!obex_usb_running());
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors << g_output;
}

// ---------------------------------------------------------------------------------------------
// The serial transport's rules over a port of the test's own.

namespace {

struct FakePort {
    std::vector<SerialEvent> events;
    u32 next = 0;
    u32 waiting = 0;
    std::vector<u32> reads;
    std::string written;
    std::string incoming; // what reads return, then 'A's
    size_t at = 0;
    u32 take_at_most = 0xFFFFFFFF;
};
FakePort g_port;

const ObexPortOps kFakeOps = {
    [](void*, SerialEvent* e) -> u32 {
        if (g_port.next >= g_port.events.size()) return 0;
        *e = g_port.events[g_port.next++];
        if (e->type == SERIAL_DATA_AVAILABLE && !g_port.waiting) g_port.waiting = e->old_value;
        return 1;
    },
    [](void*) { return g_port.waiting; },
    [](void*, void* b, u32 n) {
        u32 k = n < g_port.waiting ? n : g_port.waiting;
        for (u32 i = 0; i < k; i++, g_port.at++)
            static_cast<u8*>(b)[i] =
                g_port.at < g_port.incoming.size() ? u8(g_port.incoming[g_port.at]) : 0x41;
        g_port.waiting -= k;
        g_port.reads.push_back(k);
        return k;
    },
    [](void*, const void* d, u32 n) {
        u32 k = n < g_port.take_at_most ? n : g_port.take_at_most;
        g_port.written.append(static_cast<const char*>(d), k);
        return k;
    },
};

SerialEvent event(u32 type, u32 value, u32 count = 0) {
    SerialEvent e = {};
    e.type = type;
    e.old_value = count; // the fake's byte count for data events
    e.new_value = value;
    return e;
}

} // namespace

TEST(ObexUsb, SerialTransportRules) {
    ScratchImage img;
    RunResult r = run_kernel([&] {
        boot(img);
        // 200 bytes with no connection are drained in pieces of 64.
        ObexSerial t = {
            OBEX_TRANSPORT_USB, &kFakeOps, nullptr, {1, 1, 1}, 1, false, nullptr, 0, 0, 0};
        g_port = FakePort();
        g_port.events = {event(SERIAL_DATA_AVAILABLE, 1, 200)};
        KCHECK(obex_serial_thread(&t, &g_port) == 0);
        KCHECK(g_port.reads == std::vector<u32>({64, 64, 64, 8}));

        // A carrier before the three servers exist waits; the third server releases the thread,
        // which then opens the connection and answers a Connect on it.
        KCHECK(obex_start() == 0);
        obex_flash_roots_prepare();
        obex_serial_prepare(&obex_usb);
        KCHECK(obex_push_server_create(OBEX_TRANSPORT_USB, 0) != nullptr);
        KCHECK(obex_ft_server_create(OBEX_TRANSPORT_USB, 0) != nullptr);
        KCHECK(!obex_usb.all_ready);
        g_port = FakePort();
        g_port.incoming = std::string("\x80\x00\x07\x10\x00\x01\x00", 7);
        g_port.events = {event(SERIAL_DSR, 1), event(SERIAL_DATA_AVAILABLE, 1, 7)};
        obex_usb.ops = &kFakeOps;
        KernelThread* th = thr_create(
            nullptr, [](u32) { return obex_serial_thread(&obex_usb, &g_port); }, 0);
        thr_joinable(th);
        thr_set_priority(th, 20);
        sleep_ticks(20 * TICKS_PER_MS);
        KCHECK(g_port.next == 0); // still waiting for the servers
        KCHECK(obex_sync_server_create(OBEX_TRANSPORT_USB, 0) != nullptr);
        thr_join(th);
        KCHECK(g_port.next == 2);
        // OK, version 1.0, this side's packet size.
        KCHECK(g_port.written == std::string("\xA0\x00\x07\x10\x00\x20\x00", 7));
        KCHECK(obex_usb.connection == 0); // closed when the events ended
        // A port that takes fewer bytes than sent is a failed send.
        g_port.take_at_most = 2;
        static const u8 three[3] = {1, 2, 3};
        KCHECK(obex_serial_send(&obex_usb, three, 3) == obex::SEND_FAILED);
        g_port.take_at_most = 3;
        KCHECK(obex_serial_send(&obex_usb, three, 3) == obex::SEND_OK);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
