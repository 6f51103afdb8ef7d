// IrLAP's secondary against an independent IrLAP primary (sir_peer.py "secondary") on the
// controller model's air (discovery, connection, a lost I-frame sent again, a duplicate
// dropped, disconnection), the negotiation's table of offers, the transmit queue's limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/omap/3.2/irda-730/irda_internal.h"
#include "ruda/port/dev/devicemgr.h"
#include "sim/control.h"
#include "tests/irda/sir_peer_process.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

volatile u32 g_ups, g_closes, g_inputs;
volatile u8 g_close_reason;
u8 g_input[16];
u32 g_input_length;
u32 g_rate_when_up;

} // namespace

// The test's IrLMP: records what IrLAP hands up.
void test_input(IrFrame* f) {
    g_input_length = u32(f->length) - 2;
    memcpy(g_input, f->data + 2, g_input_length < sizeof g_input ? g_input_length : sizeof g_input);
    g_inputs = g_inputs + 1;
    irda_buf_free(f);
}
// The link is up: one frame for the peer, which takes it only after losing it once.
void test_link_up() {
    g_rate_when_up = irda_rate();
    g_ups = g_ups + 1;
    IrFrame* f = irda_buf_alloc();
    memcpy(f->data + 2, "world", 5);
    f->length = 7;
    KCHECK(irlap_data_request(f) == 0);
}
void test_link_closed(u8 reason) {
    g_close_reason = reason;
    g_closes = g_closes + 1;
}

bool test_frame_check(IrFrame*) {
    return true;
}
bool test_link_accept() {
    return true;
}
void test_nothing() {}
void test_closing(u8) {}
const IrlapUser kTestUser = {test_frame_check, test_input,   test_link_accept,
                             test_link_up,     test_nothing, test_closing,
                             test_link_closed, test_nothing, test_nothing};

