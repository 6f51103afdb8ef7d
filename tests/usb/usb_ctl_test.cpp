// The composite function's controller driver: cable detection, the function modes, and endpoint
// 0 with its descriptors as the host-controller model enumerates the handset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/regs.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/usb/eth/usbeth.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_desc.h"
#include "ruda/omap/usb/usb_standin.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/support/dev_regs.h"
#include "tests/threads/kernel_fixture.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;
using Bytes = std::vector<uint8_t>;

namespace {

bool wait_pullup(bool on) {
    for (int i = 0; i < 5000; i++) {
        if (sim::usb_model_state().pullup == on) return true;
        usleep(1000);
    }
    return false;
}

int get(uint16_t value, uint16_t length, Bytes* d, uint16_t index = 0) {
    return sim::usb_host_control(0x80, 6, value, index, length, d);
}

// Enumeration as a host does it; the descriptors' structure walked. power1, power2: the
// configurations' maximum-power bytes.
void enumerate(int power1 = 250, int power2 = 50) {
    Bytes d, none;
    sim::usb_bus_reset();
    usleep(150000);
    HCHECK(get(0x0100, 64, &d) == 0 && d.size() == 8 && d[0] == 18 && d[7] == 8);
    HCHECK(sim::usb_host_control(0x00, 5, 1, 0, 0, &none) == 0);
    HCHECK(get(0x0100, 18, &d) == 0 && d.size() == 18);
    HCHECK(d[2] == 0x10 && d[3] == 1 && d[4] == 2 && d[12] == 0 && d[13] == 1 && d[17] == 2);
    HCHECK(d[14] == 1 && d[15] == 2 && d[16] == 3);
    HCHECK(get(0x0200, 9, &d) == 0 && d.size() == 9 && (d[2] | d[3] << 8) == 275);
    HCHECK(get(0x0200, 1000, &d) == 0 && d.size() == 275 && sim::usb_host_last_packets() == 35);
    HCHECK(d[4] == 9 && d[5] == 1 && d[6] == 4 && d[7] == 0x80 && d[8] == power1);
    std::vector<int> interfaces, endpoints;
    for (size_t at = 0; at < d.size(); at += d[at]) {
        HCHECK(d[at] >= 2 && at + d[at] <= d.size());
        if (d[at + 1] == 4) interfaces.push_back(d[at + 2] * 10 + d[at + 3]);
        if (d[at + 1] == 5) endpoints.push_back(d[at + 2]);
    }
    HCHECK((interfaces == std::vector<int>{0, 10, 11, 20, 30, 40, 50, 51, 60, 70, 80}));
    HCHECK((endpoints == std::vector<int>{0x85, 0x81, 0x02, 0x8A, 0x86, 0x07, 0x83, 0x04, 0x8F,
                                          0x88, 0x09, 0x8B, 0x0C}));
    Bytes c2;
    HCHECK(get(0x0201, 275, &c2) == 0 && c2.size() == 275 && c2[5] == 2 && c2[8] == power2);
    HCHECK(get(0x0202, 275, &c2) == int(sim::UsbResult::Stall));
}

void strings() {
    Bytes d;
    struct Str {
        int index;
        const char* text;
    };
    static const Str kStrings[] = {
        {1, "Ostrane"},
        {2, "Tarvex mobile device"},
        {3, "0123456789ABCDEF"},
        {4, "CDC-WMC"},
        {5, "Ethernet Control"},
        {6, "Ethernet Data"},
        {9, "OBEX Control"},
        {12, "Console Data"},
        {13, "Mass Storage - Bulk Only Transport"},
        {14, "02CAFE000002"},
    };
    for (const Str& s : kStrings) {
        HCHECK(get(uint16_t(0x0300 | s.index), 255, &d, 0x0409) == 0);
        if (text_of(d) != s.text) {
            g_host_error = "string " + std::to_string(s.index) + ": " + text_of(d);
            g_step = -1;
            return;
        }
    }
    // "CDC-WMC" is 16 bytes: a longer request ends with a zero-length packet; an exact one not.
    HCHECK(get(0x0304, 255, &d) == 0 && d.size() == 16 && sim::usb_host_last_packets() == 3);
    HCHECK(get(0x0304, 16, &d) == 0 && d.size() == 16 && sim::usb_host_last_packets() == 2);
    HCHECK(get(0x0300 | 15, 255, &d) == int(sim::UsbResult::Stall));
    HCHECK(get(0x0400, 255, &d) == int(sim::UsbResult::Stall)); // no such descriptor type
}

void host(void*) {
    Bytes d, none;
    HCHECK(wait_pullup(true));
    enumerate();
    if (g_step < 0) return;
    strings();
    if (g_step < 0) return;
    HCHECK(sim::usb_host_control(0x00, 9, 1, 0, 0, &none) == 0);
    g_step = 1; // the kernel reads the budget
    wait_step(2);
    HCHECK(sim::usb_host_control(0x00, 9, 2, 0, 0, &none) == 0);
    g_step = 3;
    wait_step(4);
    // Configuration 0: the handset leaves the bus and comes back with the power figures swapped.
    // The status stage finds the handset gone from the bus.
    int gone = sim::usb_host_control(0x00, 9, 0, 0, 0, &none);
    HCHECK(gone == int(sim::UsbResult::NoDevice) || gone == 0);
    usleep(20000);
    HCHECK(wait_pullup(true));
    enumerate(50, 250);
    if (g_step < 0) return;
    // Class requests: line coding is always 115200 8N1, one logical unit.
    Bytes coding = {0x80, 0x25, 0, 0, 0, 2, 7};
    HCHECK(sim::usb_host_control(0x21, 0x20, 0, 2, 7, &coding) == 0);
    HCHECK(sim::usb_host_control(0xA1, 0x21, 0, 2, 7, &d) == 0);
    HCHECK((d == Bytes{0x00, 0xC2, 0x01, 0x00, 0, 0, 8}));
    HCHECK(sim::usb_host_control(0xA1, 0xFE, 0, 8, 1, &d) == 0 && d == Bytes{0});
    HCHECK(sim::usb_host_control(0xA1, 0x99, 0, 0, 1, &d) == int(sim::UsbResult::Stall));
    HCHECK(sim::usb_host_control(0xC0, 0x01, 0, 0, 0, &d) == 0); // vendor: acknowledged
    HCHECK(sim::usb_host_control(0x00, 9, 1, 0, 0, &none) == 0);
    // Bulk in through a queue: 128 bytes end with a zero-length packet, 100 bytes do not.
    g_step = 5;
    wait_step(6);
    unsigned packets = 0;
    d.clear();
    HCHECK(sim::usb_host_bulk_in(6, &d, 1000, &packets) == 0 && d.size() == 128 && packets == 3);
    d.clear();
    HCHECK(sim::usb_host_bulk_in(6, &d, 1000, &packets) == 0 && d.size() == 100 && packets == 2);
    HCHECK(d[0] == 7 && d[99] == 7);
    // A packet the host took damaged (no handshake) drops its whole transfer: of 100 bytes of 9
    // nothing more comes, the 10 bytes of 3 behind them come whole.
    sim::usb_bus_lose_next_in(6);
    d.clear();
    HCHECK(sim::usb_host_bulk_in(6, &d, 1000, &packets) == int(sim::UsbResult::Timeout));
    d.clear();
    HCHECK(sim::usb_host_bulk_in(6, &d, 1000, &packets) == 0 && d.size() == 10 && packets == 1);
    HCHECK(d[0] == 3 && d[9] == 3);
    // A bus reset forgets the configuration.
    sim::usb_bus_reset();
    g_step = 7;
}

const UsbStandinLog& events() {
    return *usb_standin_log();
}

void boot() {
    kt::boot(true);
    osEventInit();
    netbufs();
    nv_cfg_none(); // no NV page: "NETADDR" is not found
    devicemgr_init();
}

} // namespace

