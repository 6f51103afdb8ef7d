// A data channel of the multiplexer handed unchanged to a host pty: what the handset sends in
// the DLCI's data frames is written to the pty, and what is written on the pty's other end comes
// to the handset in data frames of at most a frame's payload. The handset runs its own link
// protocol (PPP or SLIP) over the channel, and a peer on the host runs the other end.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "sim/devices/modem/modem.h"
#include "sim/internal.h"
#include "sim/sim.h"

namespace sim::modem {

namespace {

struct Raw {
    int master = -1;
    std::string path;
    unsigned long long in = 0, out = 0, dropped = 0; // bytes to the handset, from it, lost
};

Raw g_raws[64];

void reader(void* arg) {
    unsigned dlci = unsigned(reinterpret_cast<uintptr_t>(arg));
    Raw& r = g_raws[dlci];
    uint8_t buf[kMaxFrame - 4];
    for (;;) {
        pollfd pf = {r.master, POLLIN, 0};
        if (poll(&pf, 1, 100) <= 0 || !(pf.revents & POLLIN)) continue;
        ssize_t n = read(r.master, buf, sizeof buf);
        if (n <= 0) {
            usleep(10000); // no one on the other side yet
            continue;
        }
        std::lock_guard<std::recursive_mutex> lk(models_mutex());
        r.in += uint64_t(n);
        mux_datagram_to_handset(dlci, buf, unsigned(n));
    }
}

} // namespace

std::string raw_start(unsigned dlci) {
    Raw& r = g_raws[dlci];
    if (r.master >= 0) return r.path;
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
        if (m >= 0) close(m);
        return {};
    }
    termios t;
    if (tcgetattr(m, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(m, TCSANOW, &t);
    }
    r.master = m;
    r.path = ptsname(m);
    start_device_thread(reader, reinterpret_cast<void*>(uintptr_t(dlci)), "modem raw");
    return r.path;
}

bool raw_bytes(unsigned dlci, const uint8_t* d, unsigned n) {
    Raw& r = g_raws[dlci];
    if (r.master < 0) return false;
    unsigned done = 0;
    // The pty's buffer takes what the peer has not read yet; a peer that reads nothing for a
    // while loses what does not fit, as a line without flow control would.
    for (int tries = 0; done < n && tries < 50; tries++) {
        ssize_t w = write(r.master, d + done, n - done);
        if (w > 0) {
            done += unsigned(w);
            continue;
        }
        usleep(1000);
    }
    r.out += done;
    r.dropped += n - done;
    return true;
}

std::string raw_state(unsigned dlci) {
    const Raw& r = g_raws[dlci];
    char b[200];
    snprintf(b, sizeof b, "ok pty=%s in=%llu out=%llu dropped=%llu",
             r.path.empty() ? "-" : r.path.c_str(), r.in, r.out, r.dropped);
    return b;
}

} // namespace sim::modem