TEST(Irlap, NegotiatesOffers) {
    RunResult r = run_kernel([] {
        struct Case {
            u8 offer[24];
            u32 length;
            bool ok;
            u32 rate, data_size, threshold, ua_length;
        };
        static const Case kCases[] = {
            // Only 2400 bit/s, 64 bytes, 3 s: 9600 all the same.
            {{0x01, 0x01, 0x01, 0x83, 0x01, 0x01, 0x08, 0x01, 0x01}, 9, true, 9600, 64, 3, 21},
            // A two-byte baud value shifts what follows and is answered with two bytes.
            {{0x01, 0x02, 0x3E, 0x01, 0x83, 0x01, 0x3F, 0x08, 0x01, 0x0F},
             10,
             true,
             115200,
             512,
             16,
             22},
            // Nothing offered: 9600, 64 bytes, 3 s, the template's two-byte baud value.
            {{}, 0, true, 9600, 64, 3, 22},
            // Unknown parameters are skipped.
            {{0x7A, 0x02, 0x00, 0x00, 0x01, 0x01, 0x10}, 7, true, 57600, 64, 3, 21},
            // A length past the end, a zero length, a three-byte baud, a half parameter.
            {{0x01, 0x01, 0x3E, 0x83, 0x05, 0x0F}, 6, false, 0, 0, 0, 0},
            {{0x01, 0x00}, 2, false, 0, 0, 0, 0},
            {{0x01, 0x03, 0x3E, 0x00, 0x00}, 5, false, 0, 0, 0, 0},
            {{0x01, 0x01, 0x3E, 0x83}, 4, false, 0, 0, 0, 0},
            {{0x83, 0x02, 0x0F, 0x00}, 4, false, 0, 0, 0, 0},
        };
        for (const Case& c : kCases) {
            IrlapParams p{};
            bool ok = irlap_negotiate_secondary(c.offer, c.length, &p);
            if (ok != c.ok) fail("offer of %u bytes: %d", c.length, ok);
            if (!ok) continue;
            if (p.rate != c.rate || p.data_size != c.data_size || p.threshold_s != c.threshold ||
                p.length != c.ua_length)
                fail("offer of %u bytes: %u bit/s, %u bytes, %u s, UA %u", c.length, p.rate,
                     p.data_size, p.threshold_s, p.length);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Irlap, SecondaryAgainstAnIndependentPrimary) {
    SirPeerProcess peer("secondary");
    ASSERT_GT(peer.pid, 0);
    g_port_for_kernel = peer.port;
    RunResult r = run_kernel(
        [] {
            kt::boot(true);
            devicemgr_init();
            irda_init();
            deviceOpen(irda_device());
            g_irlap_user = &kTestUser;
            g_irlap.role = IRLAP_SECONDARY;
            irda_stack_open();
            std::string reply =
                sim::control_command("irda air tcp:" + std::to_string(g_port_for_kernel));
            if (reply.rfind("ok", 0)) fail("%s", reply.c_str());
            for (int i = 0; i < 1000 && !g_closes; i++)
                irda_sleep_ms(10);
            KCHECK(g_ups == 1 && g_rate_when_up == 115200 && g_closes == 1 && g_close_reason == 1);
            // One I-frame went up; its duplicate did not.
            KCHECK(g_inputs == 1 && g_input_length == 5 && !memcmp(g_input, "hello", 5));
            KCHECK(g_link.retransmitted == 1 && g_irlap.retransmit == 0);
            // Down again, the link takes no frame.
            IrFrame* f = irda_buf_alloc();
            KCHECK(irlap_data_request(f) == 1);
            irda_buf_free(f);
            KCHECK(g_irlap.state == IRLAP_NDM && irda_rate() == 9600 &&
                   g_irlap.max_frame == IRLAP_DEFAULT_MAX_FRAME);
            irda_stack_close();
            KCHECK(irda_buf_free_count() == IRFRAME_POOL);
            return 0;
        },
        peer_options());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(peer.finish(), 0);
}

// A primary that stops talking: the watchdog closes the link after the negotiated 3 s.
TEST(Irlap, WatchdogEndsASilentLink) {
    SirPeerProcess peer("silent");
    ASSERT_GT(peer.pid, 0);
    g_port_for_kernel = peer.port;
    RunResult r = run_kernel(
        [] {
            g_ups = g_closes = 0;
            kt::boot(true);
            devicemgr_init();
            irda_init();
            deviceOpen(irda_device());
            g_irlap_user = &kTestUser;
            g_irlap.role = IRLAP_SECONDARY;
            irda_stack_open();
            std::string reply =
                sim::control_command("irda air tcp:" + std::to_string(g_port_for_kernel));
            if (reply.rfind("ok", 0)) fail("%s", reply.c_str());
            for (int i = 0; i < 500 && !g_ups; i++)
                irda_sleep_ms(10);
            KCHECK(g_ups == 1 && g_link.threshold_s == 3);
            u16 up_at = irlap_ms();
            for (int i = 0; i < 1000 && !g_closes; i++)
                irda_sleep_ms(10);
            u16 waited = u16(irlap_ms() - up_at);
            if (g_closes != 1 || g_close_reason != 3 || waited < 2900 || waited > 4500)
                fail("closed %u times, reason %u, after %u ms", g_closes, g_close_reason, waited);
            KCHECK(g_irlap.state == IRLAP_NDM && g_irlap.retransmit == 0);
            irda_stack_close();
            KCHECK(irda_buf_free_count() == IRFRAME_POOL);
            return 0;
        },
        peer_options());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(peer.finish(), 0);
}

TEST(Irlap, TransmitQueueRefusesWhenFull) {
    RunResult r = run_kernel([] {
        irda_buf_init();
        irlap_reset();
        g_irlap.state = IRLAP_NRMS;
        static IrFrame* queued[IRLAP_QUEUE + 1];
        u32 taken = 0;
        for (u32 i = 0; i <= IRLAP_QUEUE; i++) {
            queued[i] = irda_buf_alloc();
            if (irlap_data_request(queued[i]) == 0) taken++;
        }
        // Ten frames wait; the eleventh is refused and overwrites none of them.
        KCHECK(taken == IRLAP_QUEUE && g_irlap.queue_count == IRLAP_QUEUE);
        KCHECK(word_ptr<IrFrame>(g_irlap.queue[0]) == queued[0]);
        irda_buf_free(queued[IRLAP_QUEUE]);
        g_irlap.state = IRLAP_NDM;
        irlap_reset(); // the queue's frames go back to the pool
        KCHECK(irda_buf_free_count() == IRFRAME_POOL);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
