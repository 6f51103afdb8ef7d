// UARTs 1 and 2 (the registers of ruda/omap/uart-omap/uart_regs.h): the 16C750-style register
// set with its banks, 64-byte FIFOs, line and modem status, one interrupt output, automatic RTS
// and CTS.
// The host end of each port is a pty, a loopback TCP port or a descriptor; bytes are received
// at the programmed baud rate, held back while the receive FIFO is full. Line errors, break and
// the modem inputs come from the control socket ("uart N ...").
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/uart-omap/uart_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr unsigned kFifo = UART_FIFO;

struct Uart {
    unsigned index;
    uint32_t base;
    unsigned line;
    // Registers.
    uint8_t ier, lcr, mcr, dll, dlh, efr, fcr, scr, mdr1, spr, tcr, tlr, msr;
    bool overrun;
    uint8_t raw[UART_SIZE];  // bytes at offsets without a register here, as written
    // FIFOs: received bytes with their LSR error bits, bytes to send.
    uint8_t rx[kFifo], rx_err[kFifo];
    unsigned rx_head, rx_count;
    uint8_t tx[kFifo];
    unsigned tx_head, tx_count;
    bool shifting;  // the transmitter is sending a byte taken from the FIFO
    // Host end.
    int fd = -1;
    std::string host;  // what the host end is ("/dev/pts/5", "127.0.0.1:4000")
    bool pty = false;  // a pty master of ours, handed to the next boot at a restart
    uint8_t pending[256];
    unsigned pending_at, pending_len;
    uint64_t received, sent, breaks, dropped;
    bool irq_level;
    std::condition_variable_any tx_cv, rx_cv;
};

Uart g_uarts[2];

bool divisor_mode(const Uart& u) { return u.lcr & LCR_DIVISOR; }
bool config_b(const Uart& u) { return u.lcr == LCR_CONFIG_B; }
bool tcr_tlr(const Uart& u) { return (u.efr & EFR_ENHANCED) && (u.mcr & MCR_TCR_TLR); }
bool enabled(const Uart& u) { return (u.mdr1 & MDR1_MODE_MASK) != MDR1_DISABLE; }

unsigned baud(const Uart& u) {
    unsigned div = unsigned(u.dlh) << 8 | u.dll;
    if (!div || !enabled(u)) return 0;
    unsigned over = (u.mdr1 & MDR1_MODE_MASK) == MDR1_UART13 ? 13 : 16;
    return UART_CLOCK_HZ / (div * over);
}

// Level at which automatic RTS holds the peer back (the trigger level, or TCR's halt level).
unsigned rts_halt_level(const Uart& u) {
    unsigned halt = (u.tcr & 0xF) * 4;
    return halt ? halt : kFifo - 4;
}

bool rts_asserted(const Uart& u) {
    if (u.efr & EFR_AUTO_RTS) return u.rx_count < rts_halt_level(u);
    return u.mcr & MCR_RTS;
}

bool cts_allows(const Uart& u) {
    return !(u.efr & EFR_AUTO_CTS) || (u.msr & MSR_CTS);
}

uint8_t lsr(const Uart& u) {
    uint8_t v = 0;
    if (u.rx_count) v |= LSR_DATA | u.rx_err[u.rx_head];
    if (u.overrun) v |= LSR_OVERRUN;
    for (unsigned i = 0; i < u.rx_count; i++)
        if (u.rx_err[(u.rx_head + i) % kFifo]) v |= LSR_FIFO_ERROR;
    if (!u.tx_count) v |= LSR_THR_EMPTY;
    if (!u.tx_count && !u.shifting) v |= LSR_TX_EMPTY;
    return v;
}

unsigned rx_trigger(const Uart& u) {
    unsigned t = (u.tlr >> 4) * 4;
    if (t) return t;
    static const unsigned kLevels[4] = {8, 16, 56, 60};
    return kLevels[u.fcr >> FCR_RX_TRIGGER_SHIFT];
}

// Interrupt identification, highest priority first; 1 when nothing is pending.
uint8_t iir(const Uart& u) {
    if (!enabled(u)) return IIR_NONE;
    uint8_t l = lsr(u);
    uint8_t errors = LSR_OVERRUN | LSR_PARITY | LSR_FRAMING | LSR_BREAK;
    if ((u.ier & IER_LINE) && (l & errors)) return IIR_LINE;
    if ((u.ier & IER_RX) && u.rx_count)
        return u.rx_count >= rx_trigger(u) ? IIR_RX : IIR_RX_TIMEOUT;
    if ((u.ier & IER_TX) && !u.tx_count) return IIR_TX;
    if ((u.ier & IER_MODEM) && (u.msr & MSR_DELTAS)) return IIR_MODEM;
    return IIR_NONE;
}

