// Inquiry, names and the local device's requests against the chip model's air, where remote
// devices are added through the control socket ("bt remote add"): the Java inquiry reports each
// device once and ends or is cancelled on its queue; a discovery session reports each new device
// with its name, filtered by class; names are cached; the capture reads clean in btmon.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bluetooth/bluecore.h"
#include "bluetooth/bt_request.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/btreq.h"
#include "bluetooth/evq.h"
#include "bluetooth/profile.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/mem/heap.h"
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

void start_bluetooth() {
    boot_to_bt_chip();
    bt_start();
    for (int i = 0; i < 1000 && !(btstack_local_info()->ready && bt_connectable() == 2); i++)
        sleep_ticks(ticks_from_ms(10));
    KCHECK(btstack_local_info()->ready);
}

const std::string kLong(248, 'n'); // the longest name a device can have

void add_remotes() {
    const char* adds[] = {"bt remote add 00:11:22:33:44:55 Alpha 0x5A020C",        // phone
                          "bt remote add 66:77:88:99:AA:BB Beta-headset 0x200404", // audio
                          nullptr};
    for (const char** a = adds; *a; a++)
        KCHECK(sim::control_command(*a) == "ok");
    KCHECK(sim::control_command("bt remote add 0A:0B:0C:0D:0E:0F " + kLong + " 0x000100") == "ok");
}

std::string text_of(const BtAddr& a) {
    char t[13];
    bt_addr_to_text(a.lap, u32(a.uap) | u32(a.nap) << 16, t);
    return t;
}

struct Got {
    u32 code, a, b, c;
    std::string addr;
    u32 cod;
    std::string name;
};

// The next event of the queue, its block read and freed.
Got next_event(s32 q, bool with_name) {
    BtEvent e;
    KCHECK(bt_evq_get(q, &e) == 1);
    Got g{e.code, e.a, e.b, e.c, "", 0, ""};
    if (e.d) {
        u32* block = word_ptr<u32>(e.d);
        g.addr = text_of(*reinterpret_cast<BtAddr*>(block));
        g.cod = block[2];
        if (with_name && block[3]) {
            g.name = word_ptr<char>(block[3]);
            efree(word_ptr<void>(block[3]));
        }
        if (with_name) KCHECK(block[4] == 0x7F);
        efree(block);
    }
    return g;
}

// A name request by the address's two words, as a paused inquiry's operation.
u32 name_of(u32 lap, u32 nap_uap) {
    BtAddr a{lap, u8(nap_uap), 0, u16(nap_uap >> 16)};
    char text[257];
    u32 st = bt_remote_name(&a, text);
    return st == 0 && std::string(text) == "Beta-headset" ? 0 : 8;
}

RunOptions wall() {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    return o;
}

} // namespace

