// Host TCP sockets and names of the device layer: what the connection manager gives on the
// handset, the host's own sockets give here (bearers and access points play no part). A test
// may define all of these itself to script the device's answers.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ruda/klvn/devlayer/entry/dev_java.h"

int16_t DevSocketTCPOpen(int32_t, int32_t high, int32_t low, int32_t port, int32_t) {
    if (port <= 0 || port > 65535) return -1;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    if (s > 32767) { // beyond what a device handle holds
        close(s);
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(uint32_t(high) << 16 | uint32_t(low & 0xFFFF));
    int r;
    do
        r = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        close(s);
        return -1;
    }
    return int16_t(s);
}

void DevSocketClose(int16_t handle, int32_t) {
    if (handle >= 0) close(handle);
}

int32_t DevSocketRead(int16_t handle, void* buffer, int32_t length) {
    if (handle < 0 || !buffer || length <= 0) return -1;
    ssize_t n;
    do
        n = read(handle, buffer, size_t(length));
    while (n < 0 && errno == EINTR);
    return n > 0 ? int32_t(n) : -1;
}

int32_t DevSocketWrite(int16_t handle, const void* buffer, int32_t length) {
    if (handle < 0 || !buffer || length < 0) return -1;
    ssize_t n;
    do
        n = send(handle, buffer, size_t(length), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n >= 0 ? int32_t(n) : -1;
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