void update_irq(Uart& u) {
    bool level = iir(u) != IIR_NONE;
    if (level != u.irq_level) {
        u.irq_level = level;
        intc_set_input(u.line, level);
        if (level) wake();
    }
}

void set_modem_input(Uart& u, uint8_t bit, bool on) {
    bool was = u.msr & bit;
    if (was == on) return;
    u.msr = uint8_t(on ? u.msr | bit : u.msr & ~bit);
    uint8_t delta = bit == MSR_CTS   ? MSR_DELTA_CTS
                    : bit == MSR_DSR ? MSR_DELTA_DSR
                    : bit == MSR_RI  ? MSR_TRAILING_RI
                                     : MSR_DELTA_CD;
    if (bit != MSR_RI || !on) u.msr |= delta;  // RI reports its trailing edge only
    if (bit == MSR_CTS && on) u.tx_cv.notify_all();
    update_irq(u);
}

// A byte into the receive FIFO: lost with an overrun when the FIFO is full.
void receive(Uart& u, uint8_t byte, uint8_t err) {
    if (u.rx_count == kFifo) {
        u.overrun = true;
        u.dropped++;
    } else {
        unsigned at = (u.rx_head + u.rx_count) % kFifo;
        u.rx[at] = byte;
        u.rx_err[at] = err;
        u.rx_count++;
        u.received++;
    }
    update_irq(u);
}

uint32_t uart_reg_read(void* ctx, uint32_t off, unsigned) {
    Uart& u = *static_cast<Uart*>(ctx);
    models_lock();
    uint32_t v = 0;
    switch (off) {
    case UART_RHR:
        if (divisor_mode(u)) {
            v = u.dll;
        } else if (u.rx_count) {
            v = u.rx[u.rx_head];
            u.rx_head = (u.rx_head + 1) % kFifo;
            u.rx_count--;
            u.rx_cv.notify_all();
        }
        break;
    case UART_IER: v = divisor_mode(u) ? u.dlh : u.ier; break;
    case UART_IIR:
        v = config_b(u) ? u.efr : uint32_t(iir(u) | ((u.fcr & FCR_ENABLE) ? IIR_FIFOS_ON : 0));
        break;
    case UART_LCR: v = u.lcr; break;
    case UART_MCR: v = u.mcr; break;
    case UART_LSR:
        v = lsr(u);
        u.overrun = false;
        break;
    case UART_MSR:
        if (tcr_tlr(u)) {
            v = u.tcr;
        } else {
            v = u.msr;
            u.msr &= uint8_t(~MSR_DELTAS);
        }
        break;
    case UART_TLR: v = tcr_tlr(u) ? u.tlr : u.spr; break;
    case UART_MDR1: v = u.mdr1; break;
    case UART_SCR: v = u.scr; break;
    case UART_SSR: v = u.tx_count == kFifo ? SSR_TX_FULL : 0; break;
    default:
        if (off < sizeof u.raw) v = u.raw[off];
        break;
    }
    update_irq(u);
    models_unlock();
    return v;
}

void uart_reg_write(void* ctx, uint32_t off, uint32_t value, unsigned) {
    Uart& u = *static_cast<Uart*>(ctx);
    uint8_t b = uint8_t(value);
    models_lock();
    switch (off) {
    case UART_THR:
        if (divisor_mode(u)) {
            u.dll = b;
        } else if (u.tx_count < kFifo) {
            u.tx[(u.tx_head + u.tx_count) % kFifo] = b;
            u.tx_count++;
            u.tx_cv.notify_all();
        }
        break;
    case UART_IER:
        if (divisor_mode(u)) u.dlh = b;
        else u.ier = b;
        break;
    case UART_FCR:
        if (config_b(u)) {
            u.efr = b;
        } else {
            u.fcr = b;
            if (b & FCR_RX_CLEAR) u.rx_head = u.rx_count = 0;
            if (b & FCR_TX_CLEAR) u.tx_head = u.tx_count = 0;
            u.rx_cv.notify_all();
        }
        break;
    case UART_LCR:
        if ((b & LCR_BREAK) && !(u.lcr & LCR_BREAK)) u.breaks++;
        u.lcr = b;
        break;
    case UART_MCR: u.mcr = b; break;
    case UART_TCR:
        if (tcr_tlr(u)) u.tcr = b;
        break;
    case UART_TLR:
        if (tcr_tlr(u)) u.tlr = b;
        else u.spr = b;
        break;
    case UART_MDR1:
        u.mdr1 = b;
        u.rx_cv.notify_all();
        u.tx_cv.notify_all();
        break;
    case UART_SCR: u.scr = b; break;
    default:
        if (off < sizeof u.raw) u.raw[off] = b;
        break;
    }
    update_irq(u);
    models_unlock();
}