TEST(BtDiscovery, JavaInquiryReportsEachDeviceOnceAndEnds) {
    RunResult r = run_kernel(
        [] {
            start_bluetooth();
            add_remotes();
            s32 q = bt_evq_create();
            KCHECK(bt_inquiry_start(q, 0x9E8B33, 0x1234) == 0);
            KCHECK(bt_java_flags() & BT_INQUIRY_RUNNING_BIT);
            KCHECK(bt_inquiry_start(q, 0x9E8B33, 0x5678) == 8); // one at a time
            // The model's air answers each device twice an inquiry: one event a device.
            const char* want[] = {"001122334455", "66778899AABB", "0A0B0C0D0E0F"};
            const u32 cods[] = {0x5A020C, 0x200404, 0x000100};
            for (int i = 0; i < 3; i++) {
                Got g = next_event(q, false);
                if (g.code != BT_EV_INQUIRY_FOUND || g.addr != want[i] || g.cod != cods[i] ||
                    g.b != 0x1234 || g.a != 0 || g.c != 0)
                    fail("found %d: %x %s %x b=%x", i, g.code, g.addr.c_str(), g.cod, g.b);
            }
            Got done = next_event(q, false);
            KCHECK(done.code == BT_EV_INQUIRY_DONE && done.c == 0 && done.b == 0x1234);
            KCHECK(!(bt_java_flags() & BT_INQUIRY_RUNNING_BIT) && btreq_count() == 0);
            // Cancelled at once: the end says so, and nothing is left running.
            KCHECK(bt_inquiry_start(q, 0x9E8B33, 0x99) == 0);
            KCHECK(bt_inquiry_cancel(q, 0x99) == 0);
            KCHECK(bt_inquiry_cancel(q, 0x99) == 8);
            Got cancelled = next_event(q, false);
            while (cancelled.code == BT_EV_INQUIRY_FOUND) // posted before the cancel
                cancelled = next_event(q, false);
            KCHECK(cancelled.code == BT_EV_INQUIRY_DONE && cancelled.c == 5);
            KCHECK(!btstack_inquiry_running() && btreq_count() == 0);
            // Paused for a name request after the first device: the inquiry goes on afterwards
            // and finds the others.
            KCHECK(bt_inquiry_start(q, 0x9E8B33, 0x66) == 0);
            Got first = next_event(q, false);
            KCHECK(first.code == BT_EV_INQUIRY_FOUND && first.addr == "001122334455");
            BtAddr beta;
            bt_addr_from_text(&beta, "66778899AABB");
            KCHECK(bt_inquiry_pause_for(name_of, beta.lap, u32(beta.uap) | u32(beta.nap) << 16) ==
                   0);
            KCHECK(btstack_inquiry_running());
            std::string rest;
            Got g = next_event(q, false);
            for (; g.code == BT_EV_INQUIRY_FOUND; g = next_event(q, false))
                rest += g.addr + " ";
            KCHECK(g.code == BT_EV_INQUIRY_DONE && g.c == 0 && g.b == 0x66);
            // The name request put Beta into the cache, so it is reported only when it had
            // answered before the pause; every device at most once.
            KCHECK(rest == "66778899AABB 0A0B0C0D0E0F " || rest == "0A0B0C0D0E0F ");
            KCHECK(!btstack_inquiry_running() && btreq_count() == 0);
            // An access code no device listens to finds nobody.
            KCHECK(bt_inquiry_start(q, 0x9E8B00, 0x77) == 0);
            Got none = next_event(q, false);
            KCHECK(none.code == BT_EV_INQUIRY_DONE && none.c == 0);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(BtDiscovery, SessionsReportNamesByClassAndCancelDuringAName) {
    RunResult r = run_kernel(
        [] {
            start_bluetooth();
            add_remotes();
            s32 q = bt_evq_create();
            // Every device, each with its name; the longest name arrives whole.
            KCHECK(bt_discovery_start(q, 0, 0, 0x42) == 0);
            const char* addrs[] = {"001122334455", "66778899AABB", "0A0B0C0D0E0F"};
            std::string names[] = {"Alpha", "Beta-headset", kLong};
            for (int i = 0; i < 3; i++) {
                Got g = next_event(q, true);
                if (g.code != BT_EV_DEVICE || g.b != 0x42 || g.addr != addrs[i] ||
                    g.name != names[i])
                    fail("device %d: %x %s '%s'", i, g.code, g.addr.c_str(), g.name.c_str());
            }
            Got done = next_event(q, false);
            KCHECK(done.code == BT_EV_DISCOVERY_DONE && done.c == 3 && done.b == 0x42);
            KCHECK(profile_find_kind(PROFILE_KIND3) == nullptr);
            // Class mask 0x200000 (audio service): only the headset.
            KCHECK(bt_discovery_start(q, 0, 0x200000, 0x43) == 0);
            Got one = next_event(q, true);
            KCHECK(one.code == BT_EV_DEVICE && one.addr == "66778899AABB" &&
                   one.name == "Beta-headset");
            done = next_event(q, false);
            KCHECK(done.code == BT_EV_DISCOVERY_DONE && done.c == 3);
            // Cancelled while the first name is asked for: event 9 with C 2, no device, and
            // the late name finds no session.
            KCHECK(bt_discovery_start(q, 0, 0, 0x44) == 0);
            BtProfileRecord* s = nullptr;
            for (int i = 0; i < 500; i++) {
                diziv_enter();
                profile_lock();
                s = profile_find_kind(PROFILE_KIND3);
                bool naming = s && s->words[0] == 2;
                profile_unlock();
                diziv_exit();
                if (naming) break;
                s = nullptr;
                sleep_ticks(ticks_from_ms(2));
            }
            KCHECK(s);
            KCHECK(bt_discovery_cancel(q, 0x44) == 0);
            Got cancelled = next_event(q, false);
            KCHECK(cancelled.code == BT_EV_DISCOVERY_DONE && cancelled.c == 2);
            KCHECK(bt_discovery_cancel(q, 0x44) == 8);
            sleep_ticks(ticks_from_ms(200)); // the name comes and is dropped
            evq_lock();
            EventQueue* eq = evq_find(&bt_evq_set, q);
            KCHECK(eq && eq->count == 0);
            evq_unlock();
            KCHECK(profile_find_kind(PROFILE_KIND3) == nullptr);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(BtDiscovery, NamesAddressAndClassThroughConfirms) {
    char name[] = "/tmp/bt_snoop_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    static std::string snoop;
    snoop = name;
    RunResult r = run_kernel(
        [] {
            start_bluetooth();
            add_remotes();
            char text[257];
            BtAddr alpha;
            bt_addr_from_text(&alpha, "001122334455");
            KCHECK(bt_remote_name(&alpha, text) == 0 && std::string(text) == "Alpha");
            btname_lock();
            BtNameEntry* e = btname_find(&alpha);
            KCHECK(e && e->name && std::string(word_ptr<char>(e->name)) == "Alpha");
            btname_unlock();
            // Cached: no request goes to the controller.
            std::string before = chip_value("hci_commands");
            KCHECK(bt_fetch_name(&alpha) == 0);
            KCHECK(chip_value("hci_commands") == before);
            BtAddr nobody;
            bt_addr_from_text(&nobody, "0000000000AA");
            KCHECK(bt_remote_name(&nobody, text) == 8);
            KCHECK(bt_fetch_name(&nobody) == 8);
            // The local device.
            KCHECK(bt_set_local_name("handset one") == 0);
            KCHECK(bt_get_local_name(text) == 0 && std::string(text) == "handset one");
            KCHECK(bt_set_device_class(0x5A0204) == 0);
            u32 cod = 0;
            KCHECK(bt_get_device_class(&cod) == 0 && cod == 0x5A0204);
            KCHECK(bt_get_local_address(text) == 0 && std::string(text) == "456789ABCDEF");
            // The device-under-test requests in their order; a filter the controller refuses
            // fails.
            KCHECK(bt_test_filter(2, 0, 9) == 8);
            KCHECK(chip_value("auto_accept") == "0");
            KCHECK(bt_test_filter(2, 0, 2) == 0 && chip_value("auto_accept") == "2");
            KCHECK(bt_test_setting(0, 0) == 0);
            KCHECK(bt_test_enable() == 0 && chip_value("dut") == "1");
            std::string s = sim::control_command("bt snoop " + snoop);
            if (s.rfind("ok", 0) != 0) fail("snoop: %s", s.c_str());
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string out;
    FILE* p = popen(("btmon -r " + snoop + " 2>&1; echo \"exit=$?\"").c_str(), "r");
    ASSERT_TRUE(p);
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    unlink(name);
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    for (const char* want :
         {"HCI Command: Remote Name Request", "HCI Event: Remote Name Req Complete", "Name: Alpha",
          "Page Timeout", "HCI Command: Write Local Name", "Name: handset one",
          "HCI Command: Read Class of Device", "Class: 0x5a0204", "HCI Command: Set Event Filter",
          "HCI Command: Write Authentication Enable", "HCI Command: Write Encryption Mode",
          "HCI Command: Enable Device Under Test Mode"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    for (const char* bad : {"alformed", "nvalid packet", "nknown"}) // refusals are fine
        EXPECT_EQ(out.find(bad), std::string::npos) << bad << "\n" << out;
}

TEST(BtDiscovery, ConsoleInquiryTestCountsTheDevicesThatAnswer) {
    RunResult r = run_kernel(
        [] {
            start_bluetooth();
            // Nobody around: the end comes, with 0.
            KCHECK(bt_inquiry_test() == 0);
            const char* adds[] = {"bt remote add 00:11:22:33:44:55 Alpha 0x5A020C",
                                  "bt remote add 66:77:88:99:AA:BB Beta 0x200404", nullptr};
            for (const char** a = adds; *a; a++)
                KCHECK(sim::control_command(*a) == "ok");
            u32 found = bt_inquiry_test();
            if (found != 2) fail("inquiry test counted %u", found);
            return 0;
        },
        wall());
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string out;
    for (char c : r.output)
        if (c != '\r') out += c;
    // The LAP, UAP and NAP of each answer, then the end and the count of each run.
    for (const char* want : {"Starting inquiry\n", "0 responses\n", "3359829.34.17 0dbm\n",
                             "10070715.136.26231 0dbm\n", "Inquiry complete\n", "2 responses\n"})
        EXPECT_NE(out.find(want), std::string::npos) << want << " in " << out;
}
