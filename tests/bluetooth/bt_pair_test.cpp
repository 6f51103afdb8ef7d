// Links and pairing against the chip model's air, with the device store on a formatted user
// volume: a pairing whose PIN request is answered on queue 0 stores the device with its link
// key, a later authentication takes the stored key without a PIN, a wrong PIN fails and stores
// nothing, PIN replies nobody asked for change nothing, and disconnection tells queue 0. SCO
// links come beside an ACL link only, one to a device, and end by disconnection or with the ACL
// link under them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bluetooth/bluecore.h"
#include "bluetooth/bt_link.h"
#include "bluetooth/bt_request.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/btstore.h"
#include "bluetooth/evq.h"
#include "bluetooth/profile.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/ticks_convert.h"
#include "sim/control.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace ffstest;

namespace {

std::string g_image, g_snoop;

void start_bluetooth() {
    kt::boot(true);
    cache_ops_init();
    panic_swi_register();
    rtc_access_init();
    attach(g_image);
    format_volume(0);
    format_volume(1);
    btstore_reset_for_boot();
    devicemgr_init();
    uart_init();
    bluecore_init();
    bt_start();
    for (int i = 0; i < 1000 && !(btstack_local_info()->ready && bt_connectable() == 2); i++)
        sleep_ticks(ticks_from_ms(10));
    KCHECK(btstack_local_info()->ready);
    KCHECK(bt_init_system() == 0);
}

BtAddr addr_of(const char* text) {
    BtAddr a;
    bt_addr_from_text(&a, text);
    return a;
}

std::string text_of(const BtAddr& a) {
    char t[13];
    bt_addr_to_text(a.lap, u32(a.uap) | u32(a.nap) << 16, t);
    return t;
}

// The next event of the queue as "code address c", its block freed.
std::string next_event(s32 q) {
    BtEvent e;
    KCHECK(bt_evq_get(q, &e) == 1);
    std::string s = std::to_string(e.code);
    if (e.d) {
        s += " " + text_of(*word_ptr<BtAddr>(e.d));
        efree(word_ptr<void>(e.d));
    }
    return s + " c=" + std::to_string(e.c);
}

BtAddr g_pairing;
volatile u32 g_pair_result;

u32 pair_thread(u32) {
    g_pair_result = bt_pair(&g_pairing);
    return 0;
}

// Pairs on a thread of its own while this one answers the PIN request on queue 0.
u32 pair_answering(s32 q0, const char* addr, const char* pin) {
    g_pairing = addr_of(addr);
    g_pair_result = 0xFFFF;
    kt::spawn(pair_thread, 0, 10);
    for (;;) {
        std::string e = next_event(q0);
        if (e == std::string("3 ") + addr + " c=0") {
            KCHECK(bt_reply_pin(&g_pairing, reinterpret_cast<const u8*>(pin), u32(strlen(pin))) ==
                   0);
            break;
        }
        if (e != std::string("1 ") + addr + " c=0") fail("unexpected event %s", e.c_str());
    }
    for (int i = 0; i < 1000 && g_pair_result == 0xFFFF; i++)
        sleep_ticks(ticks_from_ms(10));
    return g_pair_result;
}

RunOptions wall() {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    return o;
}

} // namespace