const DeviceOps kOps = {uart_reg_read, uart_reg_write};

void write_all(int fd, const uint8_t* p, size_t n) {
    while (n) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= size_t(w);
    }
}

// Sends the transmit FIFO to the host while the transmitter is enabled and CTS allows.
void tx_thread(void* arg) {
    Uart& u = *static_cast<Uart*>(arg);
    for (;;) {
        uint8_t chunk[kFifo];
        unsigned n = 0;
        models_lock();
        while (!u.tx_count || !enabled(u) || !cts_allows(u) || (u.lcr & LCR_BREAK) || u.fd < 0) {
            u.tx_cv.wait(models_mutex());
        }
        while (u.tx_count) {
            chunk[n++] = u.tx[u.tx_head];
            u.tx_head = (u.tx_head + 1) % kFifo;
            u.tx_count--;
        }
        u.shifting = true;
        update_irq(u);
        models_unlock();
        write_all(u.fd, chunk, n);
        models_lock();
        u.sent += n;
        u.shifting = false;
        update_irq(u);
        models_unlock();
    }
}

constexpr const char* kHandoverEnv = "HANDSET_UART_HANDOVER";

// The pty master the boot before the image's restart handed over for this UART, or -1.
int handed_over_pty(const Uart& u) {
    const char* env = getenv(kHandoverEnv);
    if (!env) return -1;
    std::string v = env, want = std::to_string(u.index + 1) + ":";
    for (size_t at = 0; at < v.size();) {
        size_t comma = v.find(',', at);
        std::string item = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? v.size() : comma + 1;
        if (item.rfind(want, 0) != 0) continue;
        int fd = atoi(item.c_str() + want.size());
        if (fd <= 2 || fcntl(fd, F_GETFD) < 0 || !ptsname(fd)) return -1;
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        return fd;
    }
    return -1;
}

int open_pty(Uart& u) {
    int m = handed_over_pty(u);
    if (m >= 0) {
        u.host = ptsname(m);
        u.pty = true;
        fprintf(stderr, "uart%u: %s (kept)\n", u.index + 1, u.host.c_str());
        return m;
    }
    m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) fatal("uart%u: no pty", u.index + 1);
    termios t;
    if (tcgetattr(m, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(m, TCSANOW, &t);
    }
    u.host = ptsname(m);
    u.pty = true;
    fprintf(stderr, "uart%u: %s\n", u.index + 1, u.host.c_str());
    return m;
}

int listen_tcp(Uart& u, int port) {
    int s = listen_loopback(port);
    if (s < 0)
        fatal("uart%u: cannot listen on 127.0.0.1:%d", u.index + 1, port);
    u.host = "127.0.0.1:" + std::to_string(port);
    fprintf(stderr, "uart%u: waiting on %s\n", u.index + 1, u.host.c_str());
    return s;
}

void sleep_ms(unsigned ms) {
    timespec ts{0, long(ms) * 1000000L};
    nanosleep(&ts, nullptr);
}

void sleep_ns(uint64_t ns) {
    timespec ts{time_t(ns / 1000000000u), long(ns % 1000000000u)};
    nanosleep(&ts, nullptr);
}

uint64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// How far the line may run behind its clock and make up for it: a host that wakes the thread
// late loses no line time within this, but an idle line banks none.
constexpr uint64_t kCatchUpNs = 5000000;

