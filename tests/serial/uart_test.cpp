// The UART driver end to end: the kernel's ports on the UART models, their host ends on ptys
// served by socat echo peers, the line inputs and errors through the control socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ruda/arm/sched/thread.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/omap/uart-omap/uart_internal.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timer.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "tests/serial/uart_peer.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace serial_test;

namespace {

// A value of the model's "uart N state" reply.
long model_state(unsigned uart, const char* key) {
    std::string r = sim::control_command("uart " + std::to_string(uart) + " state");
    std::string k = std::string(" ") + key + "=";
    size_t at = r.find(k);
    if (at == std::string::npos) fail("no %s in '%s'", key, r.c_str());
    return strtol(r.c_str() + at + k.size(), nullptr, 0);
}

void control(const std::string& line) {
    std::string r = sim::control_command(line);
    if (r.rfind("ok", 0) != 0) fail("'%s': %s", line.c_str(), r.c_str());
}

void boot() {
    kt::boot(true);
    osEventInit();
    uart_init();
}

u8 pattern(u32 i, u32 seed) {
    return u8(i * 7 + seed + (i >> 8));
}

void fill_pattern(u8* out, u32 n, u32 seed) {
    for (u32 i = 0; i < n; i++)
        out[i] = pattern(i, seed);
}

// Fails at the first byte of in that differs from out.
void expect_bytes(const u8* in, const u8* out, u32 n) {
    for (u32 i = 0; i < n; i++)
        if (in[i] != out[i]) fail("byte %u: %02x, sent %02x", i, in[i], out[i]);
}

// Boots and opens the first port at the rate, 8 data bits, 1 stop bit, no parity.
UartPort* boot_and_open(u32 baud) {
    boot();
    UartPort* p = uart_open(uart_port(0));
    KCHECK(!uart_configure(p, baud, 8, 1, 0));
    return p;
}

// Waits up to 10 s for n bytes in the receive ring.
void wait_received(UartPort* p, u32 n) {
    for (int i = 0; i < 1000 && uart_rxcount(p) < n; i++)
        sleep_ticks(ticks_from_ms(10));
}

// Reads exactly n bytes (each read waits up to 5 s); the count read.
u32 read_all(UartPort* p, u8* out, u32 n) {
    uart_settimeout(p, 5000);
    u32 got = 0;
    while (got < n) {
        u32 r = uart_read(p, out + got, n - got);
        if (is_error(r) || r == 0) break;
        got += r;
    }
    return got;
}

// Writes and reads back through the echo peer, writing in pieces the ring takes.
void echo_round(UartPort* p, u32 n, u32 seed) {
    static u8 out[8192], in[8192];
    fill_pattern(out, n, seed);
    u32 sent = 0, got = 0;
    uart_settimeout(p, 5000);
    while (got < n) {
        if (sent < n) {
            u32 w = uart_write(p, out + sent, n - sent);
            KCHECK(!is_error(w));
            sent += w;
        }
        u32 r = uart_read(p, in + got, n - got);
        if (is_error(r) || r == 0)
            fail("echo at %u: read %x after %u of %u bytes", p->baud, r, got, n);
        got += r;
    }
    KCHECK(memcmp(in, out, n) == 0);
}

RunOptions wall_options(Pty& a, Pty* b = nullptr, const char* control_path = nullptr) {
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    o.uart_host[0] = a.host_end.c_str();
    if (b) o.uart_host[1] = b->host_end.c_str();
    o.control_path = control_path;
    return o;
}

} // namespace