TEST(BtPair, PinPairingStoredKeysWrongPinsAndDisconnection) {
    ScratchImage img;
    g_image = img.path;
    char name[] = "/tmp/bt_snoop_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    g_snoop = name;
    RunResult r = run_kernel(
        [] {
            start_bluetooth();
            KCHECK(sim::control_command("bt remote add 00:11:22:33:44:55 Alpha 0x5A020C") == "ok");
            KCHECK(sim::control_command("bt remote add 66:77:88:99:AA:BB Beta 0x200404 pin:1234") ==
                   "ok");
            s32 q0 = bt_evq_create();
            KCHECK(q0 == 0);
            BtAddr alpha = addr_of("001122334455"), beta = addr_of("66778899AABB");
            // Nobody asked for a PIN: nothing changes; a PIN over 16 bytes is refused.
            KCHECK(bt_reply_pin(&alpha, reinterpret_cast<const u8*>("0000"), 4) == 8);
            KCHECK(bt_reply_pin(&alpha, reinterpret_cast<const u8*>("01234567890123456"), 17) == 8);

            // The PIN pairs; the store holds the device with the key the controller made.
            KCHECK(pair_answering(q0, "001122334455", "0000") == 0);
            BtDeviceRecord* rec = btstore_find(&alpha);
            KCHECK(rec);
            u8 zero[16] = {};
            KCHECK(memcmp(rec->link_key, zero, 16) != 0 && rec->cod == 0);
            efree(rec);
            KCHECK(bt_link_state(&alpha) == 1 && bt_link_handle(&alpha) >= 0);
            KCHECK(bt_connection_state(&alpha) == 1);
            profile_lock();
            BtProfileRecord* link = profile_find_kind_addr(PROFILE_LINK, &alpha);
            KCHECK(link && (link_flags(link) & BT_LINK_PAIRED) &&
                   !(link_flags(link) & BT_LINK_PIN_REQUESTED));
            KCHECK(profile_find_kind(PROFILE_PAIR_WAIT) == nullptr);
            // A pairing session for the same device: authentication with the stored key, no
            // PIN request, and the session's queue hears of it.
            BtProfileRecord* session = profile_create(q0, PROFILE_PAIR_SESSION, 0x55);
            KCHECK(session);
            session->addr = alpha;
            profile_unlock();
            u8 bytes[6];
            bt_addr_to_bytes(&alpha, bytes);
            KCHECK(btstack_authenticate(bytes) == 0);
            KCHECK(next_event(q0) == "5 001122334455 c=0");

            // A wrong PIN fails, and the device is not stored.
            KCHECK(pair_answering(q0, "66778899AABB", "0000") == 8);
            KCHECK(!btstore_contains(&beta));
            // Nobody answers for an unknown address.
            BtAddr nobody = addr_of("0000000000AA");
            KCHECK(bt_pair(&nobody) == 8);
            KCHECK(bt_link_state(&nobody) == -1 && bt_connection_state(&nobody) == 0);

            // Disconnection: link down on queue 0, no record, no link.
            profile_lock();
            link = profile_find_kind_addr(PROFILE_LINK, &alpha);
            profile_unlock();
            KCHECK(link && bt_disconnect_link(link) == 0);
            KCHECK(next_event(q0) == "2 001122334455 c=0");
            KCHECK(bt_link_state(&alpha) == -1);
            profile_lock();
            KCHECK(profile_find_kind_addr(PROFILE_LINK, &alpha) == nullptr);
            profile_unlock();
            KCHECK(bt_disconnect_all() == 0);
            KCHECK(next_event(q0) == "2 66778899AABB c=0");
            profile_lock();
            KCHECK(profile_find_kind(PROFILE_LINK) == nullptr);
            profile_unlock();
            KCHECK(sim::control_command("bt state").find(" links=0 ") != std::string::npos);
            std::string s = sim::control_command("bt snoop " + g_snoop);
            if (s.rfind("ok", 0) != 0) fail("snoop: %s", s.c_str());
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string out;
    FILE* p = popen(("btmon -r " + g_snoop + " 2>&1; echo \"exit=$?\"").c_str(), "r");
    ASSERT_TRUE(p);
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    unlink(name);
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    for (const char* want :
         {"HCI Command: Create Connection", "HCI Event: Connect Complete",
          "HCI Event: PIN Code Request", "HCI Command: PIN Code Request Reply", "PIN code: 0000",
          "HCI Event: Link Key Notification", "HCI Command: Link Key Request Reply",
          "HCI Event: Auth Complete", "Authentication Failure", "Page Timeout",
          "HCI Command: Disconnect", "HCI Event: Disconnect Complete"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    for (const char* bad : {"alformed", "nvalid", "nknown"})
        EXPECT_EQ(out.find(bad), std::string::npos) << bad << "\n" << out;
}

TEST(BtPair, ARemotePagesTheHandsetOnlyWhileItIsConnectable) {
    ScratchImage img;
    g_image = img.path;
    RunResult r = run_kernel(
        [] {
            start_bluetooth();
            KCHECK(sim::control_command("bt remote add 00:11:22:33:44:55 Alpha 0x5A020C") == "ok");
            s32 q0 = bt_evq_create();
            BtAddr alpha = addr_of("001122334455");
            std::string refused = sim::control_command("bt remote connect 00:11:22:33:44:55");
            KCHECK(refused == "error the handset is not connectable");
            KCHECK(bt_set_modes(1, -1) == 0);
            std::string st;
            for (int i = 0; i < 200; i++) {
                st = sim::control_command("bt remote connect 00:11:22:33:44:55");
                if (st == "ok") break;
                sleep_ticks(ticks_from_ms(10)); // until page scan is on
            }
            KCHECK(st == "ok");
            KCHECK(next_event(q0) == "1 001122334455 c=0");
            KCHECK(bt_link_state(&alpha) == 1 && bt_connection_state(&alpha) == 1);
            // Link modes: the record's state follows, and the chip's power level with it (full
            // power only while a link is active).
            auto record_state = [&] {
                profile_lock();
                BtProfileRecord* l = profile_find_kind_addr(PROFILE_LINK, &alpha);
                u32 s = l ? link_state(l) : 0xFF;
                profile_unlock();
                return s;
            };
            struct Mode {
                const char* name;
                u32 state;
                s32 level;
            } modes[] = {{"sniff", 2, 10}, {"park", 3, 10}, {"hold", 4, 10}, {"active", 1, 100}};
            for (const Mode& m : modes) {
                KCHECK(sim::control_command(std::string("bt remote mode 00:11:22:33:44:55 ") +
                                            m.name) == "ok");
                for (int i = 0; i < 200 && record_state() != m.state; i++)
                    sleep_ticks(ticks_from_ms(5));
                if (record_state() != m.state || bluecore_device()->level != m.level)
                    fail("%s: state %u level %d", m.name, record_state(),
                         int(bluecore_device()->level));
            }
            KCHECK(sim::control_command("bt remote connect 00:11:22:33:44:55") ==
                   "error 00:11:22:33:44:55 is linked already");
            KCHECK(bt_disconnect_all() == 0);
            KCHECK(next_event(q0) == "2 001122334455 c=0");
            KCHECK(bt_link_state(&alpha) == -1);
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

// What the SCO handler heard, in order: "up STATUS", "down REASON".
std::string g_sco_events;
volatile u32 g_sco_count;

void sco_handler(u32 cookie, u8 what, u8 status, u16) {
    if (cookie != 77) fail("SCO handler cookie %u", cookie);
    g_sco_events += (what == BT_SCO_UP ? "up " : "down ") + std::to_string(status) + ";";
    g_sco_count = g_sco_count + 1;
}

// Waits until the handler heard n events in all.
void sco_wait(u32 n) {
    for (int i = 0; i < 500 && g_sco_count < n; i++)
        sleep_ticks(ticks_from_ms(10));
}

} // namespace

TEST(BtPair, ScoLinksBesideAnAclLinkAndTheirEnds) {
    ScratchImage img;
    g_image = img.path;
    char name[] = "/tmp/bt_snoop_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    g_snoop = name;
    RunResult r = run_kernel(
        [] {
            start_bluetooth();
            KCHECK(sim::control_command("bt remote add 00:11:22:33:44:55 Alpha 0x200404") == "ok");
            BtAddr alpha = addr_of("001122334455");
            u8 a[6];
            bt_addr_to_bytes(&alpha, a);
            // No ACL link yet: no SCO link, and nothing to end.
            KCHECK(btstack_sco_connect(a, sco_handler, 77) == 8);
            KCHECK(btstack_sco_disconnect(a) == 8);
            KCHECK(btstack_link_connect(a) == 0);
            for (int i = 0; i < 500 && bt_link_state(&alpha) != 1; i++)
                sleep_ticks(ticks_from_ms(10));
            KCHECK(bt_link_state(&alpha) == 1);
            KCHECK(btstack_sco_connect(a, sco_handler, 77) == 0);
            KCHECK(btstack_sco_connect(a, sco_handler, 77) == 8); // one to a device
            sco_wait(1);
            KCHECK(g_sco_events == "up 0;" && btstack_sco_up(a));
            KCHECK(sim::control_command("bt state").find(" sco=1 sco_made=1 ") !=
                   std::string::npos);
            // Ended by us: the controller's reason is "local host terminated".
            KCHECK(btstack_sco_disconnect(a) == 0);
            sco_wait(2);
            KCHECK(g_sco_events == "up 0;down 22;" && !btstack_sco_up(a));
            // The ACL link's end takes the SCO link with it, and the ACL link stays told.
            KCHECK(btstack_sco_connect(a, sco_handler, 77) == 0);
            sco_wait(3);
            profile_lock();
            BtProfileRecord* link = profile_find_kind_addr(PROFILE_LINK, &alpha);
            profile_unlock();
            KCHECK(link && bt_disconnect_link(link) == 0);
            sco_wait(4);
            KCHECK(g_sco_events == "up 0;down 22;up 0;down 22;");
            KCHECK(bt_link_state(&alpha) == -1 && !btstack_sco_up(a));
            const ScoStats* st = btstack_sco_stats();
            KCHECK(st->made == 2 && st->ended == 2 && st->failed == 0);
            KCHECK(sim::control_command("bt state").find(" links=0 sco=0 sco_made=2 ") !=
                   std::string::npos);
            std::string s = sim::control_command("bt snoop " + g_snoop);
            if (s.rfind("ok", 0) != 0) fail("snoop: %s", s.c_str());
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string out;
    FILE* p = popen(("btmon -r " + g_snoop + " 2>&1; echo \"exit=$?\"").c_str(), "r");
    ASSERT_TRUE(p);
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    unlink(name);
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    // The independent decoder reads the SCO exchange as the Bluetooth host interface lays it out.
    for (const char* want :
         {"HCI Command: Add SCO Connection", "Link type: SCO", "HCI Event: Disconnect Complete"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    for (const char* bad : {"alformed", "nvalid", "nknown"})
        EXPECT_EQ(out.find(bad), std::string::npos) << bad << "\n" << out;
}

TEST(BtPair, ScanModesSetWhileTheStackStartsAreKept) {
    ScratchImage img;
    g_image = img.path;
    RunResult r = run_kernel(
        [] {
            kt::boot(true);
            cache_ops_init();
            panic_swi_register();
            rtc_access_init();
            attach(g_image);
            format_volume(0);
            format_volume(1);
            btstore_reset_for_boot();
            devicemgr_init();
            uart_init();
            bluecore_init();
            bt_start();
            // Asked for before the stack is up: the start applies them, not its own "neither".
            KCHECK(bt_set_modes(1, 1) == 0);
            KCHECK(bt_start_done() && sem_wait(bt_start_done()) == 0);
            KCHECK(bt_connectable() == 1);
            // The stack's commands reach the chip shortly after.
            std::string st;
            for (int i = 0; i < 300; i++) {
                st = sim::control_command("bt state");
                if (st.find(" scan=3 ") != std::string::npos) break;
                sleep_ticks(ticks_from_ms(10));
            }
            if (st.find(" scan=3 ") == std::string::npos) fail("scan modes lost: %s", st.c_str());
            return 0;
        },
        wall());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
