// The stack's frame pool, FCS and framer: the pool's limits, the FCS against crcmod's X.25, and
// the framer on the controller's model with the SIR peer on the air (what it drops, where it
// passes each frame, what the transmit routine keeps).
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/sched/thread.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/omap/3.2/irda-730/irda_internal.h"
#include "ruda/port/dev/devicemgr.h"
#include "sim/control.h"
#include "tests/irda/sir_peer_process.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

// What IrLAP was given: the control byte, the length, the state, and which entry got it.
struct Seen {
    u8 control, state;
    s16 length;
    bool responder;
    u8 last;
};
Seen g_seen[8];
volatile u32 g_seen_count;

void record(IrFrame* f, bool responder) {
    if (g_seen_count < 8)
        g_seen[g_seen_count] = {f->data[IRF_CONTROL], f->state, f->length, responder,
                                f->data[f->length - 1]};
    g_seen_count = g_seen_count + 1;
    irda_buf_free(f);
}

struct FcsCase {
    std::vector<u8> data;
    unsigned crc; // crcmod's x-25 of data
};
std::vector<FcsCase> g_fcs_cases;

// crcmod's X.25 CRC of each byte string, by the Debian python.
std::vector<unsigned> crcmod_x25(const std::vector<std::vector<u8>>& inputs) {
    std::string program = "import crcmod.predefined,sys\nf=crcmod.predefined.mkCrcFun('x-25')\n"
                          "for l in sys.stdin.read().split():\n print(f(bytes.fromhex(l[1:])))\n";
    FILE* tmp = fopen("fcs_inputs.txt", "w");
    for (const auto& in : inputs) {
        fputc('x', tmp);
        for (u8 b : in)
            fprintf(tmp, "%02x", b);
        fputc('\n', tmp);
    }
    fclose(tmp);
    FILE* py = fopen("fcs_program.py", "w");
    fputs(program.c_str(), py);
    fclose(py);
    FILE* out = popen("/usr/bin/python3 fcs_program.py < fcs_inputs.txt", "r");
    std::vector<unsigned> crcs;
    unsigned v;
    while (out && fscanf(out, "%u", &v) == 1)
        crcs.push_back(v);
    if (out) pclose(out);
    return crcs;
}

void boot() {
    kt::boot(true);
    devicemgr_init();
    irda_init();
}

} // namespace

// The test's IrLAP: records what the framer passes.
void irlap_input(IrFrame* f) {
    record(f, false);
}
void irlap_xid_responder(IrFrame* f) {
    record(f, true);
}

