// Bluetooth start-up against the chip model on UART 1: the stack brings the BCSP link up, the
// bootstrap writes the persistent-store keys, restarts the chip and follows it to 921.6 kbaud,
// the HCI start-up reads the controller's details; chip commands and scan modes afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bluetooth/bccmd.h"
#include "bluetooth/bluecore.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/ticks_convert.h"
#include "sim/control.h"
#include "tests/bluetooth/bt_chip_boot.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

std::string chip_value(const char* key) {
    std::string r = sim::control_command("bt state");
    std::string k = std::string(" ") + key + "=";
    size_t at = r.find(k);
    if (at == std::string::npos) fail("no %s in '%s'", key, r.c_str());
    size_t end = r.find(' ', at + k.size());
    return r.substr(at + k.size(),
                    end == std::string::npos ? std::string::npos : end - at - k.size());
}

// Waits up to 10 s for the stack to report the controller ready.
bool wait_ready() {
    for (int i = 0; i < 1000; i++) {
        if (btstack_local_info()->ready && btstack_link_state() == bcsp::LinkState::Garrulous)
            return true;
        sleep_ticks(ticks_from_ms(10));
    }
    return false;
}

std::string g_snoop; // the capture's per-run name, made before the kernel's child starts

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1; echo \"exit=$?\"").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    return out;
}

// Whether the file's bytes contain the given run.
bool capture_holds(const std::string& path, const char* bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string data;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, f))
        data.append(buf, n);
    fclose(f);
    return data.find(bytes) != std::string::npos;
}

RunOptions wall() {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    return o;
}

} // namespace