TEST(Uart, StartUpNamesThePortsAndPostsThem) {
    RunResult r = run_kernel([] {
        boot();
        UartPort* bt = uart_lookup("BTUART");
        UartPort* com2 = uart_lookup("COM2");
        KCHECK(bt == uart_port(0) && com2 == uart_port(1) && !uart_port(2));
        KCHECK(bt->irq_line == UART_BTUART_LINE && com2->irq_line == UART_COM2_LINE);
        KCHECK(uart_getbaud(bt) == 0 && bt->read_op == fn_word(uart_read));
        char text[OS_EVENT_TEXT];
        for (UartPort* p : {bt, com2}) {
            KCHECK(osEventNext(text, sizeof text) > 0);
            char want[64];
            snprintf(want, sizeof want, "uart OSAdd %d", int(ptr_word(p)));
            if (strcmp(text, want)) fail("event '%s', expected '%s'", text, want);
        }
        // Closed ports refuse reads and writes.
        u8 b = 0;
        KCHECK(uart_read(bt, &b, 1) == UART_E_CLOSED && uart_write(bt, &b, 1) == UART_E_CLOSED);
        uart_close(bt); // nothing to close
        uart_disable_btuart();
        KCHECK(!uart_lookup("BTUART") && uart_lookup("COM2") == com2);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Bytes both ways through socat at each line rate, on both ports; the divisor and mode the
// rate asks for.
TEST(Uart, EchoesThroughSocatAtEveryRate) {
    Pty a, b;
    ASSERT_GE(a.master, 0);
    ASSERT_GE(b.master, 0);
    SocatEcho peer_a(a.slave), peer_b(b.slave);
    ASSERT_TRUE(peer_a.running() && peer_b.running());
    RunResult r = run_kernel(
        [] {
            boot();
            struct Rate {
                u32 baud, divisor, mdr1;
            };
            static const Rate kRates[] = {{9600, 312, 0},  {19200, 156, 0}, {115200, 26, 0},
                                          {230400, 13, 0}, {460800, 8, 3},  {921600, 4, 3}};
            for (u32 port = 0; port < 2; port++) {
                UartPort* p = uart_open(uart_port(port));
                KCHECK(p && uart_getbaud(p) == 115200);
                KCHECK(uart_getdatabits(p) == 8 && uart_getstopbits(p) == 1 &&
                       uart_getparity(p) == 0);
                for (const Rate& rate : kRates) {
                    KCHECK(uart_configure(p, rate.baud, 8, 1, 0) == nullptr);
                    u8 lcr = uart_rd(p, UART_LCR);
                    uart_wr(p, UART_LCR, u8(lcr | 0x80));
                    u32 divisor = u32(uart_rd(p, UART_DLH)) << 8 | uart_rd(p, UART_DLL);
                    uart_wr(p, UART_LCR, lcr);
                    if (divisor != rate.divisor) fail("%u baud: divisor %u", rate.baud, divisor);
                    KCHECK(uart_rd(p, UART_MDR1) == rate.mdr1);
                    KCHECK(model_state(port + 1, "mdr1") == long(rate.mdr1));
                    echo_round(p, rate.baud < 100000 ? 200 : 2000, rate.baud);
                }
                echo_round(p, 6000, 1);
                KCHECK(uart_take_tx_count(p) == uart_take_rx_count(p));
                KCHECK(uart_take_tx_count(p) == 0);
                uart_close(p);
                KCHECK(uart_getbaud(p) == 0 && p->irq_thread == 0 &&
                       !strcmp(p->name, port ? "COM2" : "BTUART"));
            }
            // A closed port opens again.
            UartPort* p = uart_open(uart_port(0));
            echo_round(p, 100, 9);
            uart_close(p);
            return 0;
        },
        wall_options(a, &b));
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Uart, BadLineSettingsLeaveTheLineAsItWas) {
    Pty a;
    RunResult r = run_kernel(
        [] {
            boot();
            UartPort* p = uart_open(uart_port(0));
            struct Case {
                u32 baud, data, stop, parity;
                const char* text;
            };
            static const Case kCases[] = {
                {115200, 9, 1, 0, "Unsupported databits setting"},
                {115200, 4, 1, 0, "Unsupported databits setting"},
                {115200, 8, 0, 0, "Unsupported stopbits setting"},
                {115200, 8, 3, 0, "Unsupported stopbits setting"},
                {115200, 8, 1, 3, "Unsupported parity setting"},
                {0, 8, 1, 0, "Unsupported baud rate"},
                {10, 8, 1, 0, "Unsupported baud rate"},
                {4000000, 8, 1, 0, "Unsupported baud rate"},
                {0xFFFFFFFFu, 8, 1, 0, "Unsupported baud rate"},
            };
            for (const Case& c : kCases) {
                const char* e = uart_configure(p, c.baud, c.data, c.stop, c.parity);
                if (!e || strcmp(e, c.text))
                    fail("%u %u %u %u: %s", c.baud, c.data, c.stop, c.parity, e ? e : "(none)");
                KCHECK(uart_getbaud(p) == 115200 && uart_rd(p, UART_LCR) == 0x03);
            }
            // The settings that are taken read back from the line-control register.
            KCHECK(!uart_configure(p, 9600, 7, 2, 2));
            KCHECK(uart_getdatabits(p) == 7 && uart_getstopbits(p) == 2 && uart_getparity(p) == 2);
            KCHECK(!uart_configure(p, 9600, 5, 1, 1) && uart_getparity(p) == 1 &&
                   uart_getdatabits(p) == 5);
            KCHECK(uart_control(p, 3, 57600) == 0 && uart_control(p, 4, 0) == 57600);
            KCHECK(uart_rd(p, UART_LCR) == 0x03);
            KCHECK(uart_control(p, 2, 0) == 0 && uart_getbaud(p) == 0);
            KCHECK(uart_control(p, 1, 0) == ptr_word(p) && uart_getbaud(p) == 115200);
            uart_close(p);
            return 0;
        },
        wall_options(a));
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The transmit ring's limit, and CTS holding the transmitter until the peer is ready.
TEST(Uart, TransmitRingLimitAndCtsHold) {
    Pty a;
    SocatEcho peer(a.slave);
    ASSERT_TRUE(peer.running());
    RunResult r = run_kernel(
        [] {
            boot();
            UartPort* p = uart_open(uart_port(0));
            KCHECK(uart_txcount(p) == UART_RING && uart_rxcount(p) == 0);
            uart_events_enable(p,
                               SERIAL_EVENT_QUEUE | 1u << SERIAL_CTS | 1u << SERIAL_OUTPUT_EMPTY);
            control("uart 1 cts 0");
            SerialEvent e;
            KCHECK(uart_get_event(p, &e) == 1 && e.type == SERIAL_CTS && e.old_value == 1 &&
                   e.new_value == 0);
            KCHECK(uart_get_lines(p, SERIAL_LINE_CTS | SERIAL_LINE_DSR) == SERIAL_LINE_DSR);
            static u8 out[UART_RING], in[UART_RING];
            fill_pattern(out, UART_RING, 3);
            KCHECK(uart_write(p, out, UART_RING) == UART_RING - 1);
            sleep_ticks(ticks_from_ms(300));
            // Held: the FIFO took its bytes, the ring keeps the rest, nothing went out.
            KCHECK(model_state(1, "sent") == 0);
            KCHECK(model_state(1, "txfifo") == UART_TX_BURST);
            KCHECK(uart_txcount(p) == UART_TX_BURST + 1);
            control("uart 1 cts 1");
            KCHECK(uart_get_event(p, &e) == 1 && e.type == SERIAL_CTS && e.old_value == 0 &&
                   e.new_value == 1);
            KCHECK(read_all(p, in, UART_RING - 1) == UART_RING - 1);
            KCHECK(memcmp(in, out, UART_RING - 1) == 0);
            uart_drain(p);
            KCHECK(uart_txcount(p) == UART_RING);
            KCHECK(uart_get_event(p, &e) == 1 && e.type == SERIAL_OUTPUT_EMPTY && e.new_value == 1);
            KCHECK(uart_take_tx_count(p) == UART_RING - 1 &&
                   uart_take_rx_count(p) == UART_RING - 1);
            uart_close(p);
            return 0;
        },
        wall_options(a));
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("<>TXFULL"), std::string::npos) << r.output;
}

// Flow control: reception held once 4608 bytes wait (the UART's RTS then stops the peer), taken up
// again once a read leaves fewer than 3072; nothing is lost. Without flow control the 6143-byte
// ring drops what does not fit.
TEST(Uart, ReceiveFlowHoldAndRelease) {
    Pty a;
    SocatEcho peer(a.slave);
    ASSERT_TRUE(peer.running());
    RunResult r = run_kernel(
        [] {
            UartPort* p = boot_and_open(921600);
            uart_setflow(p, UART_FLOW_RTSCTS);
            KCHECK(uart_getflow(p) == UART_FLOW_RTSCTS);
            uart_setflow(p, 2); // not a mode: ignored
            KCHECK(uart_getflow(p) == UART_FLOW_RTSCTS);
            constexpr u32 kTotal = 6100;
            static u8 out[kTotal], in[UART_RING];
            fill_pattern(out, kTotal, 5);
            KCHECK(uart_write(p, out, kTotal) == kTotal);
            wait_received(p, UART_FLOW_HOLD);
            KCHECK(uart_rxcount(p) >= UART_FLOW_HOLD);
            sleep_ticks(ticks_from_ms(300));
            u32 held = uart_rxcount(p);
            if (held >= UART_FLOW_HOLD + 200) fail("held at %u bytes", held);
            KCHECK(p->flow_state == 1 && p->rx_throttled == 1 && !(uart_rd(p, UART_IER) & IER_RX));
            KCHECK(model_state(1, "rts") == 0);
            // A read that leaves 3072 or more keeps the hold.
            u32 first = held - UART_FLOW_RELEASE;
            KCHECK(uart_read(p, in, first) == first);
            sleep_ticks(ticks_from_ms(100));
            KCHECK(p->flow_state == 1 && uart_rxcount(p) == UART_FLOW_RELEASE);
            KCHECK(uart_read(p, in + first, 1) == 1);
            KCHECK(read_all(p, in + first + 1, kTotal - first - 1) == kTotal - first - 1);
            KCHECK(memcmp(in, out, kTotal) == 0);
            KCHECK(p->flow_state == 0 && (uart_rd(p, UART_IER) & IER_RX));

            // No flow control: the ring takes 6143 bytes and the rest is dropped.
            uart_setflow(p, UART_FLOW_NONE);
            KCHECK(uart_write(p, out, kTotal) == kTotal);
            uart_drain(p);
            static u8 more[800];
            KCHECK(uart_write(p, more, sizeof more) == sizeof more);
            wait_received(p, UART_RING - 1);
            // The whole echo is back (taken or dropped) before anything is read, however slow
            // the peer: else late bytes would land in a ring already read empty.
            constexpr u32 kDropped = kTotal + sizeof more - (UART_RING - 1);
            for (int i = 0; i < 1000 && p->rx_dropped < kDropped; i++)
                sleep_ticks(ticks_from_ms(10));
            KCHECK(p->rx_dropped == kDropped);
            KCHECK(uart_rxcount(p) == UART_RING - 1);
            KCHECK(read_all(p, in, UART_RING - 1) == UART_RING - 1);
            expect_bytes(in, out, kTotal);
            uart_close(p);
            return 0;
        },
        wall_options(a));
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("UART RX buffer full, character dropped!"), std::string::npos);
}

// The FIFO fills while the driver takes nothing from it: the host's bytes wait at the line
// instead of overrunning, and arrive in order once the driver reads again.
TEST(Uart, HostBytesWaitWhileTheReceiveFifoIsFull) {
    Pty a;
    SocatEcho peer(a.slave);
    ASSERT_TRUE(peer.running());
    RunResult r = run_kernel(
        [] {
            UartPort* p = boot_and_open(115200);
            uart_setflow(p, UART_FLOW_NONE);
            constexpr u32 kTotal = 300;
            static u8 out[kTotal], in[kTotal];
            for (u32 i = 0; i < kTotal; i++)
                out[i] = pattern(i, 9);
            // A line without automatic RTS (as a polled port runs it): RTS stays up.
            u8 lcr = uart_rd(p, UART_LCR);
            uart_wr(p, UART_LCR, LCR_CONFIG_B);
            u8 efr = uart_rd(p, UART_EFR);
            uart_wr(p, UART_EFR, u8(efr & ~EFR_AUTO_RTS));
            uart_wr(p, UART_LCR, lcr);
            uart_wr(p, UART_MCR, u8(uart_rd(p, UART_MCR) | MCR_RTS));
            u32 ier = uart_rd(p, UART_IER);
            uart_wr(p, UART_IER, ier & ~IER_RX);
            KCHECK(uart_write(p, out, kTotal) == kTotal);
            uart_drain(p);
            for (int i = 0; i < 200 && model_state(1, "rxfifo") < 64; i++)
                sleep_ticks(ticks_from_ms(10));
            sleep_ticks(ticks_from_ms(100));
            long fifo = model_state(1, "rxfifo");
            if (fifo != 64 || uart_rxcount(p) != 0)
                fail("FIFO %ld, ring %u", fifo, uart_rxcount(p));
            uart_wr(p, UART_IER, ier);
            KCHECK(read_all(p, in, kTotal) == kTotal);
            expect_bytes(in, out, kTotal);
            KCHECK(!(uart_rd(p, UART_LSR) & LSR_OVERRUN));
            uart_close(p);
            return 0;
        },
        wall_options(a));
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Line errors, break and the modem inputs, driven through the control socket by a host client.
TEST(Uart, LineErrorsBreakAndModemLinesThroughTheControlSocket) {
    Pty a;
    std::string path = socket_path("uart");
    static char s_path[108];
    snprintf(s_path, sizeof s_path, "%s", path.c_str());
    std::string replies;
    std::thread host([&] {
        ControlClient c(path);
        if (!c.connected()) return;
        // The kernel announces it is ready by raising DTR.
        for (int i = 0; i < 2000 && c.command("uart 1 state").find(" dtr=1") == std::string::npos;
             i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const char* line :
             {"uart 1 error parity 41", "uart 1 error framing 42", "uart 1 error break",
              "uart 1 error overrun", "uart 1 dsr 0", "uart 1 cd 1", "uart 1 ri 1", "uart 1 ri 0",
              "uart 1 cts 2", "uart 3 state", "uart 1 error parity"})
            replies += c.command(line) + "\n";
        for (const char* line : {"usb host frob", "uart 1 frob", "toaster on", "help sd", "help uart", "help toaster",
              "help"})
            replies += c.command(line) + "\n";
    });
    RunResult r = run_kernel(
        [] {
            boot();
            UartPort* p = uart_open(uart_port(0));
            uart_events_enable(p, SERIAL_EVENT_QUEUE | 0x7F8u); // types 3 to 10
            KCHECK(uart_get_lines(p, ~0u) == (SERIAL_LINE_CTS | SERIAL_LINE_DSR));
            uart_set_lines(p, SERIAL_LINE_DTR, SERIAL_LINE_DTR);
            KCHECK(uart_get_lines(p, SERIAL_LINE_DTR) == SERIAL_LINE_DTR);
            // The errors are read in the FIFO's order, the modem lines in the status register's;
            // the overrun flag shows at the next status read: compare them as a set.
            static const u32 kWant[] = {SERIAL_PARITY << 8 | 0x01, SERIAL_FRAMING << 8 | 0x01,
                                        SERIAL_BREAK << 8 | 0x01,  SERIAL_OVERRUN << 8 | 0x01,
                                        SERIAL_DSR << 8 | 0x10,    SERIAL_CD << 8 | 0x01,
                                        SERIAL_RI << 8 | 0x10,     SERIAL_PARITY << 8 | 0x01};
            constexpr u32 kCount = sizeof kWant / sizeof kWant[0];
            u32 got[kCount];
            for (u32 i = 0; i < kCount; i++) {
                SerialEvent e;
                KCHECK(uart_get_event(p, &e) == 1);
                got[i] = e.type << 8 | e.old_value << 4 | e.new_value;
            }
            for (u32 w : kWant) {
                bool found = false;
                for (u32& g : got)
                    if (g == w) {
                        g = 0;
                        found = true;
                        break;
                    }
                if (!found) fail("event %x missing", w);
            }
            // Bytes in error were dropped.
            KCHECK(uart_rxcount(p) == 0 && uart_take_rx_count(p) == 0);
            KCHECK(uart_get_lines(p, ~0u) == (SERIAL_LINE_CTS | SERIAL_LINE_CD | SERIAL_LINE_DTR));
            // Break on the transmit line for 20 ms, seen by the model.
            uart_sendbreak(p, 20);
            KCHECK(model_state(1, "breaks") == 1 && model_state(1, "break") == 0);
            uart_events_disable(p, SERIAL_EVENT_QUEUE);
            SerialEvent e;
            KCHECK(uart_get_event(p, &e) == 0);
            uart_close(p);
            return 0;
        },
        wall_options(a, nullptr, s_path));
    host.join();
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(replies, "ok\nok\nok\nok\nok\nok\nok\nok\n"
                       "error the level is 0 or 1\n"
                       "error usage: uart 1|2 state|cts|dsr|ri|cd|error ...\n"
                       "ok\n"
                       "error usb host: 'frob' not understood; one of: configure, serial, eth, storage\n"
                       "error uart: 'frob' not understood; one of: state, cts, dsr, ri, cd, error\n"
                       "error control: 'toaster' not understood; one of: power, lights, flash, uart, irda, dma, "
                       "sd, "
                       "modem, usb, lcd, panel, key, uwire, audio, camera, net, obex, browser, config, help\n"
                       "ok sd:\tinsert IMAGE [mmc] [never-ready] [readonly]\tremove\tfail "
                       "crc|timeout|data-timeout|no-answer|dma-stall\tfail-reads SECTOR COUNT\tremove-after WRITES\tstatus\n"
                       "ok uart:\t1|2 state\t1|2 cts|dsr|ri|cd 0|1\t1|2 error "
                       "parity|framing|break|overrun [BYTE]\n"
                       "error help: 'toaster' not understood; one of: power, lights, flash, uart, irda, dma, "
                       "sd, modem, usb, lcd, panel, key, uwire, audio, camera, net, obex, browser, config\n"
                       "ok commands:\tpower: ac, state\tlights: state, gpio\tflash: cut-after, writes\tuart: state, "
                       "cts|dsr|ri|cd, error\tirda: state, air, open, close, overrun, underrun\t"
                       "dma: error\tsd: insert, remove, fail, fail-reads, remove-after, status\tmodem: state, "
                       "at, abort, ffs-size, battery, sms, hold, request, command, code-md5, mux, etm\t"
                       "usb: cable, vbus, reset, suspend, resume, enumerate, status, host\tlcd: "
                       "screenshot, text, status, frame-done\tpanel: type, status\tkey: CODE, "
                       "press, release, status\tuwire: status, words, answer, mute\taudio: state, "
                       "headset, playback, capture\tcamera: state, source, sensor\tnet: pktio, "
                       "show, udp-echo\tobex: start, state\tbrowser: open, state, save\tconfig: get\n");
    unlink(path.c_str());
}

TEST(Uart, ReadTimeoutsEventsAndCloseWhileReading) {
    Pty a;
    SocatEcho peer(a.slave);
    ASSERT_TRUE(peer.running());
    RunResult r = run_kernel(
        [] {
            boot();
            UartPort* p = uart_open(uart_port(0));
            u8 buf[16];
            KCHECK(uart_gettimeout(p) == -1);
            KCHECK(uart_read(p, buf, sizeof buf) == 0); // does not wait
            uart_settimeout(p, 0);
            KCHECK(uart_read(p, buf, sizeof buf) == 0);
            uart_settimeout(p, 200);
            u64 t0 = ticks_now();
            KCHECK(uart_read(p, buf, sizeof buf) == 0);
            KCHECK(ticks_now() - t0 >= ticks_from_ms(200));
            // A byte that arrives ends the wait.
            uart_settimeout(p, 20000);
            KCHECK(uart_write(p, "x", 1) == 1);
            KCHECK(uart_read(p, buf, sizeof buf) == 1 && buf[0] == 'x');
            // Data available: posted when bytes reach an empty ring, and at once when the event is
            // enabled while bytes wait.
            KCHECK(uart_write(p, "yz", 2) == 2);
            for (int i = 0; i < 500 && uart_rxcount(p) < 2; i++)
                sleep_ticks(ticks_from_ms(10));
            KCHECK(uart_rxcount(p) == 2);
            uart_events_enable(p, SERIAL_EVENT_QUEUE | 1u << SERIAL_DATA_AVAILABLE);
            SerialEvent e;
            KCHECK(uart_get_event(p, &e) == 1 && e.type == SERIAL_DATA_AVAILABLE &&
                   e.new_value == 1);
            KCHECK(uart_read(p, buf, sizeof buf) == 2 && buf[0] == 'y' && buf[1] == 'z');
            KCHECK(uart_write(p, "w", 1) == 1);
            KCHECK(uart_get_event(p, &e) == 1 && e.type == SERIAL_DATA_AVAILABLE);
            KCHECK(uart_read(p, buf, sizeof buf) == 1);
            // The receive callback runs after bytes arrive.
            static volatile u32 calls;
            uart_setrxcallback(p, fn_word(+[] { calls = calls + 1; }));
            KCHECK(uart_write(p, "v", 1) == 1);
            KCHECK(uart_read(p, buf, sizeof buf) == 1 && calls >= 1);
            // A reader that waits when the port is closed is interrupted.
            static volatile u32 result;
            KernelThread* reader = kt::spawn(
                [](u32 port) -> u32 {
                    u8 b;
                    result = uart_read(word_ptr<UartPort>(port), &b, 1);
                    return 0;
                },
                ptr_word(p), 5);
            thr_joinable(reader);
            sleep_ticks(ticks_from_ms(50)); // the reader waits now
            result = 1;
            uart_close(p);
            thr_join(reader);
            KCHECK(result == UART_E_INTERRUPTED);
            return 0;
        },
        wall_options(a));
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Sleep mode: a falling edge on the receive pin marks the wake; the wake character arrives once
// sleep mode ends.
TEST(Uart, SleepModeWakesOnTheReceivePin) {
    Pty a;
    RunResult r = run_kernel(
        [] {
            boot();
            uart_setsleep(0, 1, 'W'); // not open: ignored
            KCHECK(uart_port(0)->wake_thread == 0);
            UartPort* p = uart_open(uart_port(0));
            sim::gpio_drive(41, true);
            uart_setsleep(0, 1, 'W');
            KCHECK(p->sleeping == 1 && uart_wake_pending(0) == 0);
            KCHECK((sim::gpio_bank_state(1).data_out >> 8) & 1); // GPIO 40 high
            sim::gpio_drive(41, false);
            for (int i = 0; i < 100 && !uart_wake_pending(0); i++)
                sleep_ticks(ticks_from_ms(10));
            KCHECK(uart_wake_pending(0) == 1 && uart_rxcount(p) == 0);
            uart_setsleep(0, 1, 'X'); // the same state: nothing changes
            KCHECK(p->wake_char == 'W');
            uart_setsleep(0, 0, 0);
            sleep_ticks(ticks_from_ms(20));
            KCHECK(p->sleeping == 0 && uart_rxcount(p) == 1);
            u8 b = 0;
            KCHECK(uart_read(p, &b, 1) == 1 && b == 'W' && uart_take_rx_count(p) == 1);
            uart_close(p);
            return 0;
        },
        wall_options(a));
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A loopback TCP port as the host end: the model listens, a host client echoes.
TEST(Uart, EchoesThroughALoopbackTcpPort) {
    int port = 20000 + getpid() % 20000;
    std::string host_end = "tcp:" + std::to_string(port);
    std::thread peer([port] {
        int s = -1;
        for (int i = 0; i < 2000 && s < 0; i++) {
            s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                close(s);
                s = -1;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (s < 0) return;
        char buf[1024];
        ssize_t n;
        while ((n = read(s, buf, sizeof buf)) > 0)
            if (write(s, buf, size_t(n)) != n) break;
        close(s);
    });
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 60;
    o.uart_host[0] = host_end.c_str();
    RunResult r = run_kernel(
        [] {
            boot();
            UartPort* p = uart_open(uart_port(0));
            echo_round(p, 3000, 11);
            uart_close(p);
            return 0;
        },
        o);
    peer.join();
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The launcher names the UARTs' host ends and the control socket on its command line.
TEST(Uart, LauncherOptionsForTheHostEnds) {
    std::string jcrvl = bin_dir() + "/jcrvl";
    std::string path = socket_path("launcher");
    RunResult r = run_program(jcrvl,
                              {"--uart1", "pty", "--uart2", "pty", "--control", path, "--time",
                               "virtual", "--limit", "2"},
                              60);
    EXPECT_NE(r.errors.find("uart1: /dev/pts/"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("uart2: /dev/pts/"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("control socket: " + path), std::string::npos) << r.errors;
    unlink(path.c_str());
    RunResult bad = run_program(jcrvl, {"--uart1", "serial0"}, 20);
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.errors.find("--uart1 and --uart2 take pty or tcp:PORT"), std::string::npos)
        << bad.errors;
    RunResult help = run_program(jcrvl, {"--help"}, 20);
    EXPECT_NE(help.output.find("--control PATH"), std::string::npos) << help.output;
}

// The model hands the host's bytes over at the programmed rate, 10 bits a byte, however late
// the host wakes its thread: half a second of bytes takes half a second, within the host's
// jitter, and none is lost or changed. (A model that counted its sleeps instead of the clock ran
// at about half the rate on a loaded host.) At 460800 baud the reader keeps up, so automatic
// RTS does not hold the line and the time is the model's.
TEST(Uart, ReceivesAtTheProgrammedRate) {
    constexpr u32 kBytes = 23040; // 0.5 s at 460,800 baud
    Pty a;
    ASSERT_GE(a.master, 0);
    std::thread writer([&] {
        int fd = open(a.slave.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) return;
        termios t;
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        static u8 data[kBytes];
        fill_pattern(data, kBytes, 5);
        usleep(500000); // the port is open by then; earlier bytes would wait in the pty
        for (u32 at = 0; at < kBytes;) {
            ssize_t w = write(fd, data + at, kBytes - at);
            if (w <= 0) break;
            at += u32(w);
        }
        usleep(2000000);
        close(fd);
    });
    RunResult r = run_kernel(
        [] {
            boot();
            UartPort* p = uart_open(uart_port(0));
            KCHECK(uart_configure(p, 460800, 8, 1, 0) == nullptr);
            static u8 in[kBytes];
            KCHECK(read_all(p, in, 1) == 1);
            u64 start = ticks_now();
            KCHECK(read_all(p, in + 1, kBytes - 1) == kBytes - 1);
            u64 us = (ticks_now() - start) * 1000 / TICKS_PER_MS;
            for (u32 i = 0; i < kBytes; i++)
                if (in[i] != pattern(i, 5)) fail("byte %u is %02x", i, in[i]);
            u64 line_us = u64(kBytes - 1) * 10 * 1000000 / 460800;
            // Never faster than the line; slower only as far as a busy host delays the model
            // (half the rate, 230,400 baud, would take twice as long).
            if (us < line_us * 95 / 100 || us > line_us * 19 / 10)
                fail("%u bytes took %llu us; the line carries them in %llu us", kBytes - 1,
                     (unsigned long long)us, (unsigned long long)line_us);
            uart_close(p);
            return 0;
        },
        wall_options(a));
    writer.join();
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
