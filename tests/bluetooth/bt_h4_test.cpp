// The stack on the H4 transport against an independent controller: a Python program on the pty
// end of UART 1 (tests/bluetooth/h4_chip_peer.py) that reads the host's commands and builds its
// events with scapy's Bluetooth layers, writing them a few bytes at a time. The start-up reads
// the controller's details through a rejected byte and ACL and SCO packets; the sleep
// handshake runs both ways; a hardware error restarts the transport and commands go on.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bluetooth/bluecore.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/hci.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/ticks_convert.h"
#include "tests/bluetooth/bt_chip_boot.h"
#include "tests/serial/uart_peer.h"
#include "tests/threads/kernel_fixture.h"

extern char** environ;
using namespace sim::testing;

namespace {

volatile u32 g_link_ups, g_init_status = 0xFF;
volatile u32 g_done_status = 0xFF;

void ready(u16 type, u32, const u8* message) {
    if (type == BTSTACK_MSG_LINK_UP) g_link_ups = g_link_ups + 1;
    if (type == BTSTACK_MSG_INIT_DONE) g_init_status = message[2];
}

void done(u8 status, const u8*, u32, u32) {
    g_done_status = status;
}

// Waits up to 10 s for the condition, in 10 ms steps.
template <typename F> bool wait_for(F f) {
    for (int i = 0; i < 1000; i++) {
        if (f()) return true;
        sleep_ticks(ticks_from_ms(10));
    }
    return f();
}

u32 host_state() {
    u32 host, chip;
    h4_sleep_states(&host, &chip);
    return host;
}

} // namespace

TEST(BtH4, StartUpSleepAndRestartAgainstAScapyController) {
    serial_test::Pty pty;
    ASSERT_GE(pty.master, 0);
    char log_name[] = "/tmp/bt_h4_XXXXXX";
    int lfd = mkstemp(log_name);
    ASSERT_GE(lfd, 0);
    close(lfd);
    std::string script = std::string(SOURCE_DIR) + "/tests/bluetooth/h4_chip_peer.py";
    const char* argv[] = {"/usr/bin/python3", script.c_str(), pty.slave.c_str(),
                          log_name,           "60",           nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // The peer sets its end raw before it notes its start: bytes sent before then would meet the
    // terminal's echo and line editing (a loaded machine takes seconds to import its packages).
    bool peer_started = false;
    for (int i = 0; i < 600 && !peer_started; i++) {
        std::ifstream log(log_name);
        std::string first;
        peer_started = std::getline(log, first) && first.find("\"start\"") != std::string::npos;
        if (!peer_started) usleep(100 * 1000);
    }
    ASSERT_TRUE(peer_started) << "the controller peer did not start within 60 s";
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 90;
    o.uart_host[0] = pty.host_end.c_str();
    RunResult r = run_kernel(
        [] {
            boot_to_bt_chip();
            diziv_set_uart(uart_lookup("BTUART"));
            KCHECK(btstack_init(ready, 0, "baud:115200 data:8 parity:n stop:1 hci:h4") == 0);
            KCHECK(btstack_driver() == HciDriver::H4);
            KCHECK(wait_for([] { return g_link_ups == 1; })); // no link to establish
            KCHECK(btstack_start_upper() == 0);
            KCHECK(wait_for([] { return g_init_status != 0xFF; }));
            KCHECK(g_init_status == 0);
            const BtLocalInfo* info = btstack_local_info();
            const u8 addr[6] = {1, 2, 3, 4, 5, 6};
            KCHECK(memcmp(info->address, addr, 6) == 0);
            KCHECK(info->acl_length == 310 && info->acl_count == 8);
            KCHECK(info->hci_version == 3 && info->hci_revision == 0x1234);
            const H4Stats* st = btstack_h4_stats();
            KCHECK(st->errors == 1 && st->acl == 1 && st->sco == 1);

            // The controller asked to sleep and the idle host agreed.
            KCHECK(wait_for([] { return host_state() == H4_HOST_ASLEEP; }));
            // Commands while asleep wake the controller first, then all of them go.
            KCHECK(btstack_set_scan(4, &BT_PAGE_SCAN_DEFAULT, 1, &BT_INQUIRY_SCAN_DEFAULT,
                                    0x9E8B33) == 0);
            KCHECK(btstack_hci_command(hci::OP_READ_SCAN_ENABLE, nullptr, 0, done, 0));
            KCHECK(wait_for([] { return g_done_status != 0xFF; }));
            KCHECK(g_done_status == 0);
            // The controller woke on its own, the host acknowledged, then it reported a
            // hardware error: the transport starts again and tells the link is up.
            KCHECK(wait_for([] { return btstack_h4_stats()->restarts == 1; }));
            KCHECK(wait_for([] { return g_link_ups == 2; })); // told after the reopen
            g_done_status = 0xFF;
            KCHECK(btstack_hci_command(hci::OP_READ_BD_ADDR, nullptr, 0, done, 0));
            KCHECK(wait_for([] { return g_done_status != 0xFF; }));
            KCHECK(g_done_status == 0);
            return 0;
        },
        o);
    sleep(1); // the peer logs the last command
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::ifstream in(log_name);
    std::vector<std::string> lines;
    std::ostringstream all;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
        all << line << "\n";
    }
    unlink(log_name);
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << all.str();

    // What the controller saw, in order: the four start-up commands, the host's sleep answer,
    // its wake-up, the scan commands with their parameters, the acknowledgement of the
    // controller's own wake-up, and the command after the restart.
    std::vector<std::string> seen;
    for (const std::string& l : lines) {
        auto field = [&](const char* key) {
            size_t at = l.find(std::string("\"") + key + "\": ");
            if (at == std::string::npos) return std::string();
            at += strlen(key) + 4;
            size_t end = l.find_first_of(",}", at);
            return l.substr(at, end - at);
        };
        if (l.find("\"command\"") != std::string::npos)
            seen.push_back(field("op") + " " + field("params"));
        else if (l.find("\"sleep_byte\"") != std::string::npos)
            seen.push_back("sleep " + field("byte"));
        else if (l.find("\"bad_byte\"") != std::string::npos)
            seen.push_back("bad " + field("byte"));
    }
    std::vector<std::string> want = {
        "3075 \"\"",         // 0x0C03 reset
        "4101 \"\"",         // 0x1005 buffer size
        "4105 \"\"",         // 0x1009 address
        "4097 \"\"",         // 0x1001 version
        "sleep \"1\"",       // sleep agreed
        "sleep \"2\"",       // the host wakes the controller
        "3100 \"00081200\"", // page scan activity
        "3102 \"00101200\"", // inquiry scan activity
        "3130 \"01338b9e\"", // the general access code
        "3098 \"03\"",       // both scans on
        "3097 \"\"",         // 0x0C19 read scan enable
        "sleep \"3\"",       // the controller's own wake-up acknowledged
        "4105 \"\"",         // after the restart
    };
    EXPECT_EQ(seen, want) << all.str();
}
