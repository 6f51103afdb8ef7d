// Host TCP sockets and names of the device layer: what the connection manager gives on the
// handset, the host's own sockets give here (bearers and access points play no part). A test
// may define all of these itself to script the device's answers.
#include "ruda/klvn/devlayer/devlayer_host_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

constexpr int32_t kMaxHandle = 1024;

// What an evented socket still has to report: a report goes once and waits to be armed again
// by a read or write that found nothing more to do.
struct Evented {
    bool open;
    bool connecting;
    bool readArmed;
    bool writeArmed;
    bool closedPending;
    bool closedPosted;
};
Evented g_sockets[kMaxHandle];
bool g_evented;

Evented* evented(int16_t handle) {
    if (handle < 0 || handle >= kMaxHandle || !g_sockets[handle].open) return nullptr;
    return &g_sockets[handle];
}

} // namespace

void DevHostSocketsEvented(bool on) {
    g_evented = on;
}

int32_t DevHostSocketsOpen() {
    int32_t n = 0;
    for (const Evented& e : g_sockets)
        n += e.open;
    return n;
}

int16_t DevSocketTCPOpen(int32_t, int32_t high, int32_t low, int32_t port, int32_t) {
    uint32_t address = uint32_t(high) << 16 | uint32_t(low & 0xFFFF);
    if (port <= 0 || port > 65535) return -1;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (g_evented ? SOCK_NONBLOCK : 0), 0);
    if (s < 0) return -1;
    if (s >= (g_evented ? kMaxHandle : 32768)) { // beyond what a device handle holds
        close(s);
        return -1;
    }
    // The device's stack sends what the suite writes as it comes: a request's head and its
    // body written one after the other must not wait for the peer's delayed acknowledgement
    // of the head (some 40 ms a request on the host's stack).
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(address);
    int r;
    do
        r = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    while (r != 0 && errno == EINTR);
    if (r != 0 && !(g_evented && errno == EINPROGRESS)) {
        close(s);
        return -1;
    }
    if (g_evented) g_sockets[s] = Evented{true, true, true, true, false, false};
    return int16_t(s);
}

void DevSocketClose(int16_t handle, int32_t) {
    if (handle < 0) return;
    if (Evented* e = evented(handle)) *e = Evented{};
    close(handle);
}

int32_t DevSocketRead(int16_t handle, void* buffer, int32_t length) {
    if (handle < 0 || !buffer || length <= 0) return -1;
    ssize_t n;
    do
        n = read(handle, buffer, size_t(length));
    while (n < 0 && errno == EINTR);
    Evented* e = evented(handle);
    if (!e) return n > 0 ? int32_t(n) : -1;
    if (n > 0) {
        e->readArmed = true;
        return int32_t(n);
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        e->readArmed = true;
        return 0;
    }
    // The end of the connection, or its failure: the closed event tells.
    e->closedPending = true;
    return n == 0 ? 0 : -1;
}

int32_t DevSocketWrite(int16_t handle, const void* buffer, int32_t length) {
    if (handle < 0 || !buffer || length < 0) return -1;
    ssize_t n;
    do
        n = send(handle, buffer, size_t(length), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    Evented* e = evented(handle);
    if (!e) return n >= 0 ? int32_t(n) : -1;
    if (n >= 0 && n < length) e->writeArmed = true;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        e->writeArmed = true;
        return 0;
    }
    if (n < 0) {
        e->closedPending = true;
        return -1;
    }
    return int32_t(n);
}

int32_t DevHostSocketsPoll(int32_t ms, void (*post)(int32_t code, int32_t handle)) {
    pollfd fds[kMaxHandle];
    int n = 0;
    int32_t posted = 0;
    for (int i = 0; i < kMaxHandle; i++) {
        Evented& e = g_sockets[i];
        if (!e.open || e.closedPosted) continue;
        if (e.closedPending) {
            e.closedPosted = true;
            post(23, i);
            posted++;
            continue;
        }
        short want = 0;
        if (e.connecting || e.writeArmed) want |= POLLOUT;
        if (!e.connecting && e.readArmed) want |= POLLIN;
        if (!want) continue;
        fds[n++] = pollfd{i, want, 0};
    }
    if (posted) ms = 0;
    if (n == 0) {
        if (ms > 0 && !posted) poll(nullptr, 0, ms);
        return posted;
    }
    if (poll(fds, nfds_t(n), ms) <= 0) return posted;
    for (int k = 0; k < n; k++) {
        Evented& e = g_sockets[fds[k].fd];
        short got = fds[k].revents;
        if (!got) continue;
        if (e.connecting) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(fds[k].fd, SOL_SOCKET, SO_ERROR, &error, &length);
            e.connecting = false;
            if (error || (got & (POLLERR | POLLHUP) && !(got & POLLOUT))) {
                e.closedPosted = true;
                post(23, fds[k].fd);
            } else {
                e.writeArmed = false;
                post(22, fds[k].fd);
            }
            posted++;
            continue;
        }
        if ((got & (POLLIN | POLLHUP | POLLERR)) && e.readArmed) {
            e.readArmed = false;
            post(21, fds[k].fd);
            posted++;
        }
        if ((got & POLLOUT) && e.writeArmed) {
            e.writeArmed = false;
            post(22, fds[k].fd);
            posted++;
        }
    }
    return posted;
}

// Names through the host's resolver, answered at once (3) or failed (0).
uint8_t DevDnsGetAddressesByName(const char* name, int32_t, int32_t*, uint32_t* addresses,
                                 uint8_t* count) {
    if (!name || !addresses || !count || *count == 0) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0) return 0;
    uint8_t n = 0;
    for (addrinfo* i = list; i && n < *count; i = i->ai_next)
        addresses[n++] = ntohl(reinterpret_cast<sockaddr_in*>(i->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(list);
    *count = n;
    return n ? 3 : 0;
}

void DevDnsCancelResolve(int32_t) {}
