// The IrDA stack whole, from the controller's model to the IrCOMM port, against an independent
// primary (irda_stack_peer.py) on the air: discovery, the 115200 bit/s link, IAS, TinyTP with
// credits both ways, IrCOMM's line settings and poll, 100 KB each way through the port with a
// lost frame each way, DISC and the port's withdrawal. Beside it, the layers' edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ruda/irda/ias.h"
#include "ruda/irda/ircomm.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/irda/lmp.h"
#include "ruda/irda/ttp.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/irdrv/irdrv.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"
#include "sim/control.h"
#include "tests/irda/sir_peer_process.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

constexpr u32 kBytes = 102400;

void boot() {
    kt::boot(true);
    osEventInit();
    devicemgr_init();
    irda_init();
}

void sleep_ms(u32 ms) {
    sleep_ticks(ticks_from_ms(ms));
}

// The next OS event that begins with prefix.
void expect_event(const char* prefix, const char* event, u32 handle) {
    char text[OS_EVENT_TEXT], want[OS_EVENT_TEXT];
    snprintf(want, sizeof want, "%s %s %d", prefix, event, int(handle));
    do
        KCHECK(osEventNext(text, sizeof text) > 0);
    while (strncmp(text, prefix, strlen(prefix)));
    if (strcmp(text, want)) fail("event '%s', expected '%s'", text, want);
}

// Serial events of the port until one of type arrives: its new value.
u32 next_serial_event(IrPort* p, u32 type) {
    SerialEvent e{};
    do
        KCHECK(irport_get_event(p, &e) == 1);
    while (e.type != type);
    KCHECK(e.old_value == u32(!e.new_value));
    return e.new_value;
}

} // namespace

TEST(IrdaStack, IrcommAgainstAnIndependentPrimary) {
    SirPeerProcess peer("ircomm", STACK_PEER);
    ASSERT_GT(peer.pid, 0);
    g_port_for_kernel = peer.port;
    RunResult r = run_kernel(
        [] {
            boot();
            KCHECK(irdrv_open(false) == 0 && irdrv_status() == 3);
            expect_event("IrOBEXPort", "OSAdd", ptr_word(g_irdrv.obex));
            std::string reply =
                sim::control_command("irda air tcp:" + std::to_string(g_port_for_kernel));
            if (reply.rfind("ok", 0)) fail("%s", reply.c_str());
            for (int i = 0; i < 3000 && !g_irdrv.ircomm; i++)
                sleep_ms(10);
            IrPort* p = g_irdrv.ircomm;
            KCHECK(p != nullptr && irdrv_status() == 2);
            expect_event("IrCOMMPort", "OSAdd", ptr_word(p));
            irport_events_enable(p, SERIAL_EVENT_QUEUE | 1u << SERIAL_DSR);
            // The peer raised DTR before its data: the carrier is on.
            KCHECK(irport_getsignals(p, 0x18) == 0x18 && irda_rate() == 115200);
            // The reader starts late: the ring fills, and the peer must wait for credit
            // rather than see its bytes dropped.
            for (int i = 0; i < 2000 && irport_rx_count(p) < IRPORT_RING - 1 - 512; i++)
                sleep_ms(1);
            sleep_ms(300);
            KCHECK(g_lsap[IRCOMM_LSAP].busy);
            static u8 buffer[700];
            u32 echoed = 0, expected = 0;
            bool in_order = true;
            for (int idle = 0; echoed < kBytes && idle < 3000;) {
                u32 n = irport_read(p, buffer, sizeof buffer);
                if (!n) {
                    idle++;
                    sleep_ms(2);
                    continue;
                }
                idle = 0;
                for (u32 i = 0; i < n; i++) {
                    u32 at = expected + i;
                    if (buffer[i] != u8(at * 7 + (at >> 9))) in_order = false;
                    buffer[i] = u8(buffer[i] + 1);
                }
                expected += n;
                for (u32 done = 0; done < n;) {
                    u32 w = irport_write(p, buffer + done, n - done);
                    KCHECK(!is_error(w));
                    done += w;
                    if (!w) sleep_ms(5);
                }
                echoed += n;
            }
            if (echoed != kBytes || !in_order)
                fail("echoed %u bytes, in order %d", echoed, in_order);
            // The peer's DISC ends the link: carrier off, then the port is withdrawn.
            for (int i = 0; i < 3000 && g_irlap.state != IRLAP_NDM; i++)
                sleep_ms(10);
            KCHECK(g_irlap.state == IRLAP_NDM && g_irlap.link_reason == 1);
            KCHECK(next_serial_event(p, SERIAL_DSR) == 0 && irport_getsignals(p, 0x10) == 0);
            // At least the frame the peer lost; a loaded host may answer late and add more.
            KCHECK(g_link.retransmitted >= 1);
            KCHECK(ttp_counters().dropped_ring_full == 0);
            expect_event("IrCOMMPort", "OSDel", ptr_word(p));
            KCHECK(g_irdrv.ircomm == nullptr && irdrv_status() == 3);
            irdrv_close();
            KCHECK(irdrv_status() == 0 && irda_buf_free_count() == IRFRAME_POOL);
            return 0;
        },
        peer_options());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(peer.finish(), 0);
}

