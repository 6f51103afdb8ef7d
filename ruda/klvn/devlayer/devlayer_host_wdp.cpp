// Host datagram channels of the device layer (see devlayer_host_wdp.h).
#include "ruda/klvn/devlayer/devlayer_host_wdp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

struct Channel {
    int32_t bearer, port, fd;
};
Channel g_channels[16];
int32_t g_count;
DevHostWdpLog g_log;

int channel(int32_t bearer, int32_t port) {
    for (int32_t i = 0; i < g_count; i++)
        if (g_channels[i].bearer == bearer && g_channels[i].port == port) return g_channels[i].fd;
    if (g_count == 16) return -1;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    g_channels[g_count++] = {bearer, port, fd};
    return fd;
}

} // namespace

DevHostWdpLog* DevHostWdp() {
    return &g_log;
}

void DevHostWdpReset() {
    for (int32_t i = 0; i < g_count; i++)
        close(g_channels[i].fd);
    g_count = 0;
    g_log = DevHostWdpLog{};
}

int32_t DevSendPDU(int32_t a, int32_t b, int32_t, const uint8_t destination[4], int32_t port,
                   const void* data, int32_t length) {
    int fd = channel(a, b);
    if (fd < 0 || !destination || length < 0 || (length && !data)) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    memcpy(&to.sin_addr, destination, 4);
    to.sin_port = htons(uint16_t(port));
    if (sendto(fd, data, size_t(length), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != length)
        return -1;
    g_log.sent++;
    return 0;
}

int32_t DevReceivePDU(int32_t a, int32_t b, int32_t, uint8_t source[4], uint32_t* sourceValue,
                      void* data, int32_t* length) {
    int fd = channel(a, b);
    if (fd < 0 || !length || *length < 0 || (*length && !data)) return -1;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1) return -1;
    sockaddr_in from{};
    socklen_t n = sizeof from;
    ssize_t got =
        recvfrom(fd, data, size_t(*length), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &n);
    if (got < 0) return -1;
    *length = got < *length ? int32_t(got) : *length;
    if (source) memcpy(source, &from.sin_addr, 4);
    if (sourceValue) *sourceValue = ntohs(from.sin_port);
    g_log.received++;
    return 0;
}

namespace {
int32_t g_interface_state = -1;
}

// No connection manager here: an IP bearer is idle (4) until a test says otherwise, an SMS
// bearer and an unknown one 0.
int32_t DevGetInterfaceState(int32_t bearer, int32_t) {
    if (g_interface_state >= 0) return g_interface_state;
    int32_t count = 0;
    const DevBearerRecord* bearers = DevGetBearerList(&count);
    for (int32_t i = 0; i < count; i++)
        if (bearers[i].bearerId == bearer) return DevBearerIsSms(bearer) ? 0 : 4;
    return 0;
}

void DevHostSetInterfaceState(int32_t state) {
    g_interface_state = state;
}

void DevStartTransaction(int32_t a, int32_t b, int32_t c) {
    g_log.starts++;
    g_log.lastA = a, g_log.lastB = b, g_log.lastC = c;
}

void DevEndTransaction(int32_t a, int32_t b, int32_t c) {
    g_log.ends++;
    g_log.lastA = a, g_log.lastB = b, g_log.lastC = c;
}

int32_t DevGetIPAddress(int32_t index, int32_t, uint8_t address[kDevWdpAddressMax]) {
    int32_t count = 0;
    const DevBearerRecord* bearers = DevGetBearerList(&count);
    if (index < 0 || index >= count) return -1;
    if (DevBearerIsSms(bearers[index].bearerId))
        return DevWdpAddressFromNumber(bearers[index].wdpBearerType, kDevHostSmsNumber, address)
                   ? 0
                   : -1;
    return DevWdpAddressFromIPv4(0x7F000001, address) ? 0 : -1;
}
