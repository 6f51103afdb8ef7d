// The GSM serial ports over the modem model's channels, and the AT-command console, whose USB
// side is the USB ACM port, reached by a host peer on its pty host end.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "ruda/omap/uart-omap/uart.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/queue/osevent.h"
#include "sim/devices/usb.h"
#include "tests/modem/modem_fixture.h"
#include "tests/serial/uart_peer.h"

using namespace modem_test;
using sim::testing::run_kernel;

// The three ports, their names and channels, their announcement, the calls on closed and open
// ports, and reads through the staging buffer.
TEST(GsmPort, PortsOverTheChannels) {
    std::string fw = modem_file("gsm.raw");
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        boot(img.path, fw);
        KCHECK(gsm_start() == 1);
        wait_ports();
        KCHECK(!gsmport_at(3) && gsmport_create(5) == 0);
        static const char* kNames[] = {"mailbox01", "mailbox02", "mailbox03"};
        for (u32 i = 0; i < GSM_PORTS; i++) {
            GsmPort* p = gsmport_lookup(kNames[i]);
            KCHECK(p == gsmport_at(i) && p->read_op == fn_word(gsmport_read));
            char text[OS_EVENT_TEXT], want[48];
            snprintf(want, sizeof want, "mailbox OSAdd %d", int(ptr_word(p)));
            do // other services announce themselves too
                KCHECK(osEventNext(text, sizeof text) > 0);
            while (strncmp(text, "mailbox", 7));
            if (strcmp(text, want)) fail("event '%s', expected '%s'", text, want);
        }
        GsmPort* p = gsmport_at(1);
        u8 b[128];
        KCHECK(gsmport_read(p, b, 10) == UART_E_CLOSED && gsmport_write(p, b, 1) == UART_E_CLOSED);
        KCHECK(gsmport_control(p, 1, 0) != 0 && p->open == 1);
        KCHECK(gsmport_txspace(p) == 4096 && gsmport_get_event(p, nullptr) == 0);
        KCHECK(gsmport_events_enable(p, ~0u) == p && gsmport_events_disable(p, ~0u) == p);
        KCHECK(gsmport_lines(7, 1, 2) == 7);
        // The modem echoes channel 1: 100 bytes come back; a read of 10 leaves 90 staged.
        u8 out[100];
        for (u32 i = 0; i < sizeof out; i++)
            out[i] = u8(i + 1);
        KCHECK(gsmport_write(p, out, sizeof out) == sizeof out);
        u32 got = 0;
        while (got < 10) {
            u32 n = gsmport_read(p, b + got, 10 - got);
            KCHECK(n >= 1 && !is_error(n));
            got += n;
        }
        // The echo came whole: the first read took it all into the staging buffer.
        const GsmChannel& ch = gsm.channel[1];
        KCHECK(got == 10 && p->end_pos - p->read_pos == 90 && ch.rx_write == ch.rx_read);
        while (got < sizeof out) {
            u32 n = gsmport_read(p, b + got, sizeof out - got);
            KCHECK(n >= 1 && !is_error(n));
            got += n;
        }
        KCHECK(memcmp(b, out, sizeof out) == 0);
        KCHECK(gsmport_control(p, 2, 0) == 0 && p->open == 0);
        KCHECK(gsmport_read(p, b, 1) == UART_E_CLOSED);
        KCHECK(gsm_chan_puts(0, "AT\r") == 3);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

// The host side of the console: types lines on the pty and collects what comes back.
struct ConsolePeer {
    int fd = -1;
    std::string seen;

    explicit ConsolePeer(const std::string& slave) {
        fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
        termios t;
        if (fd >= 0 && tcgetattr(fd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
    }
    ~ConsolePeer() {
        if (fd >= 0) close(fd);
    }
    bool type(const std::string& s) { return write(fd, s.data(), s.size()) == ssize_t(s.size()); }
    // Reads until want has been seen after from, for at most 30 s.
    bool wait_for(const std::string& want, size_t from) {
        for (int i = 0; i < 3000; i++) {
            if (seen.find(want, from) != std::string::npos) return true;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char b[256];
                ssize_t n = read(fd, b, sizeof b);
                if (n > 0) seen.append(b, size_t(n));
            }
        }
        return false;
    }
};

} // namespace

// A person's session on the ACM port's pty host end: the modem answers through the console;
// Ctrl-D says goodbye and ends it.
std::atomic<int> g_session{0}; // 1 running, 2 good, -1 failed
std::string g_seen;

void session(void*) {
    std::string error, path = sim::usb_serial_host_start("acm", &error);
    if (path.empty()) {
        g_seen = error;
        g_session = -1;
        return;
    }
    ConsolePeer peer(path);
    bool good = peer.fd >= 0 && peer.type("ATE0\n") && peer.wait_for("OK\r\n", 0);
    size_t at = peer.seen.size();
    good = good && peer.type("AT+CREG?\n") && peer.wait_for("+CREG: 0,1\r\n\r\nOK\r\n", at);
    at = peer.seen.size();
    good = good && peer.type("ATD123;\n") && peer.wait_for("OK\r\n", at);
    at = peer.seen.size();
    good = good && peer.type("\x04") && peer.wait_for("Bye!\n", at);
    g_seen = peer.seen;
    g_session = good ? 2 : -1;
}

TEST(AtConsole, TalksToTheModemOverTheAcmPty) {
    std::string fw = modem_file("gsm.raw");
    ffstest::ScratchImage img;
    sim::testing::RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 90;
    auto r = run_kernel(
        [&] {
            boot(img.path, fw);
            sim::usb_cable(true);
            usb_start();
            KCHECK(gsm_start() == 1);
            wait_ports();
            KCHECK(at_console_start() && at_console_running());
            KCHECK(!at_console_start());
            sim::start_device_thread(session, nullptr, "console peer");
            while (at_console_running())
                sleep_ticks(65000);
            for (int i = 0; i < 100 && g_session.load() == 0; i++)
                sleep_ticks(65000);
            if (g_session.load() != 2) fail("session: %s", g_seen.c_str());
            std::string at = sim::control_command("modem at");
            if (at.find("echo=0") == std::string::npos ||
                at.find("dialled=123") == std::string::npos)
                fail("%s", at.c_str());
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("Interpreter already running"), std::string::npos);
}

// The console's reader takes channel 0's data only while no port has the channel. The test holds
// the channel's monitor until the reader waits for it, opens mailbox01 meanwhile and plays the
// modem's side of the ring: the answer to the port's command arrives. Once the test lets go the
// reader has its turn (the monitor goes to the oldest waiter), and the answer is still the port's.
TEST(AtConsole, LeavesTheAnswersOfAPortOpenedMeanwhileToThePort) {
    std::string fw = modem_file("gsm.raw");
    ffstest::ScratchImage img;
    sim::testing::RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 90;
    auto r = run_kernel(
        [&] {
            boot(img.path, fw);
            sim::usb_cable(true);
            usb_start();
            KCHECK(gsm_start() == 1);
            wait_ports();
            GsmPort* p = gsmport_lookup("mailbox01");
            KCHECK(p && p->channel == 0 && !p->open);
            KCHECK(at_console_start());
            GsmChannel& ch = gsm.channel[0];
            mon_enter(&ch.monitor);
            for (int i = 0; i < 5000 && !mon_entry_queue(&ch.monitor); i++)
                sleep_ticks(13000);
            if (!mon_entry_queue(&ch.monitor)) fail("the console's reader never came to channel 0");
            KCHECK(gsmport_control(p, 1, 0) == 1 && p->open);
            const char answer[] = "\r\nOK\r\n";
            const u32 n = sizeof answer - 1;
            u8* ring = gsm_ring(0, false);
            for (u32 i = 0; i < n; i++)
                ring[(ch.rx_write + i) % GSM_RING] = u8(answer[i]);
            ch.rx_write = (ch.rx_write + n) % GSM_RING;
            mon_exit(&ch.monitor);
            mon_enter(&ch.monitor); // behind the reader
            u32 left = (ch.rx_write - ch.rx_read) % GSM_RING;
            mon_exit(&ch.monitor);
            if (left != n) fail("the console took %u bytes of the port's answer", n - left);
            u8 b[16];
            u32 got = 0;
            while (got < n) {
                u32 k = gsmport_read(p, b + got, n - got);
                KCHECK(k >= 1 && !is_error(k));
                got += k;
            }
            KCHECK(memcmp(b, answer, n) == 0);
            KCHECK(gsmport_control(p, 2, 0) == 0);
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The console the boot starts is the ACM port's for the whole run: after Ctrl-D ends a session,
// a person's next session on the same pty answers, and so does one after the host end is
// opened again; the answers of each session come once.
std::atomic<int> g_sessions{0}; // 1 running, 2 good, -1 failed
std::string g_sessions_seen;

void sessions(void*) {
    std::string error, path = sim::usb_serial_host_start("acm", &error);
    bool good = !path.empty();
    std::string seen;
    if (good) {
        ConsolePeer first(path);
        good = first.fd >= 0 && first.type("ATE0\n") && first.wait_for("OK\r\n", 0);
        size_t at = first.seen.size();
        good = good && first.type("\x04") && first.wait_for("Bye!\n", at);
        seen += "[first] " + first.seen;
    }
    if (good) {
        // The same pty, opened anew: Ctrl-D alone begins nothing, then AT+CREG? is answered.
        ConsolePeer next(path);
        good = next.fd >= 0 && next.type("\x04" "AT+CREG?\n") &&
               next.wait_for("+CREG: 0,1\r\n\r\nOK\r\n", 0);
        size_t at = next.seen.size();
        good = good && next.type("\x04") && next.wait_for("Bye!\n", at);
        seen += " [next] " + next.seen;
        good = good && next.seen.find("Bye!") == next.seen.rfind("Bye!");
    }
    if (good) {
        std::string again = sim::usb_serial_host_start("acm", &error);
        good = again == path;
        ConsolePeer last(again);
        good = good && last.fd >= 0 && last.type("ATD123;\n") && last.wait_for("OK\r\n", 0);
        seen += " [again] " + last.seen;
        good = good && last.seen.find("OK\r\n") == last.seen.rfind("OK\r\n");
    }
    g_sessions_seen = good ? seen : seen + " " + error;
    g_sessions = good ? 2 : -1;
}

TEST(AtConsole, TheBootsConsoleAnswersEveryNewSession) {
    std::string fw = modem_file("gsm.raw");
    ffstest::ScratchImage img;
    sim::testing::RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 150;
    auto r = run_kernel(
        [&] {
            at_console_at_boot();
            boot(img.path, fw);
            sim::usb_cable(true);
            usb_start();
            KCHECK(gsm_start() == 1);
            wait_ports();
            for (int i = 0; i < 100 && !at_console_running(); i++)
                sleep_ticks(65000);
            KCHECK(at_console_running());
            g_sessions = 1;
            sim::start_device_thread(sessions, nullptr, "console sessions");
            // Each of the peer's waits gives up after 30 s.
            for (int i = 0; i < 12000 && g_sessions.load() == 1; i++)
                sleep_ticks(65000);
            if (g_sessions.load() != 2) fail("sessions: %s", g_sessions_seen.c_str());
            KCHECK(at_console_running());
            std::string at = sim::control_command("modem at");
            if (at.find("dialled=123") == std::string::npos) fail("%s", at.c_str());
            return 0;
        },
        o);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