// Takes bytes from the host and passes them into the FIFO at the line's rate (10 bits a byte),
// while the receiver is enabled and RTS lets the peer send. Each byte is due one byte time after
// the one before it, or after it came from the host when the line was idle; the thread hands
// over the bytes that are due, at most a millisecond's worth at a time, and sleeps until the next
// ones are. Timed by the clock, not by counting sleeps, so a sleep that lasts longer than asked
// does not slow the line.
void rx_thread(void* arg) {
    Uart& u = *static_cast<Uart*>(arg);
    int listener = -1;
    if (u.fd < 0 && u.host.rfind("tcp:", 0) == 0) {
        listener = listen_tcp(u, atoi(u.host.c_str() + 4));
        int c = accept(listener, nullptr, nullptr);
        close(listener);
        if (c < 0) return;
        models_lock();
        u.fd = c;
        u.tx_cv.notify_all();
        models_unlock();
    }
    uint64_t line_ns = 0; // when the line has carried the last byte handed over
    for (;;) {
        models_lock();
        while (!enabled(u) || !rts_asserted(u) || !baud(u))
            u.rx_cv.wait(models_mutex());
        unsigned rate = baud(u), per_ms = rate / 10000 + 1;
        models_unlock();
        uint64_t per_byte = 10000000000ull / rate;
        if (u.pending_at == u.pending_len) {
            pollfd pf = {u.fd, POLLIN, 0};
            bool waiting = poll(&pf, 1, 0) == 1; // bytes were there: the line went on
            ssize_t n = read(u.fd, u.pending, sizeof u.pending);
            // A pty whose other end is closed reads EIO until a program opens it again: the
            // line waits for the next one.
            if (n < 0 && errno == EIO && u.pty) {
                sleep_ms(20);
                continue;
            }
            if (n <= 0) return;
            u.pending_at = 0;
            u.pending_len = unsigned(n);
            uint64_t now = monotonic_ns();
            if (!waiting || line_ns + kCatchUpNs < now) line_ns = now;
        }
        uint64_t now = monotonic_ns();
        if (line_ns + kCatchUpNs < now) line_ns = now - kCatchUpNs; // held back by RTS
        unsigned given = 0;
        // The host's bytes also wait while the FIFO is full: the processor reading it runs on a
        // host thread that the host may hold up for longer than the line's pace allows, which a
        // real line never sees. Overruns come from the control socket.
        models_lock();
        while (given < per_ms && u.pending_at < u.pending_len && rts_asserted(u) &&
               u.rx_count < kFifo && line_ns + per_byte <= now) {
            receive(u, u.pending[u.pending_at++], 0);
            line_ns += per_byte;
            given++;
        }
        models_unlock();
        if (u.pending_at == u.pending_len) continue;
        // The next bytes: a millisecond's worth, or what is left; when the line is behind, no
        // faster than twice its rate, so the receiver can keep up.
        unsigned left = u.pending_len - u.pending_at;
        uint64_t next = line_ns + per_byte * (left < per_ms ? left : per_ms);
        uint64_t least = given * per_byte / 2 + 20000;
        now = monotonic_ns();
        sleep_ns(next > now + least ? next - now : least);
    }
}

Uart* port_arg(const char*& args) {
    char* end;
    unsigned long i = strtoul(args, &end, 10);
    if (end == args || i < 1 || i > 2) return nullptr;
    args = end;
    while (*args == ' ') args++;
    return &g_uarts[i - 1];
}

std::string state_text(const Uart& u) {
    char buf[400];
    snprintf(buf, sizeof buf,
             "ok baud=%u lcr=0x%02x mcr=0x%02x ier=0x%02x efr=0x%02x mdr1=%u rts=%d dtr=%d "
             "break=%d breaks=%llu rxfifo=%u txfifo=%u received=%llu sent=%llu dropped=%llu "
             "msr=0x%02x host=%s",
             baud(u), u.lcr, u.mcr, u.ier, u.efr, u.mdr1, rts_asserted(u) ? 1 : 0,
             (u.mcr & MCR_DTR) ? 1 : 0, (u.lcr & LCR_BREAK) ? 1 : 0, (unsigned long long)u.breaks,
             u.rx_count, u.tx_count, (unsigned long long)u.received, (unsigned long long)u.sent,
             (unsigned long long)u.dropped, u.msr, u.host.c_str());
    return buf;
}

