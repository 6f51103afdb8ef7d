// The infrared port: UART 3's IrDA block in SIR mode (registers in
// ruda/omap/3.2/irda-730/irda_regs.h). It wraps the frames the handset sends (BOFs, escapes,
// FCS, EOF) onto the air and unwraps the frames that arrive, with each frame's status (CRC
// error, abort, over-length) in the status FIFO; bytes move at the programmed rate's pace. The
// air is a host end given on the control socket: "irda air tcp:PORT" connects to 127.0.0.1:PORT,
// "irda air pty" opens a pty. Interrupts on level-2 line 46.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "ruda/omap/3.2/irda-730/irda_regs.h"
#include "ruda/omap/board/board_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/devices/irda_sir.h"
#include "sim/internal.h"

namespace sim {

namespace {

struct Received {
    std::vector<uint8_t> bytes;
    uint8_t status;
};

struct Irda {
    uint8_t ier, lcr, mcr, efr, dll, dlh, fcr, tlr, mdr1, mdr2, scr, blr, acreg, eblr;
    uint8_t rxfll, rxflh, txfll, txflh;
    std::deque<uint8_t> rx_fifo, status_fifo, tx_fifo;
    std::deque<Received> inbound; // frames off the air, not yet in the FIFO
    size_t inbound_at;            // bytes of inbound.front() already in the FIFO
    std::vector<uint8_t> tx_frame;
    bool overrun, tx_status, underrun_next;
    bool irq_level;
    int fd = -1;
    std::string host = "none";
    uint64_t frames_in, frames_out, crc_errors, too_long, aborts, bytes_in, bytes_out;
};

Irda g;
std::condition_variable_any g_air_cv; // the air thread waits here while there is nothing to move

unsigned rate() {
    unsigned div = unsigned(g.dlh) << 8 | g.dll;
    if (!div || (g.mdr1 & IRDA_MDR1_MODE_MASK) != IRDA_MDR1_SIR) return 0;
    return IRDA_CLOCK_HZ / 16 / div;
}

bool divisor_mode() {
    return g.lcr & IRDA_LCR_DIVISOR;
}

uint8_t iir() {
    uint8_t v = 0;
    if (!g.rx_fifo.empty()) v |= IRDA_INT_RX;
    if (g.tx_fifo.size() < IRDA_FIFO / 2) v |= IRDA_INT_TX;
    if (g.overrun) v |= IRDA_INT_RX_OVERRUN;
    if (g.tx_status) v |= IRDA_INT_TX_STATUS;
    if (!g.status_fifo.empty()) v |= IRDA_INT_EOF;
    return uint8_t(v & g.ier);
}

// Whether the air thread has work: a rate and a host end, or bytes to send or deliver.
bool air_busy() {
    return rate() && (g.fd >= 0 || !g.tx_fifo.empty() || !g.inbound.empty());
}

void update_irq() {
    bool level = iir() != 0;
    if (level != g.irq_level) {
        g.irq_level = level;
        intc_set_input(IRDA_LINE, level);
        if (level) wake();
    }
}

void reset_regs() {
    g.ier = g.mcr = g.efr = g.dll = g.dlh = g.fcr = g.tlr = g.mdr2 = g.scr = g.blr = 0;
    g.acreg = g.eblr = g.rxfll = g.rxflh = g.txfll = g.txflh = 0;
    g.lcr = 0x03;
    g.mdr1 = IRDA_MDR1_DISABLE;
    g.rx_fifo.clear();
    g.status_fifo.clear();
    g.tx_fifo.clear();
    g.tx_frame.clear();
    g.overrun = g.tx_status = false;
}

uint32_t reg_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = 0;
    switch (off) {
    case IRDA_RHR:
        if (divisor_mode()) {
            v = g.dll;
        } else if (!g.rx_fifo.empty()) {
            v = g.rx_fifo.front();
            g.rx_fifo.pop_front();
        }
        break;
    case IRDA_IER:
        v = divisor_mode() ? g.dlh : g.ier;
        break;
    case IRDA_IIR:
        if (g.lcr == IRDA_LCR_CONFIG_B) {
            v = g.efr;
        } else {
            v = iir();
            g.tx_status = false; // reading the status takes the transmit report
        }
        break;
    case IRDA_LCR:
        v = g.lcr;
        break;
    case IRDA_MCR:
        v = g.mcr;
        break;
    case IRDA_LSR:
        v = (g.rx_fifo.empty() ? IRDA_LSR_RX_EMPTY : 0) |
            (g.status_fifo.empty() ? IRDA_LSR_STATUS_EMPTY : 0);
        break;
    case IRDA_TLR:
        v = g.tlr;
        break;
    case IRDA_MDR1:
        v = g.mdr1;
        break;
    case IRDA_MDR2:
        v = g.mdr2;
        g.mdr2 &= uint8_t(~IRDA_MDR2_TX_UNDERRUN);
        break;
    case IRDA_SFLSR:
        if (!g.status_fifo.empty()) {
            v = g.status_fifo.front();
            g.status_fifo.pop_front();
        }
        break;
    case IRDA_RESUME:
        g.overrun = false;
        break;
    case IRDA_RXFLL:
        v = g.rxfll;
        break;
    case IRDA_RXFLH:
        v = g.rxflh;
        break;
    case IRDA_BLR:
        v = g.blr;
        break;
    case IRDA_ACREG:
        v = g.acreg;
        break;
    case IRDA_SCR:
        v = g.scr;
        break;
    case IRDA_SSR:
        v = g.tx_fifo.size() >= IRDA_FIFO ? IRDA_SSR_TX_FULL : 0;
        break;
    case IRDA_EBLR:
        v = g.eblr;
        break;
    case IRDA_SYSS:
        v = IRDA_SYSS_RESETDONE;
        break;
    default:
        break;
    }
    update_irq();
    models_unlock();
    return v;
}

void reg_write(void*, uint32_t off, uint32_t value, unsigned) {
    uint8_t b = uint8_t(value);
    models_lock();
    switch (off) {
    case IRDA_THR:
        if (divisor_mode())
            g.dll = b;
        else if (g.tx_fifo.size() < IRDA_FIFO)
            g.tx_fifo.push_back(b);
        break;
    case IRDA_IER:
        if (divisor_mode())
            g.dlh = b;
        else
            g.ier = b;
        break;
    case IRDA_FCR:
        if (g.lcr == IRDA_LCR_CONFIG_B) {
            g.efr = b;
        } else {
            g.fcr = b;
            if (b & IRDA_FCR_RX_CLEAR) g.rx_fifo.clear();
            if (b & IRDA_FCR_TX_CLEAR) g.tx_fifo.clear();
        }
        break;
    case IRDA_LCR:
        g.lcr = b;
        break;
    case IRDA_MCR:
        g.mcr = b;
        break;
    case IRDA_TLR:
        g.tlr = b;
        break;
    case IRDA_MDR1:
        g.mdr1 = b;
        break;
    case IRDA_MDR2:
        g.mdr2 = b;
        break;
    case IRDA_TXFLL:
        g.txfll = b;
        g.tx_frame.clear(); // a new frame's length starts it
        break;
    case IRDA_TXFLH:
        g.txflh = b;
        break;
    case IRDA_RXFLL:
        g.rxfll = b;
        break;
    case IRDA_RXFLH:
        g.rxflh = b;
        break;
    case IRDA_BLR:
        g.blr = b;
        break;
    case IRDA_ACREG:
        g.acreg = b;
        break;
    case IRDA_SCR:
        g.scr = b;
        break;
    case IRDA_EBLR:
        g.eblr = b;
        break;
    case IRDA_SYSC:
        if (b & IRDA_SYSC_SOFTRESET) reset_regs();
        break;
    default:
        break;
    }
    update_irq();
    if (air_busy()) g_air_cv.notify_all();
    models_unlock();
}

const DeviceOps kOps = {reg_read, reg_write};

void sleep_ms(unsigned ms) {
    timespec ts{0, long(ms) * 1000000L};
    nanosleep(&ts, nullptr);
}

void write_all(int fd, const uint8_t* p, size_t n) {
    while (n && fd >= 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= size_t(w);
    }
}

size_t receive_limit() {
    size_t limit = size_t(g.rxflh) << 8 | g.rxfll;
    return limit ? limit - 1 : 0;
}

// A frame off the air, with its status, queued for the FIFO.
void frame_arrived(const SirDeframer& d, SirDeframer::Event e) {
    Received r;
    if (e == SirDeframer::kAbort) {
        r.status = IRDA_SFLSR_ABORT;
        g.aborts++;
    } else {
        r.bytes = d.frame();
        r.status = 0;
        if (d.too_long()) {
            r.status |= IRDA_SFLSR_TOO_LONG;
            g.too_long++;
        } else if (!d.fcs_ok()) {
            r.status |= IRDA_SFLSR_CRC;
            g.crc_errors++;
        }
    }
    g.frames_in++;
    g.inbound.push_back(std::move(r));
}

// Up to budget bytes of the oldest inbound frame into the FIFO; its status follows its last
// byte, and the next frame waits until the driver has taken that status.
void fill_rx_fifo(unsigned budget) {
    while (budget && !g.inbound.empty() && g.status_fifo.empty()) {
        Received& r = g.inbound.front();
        while (budget && g.inbound_at < r.bytes.size() && g.rx_fifo.size() < IRDA_FIFO) {
            g.rx_fifo.push_back(r.bytes[g.inbound_at++]);
            budget--;
        }
        if (g.inbound_at < r.bytes.size()) break;
        g.status_fifo.push_back(r.status);
        g.inbound.pop_front();
        g.inbound_at = 0;
    }
}

// Up to budget bytes from the transmit FIFO into the frame; the finished frame's wire bytes.
std::vector<uint8_t> drain_tx_fifo(unsigned budget) {
    unsigned length = unsigned(g.txflh & 0x1F) << 8 | g.txfll;
    while (budget-- && !g.tx_fifo.empty() && g.tx_frame.size() < length) {
        g.tx_frame.push_back(g.tx_fifo.front());
        g.tx_fifo.pop_front();
    }
    if (!length || g.tx_frame.size() < length) return {};
    std::vector<uint8_t> wire = sir_wrap(g.tx_frame.data(), g.tx_frame.size(), g.eblr);
    g.tx_frame.clear();
    g.txfll = g.txflh = 0;
    g.frames_out++;
    g.bytes_out += wire.size();
    if (g.underrun_next) {
        g.mdr2 |= IRDA_MDR2_TX_UNDERRUN;
        g.underrun_next = false;
    }
    g.tx_status = true;
    return wire;
}

// The air, one millisecond a pass: wire bytes in at the rate's pace through the deframer, frame
// bytes into the receive FIFO, the transmit FIFO out.
void air_thread(void*) {
    SirDeframer deframer(receive_limit());
    uint8_t buf[64];
    for (;;) {
        sleep_ms(1);
        models_lock();
        while (!air_busy())
            g_air_cv.wait(models_mutex());
        unsigned r = rate();
        unsigned budget = r / 10000 + 1;
        int fd = g.fd;
        deframer.set_limit(receive_limit());
        models_unlock();
        if (!r) continue;
        ssize_t n = 0;
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
                n = read(fd, buf, budget < sizeof buf ? budget : sizeof buf);
                if (n <= 0) {
                    models_lock();
                    if (g.fd == fd) {
                        close(fd);
                        g.fd = -1;
                        g.host = "none";
                    }
                    models_unlock();
                    n = 0;
                }
            }
        }
        models_lock();
        g.bytes_in += uint64_t(n);
        for (ssize_t i = 0; i < n; i++) {
            SirDeframer::Event e = deframer.take(buf[i]);
            if (e != SirDeframer::kNone) frame_arrived(deframer, e);
        }
        fill_rx_fifo(budget);
        std::vector<uint8_t> wire = drain_tx_fifo(budget);
        update_irq();
        fd = g.fd;
        models_unlock();
        write_all(fd, wire.data(), wire.size());
    }
}