namespace {

volatile u32 g_connected_calls, g_disconnected_calls;
void on_connect(u32 result) {
    if (result == 0) g_connected_calls = g_connected_calls + 1;
}
void on_disconnect(u32) {
    g_disconnected_calls = g_disconnected_calls + 1;
}

} // namespace

// The handset connects out as the primary: discovery, SNRM, the IAS client's query for OBEX,
// TinyTP on the peer's selector, data through the IrOBEX port on the peer's credit, then the
// disconnection, after which the link opened as primary lingers 500 ms and closes.
TEST(IrdaStack, ObexConnectionAsThePrimary) {
    SirPeerProcess peer("obex-secondary", STACK_PEER, "3000");
    ASSERT_GT(peer.pid, 0);
    g_port_for_kernel = peer.port;
    RunResult r = run_kernel(
        [] {
            boot();
            KCHECK(irdrv_open(true) == 0 && g_irlap.role == IRLAP_PRIMARY);
            std::string reply =
                sim::control_command("irda air tcp:" + std::to_string(g_port_for_kernel));
            if (reply.rfind("ok", 0)) fail("%s", reply.c_str());
            IrPort* p = irdrv_open_obex();
            u32 c = irdrv_obex_connect(p, on_connect);
            if (c != 0) fail("connect: %u", c);
            KCHECK(g_connected_calls == 1 && g_lsap[7].remote == 0x0E && irdrv_status() == 2);
            KCHECK(irda_rate() == 115200 && g_link.n2 == 6);
            static u8 data[3000];
            for (u32 i = 0; i < sizeof data; i++)
                data[i] = u8(i * 7 + (i >> 9));
            for (u32 done = 0; done < sizeof data;) {
                u32 w = irport_write(p, data + done, sizeof data - done);
                KCHECK(!is_error(w));
                done += w;
            }
            for (int i = 0; i < 300 && g_irlap.queue_count + g_lsap[7].tx.write - g_lsap[7].tx.read;
                 i++)
                sleep_ms(10);
            sleep_ms(200); // the last frame's acknowledgement
            KCHECK(irport_take_tx_count(p) == sizeof data);
            KCHECK(irdrv_obex_disconnect(p, on_disconnect) == 0 && g_disconnected_calls == 1);
            for (int i = 0; i < 300 && irdrv_status() != 0; i++)
                sleep_ms(10);
            KCHECK(irdrv_status() == 0 && g_irlap.link_reason == 1);
            KCHECK(irda_buf_free_count() == IRFRAME_POOL);
            return 0;
        },
        peer_options());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(peer.finish(), 0);
}