// uart 1|2 state | cts|dsr|ri|cd 0|1 | error parity|framing|break|overrun [BYTE in hex]
std::string control_line(const char* args) {
    Uart* u = port_arg(args);
    if (!u) return "error usage: uart 1|2 state|cts|dsr|ri|cd|error ...";
    char what[16] = {}, value[16] = {};
    sscanf(args, "%15s %15s", what, value);
    models_lock();
    std::string reply = "ok";
    if (!strcmp(what, "state")) {
        reply = state_text(*u);
    } else if (!strcmp(what, "cts") || !strcmp(what, "dsr") || !strcmp(what, "ri") ||
               !strcmp(what, "cd")) {
        uint8_t bit = what[0] == 'c' && what[1] == 't' ? MSR_CTS
                      : what[0] == 'd'                 ? MSR_DSR
                      : what[0] == 'r'                 ? MSR_RI
                                                       : MSR_CD;
        if (strcmp(value, "0") && strcmp(value, "1")) reply = "error the level is 0 or 1";
        else set_modem_input(*u, bit, value[0] == '1');
    } else if (!strcmp(what, "error")) {
        unsigned byte = 0;
        sscanf(args, "%*s %*s %x", &byte);
        if (!strcmp(value, "parity")) receive(*u, uint8_t(byte), LSR_PARITY);
        else if (!strcmp(value, "framing")) receive(*u, uint8_t(byte), LSR_FRAMING);
        else if (!strcmp(value, "break")) receive(*u, 0, LSR_BREAK);
        else if (!strcmp(value, "overrun")) {
            u->overrun = true;
            update_irq(*u);
        } else {
            reply = "error the error is parity, framing, break or overrun";
        }
    } else {
        reply = control_not_understood("uart", what, "state, cts, dsr, ri, cd, error");
    }
    models_unlock();
    return reply;
}

void reset_regs(Uart& u) {
    u.ier = u.mcr = u.dll = u.dlh = u.efr = u.fcr = u.scr = u.spr = u.tcr = u.tlr = 0;
    u.lcr = 0x03;  // eight data bits
    u.mdr1 = MDR1_DISABLE;
    u.msr = MSR_CTS | MSR_DSR;  // the peer is there and ready
    u.overrun = false;
    u.rx_head = u.rx_count = u.tx_head = u.tx_count = 0;
    u.irq_level = false;
}

}  // namespace

unsigned uart_model_baud(unsigned index) {
    if (index > 1) return 0;
    models_lock();
    unsigned b = baud(g_uarts[index]);
    models_unlock();
    return b;
}

bool uart_model_peek(uint32_t pa, uint32_t* value) {
    for (Uart& u : g_uarts) {
        if (pa < u.base || pa + 4 > u.base + sizeof u.raw) continue;
        memcpy(value, u.raw + (pa - u.base), 4);
        return true;
    }
    return false;
}

void uart_before_exec() {
    std::string v;
    for (Uart& u : g_uarts) {
        if (!u.pty || u.fd < 0) continue;
        fcntl(u.fd, F_SETFD, 0);
        v += std::string(v.empty() ? "" : ",") + std::to_string(u.index + 1) + ":" +
             std::to_string(u.fd);
    }
    if (!v.empty()) setenv(kHandoverEnv, v.c_str(), 1);
}

void uart_model_init() {
    static const uint32_t kBases[2] = {regblock::uart_phys[0], regblock::uart_phys[1]};
    static const unsigned kLines[2] = {UART_BTUART_LINE, UART_COM2_LINE};
    for (unsigned i = 0; i < 2; i++) {
        Uart& u = g_uarts[i];
        u.index = i;
        u.base = kBases[i];
        u.line = kLines[i];
        reset_regs(u);
        map_device(u.base, UART_SIZE, &kOps, &u, i ? "UART 2" : "UART 1");
        const char* host = g_options.uart_host[i];
        if (!host && i == 0) {
            // Without a host end BTUART has its chip.
            u.fd = bluecore_model_attach();
            if (u.fd < 0) continue;
            u.host = "bluecore";
        } else if (!host) {
            continue;
        } else if (!strcmp(host, "pty")) {
            u.fd = open_pty(u);
        } else if (!strncmp(host, "fd:", 3)) {
            u.fd = atoi(host + 3);
            u.host = host;
        } else if (!strncmp(host, "tcp:", 4)) {
            u.host = host;
        } else {
            fatal("uart%u: the host end is pty, tcp:PORT or fd:N, not '%s'", i + 1, host);
        }
        start_device_thread(rx_thread, &u, "uart rx");
        start_device_thread(tx_thread, &u, "uart tx");
    }
    unsetenv(kHandoverEnv);
    control_register(
        "uart",
        [](const std::vector<std::string>& words) {
            return control_line(control_join(words).c_str());
        },
        "1|2 state | 1|2 cts|dsr|ri|cd 0|1 | 1|2 error parity|framing|break|overrun [BYTE]");
}

}  // namespace sim
