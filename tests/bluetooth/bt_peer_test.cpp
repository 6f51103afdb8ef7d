// Bluetooth start-up against an independent chip: a Python BCSP peer on the pty end of UART 1
// (tests/bluetooth/bcsp_chip_peer.py, written from the BCSP description) plays the chip. Its log
// shows what went over the line: the link coming up, the keys written in order with their
// values, the warm reset, the link coming up again and the HCI start-up.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bluetooth/bluecore.h"
#include "bluetooth/bt_start.h"
#include "kits/btstack/btstack.h"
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

std::vector<std::string> log_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The lines of the log that contain every one of the words, in log order.
std::vector<std::string> grep(const std::vector<std::string>& lines, const std::string& word) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.find(word) != std::string::npos) out.push_back(l);
    return out;
}

} // namespace

TEST(BtPeer, PythonChipSeesTheBootstrap) {
    serial_test::Pty pty;
    ASSERT_GE(pty.master, 0);
    char log_name[] = "/tmp/bt_peer_XXXXXX";
    int lfd = mkstemp(log_name);
    ASSERT_GE(lfd, 0);
    close(lfd);
    std::string script = std::string(SOURCE_DIR) + "/tests/bluetooth/bcsp_chip_peer.py";
    const char* argv[] = {"python3", script.c_str(), pty.slave.c_str(), log_name, "60", nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    o.uart_host[0] = pty.host_end.c_str();
    RunResult r = run_kernel(
        [] {
            boot_to_bt_chip();
            bt_start();
            for (int i = 0; i < 2000 && !btstack_local_info()->ready; i++)
                sleep_ticks(ticks_from_ms(10));
            KCHECK(btstack_local_info()->ready);
            const u8 addr[6] = {1, 2, 3, 4, 5, 6}; // what the peer reported
            KCHECK(memcmp(btstack_local_info()->address, addr, 6) == 0);
            sleep_ticks(ticks_from_ms(300)); // the scan modes go out
            return 0;
        },
        o);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::vector<std::string> lines = log_lines(log_name);
    unlink(log_name);
    std::ostringstream all;
    for (auto& l : lines)
        all << l << "\n";
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors << all.str();

    // The keys in the table's order with the values the start-up writes: 26000 kHz, the address words of the
    // die identification 0x0123456789ABCDEF (LAP 0xABCDEF, UAP 0x89, NAP 0x4567), 0x0EBF, ...
    std::vector<std::string> keys = grep(lines, "\"ps_set\"");
    const char* want[] = {
        "\"key\": 510, \"words\": [26000]",
        "\"key\": 1, \"words\": [171, 52719, 137, 17767]",
        "\"key\": 446, \"words\": [3775]",
        "\"key\": 435, \"words\": [192, 4]",
        "\"key\": 546, \"words\": [260]",
        "\"key\": 989, \"words\": [7]",
        "\"key\": 23, \"words\": [6]",
        "\"key\": 33, \"words\": [6]",
    };
    ASSERT_EQ(keys.size(), 8u) << all.str();
    for (size_t i = 0; i < 8; i++) {
        EXPECT_NE(keys[i].find(want[i]), std::string::npos) << keys[i];
        EXPECT_NE(keys[i].find("\"seq\": 17767"), std::string::npos) << keys[i]; // 0x4567
    }
    // The order of events: link up, keys, warm reset, the chip restarts, link up again, HCI.
    std::vector<std::string> order;
    for (const std::string& l : lines) {
        for (const char* e : {"link_up", "ps_set", "chip_restarted", "\"hci\""}) {
            if (l.find(e) == std::string::npos) continue;
            if (order.empty() || order.back() != e) order.push_back(e);
        }
        if (l.find("\"varid\": 16386") != std::string::npos) order.push_back("warm_reset");
    }
    std::vector<std::string> want_order = {"link_up", "ps_set",  "warm_reset",
                                           "chip_restarted", "link_up", "\"hci\""};
    EXPECT_EQ(order, want_order) << all.str();
    std::vector<std::string> hci = grep(lines, "\"hci\"");
    ASSERT_GE(hci.size(), 4u) << all.str();
    EXPECT_NE(hci[0].find("\"op\": 3075"), std::string::npos) << hci[0]; // HCI reset first
    // The start-up's modes (not connectable, not discoverable) go out with the default scan
    // activity: page scan 0x0800/0x0012, inquiry scan 0x1000/0x0012 with the general access
    // code 0x9E8B33, then both scans off.
    std::vector<std::string> modes;
    for (const std::string& l : hci)
        for (const char* op : {"3100", "3102", "3130", "3098"}) // 0x0C1C 0x0C1E 0x0C3A 0x0C1A
            if (l.find(std::string("\"op\": ") + op + ",") != std::string::npos) modes.push_back(l);
    const char* want_modes[] = {"\"params\": \"00081200\"", "\"params\": \"00101200\"",
                                "\"params\": \"01338b9e\"", "\"params\": \"00\""};
    ASSERT_EQ(modes.size(), 4u) << all.str();
    for (size_t i = 0; i < 4; i++)
        EXPECT_NE(modes[i].find(want_modes[i]), std::string::npos) << modes[i];
    EXPECT_TRUE(grep(lines, "bad_").empty()) << all.str();
}
