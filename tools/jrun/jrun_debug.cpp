// The debugger connection of jrun: a host socket on 127.0.0.1 whose connections a kernel thread
// relays, byte for byte, to a loopback connection to the agent's port inside the handset. The
// relay polls both ends (a host call never blocks the simulated processor).
#include "tools/jrun/jrun_debug.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "jvm/jdwp/transport.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/netif.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"
#include "sim/sim.h"

namespace {

std::vector<std::string> g_options;
int g_listen_fd = -1;
s32 g_port = -1;
// The program's end: the relay says when it forwarded everything the agent wrote before.
volatile u32 g_relaying, g_ending, g_forwarded;

void pause_ms(u32 ms) {
    sleep_ticks(u64(ms) * TICKS_PER_MS);
}

// Host calls, each bracketed so that an interrupt inside waits for its end.
int host_accept() {
    sim::blocking_begin();
    int fd = accept4(g_listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    sim::blocking_end();
    return fd;
}

// Bytes read (0: nothing yet), or -1 when the host end is gone. The buffer's pages are written
// first: the host call cannot take the fault that maps them.
int host_recv(int fd, u8* buffer, u32 size) {
    for (u32 at = 0; at < size; at += 1024)
        buffer[at] = 0;
    sim::blocking_begin();
    ssize_t n = recv(fd, buffer, size, MSG_DONTWAIT);
    int e = errno;
    sim::blocking_end();
    if (n > 0) return int(n);
    if (n == 0) return -1;
    return (e == EAGAIN || e == EWOULDBLOCK || e == EINTR) ? 0 : -1;
}

bool host_send(int fd, const u8* data, u32 n) {
    while (n) {
        sim::blocking_begin();
        ssize_t put = send(fd, data, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        int e = errno;
        sim::blocking_end();
        if (put > 0) {
            data += put;
            n -= u32(put);
        } else if (put < 0 && (e == EAGAIN || e == EWOULDBLOCK || e == EINTR)) {
            pause_ms(1);
        } else {
            return false;
        }
    }
    return true;
}

void host_close(int fd) {
    sim::blocking_begin();
    close(fd);
    sim::blocking_end();
}

// Whether the host end is gone (the debugger gave up).
bool host_gone(int fd) {
    u8 c;
    sim::blocking_begin();
    ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    int e = errno;
    sim::blocking_end();
    return n == 0 || (n < 0 && e != EAGAIN && e != EWOULDBLOCK && e != EINTR);
}

// A loopback connection to the agent. It may not listen yet: the program starts suspended with
// the debugger already waiting, and the VM's start takes long on a loaded host. Tried for as
// long as the debugger waits.
TcpSocket* connect_agent(int fd) {
    for (;;) {
        TcpSocket* s = tcp_open();
        if (!s || is_error_ptr(s)) return nullptr;
        // A loopback pair is established at once (1, like a bind).
        u32 rc = tcp_connect(s, IP_LOOPBACK, u32(g_port));
        if (rc <= 1 && s->state == TCP_ESTABLISHED) return s;
        tcp_close(s);
        if (host_gone(fd)) return nullptr;
        pause_ms(100);
    }
}

void relay(int fd, TcpSocket* s) {
    static u8 up[4096], down[4096];
    for (;;) {
        bool moved = false;
        // A loopback write lands in our receive buffer at once: a round begun after the end
        // was asked that reads nothing has forwarded all the agent wrote.
        bool ending = g_ending;
        int n = host_recv(fd, up, sizeof up);
        if (n < 0) break;
        if (n > 0) {
            moved = true;
            const u8* p = up;
            while (n > 0) {
                s32 put = tcp_write(s, p, n);
                if (put <= 0) return;
                p += put;
                n -= put;
            }
            tcp_push(s);
        }
        s32 k = tcp_read(s, down, sizeof down, 0);
        if (k < 0) break;
        if (k > 0) {
            moved = true;
            if (!host_send(fd, down, u32(k))) break;
        } else if (ending) {
            g_forwarded = 1;
        }
        if (!moved) pause_ms(1);
    }
}

u32 forward_thread(u32) {
    for (;;) {
        int fd = host_accept();
        if (fd < 0) {
            pause_ms(5);
            continue;
        }
        TcpSocket* s = connect_agent(fd);
        if (s) {
            g_relaying = 1;
            relay(fd, s);
            g_relaying = 0;
            tcp_close(s);
        }
        host_close(fd);
    }
}

} // namespace

bool jrun_debug_listen(const std::vector<std::string>& options, std::string* why) {
    g_options = options;
    s32 suspend = -1;
    for (const std::string& o : options)
        jdwp_parseOption(o.c_str(), &suspend, &g_port);
    if (g_port <= 0) {
        // The agent reports a missing port itself; nothing is forwarded then.
        return true;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(u16(g_port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0) {
        *why = strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    g_listen_fd = fd;
    return true;
}

bool jrun_debugging() {
    return !g_options.empty();
}

void jrun_debug_start_network() {
    // Java programs talk TCP and UDP over the loopback address; the agent's port is forwarded
    // to the stack only when debugging.
    netbufs();
    tcpip_init();
    ip_start();
    if (!jrun_debugging() || g_listen_fd < 0) return;
    KernelThread* t = thr_create(group_current(), forward_thread, 0);
    if (!is_error_ptr(t) && t) thr_set_priority(t, 12);
}

void jrun_debug_start_agent() {
    if (!jrun_debugging()) return;
    ThreadGroup* group = vm_group;
    jproc_words(group)[kGroupFlags] |= 1;
    auto* process = word_ptr<ObjHandle>(jproc_words(group)[kGroupJProc]);
    ObjHandle* string_class = vm_findClass("java/lang/String", false, true, nullptr, true, nullptr);
    ObjHandle* options =
        string_class ? gc_newObjectArray(string_class, s32(g_options.size())) : nullptr;
    if (!process || !options) return;
    object_data(process)[kJProcWordOptions] = ptr_word(options);
    for (size_t i = 0; i < g_options.size(); i++)
        object_data(options)[i] = ptr_word(vm_newStringFromUtf8(g_options[i].c_str()));
    jdwp_startDebuggerThread(group);
    jdwp_debuggeeStarted(vm_currentEnv(), group);
}

void jrun_debug_end() {
    if (!jrun_debugging()) return;
    // As a VM that ends: the debugger hears of its death before the connection goes with
    // the process.
    jvmdi_notifyVmDeath();
    g_ending = 1;
    for (u32 waited = 0; g_relaying && !g_forwarded && waited < 2000; waited++)
        pause_ms(1);
}
