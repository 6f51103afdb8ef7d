// The modem controller between a terminal port of the test's own (events and bytes fed by the
// test) and the GSM serial port "mailbox02", whose channel the modem model echoes: data both
// ways, the escape sequence with its guard times, and DSR.
#include <gtest/gtest.h>

#include <string>

#include "ruda/omap/3.2/gsm-ctrl/modemctl.h"
#include "tests/modem/modem_fixture.h"

using namespace modem_test;
using sim::testing::run_kernel;

namespace {

// A terminal port: the first two words are its read and write operations.
struct Terminal {
    u32 read_op, write_op;
    char in[256];
    u32 in_len, in_pos;
    char out[512];
    u32 out_len;
    SerialEvent events[8];
    u32 event_count, event_next;
    Semaphore* event_sem;
};
Terminal g_term;

u32 term_read(void* port, void* buffer, u32 max) {
    auto* t = static_cast<Terminal*>(port);
    u32 n = t->in_len - t->in_pos < max ? t->in_len - t->in_pos : max;
    memcpy(buffer, t->in + t->in_pos, n);
    t->in_pos += n;
    return n;
}

u32 term_write(void* port, const void* bytes, u32 count) {
    auto* t = static_cast<Terminal*>(port);
    u32 n = count < sizeof t->out - t->out_len ? count : u32(sizeof t->out - t->out_len);
    memcpy(t->out + t->out_len, bytes, n);
    t->out_len += n;
    return n;
}

u32 term_get_event(void* port, SerialEvent* out) {
    auto* t = static_cast<Terminal*>(port);
    if (sem_wait(t->event_sem) != 0 || t->event_next >= t->event_count) return 0;
    *out = t->events[t->event_next++ % 8];
    return 1;
}

u32 term_available(void* port) {
    auto* t = static_cast<Terminal*>(port);
    return t->in_len - t->in_pos;
}

void event(u32 type, u32 value) {
    g_term.events[g_term.event_count++ % 8] = SerialEvent{0, 0, type, value ^ 1, value};
    sem_signal(g_term.event_sem);
}

void type_in(const char* text) {
    g_term.in_len = g_term.in_pos = 0;
    u32 n = u32(strlen(text));
    memcpy(g_term.in, text, n);
    g_term.in_len = n;
    event(1, 1);
}

std::string out() {
    return std::string(g_term.out, g_term.out_len);
}

void wait_out(const std::string& want) {
    for (int i = 0; i < 200 && out() != want; i++)
        sleep_ticks(TICKS_PER_MS * 10);
    if (out() != want) fail("terminal has '%s', expected '%s'", out().c_str(), want.c_str());
}

// Bytes the modem has received on channel 1 ("ch1=received/sent/queued").
long modem_received() {
    std::string r = sim::control_command("modem state");
    size_t at = r.find(" ch1=");
    if (at == std::string::npos) fail("no ch1 in '%s'", r.c_str());
    return strtol(r.c_str() + at + 5, nullptr, 10);
}

volatile u32 g_runs_ended;
u32 runner(u32) {
    modemctl_run();
    g_runs_ended++;
    return 0;
}

void wait_runs(u32 n) {
    for (int i = 0; i < 200 && g_runs_ended != n; i++)
        sleep_ticks(TICKS_PER_MS * 10);
    KCHECK(g_runs_ended == n);
}

} // namespace

TEST(ModemController, RelaysUntilTheEscapeOrDsr) {
    std::string fw = modem_file("gsm.raw");
    ffstest::ScratchImage img;
    auto r = run_kernel([&] {
        boot(img.path, fw);
        KCHECK(gsm_start() == 1);
        wait_ports();
        modemctl_init();
        GsmPort* port = gsmport_lookup("mailbox02");
        KCHECK(gsmport_control(port, 1, 0));
        g_term.read_op = fn_word(term_read);
        g_term.write_op = fn_word(term_write);
        g_term.event_sem = sem_create();
        KCHECK(modemctl_set_escape("+++", 50) == 1 && modemctl_guard_ticks() == 6500000);
        KCHECK(modemctl_connect(&g_term, port, MODEMCTL_USBACM, "settings", term_get_event,
                                term_available) == 1);
        kt::spawn(runner, 0, 11);

        // The escape string alone after a second of silence is data: it must be longer.
        sleep_ticks(TICKS_PER_SECOND + TICKS_PER_MS * 100);
        type_in("+++");
        wait_out("+++");
        // Four characters less than a second after the last data: data too.
        type_in("+++A");
        wait_out("++++++A");
        KCHECK(g_runs_ended == 0);
        // After a second of silence: the escape; the run ends, nothing is forwarded, and the
        // modem gets the escape string one guard time later.
        sleep_ticks(TICKS_PER_SECOND + TICKS_PER_MS * 100);
        long before = modem_received();
        type_in("+++A");
        wait_runs(1);
        sleep_ticks(TICKS_PER_MS * 800);
        KCHECK(modem_received() == before);
        sleep_ticks(TICKS_PER_MS * 400);
        KCHECK(modem_received() == before + 3);
        char echo[8] = {};
        u32 got = 0;
        while (got < 3) {
            u32 n = gsmport_read(port, echo + got, 3 - got);
            KCHECK(!is_error(n));
            got += n;
        }
        KCHECK(!strcmp(echo, "+++") && out() == "++++++A");

        // Run again: data flows; DSR dropping ends the run and the relay.
        kt::spawn(runner, 0, 11);
        sleep_ticks(TICKS_PER_MS * 20);
        type_in("AT\r");
        wait_out("++++++AAT\r");
        event(4, 1); // DSR up: nothing
        sleep_ticks(TICKS_PER_MS * 20);
        KCHECK(g_runs_ended == 1);
        event(4, 0);
        wait_runs(2);
        // The relay no longer forwards what the modem sends.
        KCHECK(gsmport_write(port, "xyz", 3) == 3);
        sleep_ticks(TICKS_PER_MS * 100);
        KCHECK(out() == "++++++AAT\r");
        KCHECK(modemctl_stop() == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
