// The infrared controller driver on the controller's model, with an independent SIR peer
// (tests/irda/sir_peer.py, its FCS from crcmod) on the model's air: frames both ways, the
// receive path's drops, the four slots, the rates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/omap/3.2/irda-730/irda_internal.h"
#include "ruda/port/dev/devicemgr.h"
#include "sim/control.h"
#include "tests/irda/sir_peer_process.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

std::string control(const std::string& line) {
    std::string r = sim::control_command(line);
    if (r.rfind("ok", 0) != 0) fail("'%s': %s", line.c_str(), r.c_str());
    return r;
}

long model_value(const char* key) {
    std::string r = control("irda state");
    std::string k = std::string(" ") + key + "=";
    size_t at = r.find(k);
    if (at == std::string::npos) fail("no %s in '%s'", key, r.c_str());
    return strtol(r.c_str() + at + k.size(), nullptr, 0);
}

u8 pattern(u32 i) {
    return u8(i * 7 + 0xBE);
}

void boot() {
    kt::boot(true);
    devicemgr_init();
    irda_init();
}

// The divisor as the controller holds it.
u32 divisor_read() {
    u8 lcr = irda_rd(IRDA_LCR);
    irda_wr(IRDA_LCR, u8(lcr | IRDA_LCR_DIVISOR));
    u32 d = u32(irda_rd(IRDA_DLH)) << 8 | irda_rd(IRDA_DLL);
    irda_wr(IRDA_LCR, lcr);
    return d;
}

// Sends a frame and reads the peer's echo of it (each byte plus one).
void echo(u32 n, u8 seed) {
    static u8 out[1024], in[1024];
    for (u32 i = 0; i < n; i++)
        out[i] = u8(i * 13 + seed);
    KCHECK(irda_writeframe(out, n) == s32(n));
    u32 got = irda_readframe(in);
    if (got != n) fail("echo of %u bytes: %u back", n, got);
    for (u32 i = 0; i < n; i++)
        if (in[i] != u8(out[i] + 1)) fail("echo byte %u: %02x for %02x", i, in[i], out[i]);
}

} // namespace

// Power, rates and the divisor table, without a peer.
TEST(IrdaController, PowerAndRates) {
    RunResult r = run_kernel(
        [] {
            boot();
            Device* dev = irda_device();
            KCHECK(dev && dev->level == IRDA_LEVEL_OFF);
            deviceOpen(dev);
            KCHECK(dev->level == IRDA_LEVEL_ON && irda_rate() == 9600);
            KCHECK(divisor_read() == 312 && irda_rd(IRDA_MDR1) == IRDA_MDR1_SIR);
            // The model's rate is the divisor's (9615 bit/s for 9600's 312).
            KCHECK(model_value("rate") == 9615 && model_value("eblr") == 11);
            KCHECK(model_value("rxfl") == 1027);
            KCHECK(irda_poweron() == -1 && dev->level == IRDA_LEVEL_ON);
            struct Rate {
                u32 rate, divisor;
            };
            static const Rate kRates[] = {{2400, 1250}, {19200, 156}, {38400, 78},
                                          {57600, 52},  {115200, 26}, {9600, 312}};
            for (const Rate& rate : kRates) {
                KCHECK(irda_setparms(rate.rate) == 0 && irda_rate() == rate.rate);
                if (divisor_read() != rate.divisor)
                    fail("%u bit/s: divisor %u", rate.rate, divisor_read());
                KCHECK(model_value("rate") == long(IRDA_CLOCK_HZ / 16 / rate.divisor));
            }
            // The rate already set touches no register: a divisor changed behind the driver's
            // back stays as it is.
            irda_set_divisor(26);
            KCHECK(irda_setparms(9600) == 0 && divisor_read() == 26);
            irda_set_divisor(312);
            for (u32 bad : {0u, 1200u, 4000000u, 230400u}) {
                KCHECK(irda_setparms(bad) == -1 && irda_rate() == 9600 && divisor_read() == 312);
            }
            deviceClose(dev);
            KCHECK(dev->level == IRDA_LEVEL_OFF && model_value("rate") == 0);
            KCHECK(irda_poweroff() == -1);
            deviceOpen(dev); // a second power-up after a power-down
            KCHECK(dev->level == IRDA_LEVEL_ON && irda_rate() == 9600 && divisor_read() == 312);
            return 0;
        },
        peer_options());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("irda_setparms Baud rate not supported"), std::string::npos)
        << r.output;
}

// Frames from the peer: one byte, the FCS alone, a bad FCS, over-length, aborted, the longest;
// frames to the peer and back at 9600 and 115200 bit/s; six frames while nobody reads.
TEST(IrdaController, FramesThroughTheSirPeer) {
    SirPeerProcess peer("driver");
    ASSERT_GT(peer.pid, 0);
    g_port_for_kernel = peer.port;
    RunResult r = run_kernel(
        [] {
            boot();
            deviceOpen(irda_device());
            control("irda air tcp:" + std::to_string(g_port_for_kernel));
            static u8 buf[IRDA_SLOT_BYTES];
            u32 n = irda_readframe(buf);
            KCHECK(n == 1 && buf[0] == 0x42);
            n = irda_readframe(buf);
            if (n != 1024) fail("the longest frame: %u bytes", n);
            for (u32 i = 0; i < n; i++)
                if (buf[i] != pattern(i)) fail("byte %u: %02x", i, buf[i]);
            IrdaCounters c = irda_counters();
            KCHECK(c.frames == 2 && c.short_frames == 1 && c.bad_frames == 3);
            KCHECK(model_value("crc_errors") == 1 && model_value("too_long") == 1 &&
                   model_value("aborts") == 1);
            echo(300, 1);
            // Six frames arrive while nobody reads: four wait in the slots, two are dropped.
            for (int i = 0; i < 400 && irda_counters().frames + irda_counters().slots_full < 9; i++)
                irda_sleep_ms(10);
            c = irda_counters();
            if (c.queued != 4 || c.slots_full != 2)
                fail("%u queued, %u dropped", c.queued, c.slots_full);
            for (u8 i = 0; i < 4; i++) {
                KCHECK(irda_readframe(buf) == 1);
                if (buf[0] != 0x10 + i) fail("slot frame %u: %02x", i, buf[0]);
            }
            KCHECK(irda_setparms(115200) == 0);
            echo(1000, 7);
            KCHECK(model_value("frames_out") == 2);
            return 0;
        },
        peer_options());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(peer.finish(), 0);
}