TEST(IrdaFramer, PoolLimitsAndDoubleFree) {
    RunResult r = run_kernel([] {
        boot();
        irda_buf_init();
        static IrFrame* taken[IRFRAME_POOL];
        for (u32 i = 0; i < IRFRAME_POOL; i++) {
            taken[i] = irda_buf_alloc();
            KCHECK(taken[i] && taken[i]->mark == IRFRAME_MARK_USED && taken[i]->state == 0);
            for (u32 j = 0; j < i; j++)
                KCHECK(taken[j] != taken[i]);
        }
        KCHECK(!irda_buf_alloc() && irda_buf_free_count() == 0);
        irda_buf_free(taken[5]);
        KCHECK(irda_buf_free_count() == 1 && taken[5]->state == IRFRAME_FREE);
        irda_buf_free(taken[5]); // a second free changes nothing
        KCHECK(irda_buf_free_count() == 1);
        IrFrame outside{};
        outside.mark = IRFRAME_MARK_USED;
        irda_buf_free(&outside); // not of the pool
        KCHECK(irda_buf_free_count() == 1);
        KCHECK(irda_buf_alloc() == taken[5] && !irda_buf_alloc());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(IrdaFramer, FcsMatchesCrcmodX25) {
    std::vector<std::vector<u8>> inputs = {{},
                                           {0x42},
                                           {'1', '2', '3', '4', '5', '6', '7', '8', '9'},
                                           {0xFF, 0x3F, 0x01},
                                           {0xC0, 0xC1, 0x7D, 0x00}};
    std::vector<u8> big(515);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = u8(i * 31 + 7);
    inputs.push_back(big);
    std::vector<unsigned> crcs = crcmod_x25(inputs);
    ASSERT_EQ(crcs.size(), inputs.size()) << "python3-crcmod is needed";
    ASSERT_EQ(crcs[2], 0x906Eu); // the catalogue's check value of "123456789"
    g_fcs_cases.clear();
    for (size_t i = 0; i < inputs.size(); i++)
        g_fcs_cases.push_back({inputs[i], crcs[i]});
    RunResult r = run_kernel([] {
        for (const FcsCase& c : g_fcs_cases) {
            u16 fcs = u16(~irda_fcs(0xFFFF, c.data.data(), u32(c.data.size())));
            if (fcs != c.crc) fail("%zu bytes: %04x, crcmod %04x", c.data.size(), fcs, c.crc);
            // Over the frame and its FCS (low byte first) the register ends at the residue.
            std::vector<u8> whole = c.data;
            whole.push_back(u8(fcs));
            whole.push_back(u8(fcs >> 8));
            KCHECK(irda_fcs(0xFFFF, whole.data(), u32(whole.size())) == 0xF0B8);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(IrdaFramer, PassesFramesToIrlapAndSends) {
    SirPeerProcess peer("framer");
    ASSERT_GT(peer.pid, 0);
    g_port_for_kernel = peer.port;
    RunResult r = run_kernel(
        [] {
            boot();
            deviceOpen(irda_device());
            g_irlap.role = IRLAP_SECONDARY;
            g_irlap.max_frame = IRLAP_DEFAULT_MAX_FRAME;
            irda_stack_open();
            std::string reply =
                sim::control_command("irda air tcp:" + std::to_string(g_port_for_kernel));
            if (reply.rfind("ok", 0)) fail("%s", reply.c_str());
            for (int i = 0; i < 500 && g_seen_count < 3; i++)
                irda_sleep_ms(10);
            KCHECK(g_seen_count == 3 && irda_stack_counters().framer_dropped == 1);
            KCHECK(g_seen[0].length == 515 && g_seen[0].state == IRFRAME_RECEIVED &&
                   g_seen[0].last == 0x55 && !g_seen[0].responder);
            KCHECK(g_seen[1].control == 0x3F && g_seen[1].responder && g_seen[1].length == 14);
            KCHECK(g_seen[2].control == 0x10 && g_seen[2].state == IRFRAME_I_RECEIVED &&
                   !g_seen[2].responder && g_seen[2].length == 3);
            KCHECK(irda_buf_free_count() == IRFRAME_POOL);
            // A UA with the final bit, kept for retransmission: sent, flagged, on the list.
            IrFrame* f = irda_buf_alloc();
            f->data[0] = 0x02;
            f->data[1] = IRLAP_UA_FINAL;
            f->data[2] = 0x7D;
            irda_finish(f, 3);
            KCHECK(f->length == 5);
            f->state = IRFRAME_KEEP;
            irda_send(f);
            KCHECK(g_irlap.ua_sent && g_irlap.retransmit == ptr_word(f));
            KCHECK(f->state == (IRFRAME_KEEP | IRFRAME_SENT | IRFRAME_ON_RETRANSMIT));
            for (int i = 0; i < 500 && g_seen_count < 4; i++)
                irda_sleep_ms(10);
            KCHECK(g_seen_count == 4 && g_seen[3].control == IRLAP_UA_FINAL + 1 &&
                   g_seen[3].last == 0x7E);
            irda_stack_close();
            KCHECK(g_irlap.retransmit == 0 && irda_buf_free_count() == IRFRAME_POOL);
            return 0;
        },
        peer_options());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(peer.finish(), 0);
}

// A peer whose frames find the pool empty: each is dropped and counted, the system keeps
// running, and once buffers are back frames pass again.
TEST(IrdaFramer, EmptyPoolDropsReceivedFrames) {
    SirPeerProcess peer("framer");
    ASSERT_GT(peer.pid, 0);
    g_port_for_kernel = peer.port;
    RunResult r = run_kernel(
        [] {
            g_seen_count = 0;
            boot();
            deviceOpen(irda_device());
            g_irlap.role = IRLAP_SECONDARY;
            irda_stack_open();
            static IrFrame* held[IRFRAME_POOL];
            for (IrFrame*& f : held)
                f = irda_buf_alloc();
            KCHECK(irda_buf_free_count() == 0);
            std::string reply =
                sim::control_command("irda air tcp:" + std::to_string(g_port_for_kernel));
            if (reply.rfind("ok", 0)) fail("%s", reply.c_str());
            for (int i = 0; i < 500 && irda_stack_counters().framer_no_buffer < 3; i++)
                irda_sleep_ms(10);
            KCHECK(irda_stack_counters().framer_no_buffer == 3 && g_seen_count == 0);
            for (IrFrame* f : held)
                irda_buf_free(f);
            IrFrame* f = irda_buf_alloc();
            f->data[0] = 0x02;
            f->data[1] = 0x13;
            irda_finish(f, 2);
            irda_send(f);
            for (int i = 0; i < 500 && g_seen_count < 1; i++)
                irda_sleep_ms(10);
            KCHECK(g_seen_count == 1 && g_seen[0].control == 0x14);
            irda_stack_close();
            return 0;
        },
        peer_options());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(peer.finish(), 0);
}