int connect_loopback(int port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

int open_pty(std::string* name) {
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
        if (m >= 0) close(m);
        return -1;
    }
    termios t;
    if (tcgetattr(m, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(m, TCSANOW, &t);
    }
    *name = ptsname(m);
    return m;
}

std::string state_text() {
    char buf[400];
    snprintf(buf, sizeof buf,
             "ok rate=%u mdr1=%u ier=0x%02x eblr=%u rxfl=%u frames_in=%llu frames_out=%llu "
             "crc_errors=%llu too_long=%llu aborts=%llu bytes_in=%llu bytes_out=%llu host=%s",
             rate(), g.mdr1, g.ier, g.eblr, unsigned(g.rxflh) << 8 | g.rxfll,
             (unsigned long long)g.frames_in, (unsigned long long)g.frames_out,
             (unsigned long long)g.crc_errors, (unsigned long long)g.too_long,
             (unsigned long long)g.aborts, (unsigned long long)g.bytes_in,
             (unsigned long long)g.bytes_out, g.host.c_str());
    return buf;
}

std::string set_air(const std::string& where) {
    int fd = -1;
    std::string host;
    if (where == "pty") {
        fd = open_pty(&host);
        if (fd < 0) return "error irda air: no pty";
    } else if (where.rfind("tcp:", 0) == 0) {
        char* end;
        long port = strtol(where.c_str() + 4, &end, 10);
        if (*end || port <= 0 || port > 65535) return "error irda air: the port is 1 to 65535";
        fd = connect_loopback(int(port));
        if (fd < 0) return "error irda air: nothing listens on 127.0.0.1:" + std::to_string(port);
        host = "127.0.0.1:" + std::to_string(port);
    } else if (where != "none") {
        return "error irda air: tcp:PORT, pty or none";
    }
    models_lock();
    if (g.fd >= 0) close(g.fd);
    g.fd = fd;
    g.host = fd >= 0 ? host : "none";
    g_air_cv.notify_all();
    models_unlock();
    return "ok " + (fd >= 0 ? host : std::string("none"));
}

std::string control(const std::vector<std::string>& w) {
    std::string what = w.empty() ? "" : w[0];
    if (what == "state") {
        models_lock();
        std::string s = state_text();
        models_unlock();
        // The link as the handset's stack sees it, when its software answers.
        std::string link = hostlink_command("irda", {"state"});
        if (link.rfind("ok ", 0) == 0) s += " link=" + link.substr(3);
        return s;
    }
    if ((what == "open" || what == "close") && w.size() == 1) return hostlink_command("irda", w);
    if (what == "air" && w.size() == 2) return set_air(w[1]);
    if (what == "overrun" || what == "underrun") {
        models_lock();
        if (what == "overrun")
            g.overrun = true;
        else
            g.underrun_next = true;
        update_irq();
        models_unlock();
        return "ok";
    }
    return control_not_understood("irda", what, "state, air, open, close, overrun, underrun");
}

// The air is a host end: a restarted image connects to the same place again.
std::string host_end(const std::vector<std::string>& a) {
    return !a.empty() && a[0] == "air" ? "air" : "";
}

} // namespace

void irda_model_init() {
    reset_regs();
    map_device(regblock::uart3.phys + IRDA_WINDOW, IRDA_SIZE, &kOps, nullptr, "IrDA controller");
    start_device_thread(air_thread, nullptr, "irda air");
    control_register("irda", control,
                     "state | air tcp:PORT|pty|none | open | close (the handset's link, listening) | "
                     "overrun | underrun (the next frame sent)");
    control_keep_host_ends("irda", host_end);
}

} // namespace sim
