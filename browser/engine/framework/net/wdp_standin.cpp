// Stand-in for the WAP stack's datagram adapter until the stack exists: each arrival fetches the
// waiting datagram into a 4096-byte buffer and keeps what it was.
#include <cstring>

#include "browser/engine/framework/net/wdp_adapter.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {
WdpStandinLog g_log;
uint8_t g_buffer[4096];
} // namespace

void WdpDatagramArrived(int16_t a, int16_t b, uint16_t port) {
    g_log.arrivals++;
    uint8_t source[4] = {};
    uint32_t sourcePort = 0;
    int32_t length = sizeof g_buffer;
    if (DevReceivePDU(a, b, port, source, &sourcePort, g_buffer, &length) != 0) return;
    g_log.fetched++;
    g_log.lastLength = length;
    memcpy(g_log.lastSource, source, 4);
    g_log.lastSourcePort = sourcePort;
    memset(g_log.lastData, 0, sizeof g_log.lastData);
    memcpy(g_log.lastData, g_buffer,
           size_t(length) < sizeof g_log.lastData ? size_t(length) : sizeof g_log.lastData);
}

const WdpStandinLog* wdp_standin_log() {
    return &g_log;
}