// Role changes on an open link restart the stack in the other role with IrLMP afresh; going
// primary keeps the return-to-listening flag and going secondary clears it; the driver's status
// and waits follow the role.
TEST(IrdaStack, RoleChangesOnAnOpenLink) {
    RunResult r = run_kernel([] {
        boot();
        KCHECK(irdrv_open(false) == 0 && g_irlap.role == IRLAP_SECONDARY);
        KCHECK(g_irdrv.return_to_listening == 1 && irdrv_open(true) == 0); // already open
        KCHECK(g_irlap.role == IRLAP_SECONDARY);
        g_lsap[7].state = LSAP_CONNECTED; // as if connected: a role change starts IrLMP afresh
        KCHECK(irdrv_set_role(1) == 0 && g_irlap.role == IRLAP_PRIMARY);
        KCHECK(g_irdrv.return_to_listening == 1 && g_lsap[7].state == LSAP_FREE_DOWN);
        KCHECK(g_irlap.state == IRLAP_NDM && irda_rate() == 9600 && irdrv_status() == 3);
        KCHECK(irdrv_set_role(1) == 0 && g_irlap.role == IRLAP_PRIMARY); // no change
        KCHECK(irdrv_set_role(2) == 0 && g_irlap.role == IRLAP_SECONDARY);
        KCHECK(g_irdrv.return_to_listening == 0 && irdrv_set_role(7) == -1);
        KCHECK(irdrv_wait(20) == 0);
        irdrv_close();
        KCHECK(irdrv_status() == 0 && irdrv_wait(20) == -1);
        KCHECK(irda_buf_free_count() == IRFRAME_POOL);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A peer connects to the IrOBEX access point it found by IAS: the IrOBEX port sees the carrier,
// takes the data and sends it back as TinyTP data on LSAP 7; the peer's TinyTP disconnect
// drops the carrier.
TEST(IrdaStack, ObexPortAsTheSecondary) {
    SirPeerProcess peer("obex", STACK_PEER, "4000");
    ASSERT_GT(peer.pid, 0);
    g_port_for_kernel = peer.port;
    RunResult r = run_kernel(
        [] {
            boot();
            KCHECK(irdrv_open(false) == 0);
            IrPort* p = irdrv_open_obex();
            irport_events_enable(p, SERIAL_EVENT_QUEUE | 1u << SERIAL_DSR);
            std::string reply =
                sim::control_command("irda air tcp:" + std::to_string(g_port_for_kernel));
            if (reply.rfind("ok", 0)) fail("%s", reply.c_str());
            KCHECK(next_serial_event(p, SERIAL_DSR) == 1 && irdrv_status() == 2);
            static u8 buffer[600];
            u32 echoed = 0;
            for (int idle = 0; echoed < 4000 && idle < 3000;) {
                u32 n = irport_read(p, buffer, sizeof buffer);
                if (!n) {
                    idle++;
                    sleep_ms(2);
                    continue;
                }
                idle = 0;
                for (u32 i = 0; i < n; i++)
                    buffer[i] = u8(buffer[i] + 1);
                for (u32 done = 0; done < n;) {
                    u32 w = irport_write(p, buffer + done, n - done);
                    KCHECK(!is_error(w));
                    done += w;
                }
                echoed += n;
            }
            KCHECK(echoed == 4000);
            KCHECK(next_serial_event(p, SERIAL_DSR) == 0);
            for (int i = 0; i < 3000 && g_irlap.state != IRLAP_NDM; i++)
                sleep_ms(10);
            KCHECK(g_irlap.state == IRLAP_NDM && irport_take_tx_count(p) == 4000);
            irdrv_close();
            KCHECK(irda_buf_free_count() == IRFRAME_POOL);
            return 0;
        },
        peer_options());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(peer.finish(), 0);
}