TEST(BtChip, StartUpBootstrapsTheChipAndFollowsItToTheHighRate) {
    char name[] = "/tmp/bt_snoop_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    g_snoop = name;
    RunResult r = run_kernel(
        [] {
            boot_to_bt_chip();
            KCHECK(bt_init_system() == BT_FAILED); // the start thread has not run
            bt_start();
            if (!wait_ready()) fail("not ready: %s", sim::control_command("bt state").c_str());
            // The keys in the table's order, with the address words of the die identification
            // 0x0123456789ABCDEF: LAP 0xABCDEF, UAP 0x89, NAP 0x4567.
            std::string ps = chip_value("ps");
            const char* want = "01fe:9065,0001:ab00efcd89006745,01be:bf0e,01b3:c0000400,"
                               "0222:0401,03dd:0700,0017:0600,0021:0600";
            if (ps != want) fail("keys %s", ps.c_str());
            KCHECK(chip_value("warm_resets") == "1");
            KCHECK(chip_value("rate") == "921630");
            KCHECK(uart_getbaud(uart_lookup("BTUART")) == 921600);
            KCHECK(chip_value("link") == "garrulous");
            KCHECK(chip_value("address") == "45:67:89:AB:CD:EF");
            const u8 addr[6] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45};
            KCHECK(memcmp(btstack_local_info()->address, addr, 6) == 0);
            KCHECK(btstack_local_info()->acl_length == 310 && btstack_local_info()->acl_count == 8);
            KCHECK(chip_value("bad_header") == "0" && chip_value("bad_crc") == "0");
            KCHECK(btstack_link_stats()->bad_crc == 0 && btstack_link_stats()->bad_header == 0);
            // Start-up ends with neither scan on.
            for (int i = 0; i < 100 && bt_connectable() != 2; i++)
                sleep_ticks(ticks_from_ms(10));
            KCHECK(bt_connectable() == 2 && bt_discoverable() == 2);
            KCHECK(bt_init_system() == 0 && bt_init_system() == 0);
            // The modes are set before their command goes out: the capture is taken again
            // until it holds Write Scan Enable.
            for (int i = 0; i < 100; i++) {
                std::string snoop = sim::control_command("bt snoop " + g_snoop);
                if (snoop.rfind("ok", 0) != 0) fail("snoop: %s", snoop.c_str());
                if (capture_holds(g_snoop, "\x1a\x0c\x01")) break;
                sleep_ticks(ticks_from_ms(10));
            }
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    // The capture read by the Linux Bluetooth monitor.
    std::string out = run("btmon -r " + g_snoop);
    unlink(name);
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    for (const char* want :
         {"HCI Command: Reset", "HCI Command: Read Buffer Size", "HCI Command: Read BD ADDR",
          "45:67:89:AB:CD:EF", "HCI Command: Read Local Version Information",
          "HCI Command: Write Scan Enable", "HCI Event: Command Complete",
          "HCI Command: Write Page Scan Activity", "HCI Command: Write Inquiry Scan Activity",
          "HCI Command: Write Current IAC LAP", "Interval: 1280.000 msec (0x0800)",
          "Interval: 2560.000 msec (0x1000)", "Window: 11.250 msec (0x0012)"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    for (const char* bad : {"alformed", "nvalid", "nknown"})
        EXPECT_EQ(out.find(bad), std::string::npos) << bad << "\n" << out;
}

TEST(BtChip, ChipCommandsAndTheirFailures) {
    char dir[] = "/tmp/bt_snoop_dir_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    g_snoop = std::string(dir) + "/capture";
    RunResult r = run_kernel(
        [] {
            boot_to_bt_chip();
            bt_start();
            if (!wait_ready()) fail("not ready: %s", sim::control_command("bt state").c_str());
            u8 buf[8] = {};
            // Refused before anything is sent.
            u32 sent = u32(std::stoul(chip_value("bccmds")));
            KCHECK(bccmd_send(BCCMD_SET, 0x7003, buf, 0, 1) == BCCMD_FAILED); // payload, length 0
            KCHECK(bccmd_send(BCCMD_SET, 0x7003, buf, 3, 1) == BCCMD_FAILED); // odd length
            KCHECK(bccmd_send(1, 0x7003, buf, 8, 1) == BCCMD_FAILED);         // type
            KCHECK(ps_get(0x1234, buf, 3) == BCCMD_FAILED);
            KCHECK(u32(std::stoul(chip_value("bccmds"))) == sent);
            // A 32-bit key goes high word first; it reads back the same.
            KCHECK(ps_set32(0x0123, 0x12345678) == 0);
            std::string ps = chip_value("ps");
            if (ps.find("0123:34127856") == std::string::npos) fail("keys %s", ps.c_str());
            u32 v32 = 0;
            KCHECK(ps_get32(0x0123, &v32) == 0 && v32 == 0x12345678);
            KCHECK(ps_set16(0x0124, 0xBEEF) == 0);
            u16 v16 = 0;
            KCHECK(ps_get16(0x0124, &v16) == 0 && v16 == 0xBEEF);
            // The chip's own status comes back as it came: no such key, no such variable.
            KCHECK(ps_get16(0x0777, &v16) == 5);
            KCHECK(bccmd_get16(0x1111, &v16) == 1);
            // Without waiting: taken, and the chip still answers (the answer is dropped).
            KCHECK(bccmd_set(0x1111, 0) == 0);
            sleep_ticks(ticks_from_ms(100)); // its answer comes and goes before the next command
            KCHECK(ps_get32(0x0123, &v32) == 0 && v32 == 0x12345678);
            // An answer of another length or sequence number fails, and the next exchange works.
            for (const char* fault : {"bt fault short", "bt fault sequence"}) {
                KCHECK(sim::control_command(fault) == "ok");
                KCHECK(ps_set16(0x0125, 1) == BCCMD_FAILED);
                KCHECK(ps_get32(0x0123, &v32) == 0 && v32 == 0x12345678);
            }
            // A command the chip never answers fails after its time-out, and the callers after
            // it are served.
            KCHECK(sim::control_command("bt fault silent") == "ok");
            KCHECK(ps_set16(0x0125, 1) == BCCMD_FAILED);
            KCHECK(ps_get32(0x0123, &v32) == 0 && v32 == 0x12345678);
            KCHECK(ps_set16(0x0125, 2) == 0 && ps_get16(0x0125, &v16) == 0 && v16 == 2);
            std::string snoop = sim::control_command("bt snoop " + g_snoop);
            if (snoop.rfind("ok", 0) != 0) fail("snoop: %s", snoop.c_str());
            // A rate code without a rate (12) leaves the port as it is.
            DizivSettings s;
            diziv_get_settings(&s);
            DizivSettings twelve = s;
            twelve.rate = 12;
            diziv_put_settings(&twelve);
            diziv_apply_settings();
            KCHECK(uart_getbaud(uart_lookup("BTUART")) == 921600);
            diziv_put_settings(&s);
            KCHECK(ps_get32(0x0123, &v32) == 0); // the link still works
            // Scan modes: bad values change nothing.
            KCHECK(bt_set_modes(-1, -1) == 0);
            KCHECK(bt_set_modes(0, 1) == BT_FAILED && bt_set_modes(1, 3) == BT_FAILED);
            KCHECK(bt_connectable() == 2 && bt_discoverable() == 2);
            KCHECK(bt_set_modes(1, 1) == 0);
            for (int i = 0; i < 200 && chip_value("scan") != "3"; i++)
                sleep_ticks(ticks_from_ms(10));
            KCHECK(chip_value("scan") == "3");
            KCHECK(bt_set_modes(2, -1) == 0);
            for (int i = 0; i < 200 && chip_value("scan") != "1"; i++)
                sleep_ticks(ticks_from_ms(10));
            KCHECK(chip_value("scan") == "1");
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    // The capture carries the link keys of pairings: a file for its owner alone.
    struct stat st;
    ASSERT_EQ(stat(g_snoop.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
    unlink(g_snoop.c_str());
    rmdir(dir);
}