TEST(UsbController, EnumeratesConfiguresAndFollowsTheCable) {
    RunResult r = run_kernel(
        [] {
            boot();
            usb_start();
            sleep_ticks(200 * TICKS_PER_MS);
            KCHECK(!usb_drv.powered && !sim::usb_model_state().pullup);
            KCHECK(sim::control_command("usb cable in") == "ok");
            sim::start_device_thread(host, nullptr, "usb host");
            wait_kernel(1);
            KCHECK(usb_drv.configuration == 1 && usb_power_budget() == 500);
            g_step = 2;
            wait_kernel(3);
            KCHECK(usb_power_budget() == 100);
            g_step = 4;
            wait_kernel(5);
            KCHECK(usb_power_budget() == 100); // configuration 1 offers 100 mA now
            u8 data[128];
            for (u8& b : data)
                b = 7;
            usb_txq_append(&usb_txq[6], usb_transfer_new(data, 128));
            usb_txq_append(&usb_txq[6], usb_transfer_new(data, 100));
            u8 nines[100], threes[10];
            memset(nines, 9, sizeof nines);
            memset(threes, 3, sizeof threes);
            usb_txq_append(&usb_txq[6], usb_transfer_new(nines, sizeof nines));
            usb_txq_append(&usb_txq[6], usb_transfer_new(threes, sizeof threes));
            g_step = 6;
            wait_kernel(7);
            sleep_ticks(300 * TICKS_PER_MS);
            KCHECK(usb_drv.configuration == 0 && usb_power_budget() == 100);
            // Events so far: enabling (5), configuration set (7) each time.
            KCHECK(events().count >= 1 && events().events[0] == 5);
            // Cable pulled: disconnected, client disabled, the service thread gone.
            u32 before = events().count;
            KCHECK(sim::control_command("usb cable out") == "ok");
            sleep_ticks(500 * TICKS_PER_MS);
            KCHECK(!usb_drv.connected && !usb_drv.service_thread && !usb_drv.powered);
            KCHECK(events().count == before + 1 && events().events[before] == 6);
            KCHECK(!sim::usb_model_state().pullup);
            // Plugged again: the host can enumerate again.
            KCHECK(sim::control_command("usb cable in") == "ok");
            sleep_ticks(500 * TICKS_PER_MS);
            KCHECK(usb_drv.connected && usb_drv.service_thread && sim::usb_model_state().pullup);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("USB connected\r\nUSB client: enabling\r\n"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("USB disconnected\r\nUSB client: disabling\r\n"), std::string::npos);
    EXPECT_NE(r.output.find("CDCEther: Unable to find string 15\r\n"), std::string::npos);
    EXPECT_NE(r.output.find("CDCEther: unhandled setup get_descriptor (type 4, index 0)\r\n"),
              std::string::npos);
    EXPECT_NE(r.output.find("CDCEther: Unhandled Class Req 0x99\r\n"), std::string::npos);
    EXPECT_NE(r.output.find("CDCEther: Unhandled Vendor Setup Msg.\r\n"), std::string::npos);
}

TEST(UsbController, ModesRestartTheClientOnlyOnAChange) {
    RunResult r = run_kernel(
        [] {
            boot();
            sim::usb_cable(true);
            usb_start();
            sleep_ticks(500 * TICKS_PER_MS);
            KCHECK(usb_drv.connected && usb_drv.active_mode == 3 && usb_drv.service_thread);
            // Bus suspend and resume reach the Java side as events 8 and 9.
            u32 s = events().count;
            KCHECK(sim::control_command("usb suspend") == "ok");
            sleep_ticks(50 * TICKS_PER_MS);
            KCHECK(sim::control_command("usb resume") == "ok");
            sleep_ticks(50 * TICKS_PER_MS);
            KCHECK(events().count == s + 2 && events().events[s] == 8 &&
                   events().events[s + 1] == 9);
            // The "USB" device refuses a system suspend while the controller is powered.
            Device* dev = deviceLookup(USB_DEVICE_ID);
            KCHECK(dev);
            auto* desc = word_ptr<DeviceDescriptor>(dev->descriptor);
            auto suspend = reinterpret_cast<DeviceHook>(uintptr_t(desc->suspend));
            KCHECK(suspend(dev->context) == 1);
            u32 n = events().count;
            // A record other than the USB link's own is refused and changes nothing.
            static EtherIf foreign;
            KCHECK(usb_set_mode(&foreign, 1) == USB_E_NOT_USB_LINK);
            KCHECK(usb_set_mode(nullptr, 0) == USB_E_NOT_USB_LINK);
            sleep_ticks(300 * TICKS_PER_MS);
            KCHECK(events().count == n && usb_drv.active_mode == 3 && usb_drv.wanted_mode == 3);
            KCHECK(usb_set_mode(&usb_eth.ifc, 3) == 0); // the active mode: nothing
            KCHECK(events().count == n);
            usb_set_mode(&usb_eth.ifc, 1);
            sleep_ticks(300 * TICKS_PER_MS);
            KCHECK(usb_drv.active_mode == 1 && !usb_drv.service_thread);
            usb_set_mode(&usb_eth.ifc, 3);
            sleep_ticks(300 * TICKS_PER_MS);
            KCHECK(usb_drv.active_mode == 3 && usb_drv.service_thread);
            static const u32 kWant[] = {4, 6, 5, 4, 6, 5};
            KCHECK(events().count == n + 6);
            for (u32 i = 0; i < 6; i++)
                KCHECK(events().events[n + i] == kWant[i]);
            KCHECK(!strcmp(events().texts[n], "RNDIS Ethernet"));
            KCHECK(!strcmp(events().texts[n + 3], "CDC Ethernet"));
            // Mode 0: disabled, and the controller powered down.
            usb_set_mode(&usb_eth.ifc, 0);
            sleep_ticks(300 * TICKS_PER_MS);
            KCHECK(usb_drv.active_mode == 0 && !usb_drv.powered && !usb_drv.service_thread);
            // A cable plugged while no mode is wanted connects and powers the controller down.
            KCHECK(sim::control_command("usb cable out") == "ok");
            sleep_ticks(300 * TICKS_PER_MS);
            KCHECK(!usb_drv.connected);
            u32 m = events().count;
            KCHECK(sim::control_command("usb cable in") == "ok");
            sleep_ticks(300 * TICKS_PER_MS);
            KCHECK(usb_drv.connected && !usb_drv.powered && !usb_drv.service_thread);
            KCHECK(events().count == m && !sim::usb_model_state().pullup);
            KCHECK(suspend(dev->context) == 0);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("USB client restart\r\n"), std::string::npos) << r.output;
    size_t last = r.output.rfind("USB connected\r\n");
    ASSERT_NE(last, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("USB disconnected\r\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("USB client: enabling", last), std::string::npos) << r.output;
}

// The cable's detect line and the bus power are apart: a cable from a port without power is
// not a connection; with power the handset connects, and the USB link's record shows it.
TEST(UsbController, CableAndBusPowerAreSeparateLines) {
    RunResult r = run_kernel(
        [] {
            boot();
            usb_start();
            KCHECK(sim::control_command("usb vbus 0") == "ok");
            KCHECK(sim::control_command("usb cable in") == "ok");
            sleep_ticks(400 * TICKS_PER_MS);
            KCHECK(gpio_read(USB_CABLE_GPIO) == 1 && usb_vbus_present() == 0);
            KCHECK(!usb_drv.connected && !usb_drv.powered && !usb_eth.ifc.connected);
            KCHECK(sim::control_command("usb status").find("cable=1 vbus=0") != std::string::npos);
            KCHECK(sim::control_command("usb cable out") == "ok");
            KCHECK(sim::control_command("usb vbus 1") == "ok");
            sleep_ticks(400 * TICKS_PER_MS);
            KCHECK(usb_vbus_present() == 0 && gpio_read(USB_CABLE_GPIO) == 0);
            KCHECK(sim::control_command("usb cable in") == "ok");
            sleep_ticks(400 * TICKS_PER_MS);
            KCHECK(usb_vbus_present() == 1 && usb_drv.connected && usb_drv.powered);
            KCHECK(usb_eth.ifc.connected == 1);
            // Boards of either revision read the bus power on their own line.
            sim::gpio_drive(77, true);
            KCHECK(usb_vbus_present() == 1);
            sim::gpio_drive(77, false);
            KCHECK(sim::control_command("usb status").find("cable=1 vbus=1") != std::string::npos);
            KCHECK(sim::control_command("usb cable out") == "ok");
            sleep_ticks(400 * TICKS_PER_MS);
            KCHECK(usb_vbus_present() == 0 && !usb_drv.connected && !usb_eth.ifc.connected);
            for (const char* bad : {"usb vbus 2", "usb vbus", "usb cable sideways"})
                KCHECK(sim::control_command(bad).rfind("error", 0) == 0);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    size_t first = r.output.find("USB connected\r\n");
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("USB connected\r\n", first + 1), std::string::npos) << r.output;
}

// A system suspend with the controller off parks the transceiver's two control words at their
// low-power values, and the resume puts back what they held; while powered it is refused and
// the words stay as they are.
TEST(UsbController, SystemSuspendParksTheTransceiver) {
    RunResult r = run_kernel(
        [] {
            boot();
            usb_start();
            sleep_ticks(200 * TICKS_PER_MS);
            KCHECK(!usb_drv.powered);
            Device* dev = deviceLookup(USB_DEVICE_ID);
            KCHECK(dev);
            auto* desc = word_ptr<DeviceDescriptor>(dev->descriptor);
            auto suspend = reinterpret_cast<DeviceHook>(uintptr_t(desc->suspend));
            auto resume = reinterpret_cast<DeviceHook>(uintptr_t(desc->resume));
            u32 w1 = dev_reg(0xFFFB0404), w2 = dev_reg(0xFFFB0408);
            reg_write32(w1, 0x00000005);
            reg_write32(w2, 0x0000AB3F);
            KCHECK(suspend(dev->context) == 0);
            KCHECK(reg_read32(w1) == 0x00002005 && reg_read32(w2) == 0x0000AB16);
            KCHECK(resume(dev->context) == 0);
            KCHECK(reg_read32(w1) == 0x00000005 && reg_read32(w2) == 0x0000AB3F);
            KCHECK(sim::control_command("usb cable in") == "ok");
            sleep_ticks(400 * TICKS_PER_MS);
            KCHECK(usb_drv.powered);
            u32 on1 = reg_read32(w1), on2 = reg_read32(w2);
            KCHECK(suspend(dev->context) == 1);
            KCHECK(resume(dev->context) == 0);
            KCHECK(reg_read32(w1) == on1 && reg_read32(w2) == on2);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

std::string g_descriptors; // "DEVICEHEX CONFIGHEX 1=STRINGHEX ..."

std::string hex_of(const Bytes& d) {
    std::string s;
    char b[3];
    for (uint8_t x : d) {
        snprintf(b, sizeof b, "%02x", x);
        s += b;
    }
    return s;
}

void descriptor_host(void*) {
    Bytes d, none;
    HCHECK(wait_pullup(true));
    sim::usb_bus_reset();
    usleep(150000);
    HCHECK(sim::usb_host_control(0x00, 5, 1, 0, 0, &none) == 0);
    HCHECK(get(0x0100, 18, &d) == 0);
    std::string all = hex_of(d);
    HCHECK(get(0x0200, 275, &d) == 0);
    all += " " + hex_of(d);
    for (int i = 1; i <= 14; i++) {
        HCHECK(get(uint16_t(0x0300 | i), 255, &d, 0x0409) == 0);
        all += " " + std::to_string(i) + "=" + hex_of(d);
    }
    g_descriptors = all;
    g_step = 1;
}

std::string decode(const std::string& args) {
    std::string cmd = "python3 " + std::string(USB_DESCRIPTORS) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, p)) > 0)
        out.append(b, n);
    if (pclose(p) != 0) out = "[failed] " + out;
    return out;
}

} // namespace

// The descriptors as a host reads them, laid out like `lsusb -v` by a decoder written apart
// (usb_descriptors.py), which also checks every length, total, count and string index.
TEST(UsbController, DescriptorsDecodeAsAHostReadsThem) {
    RunResult r = run_kernel(
        [] {
            boot();
            sim::usb_cable(true);
            usb_start();
            sim::start_device_thread(descriptor_host, nullptr, "usb host");
            wait_kernel(1);
            // One item a line: a line of the output has a bounded length.
            size_t from = 0;
            while (from < g_descriptors.size()) {
                size_t end = g_descriptors.find(' ', from);
                if (end == std::string::npos) end = g_descriptors.size();
                sim::testing::out("DESCRIPTOR %s\n",
                                  g_descriptors.substr(from, end - from).c_str());
                from = end + 1;
            }
            return 0;
        },
        wall());
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string args;
    for (size_t at = 0; (at = r.output.find("DESCRIPTOR ", at)) != std::string::npos;) {
        size_t end = r.output.find_first_of("\r\n", at);
        args += (args.empty() ? "" : " ") + r.output.substr(at + 11, end - at - 11);
        at = end;
    }
    ASSERT_FALSE(args.empty()) << r.output;
    std::string dump = decode(args);
    ASSERT_EQ(dump.rfind("[failed]", 0), std::string::npos) << dump;
    for (const char* line :
         {"  iManufacturer           1 Ostrane", "  iProduct                2 Tarvex mobile device",
          "  iSerial                 3 0123456789ABCDEF", "    bNumInterfaces         9",
          "    MaxPower             500mA", "    iConfiguration         4 CDC-WMC",
          "      bInterfaceSubClass     6 Ethernet Networking",
          "        iMacAddress            14 02CAFE000002", "        wMaxSegmentSize      1514",
          "      iInterface            13 Mass Storage - Bulk Only Transport",
          "        bEndpointAddress     0x8b  EP 11 IN",
          "        bEndpointAddress     0x0c  EP 12 OUT", "      bInterfaceSubClass    11 OBEX"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    // A damaged configuration is refused by the decoder: the check can fail.
    std::string broken = args;
    size_t config = broken.find(' ') + 1;
    broken[config + 4] = '0'; // wTotalLength's low byte
    EXPECT_EQ(decode(broken).rfind("[failed]", 0), 0u);
}
