// The kernel debug channel's host end: standard output, a pty or a loopback TCP connection. A
// reset hands the pty or the connection to the next boot, as it hands over SDRAM.
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/debug/dbgport_regs.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr unsigned kRing = 4096;
uint8_t g_rx[kRing];
unsigned g_rx_head, g_rx_tail;
std::mutex g_rx_lock;
int g_out_fd = 1, g_in_fd = -1;
constexpr const char* kHandoverEnv = "HANDSET_DEBUG_FD";

void rx_thread(void*) {
    uint8_t buf[256];
    for (;;) {
        ssize_t n = read(g_in_fd, buf, sizeof buf);
        if (n <= 0) return;
        {
            std::lock_guard<std::mutex> lk(g_rx_lock);
            for (ssize_t i = 0; i < n; i++) {
                if ((g_rx_head + 1) % kRing == g_rx_tail) break;  // full: drop
                g_rx[g_rx_head] = buf[i];
                g_rx_head = (g_rx_head + 1) % kRing;
            }
        }
        wake();
    }
}

uint32_t port_read(void*, uint32_t off, unsigned) {
    std::lock_guard<std::mutex> lk(g_rx_lock);
    if (off == DBGPORT_DATA) {
        if (g_rx_head == g_rx_tail) return DBGPORT_NONE;
        uint8_t c = g_rx[g_rx_tail];
        g_rx_tail = (g_rx_tail + 1) % kRing;
        return c;
    }
    if (off == DBGPORT_STATUS)
        return (g_rx_head != g_rx_tail ? DBGPORT_RX_READY : 0u) | DBGPORT_TX_READY;
    return 0;
}

void port_write(void*, uint32_t off, uint32_t value, unsigned) {
    if (off != DBGPORT_DATA) return;
    char c = char(value);
    debug_write(&c, 1);
}

const DeviceOps kOps = {port_read, port_write};

int open_tcp(int port) {
    int s = listen_loopback(port);
    if (s < 0) fatal("debug channel: cannot listen on 127.0.0.1:%d", port);
    fprintf(stderr, "debug channel: waiting on 127.0.0.1:%d\n", port);
    int c = accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
    close(s);
    if (c < 0) fatal("debug channel: accept failed");
    return c;
}

int open_pty() {
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) fatal("debug channel: no pty");
    termios t;
    if (tcgetattr(m, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(m, TCSANOW, &t);
    }
    fprintf(stderr, "debug channel: %s\n", ptsname(m));
    return m;
}

// The channel a reset handed over ("pty:FD" or "tcp:FD"), when this boot asks for that kind;
// the boot before it had the pty open or the connection accepted. -1 when there is none.
int handed_over(const char* kind) {
    const char* e = getenv(kHandoverEnv);
    if (!e) return -1;
    size_t n = strlen(kind);
    int fd = -1;
    if (!strncmp(e, kind, n) && e[n] == ':') fd = atoi(e + n + 1);
    unsetenv(kHandoverEnv);
    if (fd <= 2 || fcntl(fd, F_GETFD) < 0) return -1;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

}  // namespace

void debug_write(const char* data, unsigned len) {
    HostCall call;
    while (len) {
        ssize_t n = write(g_out_fd, data, len);
        if (n <= 0) return;
        data += n;
        len -= unsigned(n);
    }
}

void dbgport_init() {
    switch (g_options.debug) {
    case DebugTarget::Stdout:
        g_out_fd = 1;
        g_in_fd = 0;
        break;
    case DebugTarget::Fd:
        g_out_fd = g_options.debug_fd;
        g_in_fd = -1;
        break;
    case DebugTarget::Pty:
        g_out_fd = g_in_fd = handed_over("pty");
        if (g_in_fd < 0) g_out_fd = g_in_fd = open_pty();
        break;
    case DebugTarget::Tcp:
        g_out_fd = g_in_fd = handed_over("tcp");
        if (g_in_fd < 0) g_out_fd = g_in_fd = open_tcp(g_options.debug_port);
        break;
    }
    map_device(regblock::debug_port.phys, 0x10, &kOps, nullptr, "debug channel");
    if (g_in_fd >= 0) start_device_thread(rx_thread, nullptr, "dbgchan rx");
}

}  // namespace sim

namespace sim {

void dbgport_before_exec() {
    const char* kind = g_options.debug == DebugTarget::Pty   ? "pty"
                       : g_options.debug == DebugTarget::Tcp ? "tcp"
                                                             : nullptr;
    if (!kind || g_out_fd < 0) return;
    fcntl(g_out_fd, F_SETFD, 0);
    char buf[32];
    snprintf(buf, sizeof buf, "%s:%d", kind, g_out_fd);
    setenv(kHandoverEnv, buf, 1);
}

}  // namespace sim
